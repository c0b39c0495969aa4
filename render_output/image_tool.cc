/*
 * Builds a window for editing an image state and the machine menus inside it, then moves values
 * between that state and the menus' fields. The window owns one heap image_state that its menus
 * also point to. A machine toggle stores its machine number there and pops its menu; a get writes
 * the number and lets the chosen menu fill in the rest from its fields. Set works the other way:
 * state first, then menu fields, then the toggle. A further set of functions handles a disk menu
 * whose format table feeds a suffix field and a directory browser.
 */
#include "render_output/image_tool.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/callback.h"
#include "core/demon.h"
#include "core/generic_demon.h"
#include "core/gl.h"
#include "core/ic.h"
#include "core/window_demon.h"
#include "render_output/disk_machine_menu.h"
#include "render_output/render_panel.h"
#include "text_style/image_state.h"
#include "widgets/classes/widgets.h"
#include "widgets/dialogs/dialogs.h"
#include "widgets/tools/tools.h"

namespace orvane::rendering {

namespace {

// The tool and the recorder menu both lay themselves out from these two sizes, so a change here
// moves both together.
int margin() { return gl_small_screen() ? 4 : 10; }
int row_height() { return gl_small_screen() ? 24 : 30; }

// The kind goes into image_state::machine, which get and set use as an index into menus and
// toggles. A row's kind must therefore equal its position in kMachines.
struct machine_row {
  int kind;
  const char* label;
  int (*create)(demon** out, demon* tool, image_state* state);
};
const machine_row kMachines[kImageToolMachines] = {
    {0, "Disk", create_disk_machine_menu},
    {1, "Digital Disk Recorder", create_abekas_machine_menu},
};

// The menu's tool and the machine it shows, or -1.
int machine_of_menu(demon* menu, image_tool_data** data) {
  // A menu knows its tool only through its parent, so a menu without a parent, or under some other
  // demon, gives -1 and a null data pointer.
  image_tool_data* d = menu && menu->parent ? image_tool_data_of(menu->parent) : nullptr;
  if (data) *data = d;
  if (!d) return -1;
  for (int i = 0; i < kImageToolMachines; ++i)
    if (d->menus[i] == menu) return i;
  return -1;
}

}  // namespace

// The destroy procedure serves as the type tag: a window counts as an image tool only while that
// slot holds image_tool_destroy. Putting another procedure there would turn get, set and special
// into no-ops.
image_tool_data* image_tool_data_of(demon* tool) {
  if (!tool || tool->cls != Iris_Window_Demon_Class) return nullptr;
  auto* w = static_cast<generic_demon*>(tool);
  if (w->procedures[kGenDestroy] != image_tool_destroy) return nullptr;
  return static_cast<image_tool_data*>(tool->user_data);
}

// Only the machine number comes from the tool's own state; the other values are read from the
// menu's fields at this moment. With a machine outside 0-1, or a menu that could not be made, the
// rest of the caller's record stays as it was.
int image_tool_get(object* tool, void*, void* out, void*) {
  image_tool_data* d = image_tool_data_of(static_cast<demon*>(tool));
  if (!d || !out) return 0;
  auto* s = static_cast<image_state*>(out);
  const int machine = d->state->machine;
  s->machine = machine;
  if (machine >= 0 && machine < kImageToolMachines && d->menus[machine])
    send_message(d->menus[machine], kMsgGetValue, tool, s);
  return 0;
}

// A null state means "show again what the tool already holds". A state with an unknown machine is
// still copied in, but no menu or toggle is touched.
int image_tool_set(object* tool, void*, void* state, void*) {
  image_tool_data* d = image_tool_data_of(static_cast<demon*>(tool));
  if (!d) return 0;
  if (state) *d->state = *static_cast<const image_state*>(state);
  const int machine = d->state->machine;
  if (machine < 0 || machine >= kImageToolMachines) return 0;
  // The menu gets the tool's own copy, not the caller's record, because the recorder menu keeps
  // the pointer it is given and writes through it later.
  if (d->menus[machine]) send_message(d->menus[machine], kMsgSetValue, tool, d->state);
  if (d->toggles[machine]) send_message(d->toggles[machine], kMsgToggleOn, tool);
  return 0;
}

// User data is cleared first, so a get, set or special that arrives during the teardown finds no
// tool. The pointer is taken beforehand because the window cannot be relied on after the base
// destroy.
int image_tool_destroy(object* tool, void* sender, void* record, void* extra) {
  auto* w = static_cast<demon*>(tool);
  auto* d = static_cast<image_tool_data*>(w ? w->user_data : nullptr);
  if (w) w->user_data = nullptr;
  // The menus go with the window and may still look at the state.
  const int result = iris_demon_destroy(tool, sender, record, extra);
  if (d) {
    delete d->state;
    delete d;
  }
  return result;
}

// Reached when the Y bar answers; passes the sender and the text on to the function given to
// create_image_tool, if there was one.
int image_tool_special(object* tool, void* sender, void* data, void*) {
  image_tool_data* d = image_tool_data_of(static_cast<demon*>(tool));
  if (d && d->special) d->special(d->special_argument, sender, static_cast<const char*>(data));
  return 0;
}

// Switch-on action of a machine toggle. A null menu, or one not listed by its tool, is ignored.
void image_tool_pop_machine_menu(void* m) {
  auto* menu = static_cast<demon*>(m);
  image_tool_data* d = nullptr;
  const int machine = machine_of_menu(menu, &d);
  if (machine < 0) return;
  // Stored before the pop, so the state already names this machine when the menu appears.
  d->state->machine = kMachines[machine].kind;
  send_message(menu, kMsgPop, menu->parent);
}

// Switch-off action. The machine number is left alone, so the state goes on naming the menu popped
// last.
void image_tool_push_machine_menu(void* m) {
  if (auto* menu = static_cast<demon*>(m)) send_message(menu, kMsgPush, menu->parent);
}

// Returns null if the window cannot be made. No toggle is switched on here; sending the tool
// kMsgSetValue, even with null, brings up the menu of the state's machine.
demon* create_image_tool(int x, int y, int width, int height, const char* label, image_tool_close_function close,
                         void* close_argument, image_tool_accept_function special, void* special_argument,
                         const char*, const image_state* initial) {
  iris_window_demon* tool =
      create_iris_window_demon(nullptr, x, y, width, height, "Image Tool", close, close_argument);
  if (!tool) return nullptr;
  // The initial state is copied, so the caller keeps its own record and later edits do not reach
  // it.
  auto* state = new image_state{};
  if (initial) *state = *initial;
  else init_image_state(state);
  tool->procedures[kGenGet] = image_tool_get;
  tool->procedures[kGenSet] = image_tool_set;
  tool->procedures[kGenDestroy] = image_tool_destroy;
  tool->procedures[kGenSpecial] = image_tool_special;
  auto* d = new image_tool_data{};
  d->state = state;
  d->special = special;
  d->special_argument = special_argument;
  tool->user_data = d;

  // The toggles below also need the menus to exist, since each takes its menu as callback
  // argument. A menu that fails leaves a null entry, which the get, set and toggle functions check
  // for.
  const int m = margin(), row = row_height();
  // The menus first: a menu creator that also lists its menu among the
  // tool's kids must not cut the bar and the group off that list.
  for (int i = 0; i < kImageToolMachines; ++i) kMachines[i].create(&d->menus[i], tool, state);

  // The bar's answer is a kMsgSpecial to the window, which lands in image_tool_special.
  ic answer{};
  answer.code = kMsgSpecial;
  answer.receiver = tool;
  if (generic_demon* bar = create_yes_no_demon(nullptr, width - 2 * m, 50, label, 0, 255, 0, 0, &answer))
    place_widget(bar, tool, m, height - m - 50);

  // y grows upwards. With height 480 and the large sizes (margin 10, row 30) the bar starts at 420
  // and this group at 385, so its 30-high toggles end 5 below the bar.
  radio_button* group = create_radio_button(nullptr, 0, 2);
  if (group) place_widget(group, tool, m - 2, height - m - row - 55);
  for (int i = 0; i < kImageToolMachines; ++i) {
    toggleswitch* t = add_toggleswitch_menu(nullptr, 0, 0, (width - 2 * m - 2) / 2, row, kMachines[i].label, 1, 2,
                                            image_tool_pop_machine_menu, image_tool_push_machine_menu,
                                            d->menus[i], d->menus[i]);
    if (!t) continue;
    d->toggles[i] = t;
    // The group hears of a switch-on before the menu shows, so the menu
    // it hides goes first.
    if (group) {
      // The toggle's own list is set aside while add_button works, then its first entry is hung
      // behind whatever the group added. If the toggle had A and B and the group adds G, the list
      // ends as G, A, and B is destroyed.
      ic* own = t->on_list;
      t->on_list = nullptr;
      add_button(t, group);
      if (own) {
        ic* rest = own->next;
        own->next = nullptr;
        ic** tail = &t->on_list;
        while (*tail) tail = &(*tail)->next;
        *tail = own;
        destroy_iclist(&rest);
      }
    } else {
      place_widget(t, tool, m, height - m - row - 55);
    }
  }
  return tool;
}

// ---- the recorder menu ----

namespace {

// These three tables are indexed by image_state::recorder_kind and must keep the same order: kind
// 2 is "Abekas a66", host "a66" and set_host_a66.
const char* const kRecorderLabels[4] = {"Abekas a60", "Accom", "Abekas a66", "Diskus"};
const char* const kRecorderHosts[4] = {"a60", "accom", "a66", "diskus"};
void (*const kRecorderActions[4])(void*) = {set_host_a60, set_host_accom, set_host_a66, set_host_diskus};

// Recognises the menu by its destroy procedure, as image_tool_data_of does, but without a class
// check: the object passed must be a generic demon or null.
abekas_menu_data* abekas_of(object* menu) {
  auto* g = static_cast<generic_demon*>(menu);
  if (!g || g->procedures[kGenDestroy] != abekas_image_menu_destroy) return nullptr;
  return static_cast<abekas_menu_data*>(g->user_data);
}

// Changes only the text in the host field. The state's host is not written; the name reaches a
// record when abekas_image_menu_get reads the field.
void put_host(void* menu, int kind) {
  abekas_menu_data* d = abekas_of(static_cast<object*>(menu));
  if (d && d->host_field) send_message(d->host_field, kMsgUpdateValue, menu, const_cast<char*>(kRecorderHosts[kind]));
}

// The group's current button is the only record of the choice; -1 means none is selected.
int selected_recorder(const abekas_menu_data* d) {
  for (int i = 0; i < 4; ++i)
    if (d->buttons[i] && d->group && d->group->current == d->buttons[i]) return i;
  return -1;
}

}  // namespace

void set_host_a60(void* menu) { put_host(menu, 0); }
void set_host_accom(void* menu) { put_host(menu, 1); }
void set_host_a66(void* menu) { put_host(menu, 2); }
void set_host_diskus(void* menu) { put_host(menu, 3); }

// Returns 1 when the menu was made, 0 otherwise, and then leaves the out pointer untouched. For a
// 380 by 480 tool with the large sizes the menu is 360 by 370 at (10, 10). It ends at 380, just
// under the toggle group at 385.
int create_abekas_machine_menu(demon** out, demon* tool, image_state* state) {
  const int m = margin(), row = row_height();
  const int w = (tool ? tool->box[2] : 380) - 2 * m;
  const int h = (tool ? tool->box[3] : 480) - 2 * m - row - 60;
  generic_demon* menu = create_generic_demon(nullptr, w, h);
  if (!menu) return 0;
  if (tool) {
    set_demon(menu, tool, m, m);
    add_pop_demon(menu, tool);
  }
  auto* d = new abekas_menu_data{};
  d->state = state;
  menu->user_data = d;
  menu->procedures[kGenSet] = abekas_image_menu_set;
  menu->procedures[kGenGet] = abekas_image_menu_get;
  menu->procedures[kGenPop] = abekas_image_menu_pop;
  menu->procedures[kGenDestroy] = abekas_image_menu_destroy;

  // Rows from the top down: host, two rows of recorders, start, length.
  const int field = w - 2 * m;
  // In that 370-high menu the host row sits at 330, the recorder rows at 290 and 260, the start
  // time at 220 and the length at 180.
  int top = h - m - row;
  d->host_field = add_edit_string_demon_menu(menu, "Host Name: ", state ? state->host : "a60", 1, m, top, field,
                                             row, 255, nullptr, nullptr);
  top -= 2 * row + m;
  d->group = create_radio_button(nullptr, 0, 0);
  if (d->group) place_widget(d->group, menu, m, top + row);
  const int half = field / 2;
  for (int i = 0; i < 4; ++i) {
    toggleswitch* b = create_toggleswitch(nullptr, half, row, kRecorderLabels[i], 1, 2, nullptr, nullptr, 0);
    d->buttons[i] = b;
    if (!b) continue;
    if (d->group) add_button(b, d->group);
    else place_widget(b, menu, m + (i % 2) * half, top + (i < 2 ? row : 0));
    add_callback_entry(&b->on_list, b, kRecorderActions[i], menu);
  }
  if (d->group) {
    // Added in one row; the last two go under the first two.
    for (int i = 2; i < 4; ++i)
      if (d->buttons[i]) {
        // With a button width of 170 the third and fourth buttons go 340 left and 30 down. Their
        // kids are given the same offset.
        move_demon(d->buttons[i], static_cast<int16_t>(-2 * half), static_cast<int16_t>(-row));
        recursive_move_demon(d->buttons[i]->first_kid, static_cast<int16_t>(-2 * half), static_cast<int16_t>(-row));
      }
    // The group's box is corrected by hand to cover both rows after the move: one row lower, two
    // buttons wide, two rows high.
    d->group->box[1] = static_cast<int16_t>(d->group->box[1] - row);
    d->group->box[2] = static_cast<int16_t>(2 * half);
    d->group->box[3] = static_cast<int16_t>(2 * row);
    const int kind = state ? state->recorder_kind : -1;
    if (kind >= 0 && kind < 4 && d->buttons[kind]) send_message(d->group, kMsgUpdateValue, menu, d->buttons[kind]);
  }
  top -= row + m;
  // The division comes first: a field width of 340 gives units of 34, so the two widths are 102
  // and 238.
  edit_time_demon* start = create_edit_time_demon(nullptr, 0, 65000, 0, "Start Time:", 0, 3 * (field / 10),
                                                  7 * (field / 10), row, 0, 1);
  if (start) {
    place_widget(start, menu, m, top);
    edit_time_demon_set_echo_pos(start);
  }
  d->start_field = start;
  top -= row + m;
  d->length_field = add_integer_edit_value_demon_menu(menu, m, top, field, row, 0, 1.7014116557084141e38,
                                                      state ? state->length : 0, "Length: ", 1, nullptr, nullptr, 0);
  if (out) *out = menu;
  return 1;
}

// Keeps the pointer it is given, so the record must outlive the menu or be replaced by a later
// set.
int abekas_image_menu_set(object* menu, void* sender, void* state, void*) {
  abekas_menu_data* d = abekas_of(menu);
  if (!d || !state) return 0;
  auto* s = static_cast<image_state*>(state);
  d->state = s;
  // A kind outside 0-3 selects no button, and a current selection is then cleared.
  toggleswitch* wanted = s->recorder_kind >= 0 && s->recorder_kind < 4 ? d->buttons[s->recorder_kind] : nullptr;
  toggleswitch* current = d->group ? d->group->current : nullptr;
  if (d->group && wanted != current) {
    // The old button is redrawn by hand because this clearing is quiet. Switching on the wanted
    // one runs its action, which puts that recorder's standard name in the host field. The state's
    // host must therefore be sent afterwards: with kind 1 and host "render2" the field briefly
    // holds "accom" and ends as "render2".
    send_message(d->group, kMsgUpdateValue, sender, nullptr);  // none selected, no callbacks
    if (current) draw_self(current);
    if (wanted) send_message(wanted, kMsgToggleOn, sender);
  }
  // Quiet updates: fields of a hidden menu take no set.
  if (d->host_field) send_message(d->host_field, kMsgUpdateValue, sender, s->host);
  // The length field takes and returns a float, the start field an int; the message carries only a
  // pointer, so the variable's type has to match the field.
  float length = static_cast<float>(s->length);
  if (d->length_field) send_message(d->length_field, kMsgUpdateValue, sender, &length);
  int start = s->start;
  if (d->start_field) send_message(d->start_field, kMsgUpdateValue, sender, &start);
  return 0;
}

// Reads the fields, not the state. A host name that does not fit brings up a message and leaves
// the caller's host as it was, while the other values are still copied.
int abekas_image_menu_get(object* menu, void*, void* out, void*) {
  abekas_menu_data* d = abekas_of(menu);
  if (!d || !out) return 0;
  auto* s = static_cast<image_state*>(out);
  s->machine = 1;
  if (d->host_field) {
    const char* host = d->host_field->text;
    // Strictly less, to leave a byte for the terminator.
    if (std::strlen(host) < sizeof s->host) {
      std::memcpy(s->host, host, std::strlen(host) + 1);
    } else {
      char text[400];
      std::snprintf(text, sizeof text, "The host name %.256s is longer than %d characters. ", host,
                    static_cast<int>(sizeof s->host) - 1);
      message(text);
    }
  }
  const int kind = selected_recorder(d);
  // With no button selected the kind falls back to 0, the a60.
  s->recorder_kind = kind < 0 ? 0 : kind;
  float length = 0;
  if (d->length_field) send_message(d->length_field, kMsgGetValue, menu, &length);
  // Fractions are dropped and negatives become 0: 12.9 gives 12, -3 gives 0. The range is tested
  // before the cast because converting an out-of-range value to an int is undefined.
  const double whole = std::trunc(static_cast<double>(length));
  // The field has no practical upper bound; a count beyond an int is the
  // largest one.
  s->length = whole >= static_cast<double>(INT32_MAX) ? INT32_MAX : whole <= 0 ? 0 : static_cast<int32_t>(whole);
  int start = 0;
  if (d->start_field) send_message(d->start_field, kMsgGetValue, menu, &start);
  s->start = start;
  return 0;
}

// Writes this menu's machine number itself, so the state is right even when the menu is popped
// without its toggle.
int abekas_image_menu_pop(object* menu, void* sender, void* record, void* extra) {
  abekas_menu_data* d = abekas_of(menu);
  if (d && d->state) d->state->machine = 1;
  return demon_pop(menu, sender, record, extra);
}

// Frees only the menu's record; the state belongs to whoever supplied it. Clearing the pointer
// makes abekas_of return null afterwards.
int abekas_image_menu_destroy(object* menu, void* sender, void* record, void* extra) {
  auto* g = static_cast<generic_demon*>(menu);
  if (g) {
    delete static_cast<abekas_menu_data*>(g->user_data);
    g->user_data = nullptr;
  }
  return demon_destroy(menu, sender, record, extra);
}

// ---- the second disk menu ----

namespace {

struct disk_format_row {
  int code;
  const char* label;
  char suffix[kDiskFormatSuffixSize];
  void (*setter)(void*, void*, void*);
};
// Not const: disk_image_set_suffix overwrites the suffixes, and the change holds for every menu in
// the process. Each code must equal its row number, because current_row uses the stored format as
// an index. Two rows share "omf", so a suffix does not identify a format.
disk_format_row disk_formats[kDiskFormatRows] = {
    {0, "SGI", "sgi", set_sgi_format},         {1, "Targa", "tga", set_tga_format},
    {2, "Wavefront", "rla", set_rla_format},   {3, "OMF", "omf", set_omf_format},
    {4, "OMF Compressed", "omf", set_omfc_format}, {5, "TIFF", "tif", set_tiff_format},
    {6, "Alias", "", set_alias_format},        {7, "Softimage", "pic", set_pic_format},
    {8, "A60 yuv", "yuv", set_yuv_format},
};

// There is no type check here, so callers must pass a demon whose user data is a disk_image_menu,
// or is null.
disk_image_menu* disk_menu_of(void* menu) {
  auto* d = static_cast<demon*>(menu);
  return d ? static_cast<disk_image_menu*>(d->user_data) : nullptr;
}

int current_row(const disk_image_menu* r) {
  return r && r->state && r->state->format >= 0 && r->state->format < kDiskFormatRows ? r->state->format : -1;
}

// Brings the suffix field, the state and the browser to one format. The row is not checked and
// must be 0-8, as the setters below pass it.
void set_format(void* menu, int row) {
  disk_image_menu* r = disk_menu_of(menu);
  if (!r) return;
  if (r->suffix_field) send_message(r->suffix_field, kMsgSetValue, menu, disk_formats[row].suffix);
  if (r->state) r->state->format = disk_formats[row].code;
  image_format_set_menu(static_cast<demon*>(menu), row);
}

}  // namespace

// Each setter's number must be the table row that names it, for example 5 for set_tiff_format.
void set_sgi_format(void* menu, void*, void*) { set_format(menu, 0); }
void set_tga_format(void* menu, void*, void*) { set_format(menu, 1); }
void set_rla_format(void* menu, void*, void*) { set_format(menu, 2); }
void set_omf_format(void* menu, void*, void*) { set_format(menu, 3); }
void set_omfc_format(void* menu, void*, void*) { set_format(menu, 4); }
void set_tiff_format(void* menu, void*, void*) { set_format(menu, 5); }
void set_alias_format(void* menu, void*, void*) { set_format(menu, 6); }
void set_pic_format(void* menu, void*, void*) { set_format(menu, 7); }
void set_yuv_format(void* menu, void*, void*) { set_format(menu, 8); }

const char* disk_format_label(int row) { return row >= 0 && row < kDiskFormatRows ? disk_formats[row].label : ""; }
// The pointer leads into the table itself, so a caller that holds on to it sees later suffix
// edits.
const char* disk_format_suffix(int row) { return row >= 0 && row < kDiskFormatRows ? disk_formats[row].suffix : ""; }

// Points the browser at the state's path with the row's suffix in place of the old one. Path
// "/shots/a/fire.0001.rgb" with row 1 gives directory "/shots/a", base "fire.0001" and, unless
// edited, suffix "tga". A path without a slash uses ".".
void image_format_set_menu(demon* menu, int row) {
  disk_image_menu* r = disk_menu_of(menu);
  if (!r || !r->state || !r->browser || row < 0 || row >= kDiskFormatRows) return;
  const std::string path = r->state->path;
  const size_t slash = path.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  // Searched in the file name only, so a dot in a directory name such as "/v1.2/fire" cuts
  // nothing.
  const size_t dot = base.rfind('.');
  if (dot != std::string::npos) base.erase(dot);
  set_directory_demon(r->browser, directory.c_str(), base.c_str(), disk_formats[row].suffix);
  send_message(r->browser, kMsgDemonDraw, menu);
}

// Takes the suffix typed in the field, gives it to the browser and keeps it in the current
// format's row. If "targa" is typed while the format is 1, later calls of set_tga_format use
// "targa".
void disk_image_set_suffix(void* menu) {
  disk_image_menu* r = disk_menu_of(menu);
  if (!r || !r->suffix_field) return;
  const char* text = static_cast<edit_string_demon*>(r->suffix_field)->text;
  // 29 characters and the terminator fit the 32-byte suffix in the table. A longer text is refused
  // before anything changes.
  constexpr size_t kLongest = 29;
  if (std::strlen(text) > kLongest) {
    char note[400];
    std::snprintf(note, sizeof note, "The suffix %.256s is longer than %d characters. ", text,
                  static_cast<int>(kLongest));
    message(note);
    return;
  }
  if (r->browser) set_directory_demon(r->browser, nullptr, nullptr, text);
  const int row = current_row(r);
  // Without a valid current format the browser still gets the suffix, but no row remembers it.
  if (row >= 0) std::memcpy(disk_formats[row].suffix, text, std::strlen(text) + 1);
  if (r->browser) send_message(r->browser, kMsgDemonDraw, menu);
}

int disk_machine_menu_pop(object* menu, void* sender, void* record, void* extra) {
  disk_image_menu* r = disk_menu_of(menu);
  if (r && r->state) r->state->machine = 0;
  // The menu is popped before the format is applied, because the setter sends the suffix field a
  // set, which fields of a hidden menu do not take.
  const int result = demon_pop(menu, sender, record, extra);
  const int row = current_row(r);
  if (row < 0) return result;
  // A choice that is missing or already marked is not toggled; the setter is called directly, so
  // the suffix field and browser are brought up to date either way.
  pulldown_choice* choice = r->choices[row];
  // A radio choice has no switch-on message of its own: toggling it marks
  // it and runs its function, the row's setter.
  if (!choice || choice->state) disk_formats[row].setter(menu, nullptr, nullptr);
  else pulldown_choice_toggle(choice);
  return result;
}

// Frees the menu's record but not the image state it points to.
int disk_machine_menu_destroy(object* menu, void* sender, void* record, void* extra) {
  if (auto* d = static_cast<demon*>(menu)) {
    delete static_cast<disk_image_menu*>(d->user_data);
    d->user_data = nullptr;
  }
  return demon_destroy(menu, sender, record, extra);
}

// ---- operations that do nothing ----
void IsImage(...) {}
// These accept any arguments and return nothing, so a caller gets no size, handle or status back.
void GetImage(...) {}
void PutImage(...) {}
void vfr_map_mode_to_nominal_width(...) {}
void vfr_map_mode_to_nominal_height(...) {}
void vfr_softopen(...) {}
void vfr_close(...) {}

}  // namespace orvane::rendering
