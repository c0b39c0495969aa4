// The image file tool: its two builds, the panel and its layout, the guess
// of a set's naming from one picked name, the pattern rebuild and the
// selected-files display, the control script and the procedures behind the
// tool's messages.
#include "render_output/image_file_tool.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/demon_draw.h"
#include "core/generic_demon.h"
#include "core/window_demon.h"
#include "image/disk_machine.h"
#include "render_output/file_probe.h"
#include "render_output/file_sets.h"
#include "widgets/api/tools_api.h"
#include "widgets/dialogs/dialogs.h"
#include "widgets/tools/tools.h"

namespace orvane::rendering {

namespace {

// Boxes are measured from the bottom left, so these are heights above the panel's lower edge. With
// the naming rows shown, five 30-high rows fill 0 to 150, the toggle sits at 155 to 185 and the
// browser starts at 190. Without them, the script row is at 0, the toggle at 35 to 65 and the
// browser at 70. The literal offsets in layout depend on these sums.
constexpr int kRow = 30;
constexpr int kLabelWidth = 140;
constexpr int kPanelOn = 190;   // the naming rows under the browser
constexpr int kPanelOff = 70;   // the script row and the toggle only
// The row of padding_table that stands for a set without a number. Rows 0 to 4 stand for numbers
// of 1 to 5 digits.
constexpr int kNoNumbering = 5;

struct padding_row {
  pulldown_function choose;
  char label[21];
};
// The row index is the padding code kept in the state, handed to padding_specifier and carried by
// padding_choices. guess_naming_pattern also computes it from a digit count, so the order of the
// rows can't change on its own.
const padding_row padding_table[6] = {
    {choose_image_file_padding, "O"},    {choose_image_file_padding, "OO"},
    {choose_image_file_padding, "OOO"},  {choose_image_file_padding, "OOOO"},
    {choose_image_file_padding, "OOOOO"}, {choose_image_file_padding, "No numbering"},
};

// Owns each tool's state. The widgets' callbacks hold raw pointers to the states, so each is
// allocated by itself: growing the vector moves the owners but not the states.
std::vector<std::unique_ptr<image_file_tool_state>> states;
// Where the embedded build sits inside its parent.
int embedded_x = 0, embedded_y = 0;

// ---- small helpers ----

int16_t s16(int v) { return static_cast<int16_t>(v); }

void redraw(demon* d) {
  if (d && widget_visible(d)) send_message(d, kMsgDemonDraw);
}

void set_text(demon* field, const std::string& text) {
  if (field) send_message(field, kMsgUpdateValue, nullptr, const_cast<char*>(text.c_str()));
}

// A missing field reads as empty text, so callers need no check of their own before asking.
std::string text_of(demon* field) {
  char text[kEditStringSize + 1] = "";
  if (field) send_message(field, kMsgGetValue, nullptr, text);
  return text;
}

void help(demon* w, const char* text) {
  if (w) setHelpWidget(w, text);
}

bool fits(const std::string& text, size_t size) { return text.size() < size; }

// Text that doesn't fit with its terminator is not cut short: zero bytes are copied and the field
// keeps what it had. With size 4, "abc" copies four bytes and "abcd" copies none. Callers that
// want to report the case test fits first.
void copy_into(char* field, size_t size, const std::string& text) {
  std::memcpy(field, text.c_str(), text.size() + 1 <= size ? text.size() + 1 : 0);
}

// Literal text for a pattern: "%" written "%%".
std::string escaped(const std::string& text) {
  // A prefix "50%_" becomes "50%%_", which stands for the same literal text. Without this a "%" in
  // a real file name would be read as the start of a specifier.
  std::string out;
  for (char c : text) {
    if (c == '%') out += '%';
    out += c;
  }
  return out;
}

bool expand(const char* pattern, int number, std::string* name) {
  std::string error;
  if (formatFramePattern(pattern, number, name, &error)) return true;
  std::fprintf(stderr, "ERROR: Bad file name pattern '%s': %s\n", pattern, error.c_str());
  return false;
}

// Reads a fixed-size field without running past its end, even when the field is filled to the last
// byte with no terminator.
std::string bounded(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

// True when the two fields of a frame lie in files of their own; only then do patterns get a "%s".
bool separate_fields(const field_setup& f) { return f.fields_on && !f.fields_in_one_file; }

bool segment_on(const image_file_tool_state* s) { return s->select_segment && s->select_segment->state; }

directory_demon_record* record_of(const image_file_tool_state* s) { return directory_demon_of(s->browser); }

// The browser's answer: directory, "/", file name.
std::string browser_value(const image_file_tool_state* s) {
  char answer[kBrowserAnswerSize + 1] = "";
  if (s->browser) send_message(s->browser, kMsgGetValue, nullptr, answer);
  return answer;
}

std::string browser_directory(const image_file_tool_state* s) {
  const std::string value = browser_value(s);
  // The directory is cut from the browser's answer at the last slash, so "/a/b/c.1" gives "/a/b".
  // The record's own directory serves only when the answer holds no slash.
  const size_t slash = value.rfind('/');
  if (slash != std::string::npos) return value.substr(0, slash);
  const directory_demon_record* r = record_of(s);
  return r ? bounded(r->directory, sizeof r->directory) : "";
}

std::string browser_file_name(const image_file_tool_state* s) {
  const directory_demon_record* r = record_of(s);
  return r ? bounded(r->file_name, sizeof r->file_name) : "";
}

// The scan reads whichever browser was made current last, and that setting is shared by all tools.
// So this has to come before a scan, or the names could come from another tool's list.
void use_browser_for_names(const image_file_tool_state* s) { set_image_file_set_browser(record_of(s)); }

// The number a name holds where the pattern has its number specifier; 0
// when the pattern has none or the name has no number there.
int number_at_specifier(const char* pattern, const char* name) {
  // Counts how many characters of the name come before the number; a "%%" counts as one. For
  // pattern "a%%b%0.4d.tif" and name "a%b0012.tif" the count is 3, the digits start at name[3] and
  // the result is 12.
  size_t literal = 0;
  const char* p = pattern;
  for (; *p; ++p, ++literal) {
    if (p[0] != '%') continue;
    if (p[1] == '%') {
      ++p;
      continue;
    }
    break;
  }
  if (!*p || (p[1] != '0' && p[1] != 'd')) return 0;
  // The length test comes first so that name[literal] is inside the string, at worst its
  // terminator. The digit test also keeps strtol from skipping blanks or taking a sign.
  if (std::strlen(name) < literal || name[literal] < '0' || name[literal] > '9') return 0;
  // strtol sets errno on overflow but doesn't clear it on success, so an old ERANGE would
  // otherwise turn a good number into 0.
  errno = 0;
  const long n = std::strtol(name + literal, nullptr, 10);
  return errno == ERANGE || n > INT_MAX ? 0 : static_cast<int>(n);
}

// ---- layout ----

// Moves a widget and its kids to (x, y) from the parent's corner and makes
// it the parent's kid.
void place(demon* w, demon* parent, int x, int y) {
  if (!w || !parent) return;
  // Boxes hold absolute positions, so the shift found here goes to the kids as well. With the
  // parent at (100, 200) and a widget at (10, 20), placing it at (0, 30) gives a shift of (90,
  // 210) and the new corner (100, 230).
  const int16_t dx = s16(parent->box[0] + x - w->box[0]), dy = s16(parent->box[1] + y - w->box[1]);
  w->box[0] = s16(w->box[0] + dx);
  w->box[1] = s16(w->box[1] + dy);
  recursive_move_demon(w->first_kid, dx, dy);
  add_demon(w, parent);
}

// Resizes a box keeping its top edge; a window moves its window too.
void resize_keeping_top(demon* d, int height) {
  if (!d || d->box[3] == height) return;
  if (is_window_demon(d)) {
    setBoxWidgetScreen(d, d->box[0], d->box[1], d->box[2], height);
    return;
  }
  // The lower edge moves by the difference in height. A box at 100 of height 300 that becomes 180
  // high moves to 220, and its top stays at 400. This must come before the next line, which
  // overwrites the old height.
  d->box[1] = s16(d->box[1] + d->box[3] - height);
  d->box[3] = s16(height);
}

// Every row of the panel for the toggle's state, from the bottom up.
void layout(image_file_tool_state* s) {
  demon* p = s->tool;
  if (!p) return;
  while (p->first_kid) delete_demon(p->first_kid);
  // The panel has no kids at this point, but the state still points at the widgets, and place
  // links back those that belong to the current layout. Rows left out while the toggle is off stay
  // unlinked until the next "on" layout or relink_all.
  const int w = p->box[2];
  const int browser_height = s->browser ? s->browser->box[3] : 0;
  const bool on = segment_on(s);
  const int height = browser_height + (on ? kPanelOn : kPanelOff);
  // Taken before the resize, which changes p->box[3]. With a browser 400 high, the panel goes from
  // 590 to 470 when the toggle is switched off, and the growth is -120.
  const int growth = height - p->box[3];
  resize_keeping_top(p, height);
  // An embedded panel takes its parent along by the same amount, so the room around the panel
  // stays the same. This is skipped when the height didn't change.
  if (s->embedded && p->parent && growth) {
    demon* parent = p->parent;
    resize_keeping_top(parent, parent->box[3] + growth);
  }
  // The rows are placed only after the resize, because place measures from the panel's corner and
  // the resize can move it.
  place(s->script_field, p, 0, 0);
  place(s->script_button, p, w - kRow, 0);
  if (on) {
    place(s->selected_files, p, 0, kRow);
    place(s->suffix_label, p, 0, 2 * kRow);
    place(s->suffix_field, p, kLabelWidth, 2 * kRow);
    place(s->padding_label, p, 0, 3 * kRow);
    place(s->padding_bar, p, kLabelWidth, 3 * kRow);
    place(s->prefix_label, p, 0, 4 * kRow);
    place(s->prefix_field, p, kLabelWidth, 4 * kRow);
    place(s->select_segment, p, 5, 155);
    place(s->browser, p, 0, kPanelOn);
  } else {
    place(s->select_segment, p, 5, 35);
    place(s->browser, p, 0, kPanelOff);
  }
}

void redraw_tool(image_file_tool_state* s) {
  // layout may have resized the parent of an embedded tool too, so the drawing starts there.
  demon* shown = s->embedded && s->tool->parent ? s->tool->parent : s->tool;
  redraw(shown);
}

// ---- browser hooks of the panel ----

void name_picked(void* state) {
  auto* s = static_cast<image_file_tool_state*>(state);
  directory_demon_record* r = record_of(s);
  // While quiet is set, the tool itself is changing the browser, and guessing then would overwrite
  // the prefix, suffix and padding with a name nobody picked.
  if (s->quiet || !r || !r->list) return;
  const std::string name = bounded(r->list->selected, sizeof r->list->selected);
  if (name.find('/') == std::string::npos) guess_naming_pattern(s, name.c_str());
}

void name_entered(void* state) {
  auto* s = static_cast<image_file_tool_state*>(state);
  directory_demon_record* r = record_of(s);
  if (s->quiet || !r) return;
  const std::string typed = text_of(r->file_field);
  if (typed.empty()) return;
  const std::string directory = text_of(r->path_field);
  const std::string full = directory.empty() ? typed : directory + "/" + typed;
  // A name that is still half typed or can't be read starts no guess, so the naming fields keep
  // their contents.
  if (access(full.c_str(), R_OK) != 0) return;
  // The typed text may carry a path of its own. Only the part after the last slash is guessed
  // from; text that ends in a slash leaves nothing and is ignored.
  const std::string name = typed.substr(typed.rfind('/') == std::string::npos ? 0 : typed.rfind('/') + 1);
  if (name.empty()) return;
  guess_naming_pattern(s, name.c_str());
}

void prefix_or_suffix_entered(void* state) {
  auto* s = static_cast<image_file_tool_state*>(state);
  // The rebuild comes first: it renews the pattern and, through the scan, the first number, and
  // the next call builds the shown name from both.
  rebuild_image_file_pattern(s);
  show_first_file_name(s);
}

void take_notify(generic_demon* browser, int16_t path_lists, string_list_notify notify, void* notify_arg) {
  directory_demon_record* r = directory_demon_of(browser);
  if (!path_lists || !notify || !r || !r->path_field || !Edit_Path_List_Demon_Class) return;
  // The path field is an edit_string_list_demon only if its class or one of its superclasses is
  // the path list class. The walk up the chain proves that before the cast; otherwise the hook is
  // dropped.
  for (object_class* c = r->path_field->cls; c; c = c->superclass)
    if (c == Edit_Path_List_Demon_Class) {
      auto* field = static_cast<edit_string_list_demon*>(r->path_field);
      field->notify = notify;
      field->notify_argument = notify_arg;
      return;
    }
}

// ---- building ----

image_file_tool_state* new_state() {
  states.push_back(std::make_unique<image_file_tool_state>());
  image_file_tool_state* s = states.back().get();
  // Clears every pointer and flag at once, so widgets not built yet read as null and the helpers
  // skip them. It must come before the defaults below, which it would wipe out.
  std::memset(static_cast<void*>(s), 0, sizeof *s);
  init_image_file_load_argument(&s->value);
  s->padding = kNoNumbering;
  // Each choice pairs the state with a padding code, and its address is the callback argument of a
  // pulldown row. It stays valid as long as the state does.
  for (int i = 0; i < 6; ++i) s->padding_choices[i] = {s, i};
  return s;
}

void drop_state(image_file_tool_state* s) {
  for (auto it = states.begin(); it != states.end(); ++it)
    if (it->get() == s) {
      states.erase(it);
      return;
    }
}

struct build_arguments {
  const char* start;
  int x, y, w, h;
  const char* prompt;
  bool bar;
  int rows;
  widget_callback accept;
  void* accept_data;
  string_list_notify notify;
  void* notify_arg;
  int16_t path_lists;
  int16_t existing_only;
};

bool make_browser(image_file_tool_state* s, const build_arguments& a) {
  // These two settings apply to browsers in general, not to one, so they are made just before the
  // browser is created.
  set_dd_uses_edit_strings(255);
  set_dd_uses_path_list_demons(a.path_lists);
  // The browser gets the height that remains when the naming rows are shown: with h 600 it is 410
  // high, and 410 + 190 fills the tool.
  generic_demon* b = create_directory_demon(a.start, nullptr, a.bar ? a.prompt : nullptr, a.w, a.h - kPanelOn, a.rows,
                                            a.accept, a.accept_data, 0, 0, 0, nullptr, 0, 0, 0, a.bar ? 255 : 0, 0, 0,
                                            a.existing_only ? 255 : 0, nullptr);
  if (!b) return false;
  s->browser = b;
  // Set and update take a full path, as a file tool's browser does.
  b->procedures[kGenSet] = widget_dd_set;
  b->procedures[kGenUpdate] = widget_dd_update;
  take_notify(b, a.path_lists, a.notify, a.notify_arg);
  help(b, " help for file tool ");
  directory_demon_record* r = directory_demon_of(b);
  // These two hooks lead from the browser into the naming guess: one for a name typed in the file
  // field, one for a name picked in the list. Both are given the state, which therefore has to
  // outlive the browser.
  if (r->file_field) add_callback_entry(&static_cast<edit_string_demon*>(r->file_field)->change_list, r->file_field,
                                        name_entered, s);
  if (r->list) add_callback_entry(&r->list->selection_list, r->list, name_picked, s);
  return true;
}

demon* label(demon* parent, const char* text, int width, const char* help_text) {
  demon* l = addLabelWidget(parent, text, 0, 0, width, kRow, 0, 0, 0, 0, nullptr);
  help(l, help_text);
  return l;
}

void build_panel(image_file_tool_state* s, const build_arguments& a) {
  demon* p = s->tool;
  // s->tool must be set before this runs. The widgets are made at (0, 0) because layout, called
  // right after by both builds, gives them their real places.
  const int w = a.w;
  s->script_field = addStringWidget(p, 0, 0, w - kRow, kRow, "Control Script: ", "", control_script_entered, s);
  help(s->script_field, " help for text widget for control script ");
  // Makes a second, separate file tool for scripts and fills in script_button, the button that
  // opens it. It is placed at a.x + w, just to the right of this tool, so it doesn't cover it.
  s->script_tool = addFileToolButton(p, 0, 0, kRow, kRow, "", &s->script_button, a.start, nullptr, a.x + w, a.y, w,
                                     a.h - kPanelOn, "Control Scripts", a.rows, control_script_chosen, s, nullptr,
                                     nullptr, nullptr, nullptr, nullptr, a.path_lists, 1, 255, nullptr);
  help(s->script_tool, " help for file tool for control script ");
  if (s->script_tool && s->script_tool->parent) setWindowTitle(s->script_tool->parent, "Control Scripts");
  if (demon* button = s->script_button) {
    setWidgetDrawFunction(button, arrow_switch_draw);
    setWidgetHiliteFunction(button, do_hilite_bn);
    setWidgetDehiliteFunction(button, do_dehilite_bn);
    help(button, " help for the button launching the control\n script file tool.");
  }
  s->selected_files = addLabelWidget(p, "", 0, 0, w, kRow, 2, 1, 1, 0, nullptr);
  help(s->selected_files, " help for read-only text widget that shows selected\nfiles. ");

  s->suffix_label = label(p, "File Name Suffix:", kLabelWidth, " help for suffix ");
  s->suffix_field = addStringWidget(p, 0, 0, w - kLabelWidth, kRow, "", "", prefix_or_suffix_entered, s);
  help(s->suffix_field, " help for suffix ");

  s->padding_label = label(p, "Padding:", kLabelWidth, " help for padding ");
  // The first label matches the padding code that new_state stores, so the display and the state
  // agree before any guess or choice.
  s->padding_menu = addBevelledPullDown(p, 0, 0, w - kLabelWidth, kRow, padding_table[kNoNumbering].label, nullptr,
                                        &s->padding_switch, &s->padding_bar);
  help(s->padding_switch, " help for padding ");
  demon* after = nullptr;
  // Each new row is passed as the predecessor of the next, which keeps the menu in the order of
  // the table.
  for (int i = 0; s->padding_menu && i < 6; ++i)
    after = addPullDownChoice(s->padding_menu, after, padding_table[i].label, 0, 0, 0, 0, nullptr,
                              padding_table[i].choose, &s->padding_choices[i], nullptr, 0, 1);

  s->prefix_label = label(p, "File Name Prefix:", kLabelWidth, " help for prefix ");
  s->prefix_field = addStringWidget(p, 0, 0, w - kLabelWidth, kRow, "", "", prefix_or_suffix_entered, s);
  help(s->prefix_field, " help for prefix ");

  // The same callback and state are passed twice, since select_segment_toggled finds out by itself
  // whether the toggle is now on or off.
  s->select_segment = static_cast<toggleswitch*>(widget_add_button(
      p, 0, 0, w - 10, kRow, "Select Segment", 1, 255, select_segment_toggled, select_segment_toggled, s, s));
  help(s->select_segment, " help for select toggle ");
}

// Puts back what the "Select Segment" off layout took out, so that the
// tool's destroy reaches every widget.
void relink_all(image_file_tool_state* s) {
  demon* p = s->tool;
  for (demon* w : {s->selected_files, s->suffix_label, s->suffix_field, s->padding_label, s->padding_bar,
                   s->prefix_label, s->prefix_field}) {
    if (!w) continue;
    bool linked = false;
    // A widget that is still a kid must not be added again, so the sibling chain is searched
    // first.
    for (demon* k = p->first_kid; k && !linked; k = k->next_sibling) linked = k == w;
    if (!linked) add_demon(w, p);
  }
}

int destroy_embedded(object* o, void* sender, void* record, void* extra) {
  auto* d = static_cast<demon*>(o);
  if (image_file_tool_state* s = image_file_tool_state_of(d)) {
    // Order matters here: the rows are linked back while the state still knows them, the script
    // window is destroyed while its pointer can be read, and only then is the state freed. After
    // that the tool is no longer found by image_file_tool_state_of, and demon_destroy takes down
    // the widgets.
    relink_all(s);
    // The "Control Scripts" window is the tool's own; its destroy procedure
    // only hides it.
    if (s->script_tool && s->script_tool->parent) iris_demon_destroy(s->script_tool->parent);
    d->user_data = nullptr;
    drop_state(s);
  }
  return demon_destroy(o, sender, record, extra);
}

// Reads the listing again for the browser's own value, without a guess.
void refresh_browser(image_file_tool_state* s) {
  directory_demon_record* r = record_of(s);
  if (!r) return;
  widget_get_graphics();
  // The updates below can set off the browser's name hooks. With quiet set they return at once, so
  // popping the tool doesn't change a pattern the user has already set up.
  s->quiet = 1;
  if (!r->file_name[0]) {
    set_directory_demon(s->browser, nullptr, nullptr, nullptr);
  } else {
    char answer[kBrowserAnswerSize + 1] = "";
    send_message(s->browser, kMsgGetValue, nullptr, answer);
    send_message(s->browser, kMsgUpdateValue, nullptr, answer);
  }
  s->quiet = 0;
  widget_put_graphics();
}

void read_format_list() {
  // The list is kept outside the tool, so later builds find it filled and don't ask again.
  if (!image_file_tool_formats().empty()) return;
  const char* const* names = nullptr;
  int count = 0;
  getFileFormats(&names, nullptr, nullptr, nullptr, nullptr, nullptr, &count);
  std::vector<std::string> list;
  // A null name still gets an entry, as an empty string, so the entries keep the same positions as
  // the rows of the format table.
  for (int i = 0; names && i < count; ++i) list.emplace_back(names[i] ? names[i] : "");
  set_image_file_tool_formats(std::move(list));
}

}  // namespace

// ---- builds ----

demon* add_image_file_tool(const char* start, int x, int y, int w, int h, const char* prompt, int rows,
                           widget_callback accept, void* accept_data, int, int, string_list_notify notify,
                           void* notify_arg, int16_t path_lists, int16_t, int16_t existing_only) {
  read_format_list();
  const build_arguments a{start, x, y, w, h, prompt, true, rows, accept, accept_data, notify, notify_arg,
                          path_lists, existing_only};
  // The state comes first because make_browser hands its address to the browser's callbacks.
  image_file_tool_state* s = new_state();
  if (!make_browser(s, a)) {
    drop_state(s);
    return nullptr;
  }
  iris_window_demon* window =
      create_iris_window_demon_pushed(nullptr, x, y, w, h, "File Tool", image_file_tool_push, nullptr);
  if (!window) {
    // The browser has no parent yet, so nothing else would destroy it. It goes before the state
    // that its callbacks point to.
    send_message(s->browser, kMsgDestroy);
    drop_state(s);
    return nullptr;
  }
  window->user_data = s;
  window->procedures[kGenSet] = image_file_tool_set;
  window->procedures[kGenGet] = image_file_tool_get;
  window->procedures[kGenPop] = image_file_tool_pop;
  window->procedures[kGenDestroy] = popupToolDestroy;
  // From here on image_file_tool_state_of finds the state. build_panel uses s->tool as the parent,
  // and layout does nothing without it.
  s->tool = window;
  build_panel(s, a);
  layout(s);
  // The window build pops itself, and image_file_tool_pop then reads the listing. The embedded
  // build returns its demon without popping it.
  send_message(window, kMsgPop, inq_demon_god());
  return window;
}

demon* add_orvane_image_file_tool(const char* start, int x, int y, int w, int h, demon* parent, int rows,
                                  widget_callback accept, void* accept_data, int, int, string_list_notify notify,
                                  void* notify_arg, int16_t path_lists, int16_t, int16_t existing_only) {
  const build_arguments a{start, x, y, w, h, nullptr, false, rows, accept, accept_data, notify, notify_arg,
                          path_lists, existing_only};
  image_file_tool_state* s = new_state();
  s->embedded = 1;
  if (!make_browser(s, a)) {
    drop_state(s);
    return nullptr;
  }
  generic_demon* g = create_generic_demon(nullptr, w, h);
  if (!g) {
    send_message(s->browser, kMsgDestroy);
    drop_state(s);
    return nullptr;
  }
  // Kept for orvane_image_file_tool_pop, which puts the tool back at this offset from its parent.
  embedded_x = x;
  embedded_y = y;
  // Only the tool's link to its parent is set here, not the parent's list of kids. layout needs
  // the link to resize the parent, and pop falls back on it when it gets no sender.
  g->parent = parent;
  if (parent) {
    g->box[0] = s16(parent->box[0] + x);
    g->box[1] = s16(parent->box[1] + y);
  }
  g->user_data = s;
  g->procedures[kGenSet] = orvane_image_file_tool_set;
  g->procedures[kGenGet] = image_file_tool_get;
  g->procedures[kGenPop] = orvane_image_file_tool_pop;
  g->procedures[kGenDestroy] = destroy_embedded;
  s->tool = g;
  build_panel(s, a);
  layout(s);
  return g;
}

void init_image_file_load_argument(image_file_load_argument* v) {
  if (!v) return;
  v->first_number = 0;
  v->length = 0;
  v->file_name[0] = v->directory[0] = v->pattern[0] = v->control_script[0] = 0;
  v->missing = 0;
  v->fields = field_setup{};
  // The defaults describe frames whose fields share one file, so separate_fields is false and
  // patterns get no "%s". A dominance of 1 puts the even field first in the selected-files
  // display.
  v->fields.fields_on = 0;
  v->fields.dominance = 1;
  v->fields.fields_in_one_file = 1;
  v->fields.fourth_word = 0;
  std::strcpy(v->fields.odd_specifier, "+");
}

image_file_tool_state* image_file_tool_state_of(demon* tool) {
  // A state has no tool until its build is well under way, so without this test a null argument
  // could match a half-built one.
  if (!tool) return nullptr;
  for (const auto& s : states)
    if (s->tool == tool) return s.get();
  return nullptr;
}

generic_demon* image_file_tool_browser(demon* tool) {
  image_file_tool_state* s = image_file_tool_state_of(tool);
  return s ? s->browser : nullptr;
}

// ---- procedures ----

int image_file_tool_get(object* o, void*, void* out, void*) {
  image_file_tool_state* s = image_file_tool_state_of(static_cast<demon*>(o));
  // The caller's buffer must hold a whole image_file_load_argument. A demon that is no tool leaves
  // it untouched, and the return value is 0 either way.
  if (s && out) std::memcpy(out, &s->value, sizeof s->value);
  return 0;
}

int image_file_tool_set(object* o, void*, void* value, void*) {
  image_file_tool_state* s = image_file_tool_state_of(static_cast<demon*>(o));
  if (s && value) std::memcpy(&s->value, value, sizeof s->value);
  return 0;
}

int orvane_image_file_tool_set(object* o, void* sender, void* value, void* extra) {
  image_file_tool_state* s = image_file_tool_state_of(static_cast<demon*>(o));
  if (!s || !value) return 0;
  // The value is stored first, because the path for the browser is made from the stored copy.
  // Directory "/d", pattern "f%0.4d.tif" and first number 12 give "/d/f0012.tif". If the pattern
  // is bad, the name is left out and the path ends after the slash.
  image_file_tool_set(o, sender, value, extra);
  std::string first;
  if (!expand(s->value.pattern, s->value.first_number, &first)) first.clear();
  const std::string directory = bounded(s->value.directory, sizeof s->value.directory);
  const std::string path = directory.empty() ? first : directory + "/" + first;
  // The value is loaded as it is: pointing the browser guesses nothing.
  s->quiet = 1;
  if (s->browser) send_message(s->browser, kMsgSetValue, nullptr, const_cast<char*>(path.c_str()));
  s->quiet = 0;
  set_text(s->script_field, bounded(s->value.control_script, sizeof s->value.control_script));
  return 0;
}

int image_file_tool_pop(object* o, void* sender, void* record, void*) {
  image_file_tool_state* s = image_file_tool_state_of(static_cast<demon*>(o));
  if (s) refresh_browser(s);
  return popup_iris_window(o, sender, record);
}

int orvane_image_file_tool_pop(object* o, void* sender, void* record, void* extra) {
  auto* d = static_cast<demon*>(o);
  image_file_tool_state* s = image_file_tool_state_of(d);
  if (!s) return 0;
  refresh_browser(s);
  // The sender counts as the parent if there is one; the tool's own parent is only the fallback.
  demon* parent = sender ? static_cast<demon*>(sender) : d->parent;
  if (!parent) return 0;
  const int16_t dx = s16(parent->box[0] + embedded_x - d->box[0]), dy = s16(parent->box[1] + embedded_y - d->box[1]);
  // Only the tool's own box is shifted. Its kids need no shift, because layout places each of them
  // anew from the moved corner.
  d->box[0] = s16(d->box[0] + dx);
  d->box[1] = s16(d->box[1] + dy);
  layout(s);
  return demon_pop(o, parent, record, extra);
}

void image_file_tool_push(void*) {}

void SegedTryFileNames(demon* tool, const char* path, int length) {
  image_file_tool_state* s = image_file_tool_state_of(tool);
  directory_demon_record* r = s ? record_of(s) : nullptr;
  if (!r || !path) return;
  const std::string p = path;
  const size_t slash = p.rfind('/');
  const std::string directory = slash == std::string::npos ? "./" : p.substr(0, slash);
  const std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
  if (s->select_segment) {
    // A length above 1 means a set, so the tool treats the name as part of a segment; a single
    // file switches the toggle off.
    s->select_segment->state = length > 1 ? 255 : 0;
    redraw(s->select_segment);
  }
  event input{};
  input.code = kMsgGetInputEnable;
  send_message(s->browser, kMsgGetInputEnable, nullptr, &input);
  // Remembered because the browser must accept input for the messages below, whatever its setting
  // was before.
  const int16_t was = input.value;
  input = event{};
  input.code = kMsgSetInputEnable;
  input.value = 255;
  send_message(s->browser, kMsgSetInputEnable, nullptr, &input);
  if (r->path_field) send_message(r->path_field, kMsgSetValue, nullptr, const_cast<char*>(directory.c_str()));
  if (r->file_field) send_message(r->file_field, kMsgSetValue, nullptr, const_cast<char*>(name.c_str()));
  send_message(s->browser, kMsgSpecial, r->title_panel, const_cast<char*>("Y"));
  // The browser's input goes back to what it was.
  if (image_file_tool_state_of(tool) != s) return;
  // The lookup just above stops the function if the tool's state went away while the message was
  // handled. Past it, s and its browser can still be used.
  input = event{};
  input.code = kMsgSetInputEnable;
  input.value = was;
  send_message(s->browser, kMsgSetInputEnable, nullptr, &input);
}

void guess_naming_pattern(image_file_tool_state* s, const char* name) {
  if (!s || !name) return;
  std::string prefix, suffix;
  int best = kNoNumbering;
  // Only the first run of digits counts as the number: "shot2_0012.tif" gives the prefix "shot",
  // the number 2 and the suffix "_0012.tif".
  const char* digit = std::strpbrk(name, "0123456789");
  errno = 0;
  char* end = nullptr;
  const long number = digit ? std::strtol(digit, &end, 10) : 0;
  // A run too long for an int is no numbering.
  if (!digit || errno == ERANGE || number > INT_MAX) {
    prefix = name;
  } else {
    prefix.assign(name, digit);
    suffix = end;
    const field_setup& f = s->value.fields;
    const bool separate = separate_fields(f);
    if (separate) {
      const std::string even = bounded(f.even_specifier, sizeof f.even_specifier);
      const std::string odd = bounded(f.odd_specifier, sizeof f.odd_specifier);
      const size_t at_even = suffix.find(even), at_odd = suffix.find(odd);
      // With separate field files, the text after the number must name a field. Otherwise the
      // operator is told and the old prefix, suffix, padding and pattern all stay.
      if (at_even == std::string::npos && at_odd == std::string::npos) {
        const std::string text = "File name must contain either:\n   Even Field Specifier " + even +
                                 "\n    Odd Field Specifier " + odd;
        message(text.c_str());
        return;
      }
      // Everything up to and including the specifier is cut off, since "%s" takes its place in the
      // pattern. With "-" as the even specifier, the suffix "-.tif" becomes ".tif". The even
      // specifier is tried first.
      if (!even.empty() && at_even != std::string::npos)
        suffix.erase(0, at_even + even.size());
      else if (!odd.empty() && at_odd != std::string::npos)
        suffix.erase(0, at_odd + odd.size());
    }
    const std::string field = separate ? "%s" : "";
    const std::string before = escaped(prefix), after = field + escaped(suffix);
    const std::string directory = browser_directory(s);
    use_browser_for_names(s);
    // best_span starts at 0 and best at "No numbering", which stays if none of the six forms below
    // finds a file.
    int first = 0, span = 0, width = 0, missing = 0, best_span = 0;
    if (scan_image_file_set(directory.c_str(), (before + "%d" + after).c_str(), &f, &first, &span, &width,
                            &missing)) {
      best = 0;
      best_span = span;
    }
    // Tries the padded forms from "%0.2d" to "%0.5d". The span is compared only after a successful
    // scan, and an equal span goes to the wider form: if "%d" and "%0.4d" both cover 10 frames, n
    // = 4 wins and best is 3, the row "OOOO".
    for (int n = 2; n <= 5; ++n) {
      const std::string candidate = before + "%0." + std::to_string(n) + "d" + after;
      if (scan_image_file_set(directory.c_str(), candidate.c_str(), &f, &first, &span, &width, &missing) &&
          span >= best_span) {
        best = n - 1;
        best_span = span;
      }
    }
  }
  // The padding code and both text fields must be set before the rebuild at the end, because it
  // reads the naming back from them rather than from this function.
  s->padding = best;
  set_text(s->prefix_field, prefix);
  set_text(s->suffix_field, suffix);
  if (s->padding_switch) {
    setPullDownSwitchLabel(s->padding_switch, padding_table[best].label);
    redraw(s->padding_switch);
  }
  rebuild_image_file_pattern(s);
}

void rebuild_image_file_pattern(image_file_tool_state* s) {
  if (!s) return;
  // Stays empty while the toggle is off. The whole file name is then kept as the prefix, so the
  // selected-files display shows just that name.
  s->suffix[0] = 0;
  image_file_load_argument& v = s->value;
  const std::string file_name = browser_file_name(s);
  copy_into(v.file_name, sizeof v.file_name, file_name);
  std::string pattern;
  if (segment_on(s)) {
    const std::string prefix = text_of(s->prefix_field), suffix = text_of(s->suffix_field);
    copy_into(s->prefix, sizeof s->prefix, prefix);
    copy_into(s->suffix, sizeof s->suffix, suffix);
    const bool separate = separate_fields(v.fields);
    std::string specifier = padding_specifier(s->padding);
    // The field specifier follows the number directly, as in "%0.4d%s".
    if (separate && !specifier.empty()) specifier += "%s";
    pattern = escaped(prefix) + specifier + escaped(suffix);
    // Without a number, the field specifier goes before the last dot, so "clip.tif" becomes
    // "clip%s.tif". A name without a dot gets it at the end.
    if (separate && specifier.empty()) {
      const size_t dot = pattern.rfind('.');
      if (dot == std::string::npos)
        pattern += "%s";
      else
        pattern.insert(dot, "%s");
    }
  } else {
    copy_into(s->prefix, sizeof s->prefix, file_name);
    pattern = escaped(file_name);
  }
  // A pattern that is too long is reported and the earlier one stays in force, since a shortened
  // pattern would name other files.
  if (fits(pattern, sizeof v.pattern))
    copy_into(v.pattern, sizeof v.pattern, pattern);
  else
    std::fprintf(stderr, "ERROR: file name pattern %s is too long for the image file tool\n", pattern.c_str());
  // The directory and pattern must both be in the value before the display is renewed, because the
  // scan there takes them from it.
  copy_into(v.directory, sizeof v.directory, browser_directory(s));
  show_selected_files(s);
}

void show_selected_files(image_file_tool_state* s) {
  if (!s) return;
  image_file_load_argument& v = s->value;
  use_browser_for_names(s);
  int first = 0, span = 0, width = 0, missing = 0;
  // Besides showing the names, this is where the value gets its first number, length and gap flag.
  // When no file is found, those three keep their earlier values.
  if (!scan_image_file_set(v.directory, v.pattern, &v.fields, &first, &span, &width, &missing)) {
    set_text(s->selected_files, "--- no files ---");
    return;
  }
  v.first_number = first;
  v.length = span;
  v.missing = missing;
  // The span counts both ends: first 12 and span 10 give last 21.
  const int last = first + span - 1;
  // Width 4 writes 12 as "0012", width 1 writes it as "12", and width 0, a set without a number,
  // writes nothing.
  auto number = [width](int n) {
    char text[32] = "";
    if (width >= 2)
      std::snprintf(text, sizeof text, "%.*d", width, n);
    else if (width == 1)
      std::snprintf(text, sizeof text, "%d", n);
    return std::string(text);
  };
  std::string first_text = number(first), last_text = number(last);
  const field_setup& f = v.fields;
  if (separate_fields(f) && !first_text.empty()) {
    const std::string even = bounded(f.even_specifier, sizeof f.even_specifier);
    const std::string odd = bounded(f.odd_specifier, sizeof f.odd_specifier);
    // The range runs from the first field of the first frame to the second field of the last
    // frame, so the two ends carry opposite specifiers.
    first_text += f.dominance == 1 ? even : odd;
    last_text += f.dominance == 1 ? odd : even;
  }
  const std::string prefix = bounded(s->prefix, sizeof s->prefix), suffix = bounded(s->suffix, sizeof s->suffix);
  std::string text = prefix + first_text + suffix;
  if (last != first) text += " - " + prefix + last_text + suffix;
  set_text(s->selected_files, text);
}

void show_first_file_name(image_file_tool_state* s) {
  if (!s) return;
  std::string name;
  // A pattern that can't be expanded leaves both the browser's file field and the value's file
  // name as they were.
  if (!expand(s->value.pattern, s->value.first_number, &name)) return;
  directory_demon_record* r = record_of(s);
  if (r && r->file_field) set_text(r->file_field, name);
  if (fits(name, sizeof s->value.file_name)) copy_into(s->value.file_name, sizeof s->value.file_name, name);
}

void choose_image_file_padding(void* choice, void*, void*) {
  auto* c = static_cast<image_file_tool_choice*>(choice);
  // The code is used as an index into padding_table, so anything outside its six rows is turned
  // away here.
  if (!c || !c->state || c->code < 0 || c->code > 5) return;
  image_file_tool_state* s = c->state;
  s->padding = c->code;
  if (s->padding_switch) {
    setPullDownSwitchLabel(s->padding_switch, padding_table[c->code].label);
    redraw(s->padding_switch);
  }
  rebuild_image_file_pattern(s);
  show_first_file_name(s);
}

void select_segment_toggled(void* state) {
  auto* s = static_cast<image_file_tool_state*>(state);
  if (!s || !s->tool) return;
  layout(s);
  if (segment_on(s)) {
    rebuild_image_file_pattern(s);
  } else {
    image_file_load_argument& v = s->value;
    v.missing = 0;
    // Must run before the pattern is replaced below, because it needs the old specifier to find
    // the digits. Pattern "f%0.4d.tif" with file name "f0015.tif" gives 15; after that the pattern
    // is the plain name and the length 1.
    v.first_number = number_at_specifier(v.pattern, v.file_name);
    v.length = 1;
    const std::string pattern = escaped(bounded(v.file_name, sizeof v.file_name));
    if (fits(pattern, sizeof v.pattern))
      copy_into(v.pattern, sizeof v.pattern, pattern);
    else
      std::fprintf(stderr, "ERROR: file name %s is too long for the image file tool\n", v.file_name);
  }
  redraw_tool(s);
}

void control_script_entered(void* state) {
  auto* s = static_cast<image_file_tool_state*>(state);
  if (!s) return;
  const std::string script = text_of(s->script_field);
  char* out = s->value.control_script;
  // Cleared before the checks, so an empty, absent or non-executable script leaves the tool with
  // no script instead of the previous one.
  out[0] = 0;
  if (script.empty()) return;
  // The extra 64 bytes hold the fixed words of either message around a script name of full length.
  char text[kEditStringSize + 64];
  if (access(script.c_str(), F_OK) != 0) {
    std::snprintf(text, sizeof text, "There is no control script %s.", script.c_str());
    message(text);
  } else if (access(script.c_str(), X_OK) != 0) {
    std::snprintf(text, sizeof text, "Control script %s is not executable.", script.c_str());
    message(text);
  } else {
    copy_into(out, sizeof s->value.control_script, script);
  }
}

void control_script_chosen(void* state) {
  auto* s = static_cast<image_file_tool_state*>(state);
  if (!s || !s->script_tool) return;
  char chosen[kBrowserAnswerSize + 1] = "";
  send_message(s->script_tool, kMsgGetValue, nullptr, chosen);
  copy_into(s->value.control_script, sizeof s->value.control_script, chosen);
  set_text(s->script_field, chosen);
}

void pop_field_setup_tool(void*) { std::printf("pop_field_setup_tool: bad code. (quov). \n"); }
void field_setup_callback(void*) { std::printf("field_setup_callback: bad code. (quov). \n"); }

void image_file_tool_forget() {
  // Frees the states of all tools at once. A tool that still exists is then no longer recognised,
  // and its get and set do nothing.
  states.clear();
  embedded_x = embedded_y = 0;
}

}  // namespace orvane::rendering
