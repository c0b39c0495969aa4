/*
 * Keeps a linked list pairing demons with names, and saves and restores boxes as indented text
 * blocks keyed by those names. kFlagNamed on a demon marks it as entered and spares a search of
 * the list. Writing names the tree, then recurses through it. Reading names the tree too, then
 * takes one keyword at a time through get_word, get_string and get_token and applies it to the
 * current demon. These readers share one line buffer, so only one layout can be read at a time.
 */
#include "core/demon_names.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/gl.h"

namespace orvane {

namespace {

// Boxes are 16-bit: a file's number, or a sum with one, is held to that range
// rather than overflowing on the way.
int16_t box_value(long long v) {
  return static_cast<int16_t>(v < INT16_MIN ? INT16_MIN : v > INT16_MAX ? INT16_MAX : v);
}

ui_symbol* symbols = nullptr;

ui_symbol* entry_of(const object* o) {
  for (ui_symbol* e = symbols; e; e = e->next)
    if (e->demon == o) return e;
  return nullptr;
}

// Follows the superclass chain, so objects of classes derived from Demon_Class count too.
bool is_demon(const object* o) {
  if (!Demon_Class) return false;
  for (const object_class* c = o->cls; c; c = c->superclass)
    if (c == Demon_Class) return true;
  return false;
}

ui_symbol* new_entry(object* o) {
  auto* e = static_cast<ui_symbol*>(std::calloc(1, sizeof(ui_symbol)));
  if (!e) return nullptr;
  e->demon = o;
  e->next = symbols;
  symbols = e;
  return e;
}

void copy_name(char* to, const char* from) {
  // strncpy adds no terminator when the name fills the 127 bytes it may write, hence the zero
  // stored after it.
  std::strncpy(to, from ? from : "", kDemonNameSize - 1);
  to[kDemonNameSize - 1] = 0;
}

void auto_name_one(demon* d) { auto_name_demon(d); }

// ---- layout reader state ----
constexpr int kLineSize = 256;
char line[kLineSize];
int position = 0;
demon* current = nullptr;
demon* current_parent = nullptr;

// The order matters: keyword_index returns a position in this array and get_keyword switches on
// it, so TYPE must stay at 2.
const char* const kKeywords[] = {"BEGIN", "END", "TYPE", "SIZE", "POSITION"};

int keyword_index(const char* word) {
  for (int i = 0; i < 5; ++i)
    if (std::strcmp(word, kKeywords[i]) == 0) return i;
  return -1;
}

bool blank(char c) { return c == ' ' || c == '\t'; }

void reset_reader() {
  line[0] = 0;
  position = 0;
  current = nullptr;
  current_parent = nullptr;
}

int depth_below_root(demon* d) {
  int n = 0;
  for (demon* p = d->parent; p && p != demon_god; p = p->parent) ++n;
  return n;
}

void write_block(FILE* file, demon* d) {
  const int depth = depth_below_root(d);
  char name[kDemonNameSize] = "";
  get_name_of_object(d, name);
  print_indents(file, depth);
  std::fprintf(file, "BEGIN %s\n", name);
  print_indents(file, depth + 1);
  std::fprintf(file, "TYPE -1\n");
  print_indents(file, depth + 1);
  // Stored relative to the parent: a demon at x 130 in a parent at 100 writes 30.
  std::fprintf(file, "POSITION %d %d\n", d->box[0] - d->parent->box[0], d->box[1] - d->parent->box[1]);
  print_indents(file, depth + 1);
  std::fprintf(file, "SIZE %d %d\n", d->box[2], d->box[3]);
  write_demon_layout(file, d->first_kid);
  write_demon_layout(file, d->first_pushed);
  print_indents(file, depth);
  std::fprintf(file, "END\n");
}

}  // namespace

// ---- name table ----

void name_object(const char* name, object* o) {
  if (!o || !is_demon(o)) return;
  // Demons keep kFlagNamed when destroy_ui_symbol_table empties the list. Clearing the marks
  // before the first new entry lets auto_name_demon name them again.
  if (!symbols && demon_god) do_demon_tree(demon_god, clear_mark_demon);
  name_demon(name, static_cast<demon*>(o));
}

void name_demon(const char* name, demon* d) {
  if (!d) return;
  // A marked demon may have lost its entry with the table, and then gets a new one. Otherwise its
  // old name is overwritten, so renaming adds no second entry.
  ui_symbol* e = (d->flags & kFlagNamed) ? entry_of(d) : nullptr;
  if (!e) {
    d->flags |= kFlagNamed;
    e = new_entry(d);
    if (!e) return;
  }
  copy_name(e->name, name);
}

void auto_name_demon(demon* d) {
  if (!d || (d->flags & kFlagNamed)) return;
  d->flags |= kFlagNamed;
  ui_symbol* e = new_entry(d);
  if (!e) return;
  // The receiver writes straight into the entry and must stay within kDemonNameSize bytes.
  send_message(d, kMsgGetName, nullptr, e->name);
  e->name[kDemonNameSize - 1] = 0;
}

void clear_mark_demon(demon* d) {
  if (d) d->flags &= static_cast<uint16_t>(~kFlagNamed);
}

int get_name_of_object(object* o, char* buffer) {
  ui_symbol* e = entry_of(o);
  if (!e || !buffer) return 0;
  std::memcpy(buffer, e->name, kDemonNameSize);
  return 1;
}

// New entries go in at the head, so of two demons with the same name the one entered last is
// found.
object* get_named_object(const char* name) {
  if (!name) return nullptr;
  for (ui_symbol* e = symbols; e; e = e->next)
    if (std::strcmp(e->name, name) == 0) return e->demon;
  return nullptr;
}

void forget_demon_name(demon* d) {
  if (!d || !(d->flags & kFlagNamed)) return;
  d->flags &= static_cast<uint16_t>(~kFlagNamed);
  for (ui_symbol** at = &symbols; *at;) {
    if ((*at)->demon != d) {
      at = &(*at)->next;
      continue;
    }
    ui_symbol* gone = *at;
    *at = gone->next;
    std::free(gone);
  }
}

void destroy_ui_symbol_table() {
  while (symbols) {
    ui_symbol* next = symbols->next;
    std::free(symbols);
    symbols = next;
  }
}

// ---- layout file ----

void print_indents(FILE* file, int n) {
  for (int i = 0; i < n; ++i) std::fputs("    ", file);
}

void write_demon_layout(FILE* file, demon* d) {
  for (; d && d->parent; d = d->next_sibling) write_block(file, d);
}

int write_layout(const char* name) {
  if (!name || !demon_god) return 0;
  const std::string path = std::string(name) + ".lyo";
  FILE* file = std::fopen(path.c_str(), "w");
  if (!file) return 0;
  do_demon_tree(demon_god, auto_name_one);
  write_demon_layout(file, demon_god->first_kid);
  std::fclose(file);
  return 1;
}

int get_word(FILE* file, char* buffer, int size) {
  for (;;) {
    while (blank(line[position])) ++position;
    if (line[position] == '\n' || line[position] == 0) {
      if (!std::fgets(line, kLineSize, file)) {
        line[0] = 0;
        position = 0;
        return 0;
      }
      position = 0;
      continue;
    }
    break;
  }
  int n = 0;
  while (line[position] && !blank(line[position]) && line[position] != '\n') {
    // An overlong word is cut to size - 1 characters but still consumed to its end, so its tail is
    // not read as the next word.
    if (n < size - 1) buffer[n++] = line[position];
    ++position;
  }
  buffer[n] = 0;
  // Step past the character that ended the word, never past the text.
  if (line[position]) ++position;
  return 1;
}

// Takes the rest of the current line, inner blanks included, so names may contain spaces. It
// fetches no new line, so a BEGIN without a name cannot swallow the line below it.
int get_string(FILE*, char* buffer, int size) {
  while (blank(line[position])) ++position;
  int n = 0;
  while (line[position] && line[position] != '\n') {
    if (n < size - 1) buffer[n++] = line[position];
    ++position;
  }
  buffer[n] = 0;
  return n > 0;
}

int get_token(FILE* file, int mode, void* out, int size) {
  char token[kLineSize];
  const int got = mode == 1 ? get_word(file, token, kLineSize) : get_string(file, token, kLineSize);
  if (!got || keyword_index(token) >= 0) return 0;
  if (mode == 1) {
    // atoi's meaning without its overflow: out-of-range numbers saturate.
    const long long v = std::strtoll(token, nullptr, 10);
    *static_cast<int32_t*>(out) = static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
  } else {
    std::strncpy(static_cast<char*>(out), token, size - 1);
    static_cast<char*>(out)[size - 1] = 0;
  }
  return 1;
}

int get_keyword(FILE* file) {
  char word[kLineSize];
  if (!get_word(file, word, kLineSize)) return 0;
  switch (keyword_index(word)) {
    case 0: {  // BEGIN
      // With no current demon, the SIZE and POSITION that follow an unknown name are read and
      // dropped.
      current = nullptr;
      char name[kDemonNameSize];
      if (get_token(file, 0, name, kDemonNameSize)) {
        if (object* o = get_named_object(name)) {
          // The cast holds because entries are made only by name_demon and auto_name_demon, which
          // both pass a demon.
          current = static_cast<demon*>(o);
          current_parent = current->parent;
        }
      }
      return 1;
    }
    case 1:  // END
      current = current_parent;
      current_parent = current ? current->parent : nullptr;
      return 1;
    case 2: {  // TYPE
      int32_t type;
      return get_token(file, 1, &type, 0);
    }
    case 3: {  // SIZE
      int32_t w, h;
      if (!get_token(file, 1, &w, 0) || !get_token(file, 1, &h, 0)) return 0;
      if (current) {
        current->box[2] = box_value(w);
        current->box[3] = box_value(h);
      }
      return 1;
    }
    case 4: {  // POSITION
      int32_t x, y;
      if (!get_token(file, 1, &x, 0) || !get_token(file, 1, &y, 0)) return 0;
      if (current && current_parent) {
        event move{};
        move.code = kMsgMoveBy;
        // Turns the stored offset into a displacement: 30 in a parent at 100 means 130, so a demon
        // now at 150 moves by -20. A block's POSITION is written before its kids' blocks, so the
        // parent is moved first.
        move.x = box_value(static_cast<long long>(x) + current_parent->box[0] - current->box[0]);
        move.y = box_value(static_cast<long long>(y) + current_parent->box[1] - current->box[1]);
        send_message(current, kMsgMoveBy, nullptr, &move);
      }
      return 1;
    }
    default:
      // An unknown word ends the reading; what was applied before it stays.
      return 0;
  }
}

int read_layout(const char* name) {
  if (!name) return 0;
  const std::string path = std::string(name) + ".lyo";
  FILE* file = std::fopen(path.c_str(), "r");
  if (!file) return 0;
  // Blocks are matched by name, so unnamed demons need their names before the first BEGIN.
  if (demon_god) do_demon_tree(demon_god, auto_name_one);
  reset_reader();
  while (get_keyword(file)) {
  }
  std::fclose(file);
  gl_refresh(-1);
  return 1;
}

}  // namespace orvane
