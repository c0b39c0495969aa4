/*
 * Builds the Position window and runs its commands, which centre or align text blocks, move the
 * edit camera or place a pin. A button's callback receives just the titler, so the axis and side
 * it stands for are template numbers that become weights. The block commands pick their blocks,
 * measure an offset for each and pass it to one of two movers. With keyboard_mode nonzero
 * shift_layout moves the lines and margins, otherwise shift_transform works through the block's
 * agent. Measuring comes before moving, because both movers rewrite the block's own matrix. The
 * switches and number fields keep their widgets and values in the titler.
 */
#include "titler/editor/position_dialog.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/demon_names.h"
#include "core/gl.h"
#include "core/window_demon.h"
#include "letters/services.h"
#include "scene/agent.h"
#include "scene/camera.h"
#include "scene/container.h"
#include "scene/generic_agent.h"
#include "scene/transform_key.h"
#include "scene/view_demon.h"
#include "text/block_agent.h"
#include "text/text_block.h"
#include "titler/editor/snap.h"
#include "titler/editor/titler.h"
#include "titler/editor/titler_services.h"
#include "widgets/api/widget_api.h"
#include "widgets/classes/widgets.h"
#include "widgets/dialogs/dialogs.h"

namespace orvane {

namespace {

constexpr const char* kPickToCenter = "Must pick a block to center.";
constexpr const char* kPickToCenterView = "Must pick a block on which to center view.";
constexpr const char* kTwoToAlign = "Must have at least two text blocks selected to align.";

// A rectangle in x and y; depth is dropped. Doubles hold the sums and differences until a mover
// narrows them to float.
struct box {
  double min_x, min_y, max_x, max_y;
  double centre_x() const { return (min_x + max_x) / 2; }
  double centre_y() const { return (min_y + max_y) / 2; }
};

object* obj(text_block* b) { return &b->base.base.header; }
bool text_mode(const titler* t) { return t->keyboard_mode != 0; }

// Does nothing without an edit window, so commands can call it unconditionally.
void redraw(titler* t) {
  if (t->event_demon) send_message(t->event_demon, kMsgDraw);
}

vector carried(const float* m, const vector& p) {
  vector out{};
  matrix_multiply_vector(m, &p, &out);
  return out;
}

// Grows the box from an inverted start, so the first ordinary point sets both ends. A count of 0
// would return that inverted box; the callers pass 2 or 4 points.
box span(const vector* points, int n) {
  box b{1.7e38, 1.7e38, -2.9e37, -2.9e37};
  for (int i = 0; i < n; ++i) {
    b.min_x = std::min(b.min_x, static_cast<double>(points[i].x));
    b.min_y = std::min(b.min_y, static_cast<double>(points[i].y));
    b.max_x = std::max(b.max_x, static_cast<double>(points[i].x));
    b.max_y = std::max(b.max_y, static_cast<double>(points[i].y));
  }
  return b;
}

// The two corners of an extent carried by a matrix.
box corner_box(const extent& e, const float* m) {
  // Two opposite corners are enough for the centre: with an affine matrix their midpoint lands on
  // the centre of the carried block, whatever its turn.
  const vector p[2] = {carried(m, {e.min_x, e.min_y, e.min_z}), carried(m, {e.max_x, e.max_y, e.max_z})};
  return span(p, 2);
}

// Four corners, as the alignment with agents measures.
box four_corner_box(const extent& e, const float* m) {
  // Edges of a turned block need the other corners too. A flat 4 by 2 block at the origin turned
  // 45 degrees has corners at x 0, 2.83, 1.41 and -1.41, so it spans -1.41 to 2.83, while the
  // first and third corners alone give 0 to 1.41.
  const vector p[4] = {carried(m, {e.min_x, e.min_y, e.min_z}), carried(m, {e.max_x, e.min_y, e.min_z}),
                       carried(m, {e.max_x, e.max_y, e.max_z}), carried(m, {e.min_x, e.max_y, e.min_z})};
  return span(p, 4);
}

// The margin's x comes from its position message; a block without that margin keeps the edge of
// its measured extent.
float margin_x(object3d* margin, float fallback) {
  if (!margin) return fallback;
  vector p{};
  send_message(&margin->header, kMsgGetPosition, nullptr, &p);
  return p.x;
}

// The extent with its x range from the margin objects.
extent with_margins(text_block* b, extent e) {
  e.min_x = margin_x(b->left_margin, e.min_x);
  e.max_x = margin_x(b->right_margin, e.max_x);
  return e;
}

// The class check must come before the cast, which also relies on the object header lying at the
// very start of a text_block. Null and other kinds of object give null.
text_block* as_block(object* o) {
  return o && o->cls == Text_Block_Class ? reinterpret_cast<text_block*>(o) : nullptr;
}

// The block a kid of the edit window stands for, when it is a block agent.
text_block* block_of_agent(demon* k) {
  if (!block_agent_data_of(k)) return nullptr;
  // Starts null, so an agent that leaves it unset counts as having no block.
  object* target = nullptr;
  send_message(k, kMsgAgentGetObject, nullptr, &target);
  return as_block(target);
}

// Linear search of the edit window's kids. The block must not be null: a kid that is no block
// agent yields null as well and would match it, and the cast below would then be wrong.
generic_agent* agent_of_block(titler* t, text_block* b) {
  if (!t->event_demon) return nullptr;
  for (demon* k = t->event_demon->first_kid; k; k = k->next_sibling)
    if (block_of_agent(k) == b) return static_cast<generic_agent*>(k);
  return nullptr;
}

// The keyframer's current object when it is a block (the camera, or any
// other kind, has no extent to measure).
text_block* keyframer_block() { return as_block(get_curr_keyframe_object()); }

// Calls f on each entry of the live list, with no class check. The next link is read after f
// returns, so f must not unlink or free the block it is given.
template <typename F>
void for_each_block(titler* t, F f) {
  if (!t->block_set) return;
  for (object* o = t->block_set->live; o; o = o->next) f(reinterpret_cast<text_block*>(o));
}

// Moves the block's transform by (dx, dy) through its agent, so that the
// keyframer sees the new place.
void shift_transform(text_block* b, generic_agent* a, float* m, double dx, double dy) {
  float g[16];
  // The agent's geometry is read first so that only its position changes; the other fields go back
  // as they came.
  send_message(a, kMsgAgentGetGeometry, nullptr, g);
  const vector d{static_cast<float>(dx), static_cast<float>(dy), 0};
  concat_translate(&d, m);
  // The origin carried by the moved matrix is the block's new position. The caller's m is changed
  // in place by the translation above.
  reinterpret_cast<transform_state*>(g)->position = carried(m, {0, 0, 0});
  send_message(a, kMsgAgentSetGeometry, nullptr, g);
  // Copied after the agent has its new geometry, so the block's local matrix ends up equal to m.
  std::memcpy(b->base.base.local, m, sizeof(matrix));
}

// Reads, adds and writes back through messages, so it serves lines and margins alike; z is kept.
void shift_position(object* o, double dx, double dy) {
  vector p{};
  send_message(o, kMsgGetPosition, nullptr, &p);
  p.x = static_cast<float>(p.x + dx);
  p.y = static_cast<float>(p.y + dy);
  send_message(o, kMsgSetPosition, nullptr, &p);
}

// Moves the laid-out text by (dx, dy); the block itself goes back to the
// origin, unturned.
void shift_layout(text_block* b, double dx, double dy) {
  identity_matrix(b->base.base.local);
  b->base.base.position = {0, 0, 0};
  object* line = nullptr;
  send_message(obj(b), kMsgGetFirst, nullptr, &line);
  // The block hands out its lines one by one and a null ends the walk. Each line moves by the same
  // offset, which keeps their spacing.
  for (; line; send_message(obj(b), kMsgGetNext, nullptr, &line)) shift_position(line, dx, dy);
  // The margins travel with the lines; otherwise with_margins would measure the old place next
  // time.
  if (b->left_margin) shift_position(&b->left_margin->header, dx, dy);
  if (b->right_margin) shift_position(&b->right_margin->header, dx, dy);
  b->base.base.bounds.min_x = static_cast<float>(b->base.base.bounds.min_x + dx);
  b->base.base.bounds.min_y = static_cast<float>(b->base.base.bounds.min_y + dy);
  b->drag_offset.x = static_cast<float>(b->drag_offset.x + dx);
  b->drag_offset.y = static_cast<float>(b->drag_offset.y + dy);
  // Dropped once the lines have moved, since a list built earlier would still draw them at their
  // old places.
  text_block_destroy_display_list(b);
}

// Called after each camera move here, so that the view's sliders follow the new position.
void view_moved(titler* t) {
  if (t->edit_view_demon) send_message(t->edit_view_demon, kMsgViewResetSliders);
}

// ---- the dialog's actions ----

titler* of(void* p) { return static_cast<titler*>(p); }
int16_t state_of(Widget w) { return w ? static_cast<toggleswitch*>(w)->state : 0; }
// The current value is loaded first, so a missing widget leaves the setting as it was.
float value_of(Widget w, float fallback) {
  float v = fallback;
  if (w) send_message(w, kMsgGetValue, nullptr, &v);
  return v;
}

void grid_snap_switched(void* p) { of(p)->grid_snap = state_of(of(p)->grid_snap_toggle); }
// Drawing the grid and changing its size alter the picture and ask for a redraw; the two snap
// switches just store their state.
void grid_draw_switched(void* p) {
  of(p)->grid_draw = state_of(of(p)->grid_draw_toggle);
  redraw(of(p));
}
void rotation_snap_switched(void* p) { of(p)->rotation_snap = state_of(of(p)->rotation_snap_toggle); }
void grid_size_changed(void* p) {
  of(p)->grid_size = value_of(of(p)->grid_size_value, of(p)->grid_size);
  redraw(of(p));
}
void rotation_changed(void* p) { of(p)->rotation_step = value_of(of(p)->rotation_value, of(p)->rotation_step); }
void snap_camera(void* p) { titler_snap_camera(of(p)); }

// Each X, Y pair makes a separate plain function that fits a callback slot: <1, 0> centres along x
// and leaves y alone. The geometry refresh is done here because titler_center_selected_blocks does
// not do it, whereas titler_center_all_blocks does its own.
template <int X, int Y>
void center_selected(void* p) {
  const float w[2] = {X, Y};
  titler_center_selected_blocks(of(p), w);
  if (!text_mode(of(p))) update_object_geometry_data();
}
template <int X, int Y>
void center_all(void* p) {
  const float w[2] = {X, Y};
  titler_center_all_blocks(of(p), w);
}
void center_view(void* p) { titler_center_view(of(p)); }
void center_pin(void* p) { titler_center_pin(of(p)); }
template <int X, int Y, int Centres>
void align(void* p) {
  const float w[3] = {X, Y, Centres};
  titler_align_selected_blocks(of(p), w);
}

// Picks one of two hand-set sizes by screen, so a change to the layout has to be made to both
// numbers.
int sz(int normal, int small_value) { return gl_small_screen() ? small_value : normal; }

Widget push_button(demon* window, int x, int y, int w, const char* label, callback_function fn, titler* t) {
  return add_toggleswitch_menu(window, x, y, w, sz(30, 24), label, 1, 0, fn, nullptr, t, nullptr);
}

// The same callback fills both slots, so it cannot tell which one fired and reads the new state
// from the widget instead.
Widget toggle(demon* window, int x, int y, const char* label, callback_function fn, titler* t) {
  return add_toggleswitch_menu(window, x, y, sz(150, 120), sz(30, 24), label, 1, 1, fn, fn, t, t);
}

}  // namespace

demon* create_grids_dialog(titler* t) {
  if (!t) return nullptr;
  iris_window_demon* w =
      create_iris_window_demon_pushed(nullptr, 10, 100, sz(480, 374), sz(280, 220), "Position", nullptr, nullptr);
  if (!w) return nullptr;
  name_object("grids window", w);
  // Column starts: three wide controls, four narrow, two halves.
  const int left = sz(10, 4);
  // The columns fill the window with equal borders: on a normal screen the wide ones start at 10,
  // 165 and 320 and end at 470 of 480; on a small one they start at 4, 127 and 250 and end at 370
  // of 374.
  const int wide = sz(150, 120), wide_step = wide + sz(5, 3);
  const int narrow_step = sz(117, 93), half_step = sz(233, 185);

  if (generic_demon* caption =
          create_yes_no_demon(Generic_Demon_Set, sz(460, 366), 0, "Position Menu", 0, 0, 0, 0, nullptr)) {
    set_demon(caption, w, left, sz(220, 166));
    add_demon(caption, w);
  }

  // Rows are placed from the top down, 35 apart on a normal screen (185, 150, 115 and so on to 10)
  // and 27 on a small one.
  int y = sz(185, 139);
  t->grid_snap_toggle = toggle(w, left, y, "grid snap", grid_snap_switched, t);
  t->grid_draw_toggle = toggle(w, left + wide_step, y, "grid draw", grid_draw_switched, t);
  t->rotation_snap_toggle = toggle(w, left + 2 * wide_step, y, "rotation snap", rotation_snap_switched, t);

  y = sz(150, 112);
  t->grid_size_value = add_float_edit_value_demon_menu(w, left, y, wide, sz(30, 24), 0.0001, 1.7e38, 25,
                                                       "grid size:", 1, grid_size_changed, t, 0);
  push_button(w, left + wide_step, y, wide, "snap camera", snap_camera, t);
  t->rotation_value = add_integer_edit_value_demon_menu(w, left + 2 * wide_step, y, wide, sz(30, 24), 0, 180, 45,
                                                        "rotation:", 1, rotation_changed, t, 0);

  y = sz(115, 85);
  push_button(w, left, y, wide, "center block X", center_selected<1, 0>, t);
  push_button(w, left + wide_step, y, wide, "center block Y", center_selected<0, 1>, t);
  push_button(w, left + 2 * wide_step, y, wide, "center block", center_selected<1, 1>, t);

  y = sz(80, 58);
  const int narrow = sz(112, 90);
  push_button(w, left, y, narrow, "center all X", center_all<1, 0>, t);
  push_button(w, left + narrow_step, y, narrow, "center all Y", center_all<0, 1>, t);
  push_button(w, left + 2 * narrow_step, y, narrow, "center view", center_view, t);
  t->center_pin_toggle = push_button(w, left + 3 * narrow_step, y, sz(109, 87), "center pin", center_pin, t);
  // Disabled at first; its command does nothing unless a block agent with a pushpin is in the edit
  // window.
  if (t->center_pin_toggle) setEnabledWidget(t->center_pin_toggle, 0);

  y = sz(45, 31);
  const int half = sz(227, 181);
  push_button(w, left, y, half, "align centers X", align<1, 0, 1>, t);
  push_button(w, left + half_step, y, half, "align centers Y", align<0, 1, 1>, t);

  y = sz(10, 4);
  const int quarter = sz(111, 89);
  push_button(w, left, y, quarter, "align top", align<0, 1, 0>, t);
  push_button(w, left + narrow_step, y, quarter, "align bottom", align<0, -1, 0>, t);
  push_button(w, left + 2 * narrow_step, y, quarter, "align left", align<-1, 0, 0>, t);
  push_button(w, left + 3 * narrow_step, y, quarter, "align right", align<1, 0, 0>, t);
  return w;
}

// Finds the world point under the middle of the edit window and moves the block's centre toward it
// by the weighted distance. A null agent selects the layout path.
void titler_center_block(titler* t, text_block* b, generic_agent* a, const float weights[2]) {
  if (!t || !b || !t->event_demon || !t->edit_camera) return;
  const int16_t* sb = t->event_demon->box;
  // The window box is used as x, y, width, height: 100, 50, 640, 480 gives the screen point 420,
  // 290.
  const vector screen{static_cast<float>(sb[0] + sb[2] / 2), static_cast<float>(sb[1] + sb[3] / 2), 0};
  vector target{};
  camera_screen_to_world(&screen, t->edit_camera, &target);

  matrix m;
  send_message(obj(b), kMsgGetTransform, nullptr, m);
  extent e{};
  text_block_get_local_extent(b, nullptr, &e);
  // Layout centring measures between the margins rather than the text's own edges.
  if (!a) e = with_margins(b, e);
  const box bx = corner_box(e, m);
  // With the target at x 20 and a block from 2 to 10, the centre is 6 and dx is 14; a weight of 0
  // makes it 0.
  const double dx = (target.x - bx.centre_x()) * weights[0];
  const double dy = (target.y - bx.centre_y()) * weights[1];
  if (a) {
    shift_transform(b, a, m, dx, dy);
    return;
  }
  shift_layout(b, dx, dy);
  // The insertion point is stored in the titler, not in the block, so it has to be moved along
  // when the current block's layout shifts.
  if (b == t->current_block) {
    t->insertion_point.x = static_cast<float>(t->insertion_point.x + dx);
    t->insertion_point.y = static_cast<float>(t->insertion_point.y + dy);
  }
}

void titler_center_selected_blocks(titler* t, const float weights[2]) {
  if (!t) return;
  if (text_mode(t)) {
    for_each_block(t, [&](text_block* b) {
      if (b->base.base.selected) titler_center_block(t, b, nullptr, weights);
    });
    redraw(t);
    return;
  }
  bool found = false;
  for_each_block(t, [&](text_block* b) {
    if (!b->base.base.selected) return;
    // A selected block with no agent in the edit window is passed over and does not count as
    // found.
    if (generic_agent* a = agent_of_block(t, b)) {
      titler_center_block(t, b, a, weights);
      found = true;
    }
  });
  if (!found) {
    message(kPickToCenter);
    return;
  }
  redraw(t);
}

void titler_center_all_blocks(titler* t, const float weights[2]) {
  if (!t) return;
  if (text_mode(t)) {
    for_each_block(t, [&](text_block* b) { titler_center_block(t, b, nullptr, weights); });
  } else {
    // Goes through the window's kids rather than the block set, so each block is met together with
    // the agent that must move it.
    if (t->event_demon)
      for (demon* k = t->event_demon->first_kid; k; k = k->next_sibling)
        if (text_block* b = block_of_agent(k)) titler_center_block(t, b, static_cast<generic_agent*>(k), weights);
    update_object_geometry_data();
  }
  redraw(t);
}

// Moves the camera, not the block. The block is the current one in TEXT mode and the keyframer's
// object otherwise; if there is none, the user gets a message and the camera stays.
void titler_center_view(titler* t) {
  if (!t || !t->edit_camera) return;
  box bx{};
  if (text_mode(t)) {
    if (!t->current_block) {
      message(kPickToCenterView);
      return;
    }
    extent e{};
    send_message(obj(t->current_block), kMsgGetExtent, nullptr, &e);
    // This extent is used as it comes, while the one in the other branch is local and must first
    // be carried by the block's transform.
    bx = {e.min_x, e.min_y, e.max_x, e.max_y};
  } else {
    text_block* b = keyframer_block();
    if (!b) {
      message(kPickToCenterView);
      return;
    }
    extent e{};
    container_get_local_extent(&b->base, nullptr, &e);
    matrix m;
    send_message(obj(b), kMsgGetTransform, nullptr, m);
    bx = corner_box(e, m);
  }
  object* cam = &t->edit_camera->base.header;
  vector p{};
  send_message(cam, kMsgGetPosition, nullptr, &p);
  // Only x and y are replaced; z stays as read, so the camera keeps its depth.
  p.x = static_cast<float>(bx.centre_x());
  p.y = static_cast<float>(bx.centre_y());
  send_message(cam, kMsgSetPosition, nullptr, &p);
  view_moved(t);
  if (!text_mode(t)) update_object_geometry_data();
  redraw(t);
}

// Serves the first kid that has handles, a pushpin and a block, then stops. With no such kid it
// returns without a message.
void titler_center_pin(titler* t) {
  if (!t || !t->event_demon) return;
  for (demon* k = t->event_demon->first_kid; k; k = k->next_sibling) {
    block_agent_data* d = block_agent_data_of(k);
    if (!d || inq_agent_type(k) == 0 || d->handle_count == 0 || !d->pushpin) continue;
    text_block* b = block_of_agent(k);
    if (!b) continue;
    extent e{};
    text_block_get_local_extent(b, nullptr, &e);
    // The middle of the local extent, carried by the block's matrix, so the pin lands on the
    // centre of a moved or turned block too.
    vector at = carried(b->base.base.local, {(e.min_x + e.max_x) / 2, (e.min_y + e.max_y) / 2, 0});
    if (d->pushpin->target) send_message(d->pushpin->target, kMsgSetPosition, nullptr, &at);
    redraw(t);
    return;
  }
}

void titler_snap_camera(titler* t) {
  if (!t || !t->edit_camera) return;
  object* cam = &t->edit_camera->base.header;
  vector p{};
  send_message(cam, kMsgGetPosition, nullptr, &p);
  // The position is snapped in place between the read and the write.
  titler_snap_to_grid(t, &p);
  send_message(cam, kMsgSetPosition, nullptr, &p);
  view_moved(t);
  update_object_geometry_data();
  redraw(t);
}

// Measures a reference block and b, then shifts b so that the chosen edges or middles meet. With
// an agent the reference is the keyframer's block, without one the titler's current block; if
// there is none, nothing moves.
void titler_align_block(titler* t, text_block* b, generic_agent* a, const float weights[3]) {
  if (!t || !b) return;
  box ref{}, own{};
  matrix m;
  send_message(obj(b), kMsgGetTransform, nullptr, m);
  if (a) {
    text_block* r = keyframer_block();
    if (!r) return;
    extent e{};
    container_get_local_extent(&r->base, nullptr, &e);
    matrix rm;
    send_message(obj(r), kMsgGetTransform, nullptr, rm);
    ref = four_corner_box(e, rm);
    container_get_local_extent(&b->base, nullptr, &e);
    own = four_corner_box(e, m);
  } else {
    text_block* r = t->current_block;
    if (!r) return;
    extent e{};
    send_message(obj(r), kMsgGetExtent, nullptr, &e);
    matrix rm;
    send_message(obj(r), kMsgGetTransform, nullptr, rm);
    ref = corner_box(e, rm);
    send_message(obj(b), kMsgGetExtent, nullptr, &e);
    // The moving block is measured between its margins, the reference by its plain extent.
    own = corner_box(with_margins(b, e), m);
  }
  const bool centres = weights[2] == 1;
  // The side picks which edges to compare. Aligning left (-1) with the reference's minimum at 2
  // and the block's at 5 gives -3.
  auto offset = [centres](float side, double ref_min, double ref_max, double own_min, double own_max) {
    // Tested before the centres case, so an axis with weight 0 stays put there too.
    if (side == 0) return 0.0;
    double r = side > 0 ? ref_max : ref_min, o = side > 0 ? own_max : own_min;
    // With centres set, a reference from 0 to 10 and a block from 20 to 24 give 5 - 22 = -17.
    if (centres) r = (ref_min + ref_max) / 2, o = (own_min + own_max) / 2;
    // Squaring the side drops its sign, which has already chosen the edge; a single factor of -1
    // would push the block the wrong way.
    return (r - o) * side * side;
  };
  const double dx = offset(weights[0], ref.min_x, ref.max_x, own.min_x, own.max_x);
  const double dy = offset(weights[1], ref.min_y, ref.max_y, own.min_y, own.max_y);
  if (a) {
    shift_transform(b, a, m, dx, dy);
  } else {
    shift_layout(b, dx, dy);
  }
}

void titler_align_selected_blocks(titler* t, const float weights[3]) {
  if (!t) return;
  if (text_mode(t)) {
    for_each_block(t, [&](text_block* b) {
      // The current block is the reference and must stay still while the others move to it.
      if (b->base.base.selected && b != t->current_block) titler_align_block(t, b, nullptr, weights);
    });
    redraw(t);
    return;
  }
  int count = 0;
  object* current = get_curr_keyframe_object();
  if (t->event_demon)
    for (demon* k = t->event_demon->first_kid; k; k = k->next_sibling) {
      text_block* b = block_of_agent(k);
      if (!b || !b->base.base.selected) continue;
      ++count;
      // The keyframer's object is the reference, so it is counted when selected but not moved.
      if (obj(b) != current) titler_align_block(t, b, static_cast<generic_agent*>(k), weights);
    }
  if (count > 1) {
    redraw(t);
  } else {
    message(kTwoToAlign);
  }
}

}  // namespace orvane
