// The directory browser: a path field, a file field (file browsers), a
// sorted list of the directory's entries and an accept/clear/cancel panel.
// Every route that checks a choice ends where a check fails; the done
// function gets the very path that was checked.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/window_demon.h"
#include "widgets/tools/image_file_hooks.h"
#include "widgets/dialogs/dialogs.h"
#include "widgets/tools/tools.h"

namespace orvane {

namespace {

// Builds a browser for picking a file or a directory and runs it on messages from its own child
// widgets. make_browser puts the fields, list and panel into one demon and hangs a
// directory_demon_record on its user_data. The children report changes as kMsgSpecial to
// dd_special, which picks the typing, choosing or accepting route by sender. Those routes keep
// record, fields and list in step and can end in the done function and in closing. The record is
// freed in dd_destroy, so a route must not touch it once close_browser may have destroyed the
// demon.
int16_t uses_edit_strings = 0;
int16_t uses_path_lists = 0;
// Set while an accept hands the file field's text back to the file route,
// which then only records the name: the accept itself goes on.
bool accepting = false;

// Walks up the superclass chain, so a demon of a derived class counts too. A null demon gives
// false.
bool inherits(const demon* d, const object_class* cls) {
  for (const object_class* c = d ? d->cls : nullptr; c; c = c->superclass)
    if (c == cls) return true;
  return false;
}

bool is_string_demon(const demon* d) { return String_Demon_Class && inherits(d, String_Demon_Class); }

// What a field holds, with its terminating zero.
size_t field_room(const demon* field) {
  // A missing field sets no limit of its own: the record's size is returned, which the callers
  // test anyway. This is the normal case for the file field of a path browser.
  if (!field) return kBrowserPathSize;
  return is_string_demon(field) ? kStringDemonSize : kEditStringSize;
}

// Anything that is not a string demon is read as an edit string, so a field of another kind must
// derive from edit_string_demon. The pointer leads into the field's own buffer and lasts as long
// as the field.
char* field_text(demon* field) {
  return is_string_demon(field) ? static_cast<string_demon*>(field)->text
                                : static_cast<edit_string_demon*>(field)->text;
}

ic** field_changes(demon* field) {
  return is_string_demon(field) ? &static_cast<string_demon*>(field)->change_list
                                : &static_cast<edit_string_demon*>(field)->change_list;
}

// Does nothing for a null field, so routes shared with path browsers can address the file field
// without testing for it.
void tell(demon* field, int code, const std::string& text) {
  if (field) send_message(field, code, field, const_cast<char*>(text.c_str()));
}

// The format must hold exactly one %s. The first snprintf only measures; the second writes into a
// buffer with one extra byte for the terminating zero, which is then cut off again.
void say(const char* format, const std::string& what) {
  const int n = std::snprintf(nullptr, 0, format, what.c_str());
  std::string text(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(text.data(), text.size(), format, what.c_str());
  text.resize(static_cast<size_t>(n));
  message(text.c_str());
}

// A directory the record and the path field can hold; else refused aloud.
bool directory_fits(const directory_demon_record* r, const std::string& directory) {
  // Strictly less, because both the record and the field also need the terminating zero. The
  // memcpy calls that store size() + 1 bytes rely on this check having passed.
  if (directory.size() < kBrowserPathSize && directory.size() < field_room(r->path_field)) return true;
  say("The path %s is too long.", directory);
  return false;
}

bool name_fits(const directory_demon_record* r, const std::string& name) {
  if (name.size() < kBrowserPathSize && name.size() < field_room(r->file_field)) return true;
  say("The file name %s is too long.", name);
  return false;
}

// Record "/img" with suffix "tif" turns "a" into "/img/a.tif", or "/img/a" without the suffix. An
// empty directory gives the bare name, which is relative to the current directory.
std::string joined(const directory_demon_record* r, const std::string& name, bool with_suffix) {
  std::string full = r->directory[0] ? std::string(r->directory) + "/" + name : name;
  if (with_suffix && r->suffix[0]) full += "." + std::string(r->suffix);
  return full;
}

void take_own_filter(demon* b, directory_demon_record* r, int kinds) {
  // Pushes at most one filter per browser. An entry already held keeps its mask, so a caller that
  // needs another mask must change the entry itself, as dd_boxin does.
  if (!r->own_filter) r->own_filter = push_event_filter(b, kinds);
}

// Clearing the pointer makes a second call harmless. That matters because a route may drop the
// filter, then close the browser, whose destroy procedure drops it once more.
void drop_own_filter(directory_demon_record* r) {
  if (r->modal && r->own_filter) remove_event_filter(r->own_filter);
  r->own_filter = nullptr;
}

void draw_list(directory_demon_record* r, bool erase) {
  if (erase) send_message(r->list, kMsgDemonErase);
  event draw{};
  draw.code = kMsgDemonDraw;
  send_message(r->list, kMsgDemonDraw, nullptr, &draw);
}

void reread(directory_demon_record* r) { dd_reread(r->directory, r->suffix, r, 255); }

void destroy_browser(demon* b) {
  demon* parent = b->parent;
  // When the browser sits directly in a window, the window gets the destroy message in place of
  // the browser.
  if (parent && parent->cls == Iris_Window_Demon_Class)
    send_message(parent, kMsgDestroy);
  else
    send_message(b, kMsgDestroy);
}

void close_browser(demon* b, directory_demon_record* r) {
  // A popped browser is pushed back and keeps its record for the next use, with the file name
  // emptied. Any other browser is destroyed, and b and r are invalid after that.
  if (b->popped) {
    r->file_name[0] = 0;
    drop_own_filter(r);
    send_message(b, kMsgPush, b->parent);
    return;
  }
  drop_own_filter(r);
  destroy_browser(b);
}

// Calls the done function after closing when asked to: the browser may be
// gone by then, so everything the call needs is taken first.
void finish(demon* b, directory_demon_record* r, const std::string& path) {
  dd_done_function done = r->done;
  void* argument = r->done_argument;
  if (r->close_when_done) close_browser(b, r);
  // The done function gets its own argument if one was given, otherwise the path. The path must
  // not point into the record, which may be freed by now; callers pass a local string.
  if (done) done(argument ? argument : const_cast<char*>(path.c_str()));
}

// Takes an entry such as "/lib" relative to the record's directory. Nothing is changed until the
// new directory has passed the length, existence and read checks, so a refusal leaves record,
// fields and list as they were.
void navigate(directory_demon_record* r, const std::string& text) {
  std::string directory = r->directory;
  // Drops a trailing slash so that appending gives one separator: "/" becomes empty, and "/lib"
  // then gives "/lib", not "//lib".
  if (!directory.empty() && directory.back() == '/') directory.pop_back();
  if (text == "/.." || text == "..") {
    // Going up cuts at the last slash: "/usr/lib" gives "/usr". For "/usr" that slash is at 0 and
    // the result is "/". The root itself was emptied above, has no slash left and is restored to
    // "/" below.
    const size_t slash = directory.rfind('/');
    if (slash == 0)
      directory = "/";
    else if (slash != std::string::npos)
      directory.resize(slash);
    if (directory.empty()) directory = "/";
  } else {
    directory += text;
  }
  if (!directory_fits(r, directory)) return;
  // A missing directory or a symlink loop passes the read check as "does
  // not exist": it must be a directory first.
  if (!is_directory(directory.c_str())) {
    say("There is no directory %s   ", directory);
    return;
  }
  // The slash at the end makes the check apply to the directory as a place to look into.
  if (!dd_readable((directory + "/").c_str(), nullptr)) return;
  tell(r->path_field, 14, directory);
  // The old file name belongs to the directory being left, so the field is emptied.
  tell(r->file_field, 14, "");
  std::memcpy(r->directory, directory.c_str(), directory.size() + 1);
  reread(r);
  event draw{};
  draw.code = kMsgDemonDraw;
  send_message(r->list, kMsgDemonDraw, nullptr, &draw);
}

void typed_path(directory_demon_record* r, const char* text) {
  // Text equal to the record needs no work. This also ends the round at once when the field merely
  // echoes a directory that was stored before the field was set.
  if (!std::strcmp(text, r->directory)) return;
  // Copied first: the text may be the field's own buffer, which the messages below overwrite.
  std::string directory = text;
  char here[kBrowserPathSize];
  // "." and empty input become the current directory's full path. If that cannot be found the
  // string stays empty and has to pass the directory check like any other.
  if (directory == "." || directory.empty()) directory = dd_current_directory(here, kBrowserPathSize - 1) ? here : "";
  if (directory.size() >= kBrowserPathSize || !is_directory(directory.c_str()) ||
      !dd_readable((directory + "/").c_str(), nullptr)) {
    if (directory.size() >= kBrowserPathSize)
      say("The path %s is too long.", directory);
    else if (!is_directory(directory.c_str()))
      say("There is no directory %s   ", directory);
    // The record still holds the last good directory, so a refused entry is undone by writing that
    // back into the field.
    tell(r->path_field, 14, r->directory);
    return;
  }
  std::memcpy(r->directory, directory.c_str(), directory.size() + 1);
  if (directory != text) tell(r->path_field, 14, directory);
  reread(r);
  draw_list(r, true);
}

// Handles text from the file field. A leading slash means a directory to move to; anything else is
// a file name, which is trimmed, checked and recorded, and is reported at once only when
// accept_on_entry is set.
void typed_file(demon* b, directory_demon_record* r, const char* given) {
  if (given[0] == '/') {
    navigate(r, given);
    return;
  }
  std::string text = given;
  {
    std::string buffer = text;
    // Trimming works in place and may shorten the text, so the string is cut to its new length
    // before comparing. The field is rewritten only if something changed.
    trim_file_name(buffer.data());
    buffer.resize(std::strlen(buffer.c_str()));
    if (buffer != text) {
      text = buffer;
      tell(r->file_field, 14, text);
    }
  }
  if (!name_fits(r, text)) return;
  const std::string full = joined(r, text, true);
  if (r->read_mode) {
    if (access(full.c_str(), F_OK) != 0) {
      // A file that does not exist can still be taken if the image hook accepts it. Its name is
      // then recorded and the route ends here, without the accept on entry below.
      if (preread_image_file(r, full.c_str())) {
        std::memcpy(r->file_name, text.c_str(), text.size() + 1);
        return;
      }
      say("There is no file %s.", full);
      r->file_name[0] = 0;
      return;
    }
    if (!dd_readable(full.c_str(), nullptr)) {
      r->file_name[0] = 0;
      return;
    }
  }
  std::memcpy(r->file_name, text.c_str(), text.size() + 1);
  // During an accept the route must stop after recording: going on would call the done function
  // here and a second time in accept.
  if (!r->accept_on_entry || accepting) return;
  drop_own_filter(r);
  if (!r->read_mode && !dd_writable(r, full.c_str(), nullptr)) return;
  finish(b, r, full);
}

// Handles a selected list row. Directories carry a leading slash and are entered; a file name goes
// to both the field and the record, and finishes the browser only when accept_on_entry is set.
void chosen_entry(demon* b, directory_demon_record* r, const char* text) {
  if (text[0] == '/') {
    navigate(r, text);
    return;
  }
  const std::string name = text;
  if (!name_fits(r, name)) return;
  tell(r->file_field, 14, name);
  std::memcpy(r->file_name, name.c_str(), name.size() + 1);
  const std::string full = joined(r, name, true);
  if (!r->accept_on_entry) return;
  drop_own_filter(r);
  const bool passes = (r->read_mode && dd_readable(full.c_str(), nullptr)) || dd_writable(r, full.c_str(), nullptr);
  if (!passes) return;
  finish(b, r, full);
}

// Without a file field the directory itself is the answer, and an empty one is not reported.
// Without a done function the list is still re-read and the browser still closes if asked to.
void accept(demon* b, directory_demon_record* r) {
  if (r->done) {
    if (!r->file_field) {
      if (r->directory[0]) r->done(r->done_argument ? r->done_argument : r->directory);
    } else {
      char typed[kEditStringSize] = "";
      send_message(r->file_field, kMsgGetValue, nullptr, typed);
      // The field may hold text that was never entered. Sending it through the file route applies
      // the same trimming and checks as typing, and leaves file_name empty if a read check fails,
      // so nothing is reported below.
      if (std::strcmp(typed, r->file_name)) {
        accepting = true;
        tell(r->file_field, 8, typed);
        accepting = false;
      }
      if (r->file_name[0]) {
        // The check takes the suffix as a separate argument, so the name goes in without it. For
        // "a" in "/img" with suffix "tif" it gets "/img/a" and "tif", while the done function gets
        // "/img/a.tif".
        const std::string full = joined(r, r->file_name, false);
        const bool passes = r->read_mode ? dd_readable_file(r, full.c_str(), r->suffix) != 0
                                         : dd_writable(r, full.c_str(), r->suffix) != 0;
        // A refused accept changes nothing and closes nothing.
        if (!passes) return;
        const std::string checked = joined(r, r->file_name, true);
        r->done(r->done_argument ? r->done_argument : const_cast<char*>(checked.c_str()));
      }
    }
  }
  // Runs after the done function, so that a file it has just written shows up in a browser that
  // stays open. Closing must come last because it may free r.
  reread(r);
  draw_list(r, true);
  if (r->close_when_done) close_browser(b, r);
}

}  // namespace

// Read only while a field is being made, so a change affects browsers created later, not existing
// ones.
void set_dd_uses_edit_strings(int flag) { uses_edit_strings = static_cast<int16_t>(flag); }
void set_dd_uses_path_list_demons(int flag) { uses_path_lists = static_cast<int16_t>(flag); }

// The cast is unchecked, so b must be a browser. The result is null once dd_destroy has begun, and
// callers have to test for that.
directory_demon_record* directory_demon_of(demon* b) {
  return b ? static_cast<directory_demon_record*>(b->user_data) : nullptr;
}

// Refills the list but does not draw it; the caller does that if the list is on screen. An empty
// directory is read as ".", and the last argument is ignored.
void dd_reread(const char* directory, const char* suffix, directory_demon_record* r, int) {
  if (!r || !r->list) return;
  gl_wait_cursor_on();
  event visibility{};
  send_message(r->list, kMsgGetVisibility, nullptr, &visibility);
  // The list is hidden while it is refilled and then gets its earlier visibility back, so one that
  // was hidden before stays hidden.
  const int16_t shown = visibility.value;
  visibility.value = 0;
  send_message(r->list, kMsgSetVisibility, nullptr, &visibility);
  // The scroll position is never kept: every caller shows the list from its
  // top after a re-read.
  const char* where = directory && directory[0] ? directory : ".";
  // The file field marks a file browser; without it only directories are listed. It must therefore
  // exist before the first read.
  if (r->file_field)
    read_disk(where, suffix, r->list);
  else
    read_directories(where, suffix, r->list);
  visibility.value = shown;
  send_message(r->list, kMsgSetVisibility, nullptr, &visibility);
  gl_wait_cursor_off();
}

int dd_special(object* o, void* sender, void* argument, void*) {
  auto* b = static_cast<demon*>(o);
  directory_demon_record* r = directory_demon_of(b);
  const char* text = static_cast<const char*>(argument);
  // After destruction has begun there is no record, and late messages from the children end here.
  if (!r || !text || !widget_input_on(b)) return 0;
  if (sender == r->title_panel) {
    if (!std::strcmp(text, "Y")) {
      // Accepting, closing and the entry routes may destroy the browser, so neither b nor r is
      // used after any of these branches.
      accept(b, r);
    } else if (!std::strcmp(text, "N")) {
      tell(r->file_field, 8, "");
      r->file_name[0] = 0;
    } else if (!std::strcmp(text, "Q")) {
      close_browser(b, r);
    }
  } else if (sender == r->path_field) {
    typed_path(r, text);
  } else if (r->file_field && sender == r->file_field) {
    typed_file(b, r, text);
  } else if (sender == r->list) {
    chosen_entry(b, r, text);
  }
  return 0;
}

// Replaces the done function; null turns reporting off but leaves accept and close working.
int dd_set(object* o, void*, void* value, void*) {
  if (directory_demon_record* r = directory_demon_of(static_cast<demon*>(o)))
    r->done = reinterpret_cast<dd_done_function>(value);
  return 0;
}

int dd_get(object* o, void*, void* out, void*) {
  directory_demon_record* r = directory_demon_of(static_cast<demon*>(o));
  if (!r || !out) return 0;
  // A file browser answers with directory, name and suffix, such as "/img/a.tif"; a path browser
  // with the directory alone. The caller's buffer must have room for kBrowserAnswerSize bytes.
  std::string answer = r->directory;
  if (r->file_field) {
    if (r->directory[0]) answer += "/";
    answer += r->file_name;
    if (r->suffix[0]) answer += "." + std::string(r->suffix);
  }
  // Each part fits its field, so the whole fits kBrowserAnswerSize.
  std::memcpy(out, answer.c_str(), answer.size() + 1);
  return 0;
}

int dd_set_name(object* o, void* sender, void* value, void*) {
  directory_demon_record* r = directory_demon_of(static_cast<demon*>(o));
  // The title belongs to the panel, so a browser created without title and buttons ignores the
  // message.
  if (r && r->title_panel) send_message(r->title_panel, kMsgSetValue, sender, value);
  return 0;
}

int dd_boxin(object* o, void* sender, void* record, void*) {
  auto* b = static_cast<demon*>(o);
  directory_demon_record* r = directory_demon_of(b);
  if (r && r->modal) {
    // Only its own entry becomes mask 7: an outer dialog's entry keeps its
    // owner.
    if (r->own_filter)
      r->own_filter->kinds = 7;
    else
      take_own_filter(b, r, 7);
  }
  // The procedures of the demon were replaced at creation, so the base behaviour is called by
  // hand. It has to match how the demon was created: as a window or as a plain demon.
  if (r && r->own_window) return iris_demon_box_in(o, sender, record);
  return demon_box_in(o, sender, record);
}

int dd_draw(object* o, void* sender, void* record, void*) {
  auto* b = static_cast<demon*>(o);
  directory_demon_record* r = directory_demon_of(b);
  // Mask 6 applies only if no filter is held yet; one already taken in dd_boxin keeps its 7.
  if (r && r->modal) take_own_filter(b, r, 6);
  if (r && r->own_window) return iris_demon_draw(o, sender, record);
  return demon_draw(o, sender, record);
}

int dd_destroy(object* o, void* sender, void* record, void*) {
  auto* b = static_cast<demon*>(o);
  directory_demon_record* r = directory_demon_of(b);
  // Cleared before anything else, so that messages sent while the children are torn down find no
  // record instead of one about to be freed.
  b->user_data = nullptr;
  if (r) {
    drop_own_filter(r);
    std::free(r->question);
  }
  // Decided before the base destroy runs, since b must not be read afterwards. The record itself
  // is freed last.
  const bool window = r ? r->own_window != 0 : b->cls == Iris_Window_Demon_Class;
  const int result = window ? iris_demon_destroy(o, sender, record) : demon_destroy(o, sender, record);
  std::free(r);
  return result;
}

// A select on the rows while a file is selected counts as pressing accept. It is sent with the
// panel as sender because dd_special routes by sender. A directory row, with its leading slash,
// falls through to the normal handling.
int accept_on_select(object* o, void* sender, void* record, void*) {
  auto* b = static_cast<demon*>(o);
  directory_demon_record* r = directory_demon_of(b);
  if (r && r->list && b->kid_under_cursor == r->list && r->list->kid_under_cursor == r->list->rows &&
      r->list->selected[0] && r->list->selected[0] != '/')
    return send_message(b, kMsgSpecial, r->title_panel, const_cast<char*>("Y"));
  return demon_generic(o, sender, record);
}

namespace {

demon* make_field(demon* browser, const char* label, int x, int y, int w, int h, bool path) {
  demon* field = nullptr;
  // Path lists take precedence over edit strings, but only for the path field. This call already
  // gets the browser and the position, so the add and set steps below are skipped.
  if (path && uses_path_lists) {
    field = add_edit_path_list_demon(nullptr, browser, label, nullptr, x, y, w, h, 40, nullptr, nullptr, 0,
                                     nullptr, nullptr);
    return field;
  }
  if (uses_edit_strings)
    field = create_edit_string_demon(nullptr, label, nullptr, 1, w, h, nullptr, 255);
  else
    field = create_string_demon(nullptr, label, nullptr, 1, w, h, nullptr);
  if (!field) return nullptr;
  add_demon(field, browser);
  set_demon(field, browser, x, y);
  return field;
}

generic_demon* make_browser(const char* start, const char* suffix, const char* title, int W, int H, int rows,
                            dd_done_function done, void* done_argument, int modal, int own_window,
                            int close_when_done, const char* window_title, int x, int y, int accept_on_entry,
                            int accept_button, int clear_button, int cancel_button, int read_mode,
                            const char* question, bool files) {
  // Zeroed memory matters: file_name starts empty, and own_filter and the child pointers start
  // null, which the other routes test for.
  auto* r = static_cast<directory_demon_record*>(std::calloc(1, sizeof(directory_demon_record)));
  if (!r) return nullptr;
  if (!start || !start[0] || !std::strcmp(start, ".")) {
    dd_current_directory(r->directory, kBrowserPathSize - 1);
  } else if (!copy_bounded(r->directory, kBrowserPathSize, start)) {
    std::fprintf(stderr, "ERROR: start directory %s is too long; the current directory is used\n", start);
    dd_current_directory(r->directory, kBrowserPathSize - 1);
  }
  if (suffix && !copy_bounded(r->suffix, kBrowserSuffixSize, suffix)) {
    std::fprintf(stderr, "ERROR: suffix %s is too long; no suffix is used\n", suffix);
    // Emptied explicitly, so that no part of an overlong suffix is used.
    r->suffix[0] = 0;
  }
  r->modal = static_cast<int16_t>(modal);
  r->own_window = static_cast<int16_t>(own_window);
  r->close_when_done = static_cast<int16_t>(close_when_done);
  r->accept_on_entry = static_cast<int16_t>(accept_on_entry);
  r->done = done;
  r->done_argument = done_argument;
  r->read_mode = static_cast<int16_t>(read_mode);
  // The record owns this copy and dd_destroy frees it. done_argument is kept as a bare pointer and
  // must stay valid as long as the browser can report.
  r->question = question ? strdup(question) : nullptr;

  generic_demon* b = own_window ? create_iris_window_demon(nullptr, x, y, W, H, window_title, nullptr, nullptr)
                                : create_generic_demon(nullptr, W, H);
  // dd_destroy is not installed yet, so the record and its question have to be freed here.
  if (!b) {
    std::free(r->question);
    std::free(r);
    return nullptr;
  }
  b->user_data = r;
  b->procedures[kGenSpecial] = dd_special;
  b->procedures[kGenSet] = dd_set;
  b->procedures[kGenGet] = dd_get;
  b->procedures[kGenSetName] = dd_set_name;
  b->procedures[kGenBoxIn] = dd_boxin;
  b->procedures[kGenDraw] = dd_draw;
  b->procedures[kGenDestroy] = dd_destroy;

  const bool small = gl_small_screen() != 0;
  // Layout runs from the top down. With H 400, no panel and the large sizes, T is 400, the path
  // field sits at 365 and the file field at 330. The list is then 315 high from 10, ending at 325,
  // 5 below the file field.
  const int m = small ? 4 : 10, f = small ? 24 : 30, g = small ? 3 : 5;
  int T = H;
  if (title || accept_button || clear_button || cancel_button) {
    ic answer{};
    answer.code = kMsgSpecial;
    answer.receiver = b;
    generic_demon* panel = create_yes_no_demon(nullptr, W - 2 * m, 0, title, 0, accept_button, clear_button,
                                               cancel_button, &answer);
    if (panel) {
      r->title_panel = panel;
      add_demon(panel, b);
      T = H - m - panel->box[3];
      set_demon(panel, b, m, T);
    }
  }
  int lowest = T - g - f;
  r->path_field = make_field(b, "Path: ", m, lowest, W - 2 * m, f, true);
  if (r->path_field) {
    // The text is set before the change list is connected, so the starting directory does not come
    // back through dd_special. The connection hands over the field's own buffer, so dd_special
    // sees the text as it is when the message arrives.
    tell(r->path_field, 8, r->directory);
    add_ic(field_changes(r->path_field), r->path_field, b, kMsgSpecial, field_text(r->path_field));
  }
  if (files) {
    lowest = T - 2 * (g + f);
    r->file_field = make_field(b, "File: ", m, lowest, W - 2 * m, f, false);
    if (r->file_field) add_ic(field_changes(r->file_field), r->file_field, b, kMsgSpecial, field_text(r->file_field));
  }
  r->list = create_list_demon(nullptr, rows, W - 2 * m, lowest - 15, 1, nullptr);
  if (r->list) {
    add_demon(r->list, b);
    set_demon(r->list, b, m, m);
    add_ic(&r->list->selection_list, r->list, b, kMsgSpecial, r->list->selected);
  }
  // Comes last because it needs both the list and the knowledge whether there is a file field.
  dd_reread(r->directory, r->suffix, r, 255);
  return b;
}

}  // namespace

generic_demon* create_directory_demon(const char* start, const char* suffix, const char* title, int width,
                                      int height, int rows, dd_done_function done, void* done_argument,
                                      int modal, int own_window, int close_when_done, const char* window_title,
                                      int x, int y, int accept_on_entry, int accept_button, int clear_button,
                                      int cancel_button, int read_mode, const char* question) {
  return make_browser(start, suffix, title, width, height, rows, done, done_argument, modal, own_window,
                      close_when_done, window_title, x, y, accept_on_entry, accept_button, clear_button,
                      cancel_button, read_mode, question, true);
}

generic_demon* create_path_demon(const char* start, const char* title, int width, int height, int rows,
                                 dd_done_function done, void* done_argument, int modal, int own_window,
                                 int close_when_done, const char* window_title, int x, int y,
                                 int accept_on_entry, int accept_button, int clear_button, int cancel_button) {
  // A path browser has no suffix, question or file field. The nonzero 255 puts it in read mode.
  return make_browser(start, nullptr, title, width, height, rows, done, done_argument, modal, own_window,
                      close_when_done, window_title, x, y, accept_on_entry, accept_button, clear_button,
                      cancel_button, 255, nullptr, false);
}

// Changes directory, file name and suffix together; a null argument keeps the present value. The
// list is re-read even if all are null, but not drawn.
void set_directory_demon(demon* b, const char* directory, const char* file_name, const char* suffix) {
  directory_demon_record* r = directory_demon_of(b);
  if (!r) return;
  if (suffix && std::strlen(suffix) >= kBrowserSuffixSize) {
    std::fprintf(stderr, "ERROR: suffix %s is too long; the browser keeps its own\n", suffix);
    suffix = nullptr;
  }
  const char* used = suffix ? suffix : r->suffix;
  if (directory) {
    // A local copy, so the argument may even be the record's own directory.
    std::string d = directory;
    char here[kBrowserPathSize];
    if (d.empty() || d == ".") d = dd_current_directory(here, kBrowserPathSize - 1) ? here : "";
    if (directory_fits(r, d)) {
      // Stored before the field is set: when the field reports the new text, typed_path finds it
      // equal to the record and returns without a second read.
      std::memcpy(r->directory, d.c_str(), d.size() + 1);
      dd_reread(r->directory, used, r, 255);
      tell(r->path_field, 8, r->directory);
    }
  } else {
    dd_reread(r->directory, used, r, 255);
  }
  if (file_name && r->file_field && name_fits(r, file_name)) {
    std::memcpy(r->file_name, file_name, std::strlen(file_name) + 1);
    tell(r->file_field, file_name[0] ? 8 : 14, file_name);
  }
  if (suffix) std::memcpy(r->suffix, suffix, std::strlen(suffix) + 1);
}

}  // namespace orvane
