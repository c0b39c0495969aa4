/*
 * Builds the three surface editor windows through one shared constructor, plus two small controls,
 * a transparency row and a two-number form. Each keeps a record in its demon's user_data and puts
 * its own handlers in the procedures table, so everything after creation arrives as messages. An
 * editor's set copies the caller's part into the record and shows it in the widgets. Its get reads
 * the widgets back over that same copy and hands it out, so fields without a widget survive.
 * Accepting sends the apply mode to the titler first and then calls the apply function.
 */
#include "titler/tools/surface_editors.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/demon_names.h"
#include "core/generic_demon.h"
#include "core/gl.h"
#include "core/window_demon.h"
#include "text_style/surface.h"
#include "titler/editor/titler.h"
#include "titler/tools/setters.h"
#include "widgets/api/widget_api.h"
#include "widgets/classes/widgets.h"
#include "widgets/dialogs/dialogs.h"

namespace orvane {

namespace {

// Picks a layout number when a widget is built: sz(30, 24) is 24 on a small screen and 30
// otherwise.
int sz(int normal, int small_value) { return gl_small_screen() ? small_value : normal; }

// ---- transparency control ----

transparency_control* control_of(object* o) {
  // The cast is unchecked, so pass only a demon whose user_data holds a transparency_control.
  return static_cast<transparency_control*>(static_cast<demon*>(o)->user_data);
}

// Black at the left to white at the right, in place of the button face.
int paint_ramp(display_object* o) {
  const float x0 = o->box[0], y0 = o->box[1];
  // The box holds a width and height, so the last pixel is one less: x 10 and width 100 end at
  // 109.
  const float x1 = x0 + o->box[2] - 1, y1 = y0 + o->box[3] - 1;
  const float points[8] = {x0, y0, x1, y0, x1, y1, x0, y1};
  // Three values for each corner, in the order of points: both x0 corners are black and both x1
  // corners white.
  const float colors[12] = {0, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0, 0};
  gl_fill_polygon2d(points, colors, 4);
  return 0;
}
// The ramp looks the same hilited or not; only the flag changes before the repaint.
int hilite_ramp(display_object* o) {
  o->hilited = 255;
  return paint_ramp(o);
}
int dehilite_ramp(display_object* o) {
  o->hilited = 0;
  return paint_ramp(o);
}

// Runs from the slider's callback list with the control as its data.
void show_percentage(void* p) {
  auto* c = static_cast<transparency_control*>(p);
  if (!c || !c->value || !c->percentage) return;
  char text[16];
  // Adding 0.5 before the cast rounds to the nearest whole percent: 0.426 gives 43.1 and shows
  // "43%".
  std::snprintf(text, sizeof text, "%d%%", static_cast<int>(c->value->value * 100.0 + 0.5));
  send_message(c->percentage, kMsgSetValue, nullptr, text);
}

// Three channels shrink to one number, so unequal ones are not kept: 0.2, 0.4, 0.6 move the slider
// to about 0.4, and a later get returns that three times. After a refused mean, get still returns
// the earlier slider value.
int transparency_set(object* o, void*, void* value, void*) {
  transparency_control* c = control_of(o);
  if (!c || !value) return 0;
  const float* rgb = static_cast<const float*>(value);
  // The slider refuses a mean outside its range, and then reports nothing.
  float mean = (rgb[0] + rgb[1] + rgb[2]) / 3.0f;
  send_message(c->value, kMsgSetValue, nullptr, &mean);
  return 0;
}

int transparency_get(object* o, void*, void* out, void*) {
  transparency_control* c = control_of(o);
  if (!c || !out) return 0;
  float* rgb = static_cast<float*>(out);
  // The slider needs no null check, because user_data is attached only after all three widgets
  // exist.
  rgb[0] = rgb[1] = rgb[2] = c->value->value;
  return 0;
}

int text_width(const char* text) {
  int16_t extent[2] = {0, 0};
  gl_inq_text_extent(text, extent, 1);
  return extent[0] + 6;
}

}  // namespace

// The result can be a bare demon: if the record or one of the three widgets cannot be made, the
// demon comes back without user_data or the set and get handlers. Null means that the demon itself
// failed.
generic_demon* create_transparency_demon(const char* label, int width, int height) {
  generic_demon* d = create_generic_demon(nullptr, width, height);
  if (!d) return nullptr;
  // Never freed: the controls live as long as the program.
  auto* c = static_cast<transparency_control*>(std::calloc(1, sizeof(transparency_control)));
  if (!c) return d;
  const int label_width = text_width(label ? label : "");
  // Measured with the longest text the row shows, so the percentage fits at every slider position.
  const int percent_width = text_width("100%");
  c->label = create_text_demon(nullptr, 1, label ? label : "", label_width, height, 0, 1);
  // The slider takes what the two texts leave, less a gap of 3 on each side. With width 250, a
  // label of 90 and a percentage of 40, it is 114 wide, runs from 93 to 207, and the percentage
  // starts at 210.
  c->value = create_slider(nullptr, width - label_width - percent_width - 6, height - 6, 0, 0.0, 1.0, 0.0, 0, 0,
                           nullptr, lin_xfer);
  c->percentage = create_text_demon(nullptr, 1, "0%", percent_width, height, 0, 1);
  if (!c->label || !c->value || !c->percentage) return d;
  c->value->draw = paint_ramp;
  c->value->hilite = hilite_ramp;
  c->value->dehilite = dehilite_ramp;
  // The callback list keeps the pointer to c, so the record must last as long as the slider.
  add_callback_entry(&c->value->list, c->value, show_percentage, c);
  place_widget(c->label, d, 0, 0);
  place_widget(c->value, d, label_width + 3, 3);
  place_widget(c->percentage, d, width - percent_width, 0);
  d->user_data = c;
  d->procedures[kGenSet] = transparency_set;
  d->procedures[kGenGet] = transparency_get;
  return d;
}

namespace {

constexpr double kPi = 3.14159265358979323846;
// Bounds for fields with no practical range; both are finite and fit in a float.
constexpr double kNoLimitLow = -2.9e37, kNoLimitHigh = 1.7e38;

// Accepts null, so the creators can pass make_editor's result straight in.
surface_editor* editor_of(object* o) {
  return o ? static_cast<surface_editor*>(static_cast<demon*>(o)->user_data) : nullptr;
}

// The held union has one live member, chosen by part. This and the next three helpers must agree
// on that choice, with fill as the default. The pointers lead into the record, so writing through
// them changes what the next get returns.
surface_color* color_of(surface_editor* e) {
  switch (e->part) {
    case kPartOutline:
      return &e->held.outline.color;
    case kPartDropshadow:
      return &e->held.dropshadow.color;
    default:
      return &e->held.fill.color;
  }
}
float* transparency_of(surface_editor* e) {
  switch (e->part) {
    case kPartOutline:
      return e->held.outline.transparency;
    case kPartDropshadow:
      return e->held.dropshadow.transparency;
    default:
      return e->held.fill.transparency;
  }
}
int16_t* key_alpha_of(surface_editor* e) {
  switch (e->part) {
    case kPartOutline:
      return &e->held.outline.key_alpha;
    case kPartDropshadow:
      return &e->held.dropshadow.key_alpha;
    default:
      return &e->held.fill.key_alpha;
  }
}
// The byte count copied in by set and out by get. The caller's buffer must be the struct that
// matches the editor's part, since nothing checks its type.
size_t part_size(const surface_editor* e) {
  switch (e->part) {
    case kPartOutline:
      return sizeof(outline_surface);
    case kPartDropshadow:
      return sizeof(dropshadow_surface);
    default:
      return sizeof(fill_surface);
  }
}

// On is stored as 255 and off as 0; a switch that could not be created reads as off.
int16_t state_of(const toggleswitch* t) { return t && t->state ? 255 : 0; }
void show_state(toggleswitch* t, int on) {
  if (t) send_message(t, on ? 71 : 72);
}
// A missing field reads as 0.
float field_value(demon* field) {
  float v = 0;
  if (field) send_message(field, kMsgGetValue, nullptr, &v);
  return v;
}
void show_value(demon* field, float v) {
  if (field) send_message(field, kMsgUpdateValue, nullptr, &v);
}

// The switch's menu bar: its input gates the switch's presses.
demon* pulldown_bar(const surface_editor* e) {
  return e->apply_mode.pulldown ? e->apply_mode.pulldown->parent : nullptr;
}

// Key alpha only means something for images; the extent only for pictures
// that span letters.
void evaluate_enables(surface_editor* e) {
  const auto* cp = e->panel ? static_cast<const color_panel*>(e->panel->user_data) : nullptr;
  // Without a colour panel the mode counts as constant, which disables both controls. A gradient
  // enables only the pull-down, and an image enables both.
  const int mode = cp ? cp->value.mode : kSurfaceConstant;
  (mode == kSurfaceImage ? enable_draw_widget : disable_draw_widget)(e->key_alpha);
  (mode == kSurfaceGradient || mode == kSurfaceImage ? enable_draw_widget : disable_draw_widget)(pulldown_bar(e));
}

// The copy into held comes first, because the later steps send pointers into it to the widgets.
int editor_set(object* o, void*, void* part, void*) {
  surface_editor* e = editor_of(o);
  if (!e || !part) return 0;
  std::memcpy(&e->held, part, part_size(e));
  send_message(e->panel, kMsgSetValue, o, color_of(e));
  ed_set_apply_mode(&e->apply_mode, color_of(e)->map_extent);
  // Any nonzero key alpha becomes 255, the value that state_of gives for on.
  int16_t key = *key_alpha_of(e) ? 255 : 0;
  if (e->key_alpha) updateWidgetValue(e->key_alpha, &key);
  send_message(e->transparency, kMsgSetValue, o, transparency_of(e));
  if (e->part == kPartOutline) {
    const outline_surface& s = e->held.outline;
    show_state(e->bevel, s.bevel);
    // The sign is turned here and turned back in editor_get: a stored -1.5 shows as 1.5.
    show_value(e->thickness, -s.thickness);
    show_value(e->bevel_angle1, s.bevel_angle1);
    show_value(e->bevel_angle2, s.bevel_angle2);
  } else if (e->part == kPartDropshadow) {
    const dropshadow_surface& s = e->held.dropshadow;
    // Only x and y go to the widget; the rest of the offset stays in held.
    float xy[2] = {s.offset[0], s.offset[1]};
    if (e->offset) send_message(e->offset, kMsgSetValue, o, xy);
    show_state(e->soft_shadow, s.soft_shadow_on);
  }
  // Comes last because it reads the panel's mode, which the set message above has to update first.
  evaluate_enables(e);
  return 0;
}

// Reading also refreshes held, so the record matches the widgets afterwards.
int editor_get(object* o, void*, void* out, void*) {
  surface_editor* e = editor_of(o);
  if (!e || !out) return 0;
  send_message(e->panel, kMsgGetValue, o, color_of(e));
  send_message(e->transparency, kMsgGetValue, o, transparency_of(e));
  if (e->part == kPartOutline) {
    outline_surface& s = e->held.outline;
    s.thickness = -field_value(e->thickness);
    s.bevel = state_of(e->bevel);
    s.bevel_angle1 = field_value(e->bevel_angle1);
    s.bevel_angle2 = field_value(e->bevel_angle2);
  } else if (e->part == kPartDropshadow) {
    dropshadow_surface& s = e->held.dropshadow;
    // Preloaded with the held offset, so that without an offset widget the old values are written
    // back unchanged.
    float xy[2] = {s.offset[0], s.offset[1]};
    if (e->offset) send_message(e->offset, kMsgGetValue, o, xy);
    s.offset[0] = xy[0];
    s.offset[1] = xy[1];
    s.soft_shadow_on = state_of(e->soft_shadow);
  }
  *key_alpha_of(e) = state_of(e->key_alpha);
  // Done after the panel's get, so the pull-down's choice replaces whatever that left in
  // map_extent.
  color_of(e)->map_extent = e->apply_mode.mode;
  std::memcpy(out, &e->held, part_size(e));
  return 0;
}

// Only a text starting with a capital Y counts; any other answer, or an empty one, changes
// nothing.
int editor_accept(object* o, void*, void* text, void*) {
  surface_editor* e = editor_of(o);
  if (!e || !text || static_cast<const char*>(text)[0] != 'Y') return 0;
  if (e->t) {
    // titler_apply_splat has no argument for the part, so the part is left in the titler before
    // the call.
    e->t->splat_part = e->part;
    titler_apply_splat(e->t, e->apply_mode.mode, 0);
  }
  // Runs even without a titler, in which case the apply function receives null.
  if (e->apply) e->apply(static_cast<demon*>(o), e->t);
  return 0;
}

// Serves both push and destroy. The window and its record stay intact, so pointers to the editor
// remain valid and it can be popped up again.
int editor_close(object* o, void* sender, void* record, void* extra) {
  if (surface_editor* e = editor_of(o)) ed_color_panel_destroy_tools(e->panel);
  return pushdown_iris_window(o, sender, record, extra);
}

int editor_pop(object* o, void* parent, void* record, void* extra) {
  const int result = popup_iris_window(o, parent, record, extra);
  // The panel's mode is checked at each opening, so the two gated controls match it when the
  // window appears.
  if (surface_editor* e = editor_of(o)) evaluate_enables(e);
  return result;
}

// What differs between the three editors; positions and sizes have already been through sz. The
// answer bar is 50 high, and height leaves a margin below or above it: for fill, 230 + 50 = 280 of
// 290, or 196 + 50 = 246 of 248 on a small screen.
struct editor_shape {
  int part;
  const char* title;
  const char* name;
  int x, y, width, height;
  const char* transparency_label;
  const char* panel_name;
  const char* bar_label;
  int bar_y;
};

toggleswitch* row_toggle(demon* window, int x, int y, int width, const char* label) {
  return add_toggleswitch_menu(window, x, y, width, sz(30, 24), label, 1, 1, nullptr, nullptr, nullptr, nullptr);
}

// The field holds radians from -pi to pi and shows degrees. format and parse have to be replaced
// together, or text shown in degrees would be read back as something else.
edit_value_demon* angle_field(demon* window, int y, const char* label) {
  edit_value_demon* f = add_float_edit_value_demon_menu(window, sz(10, 4), y, sz(250, 215), sz(30, 24), -kPi, kPi,
                                                        kPi / 4, label, 1, nullptr, nullptr, 0);
  if (!f) return nullptr;
  f->format = rad_to_degstring;
  f->parse = degstring_to_rad;
  // Sent again after the formatter is in place, so the starting angle appears as 45 degrees.
  edit_value_demon_update(f, static_cast<float>(kPi / 4));
  return f;
}

// Returns null only when the window fails. If the record cannot be allocated, the window comes
// back with no editor handlers, which is why the creators check editor_of before adding fields.
demon* make_editor(const editor_shape& shape, surface_editor_apply apply, titler* t) {
  iris_window_demon* w = create_iris_window_demon_pushed(nullptr, shape.x, shape.y, shape.width, shape.height,
                                                         shape.title, nullptr, nullptr);
  if (!w) return nullptr;
  auto* e = static_cast<surface_editor*>(std::calloc(1, sizeof(surface_editor)));
  if (!e) return w;
  // Set before the handlers go in, because all access to held depends on it.
  e->part = shape.part;
  e->apply = apply;
  e->t = t;
  w->user_data = e;
  name_object(shape.name, w);
  method* p = w->procedures;
  p[kGenSet] = p[kGenUpdate] = editor_set;
  p[kGenGet] = editor_get;
  p[kGenPop] = editor_pop;
  p[kGenPush] = p[kGenDestroy] = editor_close;
  p[kGenSpecial] = editor_accept;

  const int left = sz(10, 4), row_width = sz(250, 215), row_height = sz(30, 24);
  e->transparency = create_transparency_demon(shape.transparency_label, row_width, row_height);
  if (e->transparency) place_widget(e->transparency, w, left, sz(10, 4));
  if (text_demon* label = create_text_demon(nullptr, 1, "apply", 83, row_height, 0, 1))
    place_widget(label, w, left, sz(45, 31));
  Widget pulldown_switch = nullptr;
  Widget menu =
      addBevelledPullDown(w, sz(93, 89), sz(45, 31), sz(166, 130), row_height, "Each Letter", nullptr, &pulldown_switch,
                          nullptr);
  e->apply_mode.pulldown = pulldown_switch;
  ed_add_apply_mode_choices(menu, &e->apply_mode);
  e->key_alpha = row_toggle(w, left, sz(80, 58), row_width, "key alpha");
  e->panel = ed_create_color_panel(shape.x, 0, shape.panel_name);
  if (e->panel) place_widget(e->panel, w, left, sz(115, 85));

  ic answer{};
  // The bar's answer goes to the window as a special message, which the table above routes to
  // editor_accept.
  answer.code = kMsgSpecial;
  answer.receiver = w;
  if (generic_demon* title_bar = create_yes_no_demon(nullptr, row_width, 50, shape.bar_label, 0, 255, 0, 0, &answer))
    place_widget(title_bar, w, left, shape.bar_y);

  demon* bar = pulldown_bar(e);
  // These callbacks follow switches pressed in the panel, while evaluate_enables covers values
  // that arrive by message. They must express the same rule: image governs both controls, gradient
  // only the pull-down.
  if (auto* cp = e->panel ? static_cast<color_panel*>(e->panel->user_data) : nullptr) {
    if (toggleswitch* image = cp->image_toggle) {
      add_callback_entry(&image->on_list, image, enable_draw_widget, e->key_alpha);
      add_callback_entry(&image->on_list, image, enable_draw_widget, bar);
      add_callback_entry(&image->off_list, image, disable_draw_widget, e->key_alpha);
      add_callback_entry(&image->off_list, image, disable_draw_widget, bar);
    }
    if (toggleswitch* gradient = cp->gradient_toggle) {
      add_callback_entry(&gradient->on_list, gradient, enable_draw_widget, bar);
      add_callback_entry(&gradient->off_list, gradient, disable_draw_widget, bar);
    }
  }
  // Both start disabled, as for a constant surface, until a set, a pop or a panel switch says
  // otherwise.
  if (e->key_alpha) setEnabledWidget(e->key_alpha, 0);
  if (bar) setEnabledWidget(bar, 0);
  return w;
}

}  // namespace

// The three windows stand side by side with gaps of 20: fill covers 20 to 290, outline starts at
// 310 and ends at 580, and the drop shadow starts at 600. Changing one width means moving its
// neighbours.
demon* create_fill_editor(surface_editor_apply apply, titler* t) {
  const editor_shape shape = {kPartFill,    "Fill",       "fill attribute editor", 20,     sz(600, 440),
                              sz(270, 223), sz(290, 248), "Transparency",          "Fill", "Fill Editor",
                              sz(230, 196)};
  return make_editor(shape, apply, t);
}

demon* create_outline_editor(surface_editor_apply apply, titler* t) {
  const editor_shape shape = {
      kPartOutline,    "Outline", "outline attribute editor", sz(310, 263), sz(600, 440), sz(270, 223), sz(395, 329),
      "Transparency:", "Outline", "Outline Editor",           sz(335, 277)};
  demon* w = make_editor(shape, apply, t);
  surface_editor* e = editor_of(w);
  if (!e) return w;
  // The extra rows fill the space between the colour panel and the answer bar in steps of 35: 230,
  // 265, 300, then the bar at 335. On a small screen the step is 27.
  e->bevel_angle2 = angle_field(w, sz(230, 196), "Bevel Angle 2");
  e->bevel_angle1 = angle_field(w, sz(265, 223), "Bevel Angle 1");
  e->thickness = add_float_edit_value_demon_menu(w, sz(10, 4), sz(300, 250), sz(172, 139), sz(30, 24), kNoLimitLow,
                                                 kNoLimitHigh, 1.5, "Thickness", 1, nullptr, nullptr, 0);
  // Shares its row with Thickness: that ends at 182, and this runs from 187 to 260, the right edge
  // of the full-width rows.
  e->bevel = row_toggle(w, sz(187, 146), sz(300, 250), 73, "Bevel");
  return w;
}

demon* create_dropshadow_editor(surface_editor_apply apply, titler* t) {
  const editor_shape shape = {kPartDropshadow,     "Dropshadow",    "dropshadow attribute editor",
                              sz(600, 506),        sz(600, 440),    sz(270, 223),
                              sz(360, 302),        "Transparency:", "Dropshadow",
                              "Dropshadow Editor", sz(300, 250)};
  demon* w = make_editor(shape, apply, t);
  surface_editor* e = editor_of(w);
  if (!e) return w;
  e->soft_shadow = row_toggle(w, sz(10, 4), sz(230, 196), sz(250, 215), "soft shadow");
  const int row_width = sz(250, 215);
  // Two values of a quarter row each, 62 wide in a row of 250.
  e->offset = create_multi_value_demon("Offset:", 0, kNoLimitLow, kNoLimitHigh, row_width, sz(30, 24), row_width / 4, 2,
                                       nullptr);
  if (e->offset) place_widget(e->offset, w, sz(10, 4), sz(265, 223));
  return w;
}

namespace {

struct check_editor {
  edit_value_demon* x;
  edit_value_demon* y;
};

// Expects two floats, X then Y.
int check_set(object* o, void*, void* values, void*) {
  auto* c = static_cast<check_editor*>(static_cast<demon*>(o)->user_data);
  if (!c || !values) return 0;
  const float* v = static_cast<const float*>(values);
  show_value(c->x, v[0]);
  show_value(c->y, v[1]);
  return 0;
}

// The fields are integer fields, but their values travel as floats; a missing field gives 0.
int check_get(object* o, void*, void* out, void*) {
  auto* c = static_cast<check_editor*>(static_cast<demon*>(o)->user_data);
  if (!c || !out) return 0;
  float* v = static_cast<float*>(out);
  v[0] = field_value(c->x);
  v[1] = field_value(c->y);
  return 0;
}

}  // namespace

generic_demon* create_check_editor(int width, int height) {
  generic_demon* d = create_generic_demon(nullptr, width, height);
  if (!d) return nullptr;
  // Never freed: nothing destroys the editor.
  auto* c = static_cast<check_editor*>(std::calloc(1, sizeof(check_editor)));
  if (!c) return d;
  // Title, X and Y take one sixth of the height each. At height 120 they sit at 100, 80 and 60,
  // and the space from 0 to 60 stays empty.
  const int row = height / 6;
  if (text_demon* title = create_text_demon(nullptr, 11, "Set checkulence parameters:", width, row, 0, 0))
    place_widget(title, d, 0, 5 * height / 6);
  // Minimum and maximum 0: no range.
  c->x = add_integer_edit_value_demon_menu(d, 0, 4 * height / 6, width, row, 0, 0, 1, "X frequency", 1, nullptr,
                                           nullptr, 0);
  c->y = add_integer_edit_value_demon_menu(d, 0, 3 * height / 6, width, row, 0, 0, 1, "Y frequency", 1, nullptr,
                                           nullptr, 0);
  d->user_data = c;
  d->procedures[kGenSet] = check_set;
  d->procedures[kGenGet] = check_get;
  return d;
}

}  // namespace orvane
