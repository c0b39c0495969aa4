// The Preferences window, its Swatch Tool and colour tool, the load and save
// browsers, the warp mesh check query and the turbulence editor.
#include "database/prefs_dialog.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/callback.h"
#include "core/demon_names.h"
#include "core/generic_demon.h"
#include "core/gl.h"
#include "core/ic.h"
#include "core/widget_services.h"
#include "core/window_demon.h"
#include "database/prefs_file.h"
#include "database/video_setup.h"
#include "output_format/video_state.h"
#include "render_output/render_setup.h"
#include "render_output/warp_image.h"
#include "titler/tools/background.h"
#include "widgets/classes/widgets.h"
#include "widgets/dialogs/dialogs.h"
#include "widgets/tools/colour_tool.h"
#include "widgets/tools/tools.h"

namespace orvane::preferences {

namespace {

// These pointers are null until their windows are built, and prefs_window doubles as the mark that
// the build was done. Code that uses them tests for null first, so a window that could not be made
// only leaves its button without effect.
demon* prefs_window = nullptr;
demon* colorset_panel = nullptr;
demon* swatch_tool = nullptr;
demon* colour_tool = nullptr;
// The entry that reports from the colour tool are written to. It goes back to null when the tool
// closes, so a report without an entry is dropped in upref_swatch_color_changed.
upref_color_entry* edited_entry = nullptr;
// Carries the tool's reports to swatch_colour_reported. It is made here for each new colour tool
// and destroyed here in colour_tool_closed.
callback* colour_change = nullptr;
// Pixels from the panel's bottom edge to its dividing line.
int divider_offset = 0;
// Set while the save browser's accept runs its done function: the browser
// must outlive that call, so a close asked for meanwhile is left to it.
bool saving = false;

int sz(int normal, int small_value) { return gl_small_screen() ? small_value : normal; }

// ---- the panel ----

void flip_snapshot_bevelling(void*) { rendering::toggle_snapshot_bevelling(); }
void flip_renderer_bevelling(void*) { rendering::toggle_renderer_bevelling(); }
void flip_bitmap_rendering(void*) { rendering::toggle_bitmap_rendering(); }
void flip_home_view(void*) { toggle_home_box_view(); }

// A box is x, y, width, height, with y counted from the bottom. The dividing line is therefore a
// box one pixel high, divider_offset above the panel's lower edge.
int pref_panel_draw(display_object* o) {
  gl_fill_box(o->box, 154);
  const int16_t line[4] = {o->box[0], static_cast<int16_t>(o->box[1] + divider_offset), o->box[2], 1};
  gl_fill_box(line, 128);
  return 0;
}

// The order of the two states matters: the index of the chosen one, 0 for best and 1 for quick, is
// what write_prefs_file stores and read_options sets again.
one_of* best_or_quick(demon* panel, const char* title, callback_function flip, int x, int y, int w, int h) {
  one_of* choice = create_one_of(nullptr, w, h, title, 1);
  if (!choice) return nullptr;
  // Each state flips the flag, so every change of choice keeps it in step.
  add_one_of_state(choice, "best", flip, nullptr);
  add_one_of_state(choice, "quick", flip, nullptr);
  place_widget(choice, panel, x, y);
  return choice;
}

// Links the button to the window by message, so pressing it pops the window with no handler in
// between. If either could not be made, no link is added.
void press_shows(toggleswitch* sw, demon* dialog) {
  if (sw && dialog) add_ic(&sw->on_list, nullptr, dialog, kMsgPop, nullptr);
}

// Stands in for both the push and the destroy procedure of the Preferences window. Closing it thus
// only hides it, and the widget pointers in upref_panel() stay valid for the next showing.
int prefs_window_push(object*, void*, void*, void*) {
  push_pref_editors();
  return 0;
}

// ---- the Swatch Tool ----

uint16_t byte_of(float c) { return static_cast<uint16_t>(std::clamp(static_cast<int>(c * 255.0), 0, 255)); }

// Fills the cell inside a margin of 8 pixels at each side and 3 above and below: a cell of 180 by
// 58 gets a patch of 164 by 52.
int upref_swatch_draw(display_object* o) {
  const auto* e = static_cast<const upref_color_entry*>(static_cast<demon*>(o)->user_data);
  if (!e) return 0;
  const int16_t inner[4] = {static_cast<int16_t>(o->box[0] + 8), static_cast<int16_t>(o->box[1] + 3),
                            static_cast<int16_t>(o->box[2] - 16), static_cast<int16_t>(o->box[3] - 6)};
  // The colour comes from the entry's own components, not from the colour map, so an edit shows
  // here before upref_apply_colors stores it.
  gl_set_rgb_value(byte_of(e->red), byte_of(e->green), byte_of(e->blue));
  gl_fill_box_curr(inner);
  return 0;
}

// A press on the colour patch around the label does what a press on the
// label does: it opens the colour tool on that entry.
int swatch_patch_b1_down(object* o, void* sender, void* record, void*) {
  // The ordinary handling goes first and gives the label its chance at the press; the position
  // test below then keeps the same press from being handled twice.
  demon_generic(o, sender, record);
  auto* e = static_cast<upref_color_entry*>(static_cast<demon*>(o)->user_data);
  toggleswitch* label = e ? e->swatch_toggle : nullptr;
  if (!label) return 0;
  int16_t x = 0, y = 0;
  gl_get_valuator(&x, &y);
  if (x >= label->box[0] && x < label->box[0] + label->box[2] && y >= label->box[1] &&
      y < label->box[1] + label->box[3])
    return 0;  // the label took it
  // A label that is already on would not be turned on again, so its handler is called directly.
  // Otherwise the label is set to 255, the on value, and its on handler is the same
  // chit_on_handler.
  if (label->state) {
    chit_on_handler(e);
  } else {
    int16_t on = 255;
    send_message(label, kMsgSetValue, o, &on);
  }
  return 0;
}

// Ties cell and entry both ways: the cell finds its colour through user_data, and the entry finds
// the cell to redraw and the label to switch off. The entries outlive the widgets, so
// upref_dialog_forget must clear their side.
void upref_add_swatch(demon* parent, upref_color_entry* e, int x, int y, int w, int h) {
  generic_demon* cell = create_generic_demon(nullptr, w, h);
  if (!cell) return;
  cell->user_data = e;
  cell->draw = upref_swatch_draw;
  place_widget(cell, parent, x, y);
  int16_t extent[2] = {0, 0};
  gl_inq_text_extent("abcABC123()", extent, 1);
  // The label is twice the text height but at least 12 pixels: a text height of 9 gives 18, one of
  // 5 gives 12.
  const int th = std::max(2 * extent[1], 12);
  e->swatch = cell;
  e->swatch_toggle = add_toggleswitch_menu(cell, 4, 4, w - 8, th, e->name, 1, 1, chit_on_handler, nullptr, e, nullptr);
  cell->procedures[kGenB1Down] = swatch_patch_b1_down;
}

// Lays out 24 entries in 12 rows of two, from the top down. An entry with an odd index lands on
// the right, which puts each "(hilit)" colour beside its plain one. In a box of 360 by 700 a cell
// is 180 by 58; the first row starts at b + 642 and the last at b + 4.
void build_swatches(demon* box, int a, int b, int c, int d, void*) {
  upref_color_entry* table = upref_color_table();
  const int cw = c / 2, ch = d / 12;
  for (int j = 0; j < 12; ++j)
    for (int k = 0; k < 2; ++k) upref_add_swatch(box, &table[2 * j + k], a + k * cw, b + d - (j + 1) * ch, cw, ch);
}

int swatch_tool_push(object*, void*, void*, void*) {
  upref_swatch_tool_hide();
  return 0;
}

// ---- the colour tool ----

void swatch_colour_reported(void* rgb) { upref_swatch_color_changed(static_cast<const float*>(rgb)); }

// Runs when the tool closes, and also as the clean-up when it could not be made. A second call
// finds null pointers and does nothing more.
void colour_tool_closed(void*) {
  colour_tool = nullptr;
  edited_entry = nullptr;
  // The tool frees its receiver list itself once this returns.
  if (colour_change) send_message(colour_change, kMsgDestroy);
  colour_change = nullptr;
}

void close_colour_tool() {
  if (!colour_tool) return;
  send_message(colour_tool, kMsgDestroy);
  // The tool's own closing function normally clears colour_tool during the destroy. If it did not
  // run, the same clean-up is done here.
  if (colour_tool) colour_tool_closed(nullptr);
}

// ---- the browsers ----

demon*& browser_window(int save) { return save ? upref_panel().save_window : upref_panel().load_window; }
// Like browser_window, this returns a reference, so callers can set or clear the panel's field
// through it.
demon*& browser_of(int save) { return save ? upref_panel().save_browser : upref_panel().load_browser; }

void load_chosen(void*) { load_prefs_file(nullptr); }
// A successful write ends in upref_close_browser(1), while the browser's accept is still running.
// The flag turns that close into a request on the browser's record.
void save_chosen(void*) {
  saving = true;
  write_prefs_file(nullptr);
  saving = false;
}
void load_window_closed(void*) { browser_window(0) = browser_of(0) = nullptr; }
void save_window_closed(void*) { browser_window(1) = browser_of(1) = nullptr; }

// Keeps at most one window of each kind: a second press while one is open does nothing. The
// pointers are set only after both window and browser exist, so a non-null pointer means a
// complete browser.
void open_browser(int save) {
  if (browser_window(save)) return;
  // The window is placed relative to the panel's corner, or to 0, 0 when there is no panel.
  const int16_t ox = colorset_panel ? colorset_panel->box[0] : 0, oy = colorset_panel ? colorset_panel->box[1] : 0;
  const int w = sz(400, 250), h = 250;
  iris_window_demon* window = create_iris_window_demon(nullptr, ox - design_x(40), oy + design_y(100), w, h,
                                                       "File Tool", save ? save_window_closed : load_window_closed,
                                                       nullptr);
  if (!window) return;
  name_object(save ? "upref save window" : "upref load window", window);
  generic_demon* browser =
      create_directory_demon(".", "prefs", save ? "Save Color File" : "Load Color File", w, h, 5,
                             save ? save_chosen : load_chosen, nullptr, 0, 0, 0, nullptr, 0, 0, 0, 255, 0, 0,
                             save ? 0 : 1, save ? "Overwrite user preferences file" : nullptr);
  if (!browser) {
    // The browser was to live in this window, so the window goes too and a later press can start
    // afresh.
    send_message(window, kMsgDestroy);
    return;
  }
  set_demon(browser, window, 0, 0);
  add_demon(browser, window);
  add_demon(window, inq_demon_god());
  browser_window(save) = window;
  browser_of(save) = browser;
  draw_self(window);
}

// ---- the turbulence editor ----

constexpr const char* kTurbLabels[3] = {"X scale", "Y scale", "Z scale"};

// Finds a field by its label text among the editor's direct kids. The class is compared first
// because only an edit value demon may be cast to reach the label. A null editor or an unknown
// label gives null.
demon* turb_field(demon* editor, const char* label) {
  for (demon* k = editor ? editor->first_kid : nullptr; k; k = k->next_sibling)
    if (k->cls == Edit_Value_Demon_Class && std::strcmp(static_cast<edit_value_demon*>(k)->label, label) == 0)
      return k;
  return nullptr;
}

int turb_get(object* o, void*, void* out, void*) {
  if (out) turb_editor_get(static_cast<demon*>(o), static_cast<float*>(out));
  return 0;
}
int turb_set(object* o, void*, void* in, void*) {
  if (in) turb_editor_set(static_cast<demon*>(o), static_cast<const float*>(in));
  return 0;
}

}  // namespace

// Without a button the check counts as on, which matches the state the button is given when it is
// built.
int upref_check_warp_mesh() {
  const toggleswitch* b = upref_panel().warp_check_button;
  return !b || b->state ? 1 : 0;
}

// A repeated call returns the window already built and still hands out the Swatch Tool. When the
// window cannot be made, prefs_window stays null and a later call tries again.
demon* create_upref_dialog(demon*, void* out) {
  if (prefs_window) {
    if (out) *static_cast<demon**>(out) = swatch_tool;
    return prefs_window;
  }
  // The entries must hold the display's present colours before the swatches are built on them;
  // this also sets the values that a cancel returns to.
  upref_grab_colors();
  const int small = gl_small_screen();
  iris_window_demon* w = create_iris_window_demon_pushed(nullptr, design_x(200), design_y(200), small ? 297 : 395,
                                                         small ? 233 : 315, "Preferences", nullptr, nullptr);
  if (!w) return nullptr;
  name_object("preferences", w);
  w->procedures[kGenPush] = prefs_window_push;
  w->procedures[kGenDestroy] = prefs_window_push;
  prefs_window = w;
  create_colorset_panel(w, out);
  return w;
}

void create_colorset_panel(demon* window, void* out) {
  if (!window) return;
  const int m = sz(10, 4);
  const int pw = window->box[2] - 2 * m, ph = window->box[3] - 2 * m;
  generic_demon* panel = create_generic_demon(nullptr, pw, ph);
  if (!panel) return;
  panel->draw = pref_panel_draw;
  place_widget(panel, window, m, m);
  colorset_panel = panel;
  upref_widgets& p = upref_panel();

  // Seven rows top to bottom; the line below the second parts the colour
  // set from the options.
  const int rh = ph / 8, gap = sz(8, 4), bh = rh - sz(6, 4);
  // Gives a row's bottom edge, counted from the panel's bottom. With ph 295, rh is 36 and, with a
  // gap of 8, row 2 is at 223, row 3 at 179 and row 7 at 35; the dividing line lies at 219 before
  // design_y.
  auto row = [&](int i) { return ph - i * rh - (i > 2 ? gap : 0); };
  divider_offset = design_y(row(2) - gap / 2);

  text_demon* label = create_text_demon(nullptr, 1, " Preference Set:    --- default --- ", pw, bh, 0, 0);
  if (label) place_widget(label, panel, 0, row(1));
  p.set_label = label;

  const int third = pw / 3;
  add_toggleswitch_menu(panel, 2, row(2), third - 4, bh, "load", 1, 0, load_prefsfile, nullptr, nullptr, nullptr);
  add_toggleswitch_menu(panel, third + 2, row(2), third - 4, bh, "save", 1, 0, upref_open_save_browser, nullptr,
                        nullptr, nullptr);
  add_toggleswitch_menu(panel, 2 * third + 2, row(2), third - 4, bh, "set default", 1, 0, upref_save_default, nullptr,
                        nullptr, nullptr);

  swatch_tool = create_dialog_window(inq_demon_god(), 600, 600, 360, 700, "Swatch Tool", 0, upref_swatch_tool_answer,
                                     nullptr, build_swatches, nullptr);
  if (auto* s = static_cast<generic_demon*>(swatch_tool)) {
    // Push and destroy both become a hide, so swatch_tool and the entries' swatch pointers outlast
    // a closing of the window.
    s->procedures[kGenPush] = swatch_tool_push;
    s->procedures[kGenDestroy] = swatch_tool_push;
  }
  if (out) *static_cast<demon**>(out) = swatch_tool;

  const int half = pw / 2;
  toggleswitch* edit = add_toggleswitch_menu(panel, 2, row(3), half - 4, bh, "edit colors", 1, 0, nullptr, nullptr,
                                             nullptr, nullptr);
  press_shows(edit, swatch_tool);
  video_state* video = get_video_state();
  // The state is initialised before the video setup menu is made from it.
  init_video_state(video);
  toggleswitch* setup = add_toggleswitch_menu(panel, half + 2, row(3), half - 4, bh, "video setup", 1, 0, nullptr,
                                              nullptr, nullptr, nullptr);
  press_shows(setup, create_video_setup_menu(video));

  p.snapshot_choice = best_or_quick(panel, "Snapshot Bevelling:", flip_snapshot_bevelling, 2, row(4), pw - 4, bh);
  p.render_choice = best_or_quick(panel, "Render Bevelling:", flip_renderer_bevelling, 2, row(5), pw - 4, bh);
  p.final_choice = best_or_quick(panel, "Final Render:", flip_bitmap_rendering, 2, row(6), pw - 4, bh);

  // Both the on and the off handler flip the view, so button and view stay in step only if they
  // start equal and no other code changes one alone.
  p.home_view_button = add_toggleswitch_menu(panel, 2, row(7), half - 4, bh, "display home view", 1, 1,
                                             flip_home_view, flip_home_view, nullptr, nullptr);
  p.warp_check_button = add_toggleswitch_menu(panel, half + 2, row(7), half - 4, bh, "render warp check", 1, 1,
                                              nullptr, nullptr, nullptr, nullptr);
  // Set directly, without a message, as the button has no handler to run. 255 is on.
  if (p.warp_check_button) p.warp_check_button->state = 255;
}

// Hides the Preferences window and closes what was opened from it. The colour tool is closed
// separately because it may be open while the Swatch Tool is not popped; if the hide already
// closed it, the call does nothing.
void push_pref_editors() {
  if (prefs_window) pushdown_iris_window(prefs_window, nullptr, nullptr);
  if (swatch_tool && swatch_tool->popped) upref_swatch_tool_hide();
  close_colour_tool();
  upref_close_browser(0);
  upref_close_browser(1);
}

void upref_close_browser(int save) {
  demon*& window = browser_window(save);
  if (!window) return;
  // During a save from this browser the window is not destroyed here. Its record is marked
  // instead, and the browser closes once its accept has finished.
  if (save && saving) {
    if (directory_demon_record* r = directory_demon_of(browser_of(1))) r->close_when_done = 255;
    return;
  }
  // The window is kept in a local because the reference is cleared before the destroy. The
  // window's closing function may then clear the same fields again without harm.
  demon* w = window;
  window = nullptr;
  browser_of(save) = nullptr;
  send_message(w, kMsgDestroy);
}

void load_prefsfile(void*) { open_browser(0); }
void upref_open_save_browser(void*) { open_browser(1); }
void upref_save_default(void*) {
  // The set's label reads "--- default ---" before and after: only a word
  // tells the operator that the file was written.
  if (!write_prefs_file("~/.orvane")) return;
  // HOME is set here, since write_prefs_file fails for a name with "~" without it. With HOME as
  // /u/op the file named is /u/op/.orvane.prefs.
  const char* home = std::getenv("HOME");
  const std::string text = "Default preferences written to " + std::string(home ? home : "") + "/.orvane.prefs.";
  message(text.c_str());
}

// Makes the labels act as a group with one lit at a time, then points the colour tool at the
// entry. The others are switched off first; they have no off handler, so this does not come back
// here.
void chit_on_handler(void* entry) {
  auto* e = static_cast<upref_color_entry*>(entry);
  if (!e) return;
  upref_color_entry* table = upref_color_table();
  for (int i = 0; i < kUprefColors; ++i) {
    toggleswitch* t = table[i].swatch_toggle;
    if (&table[i] == e || !t || !t->state) continue;
    int16_t off = 0;
    send_message(t, kMsgSetValue, nullptr, &off);
  }
  edited_entry = e;
  // Shown without a report: the round trip through the tool's HSV would
  // nudge the entry's own colour.
  float rgb[3] = {e->red, e->green, e->blue};
  // An open tool is reused. edited_entry has already moved on, so the tool's next report goes to
  // the new entry.
  if (colour_tool) {
    send_message(colour_tool, kMsgUpdateValue, nullptr, rgb);
    return;
  }
  colour_change = create_callback(nullptr, swatch_colour_reported, nullptr);
  ic* receivers = nullptr;
  if (colour_change) add_ic(&receivers, nullptr, colour_change, kMsgInvoke, nullptr);
  iris_window_demon* tool = create_color_demon(200, 500, 200, 1, 1, nullptr, receivers, "Swatch Colors",
                                               colour_tool_closed, nullptr);
  if (!tool) {
    // No tool exists to free the receiver list, so it is freed here; the callback it pointed to is
    // then destroyed by colour_tool_closed.
    destroy_iclist(&receivers);
    colour_tool_closed(nullptr);
    return;
  }
  name_object("preferences color window", tool);
  colour_tool = tool;
  // The colour is set before the window pops, so the tool first appears with the entry's colour.
  send_message(tool, kMsgUpdateValue, nullptr, rgb);
  send_message(tool, kMsgPop, inq_demon_god());
}

// Changes the entry and its patch only. The colour map keeps the old colour until
// upref_swatch_tool_answer applies or reverts the table.
void upref_swatch_color_changed(const float* colour) {
  upref_color_entry* e = edited_entry;
  if (!e || !colour) return;
  e->red = colour[0];
  e->green = colour[1];
  e->blue = colour[2];
  if (e->swatch) draw_self(e->swatch);
}

void upref_swatch_tool_answer(int answer, void*) {
  if (answer) upref_apply_colors();
  else upref_revert_colors();
}

// Closes the colour tool as well, since it edits an entry chosen in the window being hidden.
void upref_swatch_tool_hide() {
  if (swatch_tool) pushdown_iris_window(swatch_tool, nullptr, nullptr);
  close_colour_tool();
}

demon* upref_dialog() { return prefs_window; }
demon* upref_swatch_tool() { return swatch_tool; }
demon* upref_color_tool() { return colour_tool; }

// Divides the height into four rows with the title on top. A height of 120 gives rows of 30: the
// title at 90, X at 60, Y at 30 and Z at 0. The fields' labels are also the keys by which
// turb_field finds them.
demon* create_turb_editor(int width, int height) {
  generic_demon* d = create_generic_demon(nullptr, width, height);
  if (!d) return nullptr;
  const int q = height / 4, half = width / 2;
  if (text_demon* t = create_text_demon(nullptr, 1, "Set turbulence parameters:", width, q, 0, 0))
    place_widget(t, d, 0, 3 * q);
  const double initial[3] = {20, 20, 5120000};
  for (int i = 0; i < 3; ++i)
    add_integer_edit_value_demon_menu(d, 0, (2 - i) * q, half, q, 0, 0, initial[i], kTurbLabels[i], 1, nullptr,
                                      nullptr, 0);
  d->procedures[kGenGet] = turb_get;
  d->procedures[kGenSet] = turb_set;
  return d;
}

void turb_editor_get(demon* editor, float* out) {
  if (!out) return;
  for (int i = 0; i < 3; ++i) {
    // Zeroed first, so a field that is missing reads as 0 and not as whatever the caller's array
    // held.
    out[i] = 0;
    if (demon* f = turb_field(editor, kTurbLabels[i])) send_message(f, kMsgGetValue, nullptr, &out[i]);
  }
}

void turb_editor_set(demon* editor, const float* values) {
  if (!values) return;
  for (int i = 0; i < 3; ++i) {
    float v = values[i];
    // Quietly: a field of an editor outside any window takes no input, and
    // a set would be refused.
    if (demon* f = turb_field(editor, kTurbLabels[i])) send_message(f, kMsgUpdateValue, nullptr, &v);
  }
}

// Drops the pointers without destroying any widget, for use when the widgets belong to an earlier
// run. The colours in the table are kept; only their links to swatches are cleared.
void upref_dialog_forget() {
  prefs_window = colorset_panel = swatch_tool = colour_tool = nullptr;
  edited_entry = nullptr;
  colour_change = nullptr;
  divider_offset = 0;
  saving = false;
  upref_panel() = {};
  for (int i = 0; i < kUprefColors; ++i) {
    upref_color_table()[i].swatch = nullptr;
    upref_color_table()[i].swatch_toggle = nullptr;
  }
}

}  // namespace orvane::preferences
