// The colour tool: three channel sliders over colour ramps, a hue disk or
// square panel, value fields, undo and current swatches, "absorb" and an
// accept/undo panel, in a GL window whose procedure words carry it.

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/event_loop.h"
#include "core/truth.h"
#include "core/window_demon.h"
#include "platform/gfx/gfx.h"
#include "widgets/dialogs/dialogs.h"
#include "widgets/tools/colour_tool.h"

namespace orvane {

namespace {

// Chooses which window constructor create_color_demon calls. It applies to all tools created until
// dont_make_quib_plus_plus_cd resets it.
int16_t make_pushed = 0;
// Nonzero just while color_absorb sends its closing button release, so that tobb_changing_sliders
// answers true to whoever asks during that message.
int16_t absorbing = 0;

struct absorb_view {
  int x = -1, y = -1, width = 0, height = 0, window = -1;
  uint32_t* buffer = nullptr;
};
absorb_view& view() {
  static absorb_view v;
  return v;
}

// The window and its inner demon carry the same record, so handlers installed on either can use
// this. Null means no tool, as during destruction, and the handlers then do nothing.
color_tool_state* tool_of(demon* d) { return d ? static_cast<color_tool_state*>(d->user_data) : nullptr; }
// Cuts toward zero: 142 at scale 0.7 gives 99. Positions that must coincide have to go through the
// same rounding.
int trunc_scaled(float s, float v) { return static_cast<int>(v * s); }
bool inner_visible(const color_tool_state* t) { return t->inner && widget_visible(t->inner); }

// Stands in for the sliders' own drawing, which would cover the colour ramps.
int empty_display(display_object*) { return 0; }

// Drawn with an overlay value like the panel cursor: value 2 shows the mark and 0 takes it away
// without repainting the ramp.
void slider_mark(slider* s, int position, int value) {
  if (!widget_visible(s)) return;
  set_win_do(s);
  gl_set_draw_mode(0, 1);
  gl_set_overlay_draw_value(value);
  const int16_t box[4] = {static_cast<int16_t>(position - 2), static_cast<int16_t>(s->box[1] - 1), 3,
                          static_cast<int16_t>(s->box[3] + 4)};
  gl_fill_box_curr(box);
  gl_set_draw_mode(0, 0);
}

void draw_slider_mark(slider* s, int position) { slider_mark(s, position, 2); }
void erase_slider_mark(slider* s, int position) { slider_mark(s, position, 0); }

// The colour is in the working space and is converted here. The inner square of 63 is centred in
// the grey one of 126, hence the offset of 31.5. The grey surround is needed on a full redraw;
// later updates repaint the inner square alone.
void swatch(color_tool_state* t, int y, const float* colour, bool grey) {
  if (!inner_visible(t)) return;
  const float s = t->scale;
  const float x0 = static_cast<float>(t->origin[0]), y0 = static_cast<float>(t->origin[1]);
  auto square = [&](float x, float yy, float side, const float* c) {
    const float p[4][3] = {{x0 + s * x, y0 + s * yy, 0}, {x0 + s * (x + side), y0 + s * yy, 0},
                           {x0 + s * (x + side), y0 + s * (yy + side), 0}, {x0 + s * x, y0 + s * (yy + side), 0}};
    gfx::bgnpolygon();
    for (const auto& v : p) {
      gfx::c3f(c);
      gfx::v3f(v);
    }
    gfx::endpolygon();
  };
  static const float kGrey[3] = {0.5f, 0.5f, 0.5f};
  if (grey) square(8, static_cast<float>(y), 126, kGrey);
  float rgb[3];
  t->to_rgb(colour, rgb);
  square(39.5f, static_cast<float>(y) + 31.5f, 63, rgb);
}

void update_swatch1(color_tool_state* t) { swatch(t, 100, t->undo, false); }
void update_swatch2(color_tool_state* t) { swatch(t, 230, t->current, false); }

void update_panel_cursor(color_tool_state* t) {
  if (!inner_visible(t)) return;
  // Erase before place: place overwrites cursor, and the old circle could no longer be found.
  erase_panel_cursor(t->cursor[0], t->cursor[1]);
  t->place(t);
  draw_panel_cursor(t->cursor[0], t->cursor[1]);
}

// Must stay the exact opposite of the disk test in choose_view, or the panel drawn and the pick in
// force would disagree.
bool square_view(const color_tool_state* t) { return t->mode == 1 || t->fixed_channel == 0; }

void update_panel(color_tool_state* t) {
  init_square_panel_colors(t);
  if (inner_visible(t)) {
    if (square_view(t))
      draw_squaremesh(6, 6, t->panel_positions, t->panel_colors);
    else
      draw_hsv_disk(t);
  }
  update_panel_cursor(t);
}

void init_slider_colors(color_tool_state* t) {
  for (int k = 0; k < 3; ++k)
    (t->mode == 0 ? init_hsv_slider_cols : init_rgb_slider_cols)(t->ramp_colors[k], t->current, k, 6);
}

// All three ramps are repainted after any change because each shows its channel combined with the
// current values of the other two.
void update_sliders(color_tool_state* t) {
  init_slider_colors(t);
  if (inner_visible(t))
    for (int k = 0; k < 3; ++k) draw_squaremesh(1, 6, t->ramp_positions[k], t->ramp_colors[k]);
  for (int k = 0; k < 3; ++k) send_message(t->sliders[k], kMsgUpdateValue, t->inner, &t->current[k]);
}

// Sends the colour as RGB whatever the working space. An entry with its own argument gets that in
// place of the colour. The triple is a local, so a receiver that wants to keep it must copy it.
void telegraph_color(color_tool_state* t) {
  float rgb[3];
  t->to_rgb(t->current, rgb);
  for (ic* e = t->receivers; e;) {
    // Taken before the send, so the walk goes on even if the receiver removes its own entry.
    ic* next = e->next;
    // The demon that set the colour is skipped; otherwise its own change would come back to it.
    if (e->receiver != t->sender) send_message(e->receiver, e->code, e->sender, e->argument ? e->argument : rgb);
    e = next;
  }
  // A receiver may have drawn in another window, and callers go on drawing in this one.
  if (t->inner) set_win_do(t->inner);
}

// The value fields show the working triple, not RGB. Receivers hear of each change in report mode
// 1 alone, which is why tobb_draw can silence this by changing the mode.
void update_color_demon(color_tool_state* t) {
  if (t->value_fields) send_message(t->value_fields, kMsgSetValue, t->inner, t->current);
  if (t->report_mode == 1) telegraph_color(t);
}

// The common path for slider moves, undo and outside sets. The triple is in the working space and
// must be stored first, since each step after it reads current.
void update_color(color_tool_state* t, const float* triple) {
  if (t->inner) set_win_do(t->inner);
  rgb_to_rgb(triple, t->current);
  update_panel(t);
  update_sliders(t);
  update_swatch2(t);
  update_color_demon(t);
}

void choose_view(color_tool_state* t) {
  const bool disk = t->mode == 0 && t->fixed_channel != 0;
  t->pick = disk ? color_disk_pick : color_square_pick;
  t->place = disk ? color_disk_place : color_square_place;
}

// The two channels left over become the axes in ascending order: fixing 1 gives x 0 and y 2. Call
// choose_view afterwards, as pick and place are not changed here.
void set_chans(color_tool_state* t, int fixed) {
  t->fixed_channel = fixed;
  if (fixed == 0) t->x_channel = 1, t->y_channel = 2;
  if (fixed == 1) t->x_channel = 0, t->y_channel = 2;
  if (fixed == 2) t->x_channel = 0, t->y_channel = 1;
}

// Takes coordinates in the unscaled layout and scales them; widget sizes are scaled by the callers
// when they create them.
void place_kid(color_tool_state* t, demon* kid, int x, int y) {
  add_demon(kid, t->inner);
  set_demon(kid, t->inner, trunc_scaled(t->scale, static_cast<float>(x)), trunc_scaled(t->scale, static_cast<float>(y)));
}

// Built anew for each mode because the labels differ. A button's index is the channel it holds
// fixed: in HSV, button 0 fixes the hue and so reads SAT/VAL.
void make_view_one_of(color_tool_state* t) {
  if (t->view_switch) send_message(t->view_switch, kMsgDestroy);
  const float s = t->scale;
  one_of* o = create_one_of(nullptr, trunc_scaled(s, 193), trunc_scaled(s, 32), "view", 1);
  static const char* const kHsv[3] = {"SAT/VAL", "HUE/VAL", "HUE/SAT"};
  static const char* const kRgb[3] = {"G/B", "R/B", "R/G"};
  // Static, so that the addresses given to the buttons outlive this call.
  static int arguments[3] = {0, 1, 2};
  for (int i = 0; i < 3; ++i)
    add_one_of(o, (t->mode == 0 ? kHsv : kRgb)[i], nullptr, nullptr, o, t->inner, 71, &arguments[i]);
  t->view_switch = o;
  place_kid(t, o, 205, 360);
  int at = t->fixed_channel;
  send_message(o, kMsgUpdateValue, nullptr, &at);
}

// Carries the colour across by way of RGB. It takes current to be in the space being left: mode 0
// reads it as RGB, mode 1 as HSV. Going to RGB, (0.25, 1, 1) becomes (0.5, 1, 0).
void init_colormode(color_tool_state* t, int mode) {
  float rgb[3];
  if (mode == 0) {
    rgb_to_rgb(t->current, rgb);
    t->mode = 0;
    t->to_rgb = hsv_to_rgb;
    t->from_rgb = rgb_to_hsv;
  } else {
    hsv_to_rgb(t->current, rgb);
    t->mode = 1;
    t->to_rgb = rgb_to_rgb;
    t->from_rgb = rgb_to_rgb;
  }
  if (auto* g = static_cast<generic_demon*>(t->inner)) g->procedures[kGenSpecial] = mode == 0 ? tobb_hsv_special : tobb_rgb_special;
  static const char* const kNames[2][3] = {{"HUE", "SAT", "VAL"}, {"RED", "GREEN", "BLUE"}};
  for (int k = 0; k < 3; ++k)
    if (t->labels[k]) send_message(t->labels[k], kMsgSetValue, nullptr, const_cast<char*>(kNames[t->mode][k]));
  // Needs the new mode, and so do the view labels built next.
  choose_view(t);
  make_view_one_of(t);
  // The new from_rgb must be installed by now; the colour tables below are then filled from the
  // converted triple.
  t->from_rgb(rgb, t->current);
  init_square_panel_colors(t);
  init_slider_colors(t);
}

// The accepted colour becomes the one undo returns to. Report mode 0 sends here; in mode 1 the
// receivers were told as the colour changed.
void tobb_accept(color_tool_state* t) {
  rgb_to_rgb(t->current, t->undo);
  update_swatch1(t);
  if (t->report_mode == 0) telegraph_color(t);
}

void tobb_undo(color_tool_state* t) {
  const float undo[3] = {t->undo[0], t->undo[1], t->undo[2]};
  update_color(t, undo);
  if (t->report_mode == 1) telegraph_color(t);
}

// Shared by press and drag. The panel itself is not repainted: its colours depend on the fixed
// channel, which a pick leaves alone. A point off the panel changes nothing, so a drag that strays
// outside resumes when it comes back.
void picked(color_tool_state* t, const event* e, bool press) {
  float out[3] = {t->current[0], t->current[1], t->current[2]};
  if (!t->pick(t, e->x, e->y, out)) return;
  erase_panel_cursor(t->cursor[0], t->cursor[1]);
  // The circle goes to the point picked, not through place, so rounding cannot shift it from under
  // the mouse.
  t->cursor[0] = e->x;
  t->cursor[1] = e->y;
  rgb_to_rgb(out, t->current);
  update_sliders(t);
  update_swatch2(t);
  update_color_demon(t);
  draw_panel_cursor(t->cursor[0], t->cursor[1]);
  // Set by a press on the panel alone, so a button pressed elsewhere and moved over the panel does
  // not pick.
  if (press) t->dragging = 1;
}

void absorb_done(void* inner) { color_absorb(static_cast<demon*>(inner)); }

// Frees what the tool allocated, with its window.
int tool_window_destroy(object* o, void* sender, void* record, void*) {
  auto* window = static_cast<demon*>(o);
  color_tool_state* t = tool_of(window);
  // Both links are cut before the window is destroyed, so a message that reaches a handler on the
  // way finds no tool. The record is kept in t and freed last, after what it points to, the
  // receiver list included.
  window->user_data = nullptr;
  if (t && t->inner) t->inner->user_data = nullptr;
  const int result = iris_demon_destroy(o, sender, record);
  if (t) {
    std::free(t->panel_positions);
    std::free(t->panel_colors);
    std::free(t->rim);
    for (int k = 0; k < 3; ++k) std::free(t->ramp_positions[k]), std::free(t->ramp_colors[k]);
    destroy_iclist(&t->receivers);
    std::free(t);
  }
  return result;
}

float* table(int floats) { return static_cast<float*>(std::calloc(static_cast<size_t>(floats), sizeof(float))); }

}  // namespace

// Everything that depends on the position is worked out from the box at each draw, since the
// window may have moved. The origin and centre come first, then the tables built from them, then
// the drawing.
int tobb_draw(object* o, void* sender, void* record, void*) {
  auto* inner = static_cast<demon*>(o);
  color_tool_state* t = tool_of(inner);
  if (!t || !widget_visible(inner)) return 0;
  iris_demon_draw(o, sender, record);
  const float s = t->scale;
  t->origin[0] = inner->box[0];
  t->origin[1] = inner->box[1];
  // 270 and 228 are the square's corner at 142 and 100 plus half its side of 256, so disk and
  // square share a centre.
  t->centre[0] = t->origin[0] + trunc_scaled(s, 270);
  t->centre[1] = t->origin[1] + trunc_scaled(s, 228);
  // The same heights at which create_color_demon places the sliders; change both together or the
  // ramps part from their marks.
  const int ys[3] = {68, 40, 12};
  for (int k = 0; k < 3; ++k)
    init_slider_positions(t->ramp_positions[k], t->origin[0] + trunc_scaled(s, 142), trunc_scaled(s, 256),
                          t->origin[1] + trunc_scaled(s, static_cast<float>(ys[k])), trunc_scaled(s, 24), 6);
  init_square_panel_positions(t);
  init_pos_table(t);
  // Mode 2 lets the value fields be refreshed without telling the receivers, as a redraw changes
  // no colour. The caller's mode is put back at the end.
  const int mode = t->report_mode;
  t->report_mode = 2;
  update_color_demon(t);
  update_panel(t);
  update_sliders(t);
  swatch(t, 100, t->undo, true);
  swatch(t, 230, t->current, true);
  t->report_mode = mode;
  return 0;
}

int tobb_select(object* o, void* sender, void* record, void*) {
  demon_generic(o, sender, record);
  color_tool_state* t = tool_of(static_cast<demon*>(o));
  if (t && record) picked(t, static_cast<event*>(record), true);
  return 0;
}

int tobb_loc_move(object* o, void* sender, void* record, void*) {
  demon_loc_move(o, sender, record);
  color_tool_state* t = tool_of(static_cast<demon*>(o));
  if (t && t->dragging && record) picked(t, static_cast<event*>(record), false);
  return 0;
}

// Ends a drag wherever the release falls, on the panel or off it.
int tobb_deselect(object* o, void* sender, void* record, void*) {
  demon_generic(o, sender, record);
  if (color_tool_state* t = tool_of(static_cast<demon*>(o))) t->dragging = 0;
  return 0;
}

// Sorts messages by sender, which also decides the argument's type: a float from a slider, an int
// from the view or mode switch, a string from the accept/undo panel. A channel number means
// whatever the current mode makes of it, so the RGB handler can forward here.
int tobb_hsv_special(object* o, void* sender, void* argument, void*) {
  color_tool_state* t = tool_of(static_cast<demon*>(o));
  if (!t) return 0;
  for (int k = 0; k < 3; ++k)
    if (sender == t->sliders[k] && argument) {
      float c[3] = {t->current[0], t->current[1], t->current[2]};
      c[k] = *static_cast<const float*>(argument);
      update_color(t, c);
      return 0;
    }
  if (sender == t->view_switch && argument) {
    // The axes are set before choose_view, and the whole demon is redrawn because the panel may
    // change between disk and square.
    set_chans(t, *static_cast<const int*>(argument));
    choose_view(t);
    draw_self(t->inner);
  } else if (sender == t->mode_switch && argument) {
    init_colormode(t, *static_cast<const int*>(argument) ? 1 : 0);
    draw_self(t->inner);
  } else if (sender == t->yes_no && argument) {
    const char* a = static_cast<const char*>(argument);
    if (!std::strcmp(a, "N")) tobb_undo(t);
    if (!std::strcmp(a, "Y")) tobb_accept(t);
    if (!std::strcmp(a, "Q")) bye();
  }
  return 0;
}

int tobb_rgb_special(object* o, void* sender, void* argument, void* extra) {
  return tobb_hsv_special(o, sender, argument, extra);
}

// Values from the tool's own fields are already in the working space and leave undo alone. Those
// of any other sender are RGB, and they replace the undo colour as well.
int tobb_set(object* o, void* sender, void* argument, void*) {
  color_tool_state* t = tool_of(static_cast<demon*>(o));
  if (!t || !argument) return 0;
  const auto* in = static_cast<const float*>(argument);
  // Put back at the end, so a set that arrives while another is being reported does not lose the
  // outer sender.
  void* const was = t->sender;
  t->sender = sender;
  if (sender && sender == t->value_fields) {
    update_color(t, in);
  } else {
    float working[3];
    t->from_rgb(in, working);
    rgb_to_rgb(working, t->undo);
    update_color(t, working);
    update_swatch1(t);
  }
  t->sender = was;
  return 0;
}

// Sets the colour silently: with the list detached, telegraph_color finds nobody to tell. The list
// goes back afterwards even though tobb_set has replaced the colour.
int tobb_update(object* o, void* sender, void* argument, void* extra) {
  color_tool_state* t = tool_of(static_cast<demon*>(o));
  if (!t || !argument) return 0;
  ic* receivers = t->receivers;
  t->receivers = nullptr;
  tobb_set(o, sender, argument, extra);
  t->receivers = receivers;
  return 0;
}

int tobb_get(object* o, void*, void* argument, void*) {
  color_tool_state* t = tool_of(static_cast<demon*>(o));
  if (t && argument) t->to_rgb(t->current, static_cast<float*>(argument));
  return 0;
}

namespace {

// The default colour. No palette is every caller's case: a light red, undo
// alike.
void build_palette(color_tool_state* t, void* palette) {
  // An HSV triple: hue 1 is red, at half saturation and full value, or RGB (1, 0.5, 0.5). The tool
  // must already be in HSV mode when it is stored.
  const float start[3] = {1.0f, 0.5f, 1.0f};
  rgb_to_rgb(start, t->current);
  rgb_to_rgb(start, t->undo);
  copy_bounded(t->name, sizeof t->name, "noname");
  t->palette[0] = palette;
}

}  // namespace

// Returns the window, or null if the record or the window cannot be made. On success the tool
// takes over the receivers list and frees it with the window; on failure the list stays with the
// caller.
iris_window_demon* create_color_demon(int x, int y, int, int, int report_mode, void* palette, ic* receivers,
                                      const char* title, callback_function close, void* close_argument) {
  auto* t = static_cast<color_tool_state*>(std::calloc(1, sizeof(color_tool_state)));
  if (!t) return nullptr;
  const float s = gl_small_screen() ? 0.6f : 0.7f;
  t->scale = s;
  t->report_mode = report_mode;
  t->receivers = receivers;
  // The same channels set_chans(t, 2) would give: value fixed, so the tool opens on the hue and
  // saturation disk.
  t->fixed_channel = 2, t->x_channel = 0, t->y_channel = 1;
  t->radius = trunc_scaled(s, 128);
  const int W = trunc_scaled(s, 406), H = trunc_scaled(s, 436) + 45;
  t->size[0] = W, t->size[1] = H;
  t->centre[0] = x + trunc_scaled(s, 142) + t->radius;
  t->centre[1] = y + trunc_scaled(s, 100) + t->radius;
  t->to_rgb = hsv_to_rgb;
  t->from_rgb = rgb_to_hsv;
  iris_window_demon* window = make_pushed
                                  ? create_iris_window_demon_pushed(nullptr, x, y, W, H, "  Color Tool  ", close, close_argument)
                                  : create_iris_window_demon(nullptr, x, y, W, H, "  Color Tool  ", close, close_argument);
  if (!window) {
    std::free(t);
    return nullptr;
  }
  window->user_data = t;
  generic_demon* inner = create_generic_demon(nullptr, W, H);
  inner->user_data = t;
  t->inner = inner;
  add_demon(inner, window);
  set_demon(inner, window, 0, 0);

  // Needed before init_colormode, which already writes colours into them.
  t->panel_positions = table(kPanelPoints * 3);
  t->panel_colors = table(kPanelPoints * 3);
  t->rim = table((kRimPoints + 1) * 2);
  for (int k = 0; k < 3; ++k) t->ramp_positions[k] = table(kRampPoints * 3), t->ramp_colors[k] = table(kRampPoints * 3);

  const int ys[3] = {68, 40, 12};
  for (int k = 0; k < 3; ++k) {
    text_demon* label = create_text_demon(nullptr, 1, "", trunc_scaled(s, 126), trunc_scaled(s, 24), 0, 255);
    t->labels[k] = label;
    place_kid(t, label, 8, ys[k]);
    slider* sl = create_slider(nullptr, trunc_scaled(s, 256), trunc_scaled(s, 24), 0, 0.0, 1.0, 1.0, 0, 0, nullptr,
                               lin_xfer);
    // A move reaches the inner demon's special handler with the slider as sender, which is how the
    // handler knows the channel.
    add_ic(&sl->list, sl, inner, kMsgSpecial, nullptr);
    // The ramps are painted by the tool, so the slider keeps nothing but its mark, drawn and
    // erased by the two procedures below.
    sl->draw = sl->hilite = sl->dehilite = empty_display;
    sl->erase = nullptr;
    sl->indicator = 3;
    sl->draw_indicator_proc = draw_slider_mark;
    sl->erase_indicator_proc = erase_slider_mark;
    t->sliders[k] = sl;
    place_kid(t, sl, 142, ys[k]);
  }
  static int modes[2] = {0, 1};
  one_of* mode_switch = create_one_of(nullptr, trunc_scaled(s, 193), trunc_scaled(s, 32), "mode", 1);
  add_one_of(mode_switch, "HSV", nullptr, nullptr, mode_switch, inner, 71, &modes[0]);
  add_one_of(mode_switch, "RGB", nullptr, nullptr, mode_switch, inner, 71, &modes[1]);
  t->mode_switch = mode_switch;
  place_kid(t, mode_switch, 8, 360);
  toggleswitch* absorb = create_toggleswitch(nullptr, trunc_scaled(s, 130), trunc_scaled(s, 32), "absorb", 1, 0,
                                             nullptr, nullptr, 0);
  add_callback_entry(&absorb->on_list, absorb, absorb_done, inner);
  t->absorb_button = absorb;
  place_kid(t, absorb, 8, 396);
  // The list is needed to create the fields, so its sender can be filled in afterwards. tobb_set
  // relies on that sender to recognise values from the fields.
  ic* listeners = nullptr;
  add_ic(&listeners, nullptr, window, kMsgSetValue, nullptr);
  generic_demon* fields =
      create_multi_value_demon("", 0, 0.0, 1.0, trunc_scaled(s, 260), trunc_scaled(s, 32), 0, 3, listeners);
  if (fields) {
    listeners->sender = fields;
    t->value_fields = fields;
    place_kid(t, fields, 138, 396);
  }
  // A template: its receiver and code are copied into each button's entry, so a local will do.
  ic answer{};
  answer.code = kMsgSpecial;
  answer.receiver = inner;
  generic_demon* panel =
      create_yes_no_demon(nullptr, trunc_scaled(s, 390), 45, title, 0, report_mode == 0 ? 255 : 0, 255, 0, &answer);
  t->yes_no = panel;
  if (panel) place_kid(t, panel, 8, 428);

  // Comes after the labels, tables and inner demon it uses. The default colour is stored after it
  // because the switch would take that triple for RGB, and the two tables are then coloured again
  // to match.
  init_colormode(t, 0);
  build_palette(t, palette);
  init_square_panel_colors(t);
  init_slider_colors(t);

  // Drawing and mouse events go to the inner demon, while set, get, update and destroy are
  // answered by the window, the handle that callers hold.
  inner->procedures[kGenDraw] = tobb_draw;
  inner->procedures[kGenLocMove] = tobb_loc_move;
  inner->procedures[kGenB1Down] = tobb_select;
  inner->procedures[kGenB1Double] = tobb_select;
  inner->procedures[kGenB1Up] = tobb_deselect;
  window->procedures[kGenSet] = tobb_set;
  window->procedures[kGenGet] = tobb_get;
  window->procedures[kGenUpdate] = tobb_update;
  window->procedures[kGenDestroy] = tool_window_destroy;
  return window;
}

void tobb_destroy_window(demon* window) {
  if (window) tool_window_destroy(window, nullptr, nullptr, nullptr);
}

ic* get_color_value_demon_iclist(demon* window) {
  color_tool_state* t = tool_of(window);
  return t && t->value_fields ? get_iclist_multi_value_demon(t->value_fields) : nullptr;
}

// True while absorb ends, while the panel is dragged, or while the cursor is over a slider, with
// or without a button down.
int tobb_changing_sliders(demon* window) {
  color_tool_state* t = tool_of(window);
  if (!t) return 0;
  if (absorbing || t->dragging) return kTrue;
  for (demon* s : t->sliders)
    if (t->inner->kid_under_cursor == s) return kTrue;
  return 0;
}

void make_quib_plus_plus_cd() { make_pushed = 255; }
void dont_make_quib_plus_plus_cd() { make_pushed = 0; }

// Keeps the buffer when nothing has changed. Otherwise the old one is freed and a zeroed one made,
// or none at all for an empty size.
void set_hsv_buffers(int x, int y, int width, int height, int window) {
  absorb_view& v = view();
  if (v.x == x && v.y == y && v.width == width && v.height == height && v.window == window) return;
  std::free(v.buffer);
  v = absorb_view{x, y, width, height, window, nullptr};
  if (width > 0 && height > 0)
    v.buffer = static_cast<uint32_t*>(std::calloc(static_cast<size_t>(width) * height, sizeof(uint32_t)));
}

// Follows the cursor while the button is held and sets the tool to the average colour around it,
// in a loop of its own that returns on release.
void color_absorb(demon* inner) {
  color_tool_state* t = tool_of(inner);
  if (!t) return;
  send_message(t->absorb_button, kMsgDemonHilite);
  // Reads 3 x 3 pixels in full colour and 7 x 7 otherwise, four bytes each.
  const int half = gl_full_color() ? 1 : 3, side = 2 * half + 1, count = side * side;
  std::vector<uint8_t> pixels(static_cast<size_t>(count) * 4);
  int last[2] = {0, 0};
  set_win_do(inner);
  int ox = 0, oy = 0;
  // The cursor is given in screen coordinates and the read is relative to the window. With the
  // origin at 300, a cursor at 500 reads columns 199 to 201 in full colour.
  gfx::getorigin(&ox, &oy);
  // Read through the input layer's pump, the devices left queued: played-back
  // and headless input advance, the release arrives as an event, and the
  // loop ends when input does.
  while (gl_inq_b1_down() && !gfx::input_closed()) {
    int16_t kind = 0, code = 0, position[2] = {0, 0};
    gl_event_get(&kind, &code, position, 1, nullptr, nullptr);
    int16_t x = 0, y = 0;
    gl_get_valuator(&x, &y);
    // A cursor at rest is not read again, so receivers do not get the same colour over and over.
    if (x == last[0] && y == last[1]) continue;
    last[0] = x, last[1] = y;
    // Repeated for each read because setting the colour runs receivers, which may leave another
    // window current.
    set_win_do(inner);
    const int rx = x - ox, ry = y - oy;
    if (!gfx::lrectread(rx - half, ry - half, rx + half, ry + half, pixels.data()))
      continue;
    float sum[3] = {0, 0, 0};
    for (int i = 0; i < count; ++i) {
      // The low byte is red, then green, then blue; the alpha byte is left out of the sums.
      const uint32_t word = gfx::abgr_word(&pixels[4 * static_cast<size_t>(i)]);
      for (int c = 0; c < 3; ++c) sum[c] += static_cast<float>((word >> (8 * c)) & 0xffu);
    }
    float rgb[3];
    for (int c = 0; c < 3; ++c) rgb[c] = sum[c] / count / 255.0f;
    // With no sender the triple is taken as RGB from outside, so each sample also becomes the undo
    // colour.
    tobb_set(inner->parent, nullptr, rgb);
  }
  if (inner->parent) {
    // The flag must cover the whole send, as the handlers run inside it and may ask
    // tobb_changing_sliders.
    absorbing = 255;
    send_message(inner->parent, kMsgButton1Up, inner->parent);
    absorbing = 0;
  }
  send_message(t->absorb_button, kMsgDemonDehilite);
}

}  // namespace orvane
