/*
 * Turns the edit window into a live 3D preview by swapping procedures in the titler's event demon,
 * and swaps them back afterwards. Cursor moves, redraws and idle ticks all end in one follower,
 * which turns the cursor position into a direction, poses the current block by it and draws the
 * frame. A frame has two passes over the same view: lit side walls first, then the letters' own
 * faces with the lighting taken away. The buttons set flags in one file-wide state, and the
 * follower reads these to choose between facing the cursor and spinning.
 */
#include "titler/editor/letter_viewer.h"

#include <algorithm>
#include <cmath>

#include "core/demon.h"
#include "core/event.h"
#include "core/gl.h"
#include "letters/font_object.h"
#include "letters/letter.h"
#include "platform/gfx/gfx.h"
#include "scene/camera.h"
#include "text_style/text_attribute.h"
#include "text/text_block.h"
#include "titler/editor/edit_draw.h"
#include "titler/editor/edit_mouse.h"
#include "titler/editor/titler.h"

namespace orvane {
namespace {

constexpr double kPi = 3.14159265358979323846;

// One state serves every titler. The two spin vectors mean something only after a button press has
// loaded them from the block.
letter_viewer_state state = {};

generic_demon* generic_of(object* o) { return static_cast<generic_demon*>(o); }

// Runs again for each frame, because reset_lighting empties these same definitions before the
// faces are drawn. Each array ends in LMNULL, and its size passed along counts that end mark. The
// fourth POSITION value of 0 makes both lights directional, one along +y and one along -y.
void define_lighting() {
  const float material[] = {gfx::SPECULAR, 0.8f, 0.8f, 0.8f, gfx::DIFFUSE, 0.4f, 0.4f, 0.4f,
                            gfx::SHININESS, 30.0f, gfx::LMNULL};
  const float above[] = {gfx::LCOLOR, 1.0f, 1.0f, 0.2f, gfx::AMBIENT, 0.4f, 0.4f, 0.4f,
                         gfx::POSITION, 0.0f, 0.1f, 0.0f, 0.0f, gfx::LMNULL};
  const float below[] = {gfx::LCOLOR, 1.0f, 0.2f, 0.2f, gfx::POSITION, 0.0f, -0.1f, 0.0f, 0.0f, gfx::LMNULL};
  const float model[] = {gfx::LMNULL};
  gfx::lmdef(gfx::DEFMATERIAL, 1, std::size(material), material);
  gfx::lmdef(gfx::DEFLIGHT, 1, std::size(above), above);
  gfx::lmdef(gfx::DEFLIGHT, 2, std::size(below), below);
  gfx::lmdef(gfx::DEFLMODEL, 1, std::size(model), model);
  gfx::lmbind(gfx::LIGHT0, 1);
  gfx::lmbind(gfx::LIGHT1, 2);
  gfx::lmbind(gfx::LMODEL, 1);
  gfx::lmbind(gfx::MATERIAL, 1);
}

// Redefining leaves the bindings, and a bound material lights everything
// drawn after it (the front faces, the edit window once the viewer is
// gone): lighting goes off too.
void reset_lighting() {
  const float none[] = {gfx::LMNULL};
  gfx::lmdef(gfx::DEFMATERIAL, 1, 1, none);
  gfx::lmdef(gfx::DEFLIGHT, 1, 1, none);
  gfx::lmdef(gfx::DEFLIGHT, 2, 1, none);
  gfx::lmdef(gfx::DEFLMODEL, 1, 1, none);
  gfx::lmbind(gfx::MATERIAL, 0);
  gfx::lmbind(gfx::LMODEL, 0);
}

void set_orientation(text_block* b, const vector& forward, const vector& up) {
  orientation o = {forward, up};
  send_message(&b->base.base.header, kMsgSetOrientation, nullptr, &o);
}

// A block turns by its orientation only while it carries the oriented
// flag; the pose of the picture is put into its matrix with the flag
// lent for the one message, so that nothing else sees the block oriented.
void turn_block(text_block* b, const vector& forward, const vector& up) {
  uint16_t& flags = b->base.base.header.flags;
  // Just the one bit is saved and put back, so a change the message makes to the other flags
  // survives.
  const uint16_t had = flags & kFlagOriented;
  flags |= kFlagOriented;
  set_orientation(b, forward, up);
  flags = static_cast<uint16_t>((flags & ~kFlagOriented) | had);
}

// Rodrigues' turn of v about the unit axis a by angle r (radians), for the
// axis perpendicular to v: v cos r + (v x a) sin r.
vector turn(const vector& v, const vector& a, double r) {
  // For example, (0,0,1) turned about (0,1,0) by 90 degrees gives (-1,0,0). The short formula
  // holds only while v and a stay perpendicular, since it has no term along the axis.
  vector c;
  vector_cross(&v, &a, &c);
  const float cs = static_cast<float>(std::cos(r)), sn = static_cast<float>(std::sin(r));
  return {v.x * cs + c.x * sn, v.y * cs + c.y * sn, v.z * cs + c.z * sn};
}

void draw_object(object3d* o, camera* c) {
  if (o) send_message(&o->header, kMsgDraw, nullptr, c);
}

// Walks the titler's whole letter set, not just the current block's letters.
void draw_letters(titler* t, bool extruded) {
  if (!t->letter_set) return;
  for (object* o = t->letter_set->live; o; o = o->next) {
    if (extruded) titler_draw_extruded_letter(t, reinterpret_cast<letter*>(o));
    else send_message(o, kMsgDraw, nullptr, t->edit_camera);
  }
}

void projection(camera* c) {
  const float centre[3] = {c->base.position.x, c->base.position.y, c->base.position.z};
  const float size[2] = {c->window[kWindowWidth], c->window[kWindowHeight]};
  c->view.device->set_projection(centre, size, c->type);
}

// The follower sits in the cursor-move slot or in the idle slot. The old slot is emptied only if
// it still holds the follower, so another procedure put there is left alone; the new slot is
// overwritten whatever it holds.
void move_follow(generic_demon* d, int from, int to) {
  if (d->procedures[from] == titler_text_follow_cursor) d->procedures[from] = nullptr;
  d->procedures[to] = titler_text_follow_cursor;
}

int button_down(object* o, int16_t& flag) {
  titler* t = titler_of_event_demon(o);
  if (!t || !t->current_block) return 0;
  flag = 255;
  // From the idle slot the spin goes on while the cursor rests. A second button pressed meanwhile
  // finds the follower already there and changes nothing.
  move_follow(generic_of(o), kGenLocMove, kGenIdle);
  orientation now = {};
  send_message(&t->current_block->base.base.header, kMsgGetOrientation, nullptr, &now);
  state.spin_forward = now.forward;
  state.spin_up = now.up;
  return 0;
}

// The follower returns to cursor moves only when the last button is let go. With both held,
// releasing button 1 leaves the idle slot filled and the spin continues about the forward axis.
int button_up(object* o, int16_t& flag, int16_t other) {
  flag = 0;
  if (!other) move_follow(generic_of(o), kGenIdle, kGenLocMove);
  return 0;
}

}  // namespace

letter_viewer_state& letter_viewer() { return state; }

void titler_set_3d_viewer(titler* t) {
  if (!t || !t->event_demon) return;
  auto* d = static_cast<generic_demon*>(t->event_demon);
  d->procedures[kGenLocMove] = titler_text_follow_cursor;
  d->procedures[kGenDraw] = titler_3d_window_draw;
  d->procedures[kGenB1Down] = titler_glitz_b1_dn;
  d->procedures[kGenB1Up] = titler_glitz_b1_up;
  d->procedures[kGenB2Down] = titler_glitz_b2_dn;
  d->procedures[kGenB2Up] = titler_glitz_b2_up;
  d->procedures[kGenBoxIn] = titler_glitz_boxin;
  d->procedures[kGenBoxOut] = titler_glitz_boxout;
  int16_t perspective = 1;
  if (t->edit_camera) send_message(&t->edit_camera->base.header, kMsgCameraSetType, nullptr, &perspective);
}

void titler_unset_3d_viewer(titler* t) {
  if (!t || !t->event_demon) return;
  auto* d = static_cast<generic_demon*>(t->event_demon);
  // The idle slot is cleared along with the rest because a button still held would have left the
  // follower in it.
  for (int word : {kGenIdle, kGenLocMove, kGenB1Down, kGenB1Up, kGenB2Down, kGenB2Up}) d->procedures[word] = nullptr;
  // The edit window's own box procedures, which the viewer replaced.
  d->procedures[kGenBoxIn] = titler_set_agents_boxin;
  d->procedures[kGenBoxOut] = titler_box_out;
  int16_t parallel = 0;
  if (t->edit_camera) send_message(&t->edit_camera->base.header, kMsgCameraSetType, nullptr, &parallel);
  d->procedures[kGenDraw] = titler_draw_edit_window;
  // The block goes back to the default z and y directions, not to those it had before the viewer.
  // This and the parallel camera must be in place before the draw message below.
  if (text_block* b = t->current_block) {
    text_block_destroy_display_list(b);
    set_orientation(b, z_axis, y_axis);
  }
  send_message(d, kMsgDraw);
  titler_set_agents(t);
}

int titler_text_follow_cursor(object* o, void*, void* record, void*) {
  auto* d = static_cast<demon*>(o);
  titler* t = titler_of_event_demon(o);
  camera* c = t ? t->edit_camera : nullptr;
  if (!c || !c->view.device) return 0;
  // A null record keeps the last stored cursor position.
  if (auto* e = static_cast<event*>(record)) {
    d->cursor_pos[0] = e->x;
    d->cursor_pos[1] = e->y;
  }
  virtual_device* dev = c->view.device;
  text_block* b = t->current_block;
  if (!b) {
    dev->set_viewport(&c->view);
    projection(c);
    dev->clear_viewport();
    dev->unset_viewport();
    return 0;
  }
  const int16_t* box = d->box;
  const int half_w = box[2] / 2, half_h = box[3] / 2;
  // The cursor's offset from the box centre runs from -1 to 1 across the box, with a fixed depth
  // of 0.577. In a box of 400 by 300 at 0,0, the cursor at (400,150) gives (1, 0, 0.577),
  // normalized to (0.866, 0, 0.5), and so a spin step of 8.66 degrees. A half size of 0 is divided
  // by 1 instead.
  vector dir = {static_cast<float>(d->cursor_pos[0] - box[0] - half_w) / static_cast<float>(half_w ? half_w : 1),
                static_cast<float>(d->cursor_pos[1] - box[1] - half_h) / static_cast<float>(half_h ? half_h : 1),
                static_cast<float>(1 / std::sqrt(3.0))};
  vector_normalize(&dir);
  const double step = 10.0 * dir.x * kPi / 180.0;

  // The default orientation is set before the extent is asked for, as the viewing distance below
  // is derived from that extent.
  set_orientation(b, z_axis, y_axis);
  extent e = {};
  send_message(&b->base.base.header, kMsgGetExtent, nullptr, &e);

  // The turn accumulates in the state, so each call made while a button is held advances it by a
  // step, a redraw included. With both buttons held, button 1 wins.
  if (state.spin1) {
    state.spin_forward = turn(state.spin_forward, state.spin_up, step);
    turn_block(b, state.spin_forward, state.spin_up);
  } else if (state.spin2) {
    state.spin_up = turn(state.spin_up, state.spin_forward, step);
    turn_block(b, state.spin_forward, state.spin_up);
  } else {
    // The up vector is y carried by the same matrix that takes z to the cursor direction, which
    // keeps the two perpendicular.
    matrix m;
    vector_vector_matrix(&z_axis, &dir, m);
    vector up;
    matrix_multiply_vector(m, &y_axis, &up);
    turn_block(b, dir, up);
  }

  dev->set_viewport(&c->view);
  gl_set_the_planes(8);
  projection(c);
  dev->clear_viewport();
  define_lighting();
  matrix away;
  identity_matrix(away);
  // Moves the scene back by its larger extent plus the focal length: a max_x of 3, a max_y of 1
  // and a focal length of 5 give z = -8.
  translate_matrix(away, 0, 0, -std::max(e.max_x, e.max_y) - c->focal_length);
  dev->mult_matrix(away);
  dev->push_matrix();
  text_block_destroy_display_list(b);
  draw_object(b->left_margin, c);
  draw_object(b->right_margin, c);
  dev->set_draw_value(135);
  gfx::lmbind(gfx::MATERIAL, 1);
  draw_letters(t, true);
  dev->pop_matrix();

  reset_lighting();
  // The same projection and the same move back are set up afresh so that the faces meet the walls.
  // There is no clearing in between, and the buffers flip once, after both passes.
  projection(c);
  dev->mult_matrix(away);
  dev->push_matrix();
  draw_letters(t, false);
  dev->pop_matrix();
  gl_flip_buffers();
  gl_set_the_planes(4);
  dev->unset_viewport();
  return 0;
}

// Redraws the frame at the remembered cursor position. The draw's own record is not passed on,
// because the follower would read it as an event.
int titler_3d_window_draw(object* o, void* sender, void*, void* extra) {
  auto* d = static_cast<demon*>(o);
  if (!d) return 0;
  event remembered = {};
  remembered.x = d->cursor_pos[0];
  remembered.y = d->cursor_pos[1];
  return titler_text_follow_cursor(o, sender, &remembered, extra);
}

int titler_glitz_b1_dn(object* o, void*, void*, void*) { return button_down(o, state.spin1); }
int titler_glitz_b2_dn(object* o, void*, void*, void*) { return button_down(o, state.spin2); }
int titler_glitz_b1_up(object* o, void*, void*, void*) { return button_up(o, state.spin1, state.spin2); }
int titler_glitz_b2_up(object* o, void*, void*, void*) { return button_up(o, state.spin2, state.spin1); }

int titler_glitz_boxin(object* o, void*, void*, void*) {
  if (o) generic_of(o)->procedures[kGenBoxOut] = titler_glitz_boxout;
  return 0;
}

// Takes itself out of the slot, so it runs once for each time the cursor leaves;
// titler_glitz_boxin puts it back on entry.
int titler_glitz_boxout(object* o, void*, void*, void*) {
  reset_lighting();
  if (o) generic_of(o)->procedures[kGenBoxOut] = nullptr;
  return 0;
}

// Draws the side walls alone. The early returns all come before push_matrix; past it, a character
// that can't be drawn skips the walls but still reaches pop_matrix.
void titler_draw_extruded_letter(titler* t, letter* l) {
  camera* c = t ? t->edit_camera : nullptr;
  auto* a = l ? static_cast<text_attribute*>(l->base.attributes) : nullptr;
  if (!c || !c->view.device || !a || !a->font) return;
  qel_font header = {};
  if (!send_message(&a->font->base.header, kMsgFontGetFont, nullptr, &header)) return;
  if (l->character_code < header.first_code || l->character_code > header.last_code) return;
  virtual_device* dev = c->view.device;
  dev->push_matrix();
  matrix world;
  send_message(&l->base.header, kMsgGetWorldTransform, nullptr, world);
  dev->mult_matrix(world);
  font_char_request request = {};
  request.code = l->character_code;
  const bool have = send_message(&a->font->base.header, kMsgFontGetChar, nullptr, &request) != 0;
  const character& ch = request.record;
  if (have && header.reserved1 == 0 && ch.vertices && ch.loops) {
    const float depth = 4 * t->point_size;
    int v = 0;
    // Builds one quad from an outline edge, reaching back by depth along -z. The normal points to
    // the left of the edge's direction seen from +z: an edge from (1,0,0) to (0,0,0) gets
    // (0,-1,0), so the order of the outline's vertices decides which side is lit.
    auto wall = [&](const vector& front, const vector& prev_front) {
      const vector back = {front.x, front.y, front.z - depth};
      const vector prev_back = {prev_front.x, prev_front.y, prev_front.z - depth};
      vector along, down, normal;
      vector_subtract(&prev_front, &front, &along);
      vector_subtract(&front, &back, &down);
      vector_cross(&along, &down, &normal);
      vector_normalize(&normal);
      const float n[3] = {normal.x, normal.y, normal.z};
      const float q[4][3] = {{front.x, front.y, front.z}, {prev_front.x, prev_front.y, prev_front.z},
                             {prev_back.x, prev_back.y, prev_back.z}, {back.x, back.y, back.z}};
      gfx::bgnpolygon();
      gfx::n3f(n);
      for (const auto& p : q) gfx::v3f(p);
      gfx::endpolygon();
    };
    // Each loop is recorded as loop_begin, a vertex count and perhaps loop_end, while the vertices
    // of all loops lie in one run that v steps through. A count of 4 gives three walls, and
    // loop_end adds the fourth from the last vertex to the first. A count that is negative or runs
    // past vertex_count stops the walk.
    for (int i = 0; i + 1 < ch.loop_length && ch.loops[i] == loop_begin;) {
      const int n = ch.loops[i + 1];
      if (n < 0 || v + n > ch.vertex_count) break;
      for (int k = 1; k < n; ++k) wall(ch.vertices[v + k], ch.vertices[v + k - 1]);
      i += 2;
      if (i < ch.loop_length && ch.loops[i] == loop_end) {
        if (n > 1) wall(ch.vertices[v], ch.vertices[v + n - 1]);
        ++i;
      }
      v += n;
    }
  }
  dev->pop_matrix();
}

}  // namespace orvane
