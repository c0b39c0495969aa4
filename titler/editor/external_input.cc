/*
 * Runs the conversation with a child program through two files and two signals. A SIGUSR1 raises a
 * flag, the timer function then reads the child's file, and the code at its head picks the action:
 * insert letters, ask for a font change, replace outlines or note the child's pid. Incoming
 * outlines pass through receive into the program-wide table, and letters hold plain pointers to
 * its records, so a record may be freed only once no letter uses it. The session state S is filled
 * at start and reset at the end, while the table outlives a session and is saved and loaded with
 * titles.
 */
#include "titler/editor/external_input.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <utility>

#include "core/demon.h"
#include "core/gl.h"
#include "core/object.h"
#include "geometry/flatten.h"
#include "geometry/repair.h"
#include "letters/font_object.h"
#include "letters/letter.h"
#include "text_style/text_attribute.h"
#include "text/text_block.h"
#include "titler/editor/assign.h"
#include "titler/editor/copy_paste.h"
#include "titler/editor/edit_draw.h"
#include "titler/editor/edit_mouse.h"
#include "titler/editor/keystrokes.h"
#include "titler/editor/lifecycle.h"
#include "titler/editor/line_layout.h"
#include "titler/editor/titler.h"
#include "titler/tools/marker.h"
#include "widgets/classes/widgets.h"
#include "widgets/dialogs/dialogs.h"

// POSIX leaves this variable for the program to declare itself; no standard header is required to
// do it.
extern char** environ;

namespace orvane {

using namespace layout;

std::vector<std::string> external_fonts;
external_character_table external_characters;
volatile std::sig_atomic_t external_input_pending = 0;

namespace {

// Kept apart from S.running because the signal handler reads it, and a volatile sig_atomic_t is a
// type a handler may touch.
volatile std::sig_atomic_t input_running = 0;
external_input_state S = {nullptr, -1, -1, {}, {}, {}};
bool cleanup_registered = false;

void say(const std::string& text) { std::fprintf(stderr, "orvane: external input: %s\n", text.c_str()); }

bool flagged(const letter* l) { return l->base.header.flags & kFlagMarked; }

// A null titler or one without a letter set visits nothing. The next pointer is read after f
// returns, so f must not free or unlink the letter it is given.
template <typename F>
void each_letter(titler* t, F f) {
  for (object* o = t && t->letter_set ? t->letter_set->live : nullptr; o; o = o->next)
    f(reinterpret_cast<letter*>(o));
}

bool any_flagged_external(titler* t) {
  bool any = false;
  each_letter(t, [&](letter* l) { any = any || (flagged(l) && l->external_character); });
  return any;
}

// Adds an unknown name at the end, so this cannot fail and earlier indices keep their meaning.
// Collecting unused characters leaves the names alone for the same reason; they are cleared
// together with the entries that refer to them.
int font_index_of(const char* name) {
  for (size_t i = 0; i < external_fonts.size(); ++i)
    if (external_fonts[i] == name) return static_cast<int>(i);
  external_fonts.emplace_back(name);
  return static_cast<int>(external_fonts.size()) - 1;
}

// The zeroed arrays matter: external_body_to_character frees the old points and ops before filling
// a record, and on a new one these are null.
character* new_record() { return static_cast<character*>(std::calloc(1, sizeof(character))); }

void free_records(const std::vector<character*>& records) {
  for (character* c : records) {
    free_character_arrays(c);
    std::free(c);
  }
}

// The records go with the table at exit (this is made after the table, so it
// goes first).
struct records_freed_at_exit {
  ~records_freed_at_exit() {
    free_records(external_characters.records);
    external_characters.records.clear();
  }
} records_at_exit;

void append_entry(int32_t id, int32_t font_index, character* record) {
  external_characters.child_ids.push_back(id);
  external_characters.font_indices.push_back(font_index);
  external_characters.records.push_back(record);
}

// The table entry of (id, font) among the first `limit` entries, or -1.
int find_entry(int32_t id, int32_t font_index, size_t limit) {
  for (size_t i = 0; i < limit; ++i)
    if (external_characters.child_ids[i] == id && external_characters.font_indices[i] == font_index)
      return static_cast<int>(i);
  return -1;
}

// Both users call this right after external_body_to_character, which replaces just the points, ops
// and advance. Without it the record would lack the flattened and meshed forms of its new outline.
void prepare(character* c) {
  vectorize_character(c, display_tolerance);
  self_intersect_character(c, 1);
  tmesh_unloaded_character(c);
}

// A read block enters the table: a known (id, font) keeps its record, whose
// outline is replaced, so every letter using it changes with it.
std::vector<character*> receive(const external_character_block& b) {
  const int f = font_index_of(b.font_name);
  std::vector<character*> records;
  // All records are found or made before any outline is converted. The limit is the table's
  // current size, so an id repeated in the block finds the entry added a moment ago: ids 7, 7, 9
  // give records A, A, B, and A ends with the second outline.
  for (int32_t id : b.ids) {
    int i = find_entry(id, f, external_characters.records.size());
    if (i < 0) {
      append_entry(id, f, new_record());
      i = static_cast<int>(external_characters.records.size()) - 1;
    }
    records.push_back(external_characters.records[static_cast<size_t>(i)]);
  }
  for (size_t k = 0; k < records.size(); ++k) {
    external_body_to_character(b.bodies[k], records[k]);
    prepare(records[k]);
  }
  return records;
}

// The letter's extent from its character; an outline without area takes
// the font's height and the character's advance.
void set_letter_extent(letter* l, const character* c) {
  // A character such as a space may have an advance and no area. With an advance of 300 it gets x
  // from 0 to 300 and the font's own y range, which gives the letter a width and a height in the
  // layout. Without an outline font the y range stays the character's.
  extent e = c->extent;
  if (e.max_x == e.min_x || e.max_y == e.min_y) {
    text_attribute* a = attribute_of(l);
    if (a && a->font && a->font->outline_font) e = a->font->outline_font->extent;
    e.min_x = 0.0f;
    e.max_x = c->advance.x;
  }
  send_message(obj(l), kMsgSetExtent, nullptr, &e);
}

int parent_pid(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return -1;
  // The name in parentheses may hold anything; the fields follow its last ')'.
  const size_t close = line.rfind(')');
  if (close == std::string::npos) return -1;
  // For "42 (a) b) S 17 ..." the scan starts after the second parenthesis and yields state S and
  // parent 17.
  char state = 0;
  int ppid = -1;
  if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) != 2) return -1;
  return ppid;
}

// Climbs from pid through its parents until it meets root; pid equal to root counts. With root
// 800, pid 900 whose parent is 850 and grandparent 800 is accepted. A vanished process gives -1,
// which ends the loop, and the step limit bounds it should the process tree change during the
// walk.
bool descends_from(int pid, int root) {
  if (pid <= 1 || root <= 1) return false;
  for (int p = pid, steps = 0; p > 1 && steps < 4096; p = parent_pid(p), ++steps)
    if (p == root) return true;
  return false;
}

// Until this succeeds child_pid stays -1, so signal_to_ext_input sends nothing and set_new_font
// writes no answer. A starter script may launch the real program, which is why a descendant is
// accepted too.
void accept_child_pid(int32_t pid) {
  if (descends_from(pid, S.spawned_pid)) {
    S.child_pid = pid;
    return;
  }
  say("code 4 named process " + std::to_string(pid) + ", which is not the program started; ignored");
}

// Only a regular file of ours, never through a link (nor a FIFO that
// would block the loop).
std::FILE* open_child_file() {
  const int fd = open(S.child_file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // A missing file is passed over in silence; other failures are reported.
    if (errno != ENOENT) say(S.child_file + " cannot be opened: " + std::strerror(errno));
    return nullptr;
  }
  // The checks use the open descriptor and not the path, so they apply to the very file that is
  // read afterwards, even if the name is changed in between.
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
    say(S.child_file + " is not a regular file of this user; ignored");
    close(fd);
    return nullptr;
  }
  // On success the stream owns the descriptor and fclose closes both; on failure it is still ours
  // to close.
  std::FILE* f = fdopen(fd, "rb");
  if (!f) close(fd);
  return f;
}

// A new file beside the answer, renamed over it once it is whole.
bool write_answer(const char raw_name[kExternalNameSize], const std::vector<int32_t>& ids) {
  // The new file lies in the same directory, hence on the same file system, so rename swaps it in
  // at one stroke and the child finds the former answer or the whole new one.
  const std::string fresh = S.titler_file + ".new";
  // A leftover from an earlier attempt would make the O_EXCL open below fail.
  unlink(fresh.c_str());
  const int fd = open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  std::FILE* f = fdopen(fd, "wb");
  if (!f) {
    close(fd);
    unlink(fresh.c_str());
    return false;
  }
  const bool written = write_external_answer(f, raw_name, ids) == 0;
  // fclose comes first in the condition so that it runs whatever happened before, and because
  // buffered bytes may fail to reach the file only at this point. The rename must wait for it.
  if (std::fclose(f) != 0 || !written || rename(fresh.c_str(), S.titler_file.c_str()) != 0) {
    unlink(fresh.c_str());
    return false;
  }
  return true;
}

// The test is essential: kill with -1 signals every process this user may signal, and with 0 the
// whole process group.
void stop_child(int pid) {
  if (pid > 0) kill(pid, SIGKILL);
}

// The files go before the directory, since rmdir removes only an empty one. S must still hold the
// paths, so callers reset it afterwards.
void remove_files() {
  if (S.directory.empty()) return;
  unlink(S.child_file.c_str());
  unlink(S.titler_file.c_str());
  unlink((S.titler_file + ".new").c_str());
  rmdir(S.directory.c_str());
}

void at_exit() { terminate_external_char_input(); }

// The environment with ORVANE_TEMP_DIR naming the private directory.
std::vector<std::string> child_environment(const std::string& dir) {
  // An inherited ORVANE_TEMP_DIR is dropped, as two entries of one name would leave the choice to
  // the child's lookup. The 16 is the length of the name with its equals sign.
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e)
    if (std::strncmp(*e, "ORVANE_TEMP_DIR=", 16) != 0) env.emplace_back(*e);
  env.push_back("ORVANE_TEMP_DIR=" + dir);
  return env;
}

int spawn_child(const char* program, const std::string& own_pid, const std::string& dir) {
  const char* slash = std::strrchr(program, '/');
  std::string name = slash ? slash + 1 : program;
  std::string pid_word = own_pid;
  // posix_spawn takes pointers to writable characters, so argv and envp point into local strings.
  // Those must stay alive and unchanged until the call returns.
  char* argv[] = {name.data(), pid_word.data(), nullptr};
  std::vector<std::string> env = child_environment(dir);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  // The child starts with the default handling of the signals we change.
  posix_spawnattr_t attr;
  // Ignored signals stay ignored across exec, and so does the signal mask. Without these
  // attributes the child would inherit our ignored SIGUSR2, the signal that announces an answer.
  posix_spawnattr_init(&attr);
  sigset_t defaults, none;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGUSR1);
  sigaddset(&defaults, SIGUSR2);
  sigaddset(&defaults, SIGPIPE);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  pid_t pid = -1;
  // The result is an error number, not -1 with errno. The program is taken as a path; PATH is not
  // searched.
  const int error = posix_spawn(&pid, program, nullptr, &attr, argv, envp.data());
  posix_spawnattr_destroy(&attr);
  return error == 0 ? pid : -1;
}

}  // namespace

// ---- start, signals and the end ----

void initialize_external_char_input(titler* t) {
  // A second call while input runs changes nothing. With the variable unset or the program absent,
  // input stays off without a message.
  if (!t || S.running) return;
  const char* program = std::getenv("ORVANE_EXTERNAL_INPUT");
  struct stat st {};
  if (!program || !*program || stat(program, &st) != 0) return;
  const char* temp = std::getenv("ORVANE_TEMP_DIR");
  // mkdtemp replaces the six X characters in place, so dir holds the real name afterwards. On
  // failure the message shows the part before the last slash, the parent directory.
  std::string dir = std::string(temp && *temp ? temp : "/tmp") + "/orvane-input.XXXXXX";
  if (!mkdtemp(dir.data())) {
    message(("Could not make a directory for external input in " + dir.substr(0, dir.rfind('/'))).c_str());
    return;
  }
  const std::string own_pid = std::to_string(getpid());
  S.directory = dir;
  S.child_file = dir + "/vey.signal." + own_pid;
  S.titler_file = dir + "/kesmar.signal." + own_pid;

  // The handler must be in place before the child starts, because the default action of SIGUSR1
  // ends the process. SA_RESTART lets many interrupted system calls resume instead of failing with
  // EINTR.
  struct sigaction usr1 {};
  usr1.sa_handler = signal_from_ext_input;
  sigemptyset(&usr1.sa_mask);
  usr1.sa_flags = SA_RESTART;
  sigaction(SIGUSR1, &usr1, nullptr);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGUSR2, &ignore, nullptr);

  // Running before the child exists: its first signal may come at once.
  S.running = t;
  input_running = 1;
  S.spawned_pid = spawn_child(program, own_pid, dir);
  // The files are removed before S is reset, since their paths are in it. The reset also makes a
  // later terminate call return at once.
  if (S.spawned_pid < 0) {
    input_running = 0;
    S.running = nullptr;
    remove_files();
    S = {nullptr, -1, -1, {}, {}, {}};
    message((std::string("Could not start the external input program ") + program).c_str());
    return;
  }
  enable_timer3_events(read_external_input_signal, 6);
  // Registered once however often input is started. Exit functions run in reverse order, so this
  // one, registered after S was built, still finds its strings alive.
  if (!cleanup_registered) cleanup_registered = std::atexit(at_exit) == 0;
}

void terminate_external_char_input() {
  // Makes repeated calls harmless, such as an explicit stop followed by the exit function.
  if (S.spawned_pid < 0 && S.directory.empty()) return;
  // Cleared before the pending flag, so that a signal arriving between the two lines cannot raise
  // it again.
  input_running = 0;
  external_input_pending = 0;
  // A reported descendant is not our direct child, so it is killed but cannot be waited for. The
  // spawned process is reaped below, or it would remain a zombie; the loop repeats a wait that a
  // signal interrupted.
  if (S.child_pid > 0 && S.child_pid != S.spawned_pid) stop_child(S.child_pid);
  if (S.spawned_pid > 0) {
    stop_child(S.spawned_pid);
    while (waitpid(S.spawned_pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  remove_files();
  S = {nullptr, -1, -1, {}, {}, {}};
}

void signal_from_ext_input(int) {
  if (input_running) external_input_pending = 1;
}

void signal_to_ext_input() {
  if (S.child_pid > 0) kill(S.child_pid, SIGUSR2);
}

void read_external_input_signal() {
  if (!input_running || !external_input_pending) return;
  // Lowered before the file is opened: a signal that comes during the read raises it again and the
  // next tick reads once more. Lowering it afterwards would lose that signal.
  external_input_pending = 0;
  std::FILE* f = open_child_file();
  if (!f) return;
  int32_t code = 0;
  if (read_external_int32(f, &code)) {
    std::fclose(f);
    return;
  }
  // Not null here, because input_running is set after S.running and cleared before it.
  titler* t = S.running;
  switch (code) {
    case kExternalNewCharacters:
      if (t->keyboard_mode) external_input_new_characters(f);
      else message("Must be in TEXT mode to enter external characters.");
      break;
    case kExternalFontChange:
      if (t->keyboard_mode) {
        char raw[kExternalNameSize] = {}, name[kExternalNameSize];
        // The raw field is handed on, not the terminated copy, so the answer returns the child's
        // own bytes unchanged.
        if (read_external_name(f, raw, name) == 0) set_new_font(raw);
      } else {
        message("Must be in TEXT mode to change font.");
      }
      break;
    case kExternalReplaceCharacters:
      external_input_replace_characters(f);
      break;
    case kExternalChildPid: {
      int32_t pid = 0;
      if (read_external_int32(f, &pid) == 0) accept_child_pid(pid);
      break;
    }
    default:
      break;
  }
  std::fclose(f);
}

// ---- the three messages ----

void external_input_new_characters(std::FILE* file) {
  titler* t = S.running;
  if (!t) return;
  external_character_block b;
  std::string why;
  // The whole block is read before the table or the text is touched, so a refused file leaves both
  // as they were.
  if (read_external_block(file, &b, &why)) {
    say("new characters refused: " + why);
    return;
  }
  const std::vector<character*> records = receive(b);
  if (t->current_block) text_block_destroy_display_list(t->current_block);
  else t->current_block = titler_new_text_block(t);
  // At select level 0 a marked run is deleted first, so the new letters take its place.
  if (t->select_level == 0 && t->current_block && (t->mark_first || t->mark_last)) titler_delete(t, 0);
  // Each letter goes in after prev_letter and then becomes it, which keeps the delivered order: A,
  // B, C after P give P A B C. The current line is read back from the letter after
  // titler_push_letters, so the next insert uses the line that now holds it.
  for (character* record : records) {
    letter* l = titler_new_external_letter(t, record);
    if (!l) continue;
    titler_letter_agent(t, l);
    send_message(obj(t->current_line), kMsgInsert, t->prev_letter, l);
    t->prev_letter = l;
    titler_push_letters(t, l);
    t->current_line = line_of(l);
    t->insertion_point = next_position(l);
    titler_scroll_marker(t);
    t->next_letter = block_next(t->current_block, l);
  }
  titler_draw_edit_window_raw(t);
}

void set_new_font(const char raw_name[kExternalNameSize]) {
  titler* t = S.running;
  if (!t) return;
  // No letter changes here. The flagged external letters are listed for the child, which can then
  // deliver their new outlines as a replacement message.
  titler_flag_objects(t);
  if (!any_flagged_external(t) || S.child_pid == -1) return;
  std::vector<int32_t> ids;
  // A record used by several letters is listed once for each: letters with ids 5, 5, 8 send 5, 5,
  // 8. Replacement pairs outlines with letters by position in this same walk, so the repeats must
  // stay.
  each_letter(t, [&](letter* l) {
    if (!flagged(l) || !l->external_character) return;
    for (size_t i = 0; i < external_characters.records.size(); ++i)
      if (external_characters.records[i] == l->external_character) ids.push_back(external_characters.child_ids[i]);
  });
  if (!write_answer(raw_name, ids)) {
    say(S.titler_file + " could not be written: " + std::strerror(errno));
    return;
  }
  // Sent after the rename, so the file is complete when the child looks.
  signal_to_ext_input();
}

void external_input_replace_characters(std::FILE* file) {
  titler* t = S.running;
  if (!t) return;
  titler_flag_objects(t);
  if (!any_flagged_external(t)) return;
  external_character_block b;
  char raw[kExternalNameSize];
  int32_t n = 0;
  // Used when the name or the count cannot be read; read_external_block_rest puts its own reason
  // here. A negative count also goes there and is refused.
  std::string why = "a file shorter than its counts";
  if (read_external_name(file, raw, b.font_name) || read_external_int32(file, &n) ||
      (n != 0 && read_external_block_rest(file, n, &b, &why))) {
    say("replacement characters refused: " + why);
    return;
  }
  if (n == 0) return;
  const std::vector<character*> records = receive(b);
  // The k-th record goes to the k-th flagged external letter. With three letters and two records
  // the third letter keeps its outline; surplus records merely stay in the table until collected.
  size_t k = 0;
  each_letter(t, [&](letter* l) {
    if (k >= records.size() || !flagged(l) || !l->external_character) return;
    if (text_block* block = block_of(line_of(l))) text_block_destroy_display_list(block);
    l->external_character = records[k];
    set_letter_extent(l, records[k]);
    ++k;
  });
  // The new extents change the layout, so the text is reformatted before the agents are set and
  // the window is drawn.
  titler_selective_reformat(t);
  titler_clear_assign_flags(t);
  titler_set_agents(t);
  titler_draw_edit_window_raw(t);
}

// ---- the title-file section ----

int external_character_index(const character* record) {
  if (!record) return -1;
  for (size_t i = 0; i < external_characters.records.size(); ++i)
    if (external_characters.records[i] == record) return static_cast<int>(i);
  return -1;
}

int titler_save_external_character_data(titler*, std::FILE* file) {
  // A zero count of characters or fonts ends the section at once, and read_external_section stops
  // at the same places.
  const auto n = static_cast<int32_t>(external_characters.records.size());
  if (write_external_int32(file, n)) return -1;
  if (n == 0) return 0;
  const auto fonts = static_cast<int32_t>(external_fonts.size());
  if (write_external_int32(file, fonts)) return -1;
  if (fonts == 0) return 0;
  // Each write yields 0 or -1, so one failure stays in r. The columns are written one after
  // another in the order the reader expects, and the outlines as points and ops; the loader
  // prepares them anew.
  int r = 0;
  for (const std::string& name : external_fonts) r |= write_external_name(file, name.c_str());
  for (int32_t id : external_characters.child_ids) r |= write_external_int32(file, id);
  for (int32_t index : external_characters.font_indices) r |= write_external_int32(file, index);
  for (const character* c : external_characters.records) r |= write_external_body(file, *c);
  return r ? -1 : 0;
}

// The title reader leaves each letter it read flagged, with its saved index
// (or -1) in the external character field. Here every such letter gets the
// record chosen for its index, and any other value (-1, or an index the
// section does not have) becomes null, so that no index is ever taken for
// a record.
int titler_load_external_character_data(titler* t, std::FILE* file) {
  external_section s;
  std::string why;
  const bool refused = read_external_section(file, &s, &why) != 0;
  std::vector<character*> chosen;
  if (!refused) {
    std::vector<int32_t> mapped;
    // Translates the section's font positions to the program's. With A, B in memory and B, C in
    // the section, mapped is 1, 2, so a saved font index 1 becomes 2.
    for (const std::string& name : s.fonts) mapped.push_back(font_index_of(name.c_str()));
    const size_t before = external_characters.records.size();
    std::vector<size_t> fresh;
    for (size_t i = 0; i < s.ids.size(); ++i) {
      const int32_t f = mapped[static_cast<size_t>(s.font_indices[i])];
      // Unlike receive, a known entry keeps its outline in memory and the section's is dropped, so
      // loading a title does not alter letters that already use it. The search stops at the
      // entries present before the load.
      const int known = find_entry(s.ids[i], f, before);
      if (known >= 0) {
        chosen.push_back(external_characters.records[static_cast<size_t>(known)]);
        continue;
      }
      character* c = new_record();
      external_body_to_character(s.bodies[i], c);
      prepare(c);
      chosen.push_back(c);
      fresh.push_back(i);
    }
    // chosen gained exactly one record per section entry, known or new, so i indexes it directly.
    for (size_t i : fresh) append_entry(s.ids[i], mapped[static_cast<size_t>(s.font_indices[i])], chosen[i]);
  } else {
    say("the title's external characters refused: " + why);
  }
  // Runs after a refusal too: chosen is then empty, and every flagged letter's saved index becomes
  // null. With three records chosen, index 2 gets the last one and 3 becomes null.
  each_letter(t, [&](letter* l) {
    if (!flagged(l)) return;
    const intptr_t index = reinterpret_cast<intptr_t>(l->external_character);
    if (index >= 0 && index < static_cast<intptr_t>(chosen.size())) {
      l->external_character = chosen[static_cast<size_t>(index)];
      set_letter_extent(l, l->external_character);
    } else {
      l->external_character = nullptr;
    }
  });
  return refused ? -1 : 0;
}

// ---- the foreground dialog ----

namespace {

void fg_answer(int answer, void*) {
  std::fputs(answer ? "ACCEPT fg changes\n" : "CANCEL fg changes\n", stdout);
  std::fflush(stdout);
}

// user_data, when given, must point to at least two pointers; the second receives the edit field
// and the first is left alone.
void fg_build(demon* content, int x, int y, int width, int height, void* user_data) {
  edit_value_demon* field = add_integer_edit_value_demon_menu(content, x, y, width / 2, std::min(height, 24), 0, 100, 50,
                                                             "Font Resolution:", 1, nullptr, nullptr, 0);
  if (user_data) static_cast<void**>(user_data)[1] = field;
}

}  // namespace

iris_window_demon* create_fg_dialog(void*, int x, int y, void* user_data) {
  return create_dialog_window(inq_demon_god(), x, y, 400, 100, "Foreground", 0, fg_answer, user_data, fg_build,
                              user_data);
}

// ---- state ----

const external_input_state& external_input_status() { return S; }

void external_input_forget() {
  // Input stops first, so the reader cannot fill the table again. The records are then freed
  // explicitly, as the columns hold bare pointers.
  terminate_external_char_input();
  free_records(external_characters.records);
  external_fonts.clear();
  external_characters = {};
}

// Letters must hold real records or null here, not the saved indices they carry while a title is
// read, or records in use could be freed.
void collect_external_characters(titler* t) {
  std::vector<const character*> used;
  each_letter(t, [&](letter* l) {
    if (l->external_character) used.push_back(l->external_character);
  });
  std::vector<letter*> pasted;
  paste_buffer_letters(&pasted);
  for (const letter* l : pasted)
    if (l && l->external_character) used.push_back(l->external_character);
  // Sorted for the binary search below; the same record may appear many times.
  std::sort(used.begin(), used.end());
  // Survivors keep their order but move up: if entries 0 and 2 of three are kept, the latter
  // becomes 1. A table index must therefore not be held across this call.
  external_character_table kept;
  std::vector<character*> unused;
  for (size_t i = 0; i < external_characters.records.size(); ++i) {
    character* c = external_characters.records[i];
    if (!std::binary_search(used.begin(), used.end(), c)) {
      unused.push_back(c);
      continue;
    }
    kept.child_ids.push_back(external_characters.child_ids[i]);
    kept.font_indices.push_back(external_characters.font_indices[i]);
    kept.records.push_back(c);
  }
  free_records(unused);
  external_characters = std::move(kept);
}

}  // namespace orvane
