// String and path lists: edit string fields with an arrow pull-down that
// remembers strings as choices; picking one puts it into the field. All
// path lists share their remembered directories.

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "widgets/api/tools_api.h"
#include "widgets/api/widget_api.h"
#include "widgets/classes/widgets.h"
#include "widgets/dialogs/dialogs.h"
#include "widgets/tools/tools.h"

namespace orvane {

// Each kind of list has its own class and default set, both null until ensure_classes makes them.
object_class* Edit_String_List_Demon_Class = nullptr;
set* Edit_String_List_Demon_Set = nullptr;
object_class* Edit_Path_List_Demon_Class = nullptr;
set* Edit_Path_List_Demon_Set = nullptr;
object_class* Edit_File_List_Demon_Class = nullptr;
set* Edit_File_List_Demon_Set = nullptr;

namespace {

// Holds the path lists in the order they were made. The front one is the reference: new lists copy
// its paths, and the inquiry functions read it.
struct path_registry {
  std::vector<edit_string_list_demon*> lists;
  // Paths remembered while no path list exists (the preferences load them
  // at start-up), most recent first; the next list made takes them.
  std::vector<std::string> kept;
  string_list_notify notify = nullptr;
  void* notify_argument = nullptr;
};

// Built on the first call, so paths can be remembered before any list or class exists.
path_registry& registry() {
  static path_registry r;
  return r;
}

edit_string_list_demon* as_list(object* o) { return static_cast<edit_string_list_demon*>(o); }
// Compares the class pointer exactly, so a menu's other kids are passed over before any cast to
// pulldown_choice.
bool is_choice(const demon* d) { return d && d->cls == Pulldown_Choice_Class; }
pulldown_choice* as_choice(demon* d) { return static_cast<pulldown_choice*>(d); }

// True for the strings a user added, false for the fixed Add, Remove and file tool choices. Code
// that copies, keeps or deletes strings relies on this to leave the fixed ones out.
bool remembered(const edit_string_list_demon* f, const demon* k) {
  return is_choice(k) && k != f->add_choice && k != f->remove_choice && k != f->tool_choice;
}

void add_choice_proc(void* field, void*, void*) { add_to_string_list(static_cast<edit_string_list_demon*>(field)); }
void remove_choice_proc(void* field, void*, void*) {
  delete_from_string_list(static_cast<edit_string_list_demon*>(field));
}
void add_path_proc(void* field, void*, void*) { add_to_path_list(static_cast<edit_string_list_demon*>(field)); }
void remove_path_proc(void* field, void*, void*) {
  delete_path_from_path_lists(static_cast<edit_string_list_demon*>(field));
}

// The field travels as the choice's argument, which is how the small procs above get it back.
pulldown_choice* fixed_choice(pulldown* menu, const char* label, pulldown_function fn, void* field) {
  return static_cast<pulldown_choice*>(
      addPullDownChoice(menu, nullptr, label, 0, 0, 0, 0, nullptr, fn, field, nullptr, 0, 255));
}

// Builds a variant of the edit string class, making the base class first because it becomes the
// superclass. Each variant gets the list destroy method; a null keystroke leaves the base key
// handling in place.
object_class* list_class(const char* name, method keystroke) {
  if (!Edit_String_Demon_Class) {
    register_class_globals(&Edit_String_Demon_Class, &Edit_String_Demon_Set);
    Edit_String_Demon_Class = create_edit_string_demon_class();
  }
  object_class* cls = create_edit_string_demon_class();
  if (!cls) return nullptr;
  set_class_name(cls, name);
  cls->superclass = Edit_String_Demon_Class;
  cls->slots[kMsgDestroy] = edit_string_list_demon_destroy;
  if (keystroke) cls->slots[kMsgKeystroke] = keystroke;
  return cls;
}

// Declared early because ensure_classes puts it into a slot before its definition.
int path_keystroke(object* o, void* sender, void* argument, void*);

// Tests each class and each set on its own, so repeated calls make nothing twice. A class comes
// before its set, which needs it.
void ensure_classes() {
  if (!Edit_File_List_Demon_Class) {
    register_class_globals(&Edit_File_List_Demon_Class, &Edit_File_List_Demon_Set);
    Edit_File_List_Demon_Class = list_class("Edit File List Demon Class", edit_file_list_demon_keystroke);
  }
  if (!Edit_File_List_Demon_Set)
    Edit_File_List_Demon_Set = create_set(sizeof(edit_string_list_demon), 30, 30, Edit_File_List_Demon_Class);
  if (!Edit_String_List_Demon_Class) {
    register_class_globals(&Edit_String_List_Demon_Class, &Edit_String_List_Demon_Set);
    Edit_String_List_Demon_Class = list_class("Edit String List Demon Class", nullptr);
  }
  if (!Edit_String_List_Demon_Set)
    Edit_String_List_Demon_Set =
        create_set(sizeof(edit_string_list_demon), 30, 30, Edit_String_List_Demon_Class);
  if (!Edit_Path_List_Demon_Class) {
    register_class_globals(&Edit_Path_List_Demon_Class, &Edit_Path_List_Demon_Set);
    Edit_Path_List_Demon_Class = list_class("Edit Path List Demon Class", path_keystroke);
  }
  if (!Edit_Path_List_Demon_Set)
    Edit_Path_List_Demon_Set = create_set(sizeof(edit_string_list_demon), 30, 30, Edit_Path_List_Demon_Class);
}

// Steps shared by every kind: the field, its callback, its place and its
// arrow pull-down.
edit_string_list_demon* make_field(set* s, demon* parent, const char* label, const char* string, int x, int y,
                                   int width, int height, int arrow_width, callback_function fn, void* arg) {
  // The cast holds only if the set allocates objects of edit_string_list_demon size, so a set
  // passed in by a caller must do so too. The field gives up arrow_width on the right: at x 10,
  // width 200 and arrow 20, it is 180 wide and the arrow starts at 190.
  auto* f = reinterpret_cast<edit_string_list_demon*>(
      create_edit_string_demon(s, label, string, 1, width - arrow_width, height, nullptr, 255));
  if (!f) return nullptr;
  // Null marks a part as absent; later code tests the menu and the fixed choices before using
  // them.
  f->menu = nullptr;
  f->add_choice = f->remove_choice = f->tool_choice = nullptr;
  f->notify = nullptr;
  f->notify_argument = nullptr;
  if (fn) add_callback_entry(&f->change_list, f, fn, arg);
  place_widget(f, parent, x, y);
  Widget bar = nullptr;
  f->menu = static_cast<pulldown*>(addArrowPullDown(parent, x + width - arrow_width, y, arrow_width, height, arg, &bar));
  return f;
}

// The flag is 0 for a string added and 1 for one removed. A field without a notify function is
// skipped.
void notify(edit_string_list_demon* f, int removed, const char* text) {
  if (f->notify) f->notify(f->notify_argument, removed, text);
}

// Finds a replacement for a path that is not a directory. Text without a slash gives the last
// accepted text. Otherwise pieces are cut from the end until a directory remains:
// "/usr/lib/no/such" becomes "/usr/lib/no" and then "/usr/lib" if that exists. When no piece is
// left, the answer is "/".
std::string cut_back(const edit_string_list_demon* f, const std::string& text) {
  if (text.find('/') == std::string::npos) return f->accepted;
  std::string t = text;
  while (!is_directory(t.c_str())) {
    const size_t slash = t.rfind('/');
    if (slash == std::string::npos || slash == 0) return "/";
    t.resize(slash);
  }
  return t;
}

void no_directory(const std::string& text) {
  const std::string shown = "There is no directory " + text + "   ";
  message(shown.c_str());
}

// Width in the field's font of the characters from "from" up to but not including "to"; an empty
// or reversed range gives 0.
int text_width_of(const edit_string_list_demon* f, int from, int to) {
  if (to <= from) return 0;
  const std::string part(f->text + from, f->text + to);
  int16_t extent[2] = {0, 0};
  gl_inq_text_extent(part.c_str(), extent, f->font);
  return extent[0];
}

// Replaces the field's text from code, redraws and runs the callbacks. The text arrives as a
// separate string, so callers may pass the field's own text or accepted buffer.
void show(edit_string_list_demon* f, const std::string& text) {
  copy_bounded(f->text, kEditStringSize, text.c_str());
  f->length = static_cast<int32_t>(std::strlen(f->text));
  // A shorter text can leave the old positions past its end. Going from 10 characters to 4, a
  // first_visible of 6 becomes 3 and a cursor of 9 becomes 4; for an empty text both become 0. The
  // marker offset is measured afterwards because it depends on both.
  if (f->first_visible > f->length - 1) f->first_visible = std::max(0, f->length - 1);
  if (f->cursor > f->length) f->cursor = f->length;
  if (f->anchor > f->length) f->anchor = f->length;
  f->marker_offset = static_cast<int16_t>(text_width_of(f, f->first_visible, f->cursor));
  f->selection_start = f->selection_end = -1;
  draw_self(f);
  if (f->change_list) changes(&f->change_list);
}

// What "~" becomes, or the text itself; false when the expansion does not
// fit the field (refused like a missing directory).
bool expanded(const char* text, std::string* out, bool* did) {
  char buffer[kEditStringSize];
  // A result of 1 means the text was expanded and a negative one that it did not fit. In every
  // case but 1, the output is the original text.
  const int r = expand_home(text, buffer, sizeof buffer);
  *did = r == 1;
  *out = r == 1 ? std::string(buffer) : std::string(text);
  return r >= 0;
}

// A field without a parent counts as not under the pointer.
bool under_pointer(const edit_string_list_demon* f) { return f->parent && f->parent->kid_under_cursor == f; }

// Takes over Enter and leaves other keys to the base class. Enter expands "~", checks for a
// directory, and replaces a bad path with what cut_back finds.
int path_keystroke(object* o, void* sender, void* argument, void* extra) {
  edit_string_list_demon* f = as_list(o);
  auto* record = static_cast<event*>(argument);
  if (!record || record->keystroke != 13) return edit_string_demon_keystroke(o, sender, argument, extra);
  std::string text;
  bool did = false;
  const bool fits = expanded(f->text, &text, &did);
  // The expansion came out of a buffer of the field's own size, so it fits and the string's length
  // is the field's length.
  if (did) copy_bounded(f->text, kEditStringSize, text.c_str()), f->length = static_cast<int32_t>(text.size());
  if (fits && is_directory(text.c_str())) {
    if (under_pointer(f)) send_message(f, kMsgDemonHilite);
  } else {
    // The message comes before show, which overwrites the refused text it names.
    no_directory(f->text);
    show(f, cut_back(f, f->text));
    if (under_pointer(f)) send_message(f, kMsgDemonHilite);
  }
  // The callbacks run before accepted is updated, so accepted takes whatever text they leave in
  // the field and holds the former value while they run.
  changes(&f->change_list);
  std::strcpy(f->accepted, f->text);
  send_message(f, kMsgSetKeyboardClient, nullptr, nullptr);
  // The highlight goes only if the pointer is elsewhere; under the pointer the field stays lit.
  if (!under_pointer(f)) send_message(f, kMsgDemonDehilite);
  return 0;
}

void no_file(const std::string& text) {
  const std::string shown = "There is no file " + text + "   ";
  message(shown.c_str());
}

void add_file_proc(void* field, void*, void*) { add_to_file_list(static_cast<edit_string_list_demon*>(field)); }

}  // namespace

// Makes a list whose strings belong to this field alone. A nonzero no_choices leaves out the Add
// and Remove choices, so strings then come in through add_string_to_list. The unnamed int is
// ignored.
edit_string_list_demon* add_edit_string_list_demon(set* s, demon* parent, const char* label, const char* string,
                                                   int x, int y, int width, int height, int arrow_width,
                                                   callback_function fn, void* arg, int, const char* add_label,
                                                   const char* remove_label, string_list_notify notify_fn,
                                                   void* notify_arg, int16_t no_choices) {
  ensure_classes();
  edit_string_list_demon* f = make_field(s ? s : Edit_String_List_Demon_Set, parent, label, string, x, y, width,
                                         height, arrow_width, fn, arg);
  if (!f) return nullptr;
  f->notify = notify_fn;
  f->notify_argument = notify_arg;
  if (!no_choices && f->menu) {
    f->add_choice = fixed_choice(f->menu, add_label, add_choice_proc, f);
    f->remove_choice = fixed_choice(f->menu, remove_label, remove_choice_proc, f);
  }
  return f;
}

edit_string_list_demon* add_edit_path_list_demon(set* s, demon* parent, const char* label, const char* string, int x,
                                                 int y, int width, int height, int arrow_width, callback_function fn,
                                                 void* arg, int, string_list_notify notify_fn, void* notify_arg) {
  ensure_classes();
  edit_string_list_demon* f = make_field(s ? s : Edit_Path_List_Demon_Set, parent, label, string, x, y, width,
                                         height, arrow_width, fn, arg);
  if (!f) return nullptr;
  path_registry& r = registry();
  // The function and its argument are chosen as a pair, so a caller's function does not receive
  // the default argument.
  f->notify = notify_fn ? notify_fn : r.notify;
  f->notify_argument = notify_fn ? notify_arg : r.notify_argument;
  if (f->menu) {
    f->add_choice = fixed_choice(f->menu, "Add Path to List", add_path_proc, f);
    f->remove_choice = fixed_choice(f->menu, "Remove Path from List", remove_path_proc, f);
  }
  // A new list starts with the paths of the front list. They are sorted by row because the order
  // of the kids need not be the order on screen; each addition goes below the last, so ascending
  // rows give the same order.
  if (!r.lists.empty() && r.lists.front()->menu) {
    edit_string_list_demon* first = r.lists.front();
    std::vector<pulldown_choice*> paths;
    for (demon* k = first->menu->first_kid; k; k = k->next_sibling)
      if (remembered(first, k)) paths.push_back(as_choice(k));
    std::sort(paths.begin(), paths.end(), [](auto* a, auto* b) { return a->row < b->row; });
    for (pulldown_choice* c : paths) add_string_to_list(f, c->label);
  } else if (r.lists.empty()) {
    r.lists.reserve(20);
    // The kept paths are most recent first, so they are added from the back: kept c, b, a goes in
    // as a, b, c and the newest ends up lowest, as if the list had been there all along. They are
    // cleared because the menu now holds them.
    for (auto k = r.kept.rbegin(); k != r.kept.rend(); ++k) add_string_to_list(f, k->c_str());
    r.kept.clear();
  }
  r.lists.push_back(f);
  return f;
}

// Returns 1 if the string was added and 0 if it was refused, which callers use to decide whether
// to notify.
int add_string_to_list(edit_string_list_demon* f, const char* string) {
  if (!f || !f->menu || !string) return 0;
  // A cut path would name another file.
  if (std::strlen(string) >= static_cast<size_t>(kPulldownLabelSize)) return 0;
  pulldown* menu = f->menu;
  // Compares with the fixed choices as well, so a string equal to one of their labels is refused
  // like a duplicate.
  for (demon* k = menu->first_kid; k; k = k->next_sibling)
    if (is_choice(k) && !std::strcmp(as_choice(k)->label, string)) return 0;
  // Erased before the menu grows and drawn again once the rows and marks are settled.
  send_message(menu, kMsgDemonErase);
  pulldown_choice* c =
      add_pulldown_choice(nullptr, menu, nullptr, string, 0, 0, nullptr, pdc_set_string_demon, nullptr, nullptr, 0, 255);
  if (!c) return 0;
  // The callback needs the choice itself to read its label, and that pointer exists only after the
  // choice is made. The field goes into user_data.
  c->argument = c;
  c->user_data = f;
  const int n = menu->count;
  int row = n;
  // Numbers the fixed choices from the bottom up and puts the new string just above them. With a
  // count of 6 and all three present, Remove gets 6, Add 5, the tool 4 and the new string 3. An
  // absent choice takes no row.
  for (pulldown_choice* fixed : {f->remove_choice, f->add_choice, f->tool_choice})
    if (fixed) fixed->row = row--;
  c->row = row;
  for (demon* k = menu->first_kid; k; k = k->next_sibling)
    if (is_choice(k)) as_choice(k)->mark = 0;
  c->mark = 255;
  if (f->tool_choice) f->tool_choice->mark = 255;
  draw_self(menu);
  return 1;
}

// Removes the first remembered string that matches; without a match the menu is just drawn again.
void delete_string_from_list(edit_string_list_demon* f, const char* string) {
  if (!f || !f->menu || !string) return;
  pulldown* menu = f->menu;
  send_message(menu, kMsgDemonErase);
  // Only remembered strings go: a text equal to a fixed choice's label
  // leaves that choice.
  for (demon* k = menu->first_kid; k; k = k->next_sibling)
    if (remembered(f, k) && !std::strcmp(as_choice(k)->label, string)) {
      // The loop must end here, since its next step would read the deleted choice. One match is
      // enough because adding refuses duplicates.
      deletePullDownChoice(k);
      break;
    }
  // Marks the choice two rows above the last. With Add and Remove as the fixed choices and a count
  // of 5, they hold rows 5 and 4, so row 3, the lowest remembered string, gets the mark.
  for (demon* k = menu->first_kid; k; k = k->next_sibling)
    if (is_choice(k)) as_choice(k)->mark = as_choice(k)->row + 2 == menu->count ? 255 : 0;
  draw_self(menu);
}

// Notifies only when the string was really added, not for a duplicate or one too long for a label.
void add_to_string_list(edit_string_list_demon* f) {
  const std::string text = f->text;
  if (add_string_to_list(f, text.c_str())) notify(f, 0, text.c_str());
}

// Notifies with the field's text whether or not the list held it.
void delete_from_string_list(edit_string_list_demon* f) {
  const std::string text = f->text;
  delete_string_from_list(f, text.c_str());
  notify(f, 1, text.c_str());
}

void add_to_path_list(edit_string_list_demon* f) {
  std::string text;
  bool did = false;
  const bool fits = expanded(f->text, &text, &did);
  // An expanded "~" is only shown in the field; adding it takes a second pick, when the text no
  // longer needs expanding.
  if (did) return show(f, text);
  if (fits && is_directory(text.c_str())) {
    // The path goes to all path lists, but only the field whose choice was picked is notified, and
    // this happens even if the path was already there.
    add_path_to_path_lists(text.c_str());
    notify(f, 0, text.c_str());
    return;
  }
  no_directory(f->text);
  show(f, cut_back(f, f->text));
}

// Works on a copy of the text, removes it from each registered path list, and then notifies this
// field alone.
void delete_path_from_path_lists(edit_string_list_demon* f) {
  const std::string text = f->text;
  for (edit_string_list_demon* l : registry().lists) delete_string_from_list(l, text.c_str());
  notify(f, 1, text.c_str());
}

// Without a path list the path waits in kept, at the front, under the same length and duplicate
// rules as a menu. With lists, each one gets the path and the result is that of the list made
// last.
int add_path_to_path_lists(const char* path) {
  path_registry& r = registry();
  if (r.lists.empty()) {
    if (!path || std::strlen(path) >= static_cast<size_t>(kPulldownLabelSize)) return 0;
    if (std::find(r.kept.begin(), r.kept.end(), path) != r.kept.end()) return 0;
    r.kept.insert(r.kept.begin(), path);
    return 1;
  }
  int result = 0;
  for (edit_string_list_demon* l : registry().lists) result = add_string_to_list(l, path);
  return result;
}

int num_quib_paths() {
  const path_registry& r = registry();
  if (r.lists.empty()) return static_cast<int>(r.kept.size());
  if (!r.lists.front()->menu) return 0;
  // The Add and Remove choices are not paths: a menu count of 7 means 5 paths.
  return r.lists.front()->menu->count - 2;
}

// Gives null for a negative index or one past the end. The pointer leads into the kept string or
// the choice's label, so it holds good only until the paths change.
const char* inq_quib_path(int i) {
  const path_registry& r = registry();
  if (r.lists.empty() && i >= 0) return static_cast<size_t>(i) < r.kept.size() ? r.kept[i].c_str() : nullptr;
  if (r.lists.empty() || !r.lists.front()->menu || i < 0) return nullptr;
  int n = 0;
  for (demon* k = r.lists.front()->menu->first_kid; k; k = k->next_sibling)
    if (is_choice(k) && n++ == i) return as_choice(k)->label;
  return nullptr;
}

// Read when a path list is made, so lists that already exist keep the function they started with.
void set_default_path_list_notify(string_list_notify fn, void* arg) {
  registry().notify = fn;
  registry().notify_argument = arg;
}

// Runs when a remembered string is picked: the choice arrives as its own argument, and its label
// is sent to the field as a new value.
void pdc_set_string_demon(void* choice, void*, void*) {
  auto* c = static_cast<pulldown_choice*>(choice);
  if (c && c->user_data) send_message(static_cast<object*>(c->user_data), kMsgSetValue, nullptr, c->label);
}

int edit_string_list_demon_destroy(object* o, void* sender, void* argument, void* extra) {
  edit_string_list_demon* f = as_list(o);
  // The deleted flag and the null menu keep this part from running twice; the base destroy is
  // called either way.
  if (!(f->flags & kFlagDeleted) && f->menu) {
    // The owner lets go of the menu first, so that it does not keep a pointer to a destroyed one.
    if (f->menu->owner && f->menu->owner->menu == f->menu) f->menu->owner->menu = nullptr;
    auto& lists = registry().lists;
    // True only for the last path list, since string and file lists are not registered. The labels
    // must be copied before the menu is destroyed below.
    if (lists.size() == 1 && lists.front() == f) {
      // The last list: its paths outlive it.
      std::vector<std::string>& kept = registry().kept;
      for (demon* k = f->menu->first_kid; k; k = k->next_sibling)
        if (remembered(f, k)) kept.push_back(as_choice(k)->label);
    }
    send_message(f->menu, kMsgDestroy);
    f->menu = nullptr;
    // Takes a path list out of the registry so that later additions do not reach a destroyed
    // field; for the other kinds it removes nothing.
    lists.erase(std::remove(lists.begin(), lists.end(), f), lists.end());
  }
  return edit_string_demon_destroy(o, sender, argument, extra);
}

// Drops the registered lists, the kept paths and the default notify together. The fields
// themselves are not destroyed.
void string_lists_forget() { registry() = path_registry{}; }

// Makes a field for file names with its own strings, not shared like paths. If the arrow menu
// could not be made, the plain field is still returned.
edit_string_list_demon* add_edit_file_list_demon(set* s, demon* parent, const char* label, const char* string, int x,
                                                 int y, int width, int height, int arrow_width, callback_function fn,
                                                 void* arg, int, string_list_notify notify_fn, void* notify_arg) {
  ensure_classes();
  edit_string_list_demon* f = make_field(s ? s : Edit_File_List_Demon_Set, parent, label, string, x, y, width,
                                         height, arrow_width, fn, arg);
  if (!f) return nullptr;
  f->notify = notify_fn;
  f->notify_argument = notify_arg;
  if (!f->menu) return f;
  Widget choice = nullptr;
  // The tool handle is kept in user_data, where esld_get_tool_string looks for it when the tool
  // reports an answer.
  f->user_data = addFileToolPullDownChoice(f->menu, nullptr, "Use File Tool...", 0, 0, 0, nullptr, nullptr, 255,
                                           &choice, ".", nullptr, f->box[0] + width, f->box[1] - 300, 300, 300,
                                           label, 6, esld_get_tool_string, f, nullptr, nullptr, nullptr, nullptr, 0,
                                           0, 255, nullptr);
  f->tool_choice = static_cast<pulldown_choice*>(choice);
  f->add_choice = fixed_choice(f->menu, "Add File to List", add_file_proc, f);
  // The string list's Remove proc is enough here, since a file is taken out of this one list.
  f->remove_choice = fixed_choice(f->menu, "Remove File from List", remove_choice_proc, f);
  return f;
}

// Accepts anything that exists, directories included, because only existence is tested. As with
// paths, an expanded "~" is shown first and added on a second pick.
void add_to_file_list(edit_string_list_demon* f) {
  std::string text;
  bool did = false;
  const bool fits = expanded(f->text, &text, &did);
  if (did) return show(f, text);
  if (fits && access(text.c_str(), F_OK) == 0) {
    if (add_string_to_list(f, text.c_str())) notify(f, 0, text.c_str());
    return;
  }
  no_file(f->text);
  // A bare name goes back to the last accepted text; a text with a slash stays in the field to be
  // corrected.
  if (!std::strchr(f->text, '/')) show(f, f->accepted);
}

// Copies the file tool's answer into the field and then closes the tool's popup. The answer is
// fetched first, while the tool still exists. Without a tool handle nothing happens.
void esld_get_tool_string(void* field) {
  auto* f = static_cast<edit_string_list_demon*>(field);
  auto* tool = static_cast<demon*>(f->user_data);
  if (!tool) return;
  char answer[kBrowserAnswerSize];
  send_message(tool, kMsgGetValue, nullptr, answer);
  // An answer longer than the field is refused by the field itself.
  send_message(f, kMsgUpdateValue, nullptr, answer);
  if (tool->parent) popupToolDestroy(tool->parent, nullptr, nullptr);
}

// Enter expands "~" and checks that the file exists; other keys go to the base class. Unlike a
// path list, a missing file brings back the last accepted text as a whole and is not shortened to
// an existing part.
int edit_file_list_demon_keystroke(object* o, void* sender, void* argument, void* extra) {
  edit_string_list_demon* f = as_list(o);
  auto* record = static_cast<event*>(argument);
  if (!record || record->keystroke != 13) return edit_string_demon_keystroke(o, sender, argument, extra);
  std::string text;
  bool did = false;
  const bool fits = expanded(f->text, &text, &did);
  if (did) {
    copy_bounded(f->text, kEditStringSize, text.c_str());
    f->length = static_cast<int32_t>(text.size());
    if (under_pointer(f)) send_message(f, kMsgDemonHilite);
  }
  if (!fits || access(text.c_str(), F_OK) != 0) {
    // The message names the refused text, so it must come before show replaces it.
    no_file(f->text);
    show(f, f->accepted);
    if (under_pointer(f)) send_message(f, kMsgDemonHilite);
  }
  changes(&f->change_list);
  // After a refusal this stores the old accepted text again, unless a callback has changed the
  // field.
  std::strcpy(f->accepted, f->text);
  send_message(f, kMsgSetKeyboardClient, nullptr, nullptr);
  if (!under_pointer(f)) send_message(f, kMsgDemonDehilite);
  return 0;
}

}  // namespace orvane
