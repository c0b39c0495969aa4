// The current keyframe object (a text block or the edit camera) and the
// numeric control window that shows and sets its position, angle and scale;
// the style part switches that follow the current block's style key.
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "core/demon_names.h"
#include "core/gl.h"
#include "core/window_demon.h"
#include "keyframer/helpers.h"
#include "keyframer/panel.h"
#include "letters/services.h"
#include "scene/container.h"
#include "scene/transform_key.h"
#include "scene/view_demon.h"
#include "text/block_agent.h"
#include "text/motion_keyframe.h"
#include "text/motion_path.h"
#include "text/style_keyframe.h"
#include "text_style/text_attribute.h"
#include "titler/tools/setters.h"
#include "widgets/api/widget_api.h"
#include "widgets/classes/widgets.h"
#include "widgets/dialogs/dialogs.h"

namespace orvane::keyframing {

namespace {

constexpr float kFieldMin = -2.9e37f;
constexpr float kFieldMax = 1.7e38f;
// Keeps a typed camera scale above zero, as the scale is multiplied into the window's width or
// height.
constexpr float kCameraScaleMin = 1e-6f;
// Typed block scales nearer zero are pushed out to this size, so a later edit still has a non-zero
// scale to divide by.
constexpr float kSmallestScale = 1e-5f;
constexpr double kPi = 3.14159265358979323846;
// Indexes numeric_fields, kFieldLabels and kFieldCallbacks alike, so the order has to agree in all
// three. set_orientation_mode also reaches the angle field as plain index 2.
enum numeric_field { kXPosition, kYPosition, kAngle, kXScale, kYScale };
constexpr const char* kFieldLabels[5] = {"x position", "y position", "angle", "x scale", "y scale"};

edit_value_demon* field(int i) { return static_cast<edit_value_demon*>(panel().numeric_fields[i]); }

// A field that has not been created reads as 0.
float field_value(int i) {
  float v = 0;
  if (edit_value_demon* f = field(i)) send_message(f, kMsgGetValue, nullptr, &v);
  return v;
}

void show_value(int i, float v) {
  if (edit_value_demon* f = field(i)) {
    send_message(f, kMsgUpdateValue, nullptr, &v);
    draw_widget(f);
  }
}

// Clears the text being edited and the accepted text together. Placing last_visible one below
// first_visible makes the visible range empty.
void blank(int i) {
  edit_value_demon* f = field(i);
  if (!f) return;
  f->text[0] = f->accepted[0] = 0;
  f->length = 0;
  f->cursor = f->anchor = 0;
  f->selection_start = f->selection_end = -1;
  f->first_visible = 0;
  f->last_visible = -1;
  draw_widget(f);
}

void enable(int i, bool on) {
  if (edit_value_demon* f = field(i)) setEnabledWidget(f, on ? 255 : 0);
}

void show_heading(const char* text) {
  auto* label = static_cast<text_demon*>(panel().numeric_heading);
  if (!label) return;
  copy_bounded(label->text, kTextDemonSize, text);
  draw_widget(label);
}

object* block_object(text_block* b) { return &b->base.base.header; }

int orientation_mode_of(object* o) {
  int32_t mode = 0;
  send_message(o, kMsgBlockGetMotionPathOriMode, nullptr, &mode);
  return mode;
}

bool is_selected(text_block* b) {
  int32_t on = 0;
  send_message(block_object(b), kMsgGetSelected, nullptr, &on);
  return on != 0;
}

// Takes a point through the matrix. Given the zero point it yields the matrix's translation, which
// is how the setters below find an agent's new position.
vector carried(const float* m, const vector& p) {
  vector out;
  matrix_multiply_vector(m, &p, &out);
  return out;
}

extent local_extent(text_block* b) {
  extent e = {};
  container_get_local_extent(&b->base, nullptr, &e);
  return e;
}

// Views the agent's geometry storage as a transform_state. The reference is to the storage itself,
// so writing through it changes the agent.
transform_state& agent_state(block_agent_data* d) { return *reinterpret_cast<transform_state*>(d->geometry); }

// Scale, the turn of y onto up and the position, from the agent; exact
// zero cosines when the block stands on its side.
void rebuild_from_agent(block_agent_data* d) {
  // Overwrites the block's local matrix with one composed from the agent's state. A caller
  // therefore has to update the agent's position, scale or up first, or its change is lost here.
  const transform_state& g = agent_state(d);
  matrix m;
  transform_state_to_matrix(&g, m);
  // After a quarter turn, float rounding leaves up.y at about 4e-8 instead of 0, well inside this
  // limit.
  if (std::fabs(g.up.y) < 1.5e-4f) m[0] = m[5] = 0.0f;
  copy_matrix(m, d->block->base.base.local);
}

void store_matrix(text_block* b, const matrix m) {
  b->base.base.header.flags |= kFlagOriented;
  copy_matrix(m, b->base.base.local);
}

// Every selected block agent of the edit window, in list order.
template <typename F>
void for_selected_agents(F f) {
  demon* group = keyframer_agent_group();
  if (!group) return;
  // The next sibling is read after f has run, so f must not remove or reorder agents. The scale
  // setters sort the group once the walk is over for that reason.
  for (demon* k = group->first_kid; k; k = k->next_sibling) {
    block_agent_data* d = block_agent_data_of(k);
    if (!d || inq_agent_type(k) != 1 || !d->block || !is_selected(d->block)) continue;
    f(static_cast<generic_agent*>(k), d);
  }
}

// Every selected block moves by d; a block on its motion path takes its
// path along.
void translate_selected(bool along_x, float v) {
  // v is the place the centre should have, not a distance, and each block gets its own delta. With
  // centres at x = 10 and x = 30 and v = 50, the deltas are 40 and 20, and both blocks end at 50.
  for_selected_agents([&](generic_agent* a, block_agent_data* d) {
    text_block* b = d->block;
    const vector c = block_centre(b);
    const vector delta = along_x ? vector{v - c.x, 0, 0} : vector{0, v - c.y, 0};
    if (d->path_on) {
      // Shifting each key by the same amount moves the path without changing its shape.
      for (auto* k = static_cast<object_keyframe*>(b->base.base.keyframes); k; k = k->next) {
        k->path_state.position.x += delta.x;
        k->path_state.position.y += delta.y;
        k->path_state.position.z += delta.z;
      }
    } else {
      // A block whose path is off is placed freely, so it no longer counts as being on one.
      d->on_path = 0;
    }
    matrix m, t, moved;
    send_message(block_object(b), kMsgGetTransform, nullptr, m);
    translate_matrix(t, delta.x, delta.y, delta.z);
    // The left matrix applies first, so the block is placed as before and then shifted along the
    // outer axes, whatever its turn or scale.
    matrix_mult(m, t, moved);
    store_matrix(b, moved);
    // The agent takes the new position before the rebuild, which composes the final local matrix
    // from it.
    agent_state(d).position = carried(moved, {0, 0, 0});
    rebuild_from_agent(d);
    text_block_agent_set_motion_path_contact(a);
  });
}

void scale_selected(int axis, float v) {
  // A typed 0 becomes 0.00001 and -0.000001 becomes -0.00001, so the sign of a mirrored block
  // survives.
  if (v > -kSmallestScale && v < kSmallestScale) v = v < 0 ? -kSmallestScale : kSmallestScale;
  for_selected_agents([&](generic_agent* a, block_agent_data* d) {
    text_block* b = d->block;
    transform_state& g = agent_state(d);
    float& own = axis == 0 ? g.scale.x : g.scale.y;
    // A zero scale has no factor to reach the typed value from.
    if (own == 0) return;
    // The matrix needs a factor, not the typed scale itself: going from 2 to 3 gives r = 1.5.
    const float r = v / own;
    matrix m, s, scaled, t;
    send_message(block_object(b), kMsgGetTransform, nullptr, m);
    b->base.base.header.flags |= kFlagOriented;
    const extent e = local_extent(b);
    // The centre in the block's own coordinates, before its transform applies.
    const vector mid = {(e.min_x + e.max_x) / 2, (e.min_y + e.max_y) / 2, (e.min_z + e.max_z) / 2};
    const vector c1 = carried(m, mid);
    own *= r;
    scale_matrix(s, axis == 0 ? r : 1.0, axis == 1 ? r : 1.0, 1.0);
    // With the scale on the left it acts along the block's own axes, so a turned block stretches
    // along its own width or height.
    matrix_mult(s, m, scaled);
    const vector c2 = carried(scaled, mid);
    // Scaling works from the block's origin and drags the centre along; this shift puts it back.
    // With an identity transform, a local centre at x = 4 and r = 1.5, the centre lands on 6 and
    // moves back by 2.
    translate_matrix(t, c1.x - c2.x, c1.y - c2.y, c1.z - c2.z);
    matrix_mult(scaled, t, m);
    store_matrix(b, m);
    g.position = carried(m, {0, 0, 0});
    rebuild_from_agent(d);
    // The block keeps its own copies of the agent's directions and angle, which are brought into
    // line after the rebuild.
    b->base.base.forward = g.forward;
    b->base.base.up = g.up;
    send_message(block_object(b), kMsgSetAngle, nullptr, &g.angle);
    text_block_agent_set_motion_path_contact(a);
  });
}

// Reads the fields back from the object, so they show what was really applied, for example a scale
// held at its smallest size.
void after_numeric_change() {
  redraw_edit_window();
  update_object_geometry_data();
}

void show_orientation_label(int mode) {
  demon* sw = panel().orientation_pulldown;
  // A mode outside the label table leaves the old label standing.
  if (!sw || mode < 0 || mode > 15) return;
  setPullDownSwitchLabel(sw, orientation_mode_labels[mode]);
  draw_widget(sw);
}

// The callbacks ignore their argument, as each setter reads the value from its own field.
void x_position_typed(void*) { set_x_position_keyframe_object(); }
void y_position_typed(void*) { set_y_position_keyframe_object(); }
void angle_typed(void*) { set_angle_keyframe_object(); }
void x_scale_typed(void*) { set_x_scale_keyframe_object(); }
void y_scale_typed(void*) { set_y_scale_keyframe_object(); }
constexpr widget_callback kFieldCallbacks[5] = {x_position_typed, y_position_typed, angle_typed, x_scale_typed,
                                                y_scale_typed};

void view_changed(void*) { update_camera_geometry_data(); }

// Any non-zero value, 1 or 255 alike, turns to 0, and 0 turns to 1.
int flip(int on) { return on == 0 ? 1 : 0; }

void show_set_button(int part) {
  toggleswitch* b = panel().set_buttons[part];
  if (!b) return;
  int16_t v = state().style_parts[part] ? 255 : 0;
  send_message(b, kMsgUpdateValue, nullptr, &v);
  draw_widget(b);
}

}  // namespace

object* get_curr_keyframe_object() { return panel().current_object; }

// ---- the current keyframe object ----

namespace {

// The orientation pull-down and the four path buttons.
void enable_path_controls(bool on) {
  keyframer_panel& p = panel();
  if (p.orientation_pulldown) {
    setEnabledWidget(p.orientation_pulldown, on ? 255 : 0);
    draw_widget(p.orientation_pulldown);
  }
  for (toggleswitch* b : {p.reverse_path, p.close_path, p.copy_path, p.paste_path}) {
    if (!b) continue;
    setEnabledWidget(b, on ? 255 : 0);
    draw_widget(b);
  }
}

void show_speed_label(const char* text) {
  auto* f = static_cast<edit_value_demon*>(panel().speed_field);
  if (!f) return;
  copy_bounded(f->label, kEditStringSize, text);
  draw_widget(f);
}

void show_speed(float speed) {
  if (demon* f = panel().speed_field) {
    send_message(f, kMsgUpdateValue, nullptr, &speed);
    draw_widget(f);
  }
}

}  // namespace

// Brings the keyframer panel in line with the object and makes it the current one. The controls
// that depend on the object alone come first; the handle, geometry and surface updates work from
// current_object, so they follow its assignment.
void update_object_keyframe_data(object* o, int redraw) {
  keyframer_panel& p = panel();
  if (!o) {
    enable_path_controls(false);
    // Interpolating angles is the one mode that survives having no object. current_object is not
    // cleared here; that is left to the caller.
    if (state().orientation_mode != kPathInterpolateAngles) state().orientation_mode = kPathInterpolate;
    show_orientation_label(state().orientation_mode);
    if (redraw) redraw_edit_window();
    return;
  }
  const bool camera = is_camera(o);
  // Other kinds of object change nothing, and the previous one stays current.
  if (!camera && !as_text_block(o)) return;
  const int cell = anim().current_cell;
  // Stays at -1 when the object has no speed to report.
  float speed = -1.0f;
  send_message(o, kMsgGetKeyframeSpeed, int_word(cell), &speed);
  if (camera) {
    enable_path_controls(false);
    state().orientation_mode = kPathInterpolate;
    show_orientation_label(kPathInterpolate);
  } else {
    int32_t path_on = 0;
    send_message(o, kMsgBlockGetMotionPath, nullptr, &path_on);
    // A block with its path switched off has nothing to reverse, close, copy or paste onto, so the
    // controls are disabled for it.
    enable_path_controls(path_on != 0);
    int32_t last = 0, open = 1;
    send_message(o, kMsgBlockGetMotionPathOpen, &last, &open);
    if (toggleswitch* b = p.close_path) {
      int16_t v = open ? 255 : 0;
      send_message(b, kMsgUpdateValue, nullptr, &v);
      draw_widget(b);
    }
  }
  show_speed_label(camera ? "Camera Speed:" : "Text Block Speed:");
  int32_t on_key = 0;
  send_message(o, kMsgGetOnKeyframe, int_word(cell), &on_key);
  // A key that has no speed to give (the only one) shows none.
  show_speed(on_key ? shown_speed(speed) : -1.0f);
  int32_t automatic = 1;
  send_message(o, kMsgGetAutoKeyframeSpeed, int_word(cell), &automatic);
  // Compared as on or off, because the switch holds 255 where the answer may be another non-zero
  // number. An unchanged switch is not redrawn.
  if (toggleswitch* b = p.auto_speed; b && (automatic != 0) != (b->state != 0)) {
    int16_t v = automatic ? 255 : 0;
    send_message(b, kMsgUpdateValue, nullptr, &v);
    draw_widget(b);
  }
  // The same object keeps its origin handles and their selection; another one needs a full
  // rebuild. current_object is set before that call, because the handle update takes its block
  // from there.
  if (p.current_object == o) {
    update_keyframer_tangent_agents(nullptr, 0, redraw);
  } else {
    p.current_object = o;
    update_keyframer_tangent_agents(nullptr, 1, redraw);
  }
  // Read from the block again, so the pull-down shows the mode it really has. A camera has no path
  // mode and shows plain interpolation.
  state().orientation_mode = camera ? kPathInterpolate : orientation_mode_of(o);
  show_orientation_label(state().orientation_mode);
  update_object_geometry_data();
  update_object_surface_data();
}

// ---- the numeric control window ----

void update_object_geometry_data() {
  object* o = panel().current_object;
  if (!o) {
    for (int i = 0; i < 5; ++i) {
      enable(i, false);
      blank(i);
    }
    return;
  }
  if (is_camera(o)) {
    for (int i : {kXPosition, kYPosition, kXScale, kYScale}) enable(i, true);
    enable(kAngle, false);
    // The same two fields serve cameras and blocks, so each branch sets its own minimum. The block
    // branch lowers it again, since a block's scale may be negative.
    for (int i : {kXScale, kYScale})
      if (field(i)) setMinValueWidget(field(i), kCameraScaleMin);
    int w = 0, h = 0;
    upref_get_view_window_res(&w, &h);
    float window[6] = {};
    send_message(o, kMsgCameraGetWindow, nullptr, window);
    // Camera scale is the window's size over the view's size in pixels: a window 640 wide in a
    // view 1280 wide shows 0.5. A view without width shows 0 and avoids the division.
    show_value(kXScale, w > 0 ? window[kWindowWidth] / static_cast<float>(w) : 0.0f);
    show_value(kYScale, h > 0 ? window[kWindowHeight] / static_cast<float>(h) : 0.0f);
    blank(kAngle);
    vector p = {};
    send_message(o, kMsgGetPosition, nullptr, &p);
    show_value(kXPosition, p.x);
    show_value(kYPosition, p.y);
    show_heading("Camera Control");
    return;
  }
  text_block* b = as_text_block(o);
  if (!b) return;
  enable(kXPosition, true);
  enable(kYPosition, true);
  const int mode = orientation_mode_of(o);
  enable(kAngle, mode == kPathInterpolate || mode == kPathInterpolateAngles);
  for (int i : {kXScale, kYScale}) {
    enable(i, true);
    if (field(i)) setMinValueWidget(field(i), kFieldMin);
  }
  const vector c = block_centre(b);
  show_value(kXPosition, c.x);
  show_value(kYPosition, c.y);
  float angle = 0;
  send_message(o, kMsgGetAngle, nullptr, &angle);
  show_value(kAngle, angle + 0.0f);  // an unturned block reads 0, not -0
  // Shows 1 on both axes when the agent lookup fills in nothing.
  float scale[3] = {1, 1, 1};
  text_block_agent_get_scale(keyframer_first_agent(), b, scale);
  show_value(kXScale, scale[0]);
  show_value(kYScale, scale[1]);
  show_heading("Text Block Control");
}

void update_object_surface_data() {
  text_block* b = as_text_block(panel().current_object);
  if (!b) return;
  text_attribute* a = nullptr;
  send_message(block_object(b), kMsgGetAttributes, nullptr, &a);
  if (a) {
    if (state().style_menu) send_message(state().style_menu, kMsgSetValue, nullptr, &a->surface);
    if (state().t) update_titler_surface_data(state().t, &a->surface);
  }
  style_keyframe* k = b->current_style_key;
  // Without a style key, or while the parts are held, the switches keep their present setting.
  if (!k || state().style_parts_held) return;
  for (int part = 0; part < 3; ++part) {
    // The key marks what is unset and the switch shows what is set, so the sense is reversed.
    state().style_parts[part] = k->unset[part] == 0 ? 1 : 0;
    show_set_button(part);
  }
}

void update_camera_geometry_data() {
  // A moving view does not alter a text block's fields, so the refresh is skipped unless the
  // camera is current.
  if (is_camera(panel().current_object)) update_object_geometry_data();
}

// While this is on, moving the view refreshes the camera's numbers through view_changed.
void turn_on_update_camera() { set_view_change_callback(view_changed, nullptr); }
void turn_off_update_camera() { set_view_change_callback(nullptr, nullptr); }

void set_x_position_keyframe_object() {
  object* o = panel().current_object;
  if (!o) return;
  const float v = field_value(kXPosition);
  if (is_camera(o)) {
    // The whole position is read first so that y and z go back unchanged.
    vector p = {};
    send_message(o, kMsgGetPosition, nullptr, &p);
    p.x = v;
    send_message(o, kMsgSetPosition, nullptr, &p);
  } else {
    // Acts on the selected blocks; the current object only decides between camera and blocks.
    translate_selected(true, v);
  }
  after_numeric_change();
}

void set_y_position_keyframe_object() {
  object* o = panel().current_object;
  if (!o) return;
  const float v = field_value(kYPosition);
  if (is_camera(o)) {
    vector p = {};
    send_message(o, kMsgGetPosition, nullptr, &p);
    p.y = v;
    send_message(o, kMsgSetPosition, nullptr, &p);
  } else {
    translate_selected(false, v);
  }
  after_numeric_change();
}

// Turns each selected block to the typed angle about its own pivot. Blocks that take their
// orientation from the path in another mode are passed over.
void set_angle_keyframe_object() {
  object* o = panel().current_object;
  text_block* current = as_text_block(o);
  if (!current) return;
  const float v = field_value(kAngle);
  // The field delivers radians: a typed 270 degrees arrives as about 4.71, beyond pi, while 90
  // arrives as 1.57.
  const bool beyond_half_turn = v < -kPi || v > kPi;
  state().orientation_mode = orientation_mode_of(o);
  // Only the kept angle reaches past half a turn either way.
  if (state().orientation_mode == kPathInterpolate && beyond_half_turn) {
    send_message(o, kMsgBlockSetMotionPathOriMode, nullptr, int_word(kPathInterpolateAngles));
    state().orientation_mode = kPathInterpolateAngles;
    show_orientation_label(kPathInterpolateAngles);
  }
  for_selected_agents([&](generic_agent* a, block_agent_data* d) {
    text_block* b = d->block;
    object* bo = block_object(b);
    const int mode = orientation_mode_of(bo);
    if (mode != kPathInterpolate && mode != kPathInterpolateAngles) return;
    float angle = 0;
    send_message(bo, kMsgGetAngle, nullptr, &angle);
    // v is the final angle, so each block turns by its own difference: from 0.5 to 1.5 is a turn
    // of 1.0.
    const float delta = v - angle;
    vector p;
    if (b == current && d->pushpin) {
      // The pin may have been moved since the last turn, so the pivot is fetched from it each
      // time.
      send_message(d->pushpin->target, kMsgGetPosition, nullptr, &d->pivot);
      p = d->pivot;
    } else {
      // Without its pin the current block turns about its centre too.
      p = block_centre(b);
    }
    matrix m, t, step, r, turned;
    send_message(bo, kMsgGetTransform, nullptr, m);
    // Moves the pivot to the origin, turns there and moves back. Without the two shifts the block
    // would swing around the world's origin.
    translate_matrix(t, -p.x, -p.y, -p.z);
    matrix_mult(m, t, step);
    rot_matrix_angle(&delta, r);
    matrix_mult(step, r, turned);
    translate_matrix(t, p.x, p.y, p.z);
    matrix_mult(turned, t, m);
    store_matrix(b, m);
    transform_state& g = agent_state(d);
    vector up = g.up;  // the turn leaves z alone
    vector_rotate_angle(&g.up, delta, &up);
    // Keeps up at unit length, so repeated turns do not add a creeping scale.
    vector_normalize(&up);
    g.up = up;
    // The typed angle is stored unwrapped, so 4.71 stays 4.71 and does not become -1.57.
    g.angle = v;
    // The mode change before the walk covers the current block; this one does the same for the
    // other selected blocks.
    if (mode == kPathInterpolate && beyond_half_turn)
      send_message(bo, kMsgBlockSetMotionPathOriMode, nullptr, int_word(kPathInterpolateAngles));
    // The turn about the pivot also moves the block's origin, so the agent needs the new position
    // before the rebuild.
    g.position = carried(m, {0, 0, 0});
    b->base.base.forward = g.forward;
    b->base.base.up = g.up;
    b->base.base.angle = v;
    rebuild_from_agent(d);
    text_block_agent_set_motion_path_contact(a);
  });
  after_numeric_change();
}

void set_x_scale_keyframe_object() {
  object* o = panel().current_object;
  if (!o) return;
  const float v = field_value(kXScale);
  if (is_camera(o)) {
    int w = 0, h = 0;
    upref_get_view_window_res(&w, &h);
    float window[6] = {};
    send_message(o, kMsgCameraGetWindow, nullptr, window);
    // The reverse of what update_object_geometry_data shows: 0.5 in a view 1280 wide gives a
    // window 640 wide.
    window[kWindowWidth] = static_cast<float>(w) * v;
    send_message(o, kMsgCameraSetWindow, nullptr, window);
    after_numeric_change();
    return;
  }
  scale_selected(0, v);
  after_numeric_change();
  // Sorted after the walk, because sorting may change the sibling links the walk follows.
  if (demon* group = keyframer_agent_group()) sort_block_agents(&group->first_kid);
}

void set_y_scale_keyframe_object() {
  object* o = panel().current_object;
  if (!o) return;
  const float v = field_value(kYScale);
  if (is_camera(o)) {
    int w = 0, h = 0;
    upref_get_view_window_res(&w, &h);
    float window[6] = {};
    send_message(o, kMsgCameraGetWindow, nullptr, window);
    window[kWindowHeight] = static_cast<float>(h) * v;
    send_message(o, kMsgCameraSetWindow, nullptr, window);
    after_numeric_change();
    return;
  }
  scale_selected(1, v);
  after_numeric_change();
  if (demon* group = keyframer_agent_group()) sort_block_agents(&group->first_kid);
}

// Builds the window and records its heading and fields in the panel, where the update and setter
// functions find them. Null when the window could not be created.
iris_window_demon* create_numeric_control_menu(demon* parent) {
  keyframer_panel& p = panel();
  const int small = gl_small_screen();
  const int width = 250, height = small ? 220 : 280;
  const int m = small ? 4 : 5, h = small ? 24 : 30, gap = small ? 3 : 5;
  // Opens at the parent's left edge, half way up, or at the origin without a parent.
  const int x = parent ? parent->box[0] : 0, y = parent ? parent->box[1] + parent->box[3] / 2 : 0;
  iris_window_demon* w =
      create_iris_window_demon_pushed(nullptr, x, y, width, height, "Numeric Control", nullptr, nullptr);
  if (!w) return nullptr;
  w->procedures[kGenPop] = pop_control_menu;
  name_object("numeric control window", w);

  // Rows are laid out downwards from the title bar. On a small screen top starts at 220 - 4 - 50 =
  // 166 and drops by 27 per row: the heading at 139, then fields at 112, 85, 58, 31 and 4, the
  // last one exactly a margin above the bottom. A changed row height has to keep that sum from
  // going below zero.
  int top = height - m - 50;
  if (generic_demon* bar =
          create_yes_no_demon(nullptr, width - 2 * m, 50, "Numeric Control Menu", 0, 0, 0, 0, nullptr))
    place_widget(bar, w, m, top);
  top -= gap + h;
  p.numeric_heading = addLabelWidget(w, is_camera(p.current_object) ? "Camera Control" : "Text Block Control", m,
                                     top, width - 2 * m, h, 0, 1, 0, 0, nullptr);
  const int label_w = 100, field_w = small ? 142 : 130;
  for (int i = 0; i < 5; ++i) {
    top -= gap + h;
    // The angle field alone gets converters: it shows degrees but holds radians, which is what
    // set_angle_keyframe_object expects.
    const bool angle = i == kAngle;
    Widget f = addValueWidget(w, m, top, label_w + field_w, h, kFieldLabels[i], kFieldMin, kFieldMax, 0,
                              angle ? degstring_to_rad : nullptr, angle ? rad_to_degstring : nullptr,
                              kFieldCallbacks[i], nullptr, 0);
    if (f) setStringWidgetLabelExtent(f, label_w);
    // A field that could not be created is stored as null, which field() passes on and the helpers
    // test for.
    p.numeric_fields[i] = f;
  }
  return w;
}

// ---- the style part switches ----

int inq_keyframer_set_fill_part() { return state().style_parts[0]; }
int inq_keyframer_set_outline_part() { return state().style_parts[1]; }
int inq_keyframer_set_dropshadow_part() { return state().style_parts[2]; }
// These setters and toggles change the stored state without redrawing the buttons.
// update_object_surface_data may replace the value later from the current style key, unless the
// parts are held.
void set_keyframer_set_fill_part(int on) { state().style_parts[0] = on; }
void set_keyframer_set_outline_part(int on) { state().style_parts[1] = on; }
void set_keyframer_set_dropshadow_part(int on) { state().style_parts[2] = on; }
void toggle_set_fill_part() { state().style_parts[0] = flip(state().style_parts[0]); }
void toggle_set_outline_part() { state().style_parts[1] = flip(state().style_parts[1]); }
void toggle_set_dropshadow_part() { state().style_parts[2] = flip(state().style_parts[2]); }

}  // namespace orvane::keyframing
