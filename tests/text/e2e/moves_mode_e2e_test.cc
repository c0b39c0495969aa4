// End to end: an edit window whose view shows two text blocks through their
// block agents, driven headless by event playback through the whole loop:
// a click selects block A (nine handles), a second press drags it, s takes
// shot 1; with Alt held a drag turns it a quarter about its pushpin (shot 2).
// Then a Shift-click adds block B, a drag of B moves both, B's pushpin is
// dragged, an Alt drag of B's right bead scales B about its left edge, and q
// takes shot 3 and ends the loop. The run is recorded and played back to the
// same numbers and the same screen.
//
// A second run, on the same scene, scales by corner boxes (B plain, A with
// Alt past its anchor), drags A's pushpin with grid snap (g toggles it) and
// drags two warp mesh corners (plain, Alt): shots handles<N>.png.
//
// A third gives block A a three-key motion path: a path pick 4 pixels off
// it (6 misses), a drag of the path, the middle key's leaving tangent to
// 100 pixels and, with Alt, to 25; a Shift-deselected origin, then two
// selected origins dragged together: shots path<N>.png.
//
// Goldens: data/moves<N>.png, data/handles<N>.png, data/path<N>.png. To make them anew, run
//   ORVANE_UPDATE_GOLDENS=1 build-asan/tests/text_e2e_tests
// and look at each picture before committing it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/demon_names.h"
#include "core/event_loop.h"
#include "core/gl.h"
#include "core/playback.h"
#include "core/system.h"
#include "core/window_demon.h"
#include "letters/letter_fixtures.h"
#include "letters/services.h"
#include "platform/gfx/gfx.h"
#include "scene/view_demon.h"
#include "support/golden_files.h"
#include "support/temp_folder.h"
#include "text/block_agent.h"
#include "text/line.h"
#include "text/mesh_handles.h"
#include "text/motion_keyframe.h"
#include "text/motion_path.h"
#include "text/path_handles.h"
#include "text/path_keyframer_stand_in.h"
#include "text/text_block.h"

namespace {

using namespace orvane;
using namespace orvane::testing_fixtures;

std::string folder;
int shots = 0;
camera* cam = nullptr;
view_demon* vd = nullptr;
iris_window_demon* edit = nullptr;
text_block* blocks[2] = {};
std::vector<std::string> numbers;
int draw_procedure = kEditDrawMoves;
std::string shot_name = "moves";
bool grid_snap = false;
bool with_mesh = false;
bool with_path = false;
generic_agent* agent_a = nullptr;
const vector path_points[3] = {{-150, -120, 0}, {0, -100, 0}, {150, -120, 0}};
warp_mesh_state mesh;

// The stand-in edit-window redraw: the blocks' extents, the selected ones
// carried by the drag's matrix, then the agents and their handles.
const float* preview = nullptr;
void draw_blocks() {
  for (text_block* b : blocks) {
    if (!b) continue;
    object3d& o = b->base.base;
    matrix saved;
    std::memcpy(saved, o.local, sizeof saved);
    if (preview && o.selected) matrix_mult(saved, preview, o.local);
    text_block_extent_display(b, nullptr, cam, o.selected ? 1 : 0);
    std::memcpy(o.local, saved, sizeof saved);
  }
}

int area_draw(object* o, void* sender, void* argument, void* extra) {
  demon_draw(o, sender, argument, extra);
  gl_clear_over();  // handles and boxes live in the overlay planes
  virtual_device* d = cam->view.device;
  d->set_viewport(&cam->view);
  const float centre[3] = {cam->base.position.x, cam->base.position.y, cam->base.position.z};
  const float size[2] = {cam->window[kWindowWidth], cam->window[kWindowHeight]};
  d->set_projection(centre, size, cam->type);
  draw_blocks();
  for (demon* a = vd->drawing_area->first_kid; a; a = a->next_sibling) send_message(a, kMsgDraw, nullptr, nullptr);
  d->unset_viewport();
  return 0;
}

int edit_draw(object*, void*, void* argument, void*) {
  preview = draw_procedure == kEditDrawTransform ? static_cast<const float*>(argument) : nullptr;
  send_message(vd->drawing_area, kMsgDraw);
  preview = nullptr;
  return 0;
}

void note_state(const char* when) {
  for (int i = 0; i < 2; ++i) {
    const float* m = blocks[i]->base.base.local;
    char line[160];
    std::snprintf(line, sizeof line, "%s block %d sel %d [%g %g %g %g] at %.3f %.3f", when, i,
                  blocks[i]->base.base.selected, m[0], m[1], m[4], m[5], m[12], m[13]);
    numbers.push_back(line);
  }
  if (with_path) {
    int i = 0;
    for (auto* k = static_cast<object_keyframe*>(blocks[0]->base.base.keyframes); k; k = k->next, ++i) {
      char line[200];
      std::snprintf(line, sizeof line, "%s key %d at %.3f %.3f out %.4f %.4f in %.4f %.4f", when, i,
                    k->path_state.position.x, k->path_state.position.y, k->start_tangent.x, k->start_tangent.y,
                    k->end_tangent.x, k->end_tangent.y);
      numbers.push_back(line);
    }
  }
  if (!with_mesh) return;
  vector pin = {};
  for (demon* x = vd->drawing_area->first_kid; x; x = x->next_sibling)
    if (block_agent_data* d = block_agent_data_of(x); d && d->block == blocks[0] && d->pushpin)
      send_message(d->pushpin->target, kMsgGetPosition, nullptr, &pin);
  std::string line = std::string(when) + " pin " + std::to_string(pin.x) + " " + std::to_string(pin.y) + " warp";
  for (const vector2d& p : mesh.points) line += " " + std::to_string(p.x) + "," + std::to_string(p.y);
  numbers.push_back(line);
}

float blocks_scale_x = 0, blocks_scale_y = 0;

// Per shot: key 1's leaving and arriving tangent lengths.
std::vector<std::pair<float, float>> shot_tangents;

float length2d(const vector& v) { return std::hypot(v.x, v.y); }

void shot() {
  ++shots;
  if (with_path) {
    auto* k0 = static_cast<object_keyframe*>(blocks[0]->base.base.keyframes);
    shot_tangents.push_back({length2d(k0->next->start_tangent), length2d(k0->end_tangent)});
  }
  blocks_scale_x = blocks[1]->base.base.local[0];
  blocks_scale_y = blocks[1]->base.base.local[5];
  const std::string path = folder + "/" + shot_name + std::to_string(shots) + ".png";
  gfx::screen_snapshot(path.c_str());
  note_state(("shot " + std::to_string(shots)).c_str());
}

// The window takes the keys; as the titler does, it hands the Alt keys to
// the agent under the cursor.
int key(object*, void*, void* record, void*) {
  const int k = static_cast<event*>(record)->keystroke;
  if (k >= 1000 && k <= 1003 && vd->drawing_area->kid_under_cursor)
    send_message(vd->drawing_area->kid_under_cursor, kMsgKeystroke, nullptr, record);
  if (k == 's') shot();
  if (k == 'g') grid_snap = !grid_snap;
  // A window refresh: corner boxes find their pick box when drawn.
  if (k == 'r') send_message(vd->drawing_area, kMsgDraw);
  if (k == 'q') {
    shot();
    bump();
  }
  return 0;
}

font* font_ = nullptr;
text_attribute* attribute_ = nullptr;

text_block* make_block(const char* text, vector anchor) {
  text_block* b = create_text_block(nullptr, nullptr, font_, nullptr, &anchor, anchor.x, anchor.x + 300, 0, attribute_);
  text_line* line = create_text_line(nullptr, nullptr, nullptr, &anchor, nullptr);
  send_message(&b->base.base.header, kMsgInsert, nullptr, line);
  vector at = anchor;
  letter* previous = nullptr;
  for (const char* c = text; *c; ++c) {
    letter* l = create_letter(nullptr, static_cast<uint8_t>(*c), &line->base.base, &at, nullptr);
    send_message(&line->base.base.header, kMsgInsert, previous, l);
    send_message(&l->base.header, kMsgLetterGetNextPosition, nullptr, &at);
    previous = l;
  }
  return b;
}

vector screen_of(vector w) {
  vector s;
  camera_world_to_screen(&w, cam, &s);
  return s;
}

// Block A's centre, put on a whole pixel so that a quarter turn on screen is
// exact.
vector centre_a = {-100, -8, 0};

void add_path();

void build() {
  for (int i = 0; i < 3; ++i) gl_input.clicks[i] = 0;
  gl_input.double_click_running = 1;
  gl_input.double_click_ticks = 0;
  gl_input.modifiers = 0;
  gl_input.mouse_queued = 1;
  system_forget();
  system_init();
  edit = create_iris_window_demon_pushed(nullptr, 100, 100, 500, 400, "edit", nullptr, nullptr);
  name_object("edit", edit);
  edit->procedures[kGenKeystroke] = key;
  send_message(edit, kMsgPop, inq_demon_god());
  const float window[2] = {429.5f, 329.5f};
  camera_view view{};
  cam = create_camera(nullptr, 0, window, 500, &view);
  vd = create_view_demon(nullptr, cam, 460, 360);
  set_demon(vd, edit, 20, 20);
  add_demon(vd, edit);
  vd->drawing_area->procedures[kGenDraw] = area_draw;
  send_message(vd, kMsgDemonDraw);
  font_ = make_font_object(13, 126, 1000);
  attribute_ = make_attribute(40.0f, font_);  // letters 20 x 24
  // Made once to measure where its centre falls, then again a fraction of a
  // pixel over.
  text_block* probe = make_block("AB", {-120, -20, 0});
  extent e = {};
  container_get_local_extent(&probe->base, nullptr, &e);
  send_message(&probe->base.base.header, kMsgDestroy);
  const vector c = {(e.min_x + e.max_x) / 2, (e.min_y + e.max_y) / 2, 0};
  const vector sa = screen_of(c);
  const float dx = std::round(sa.x) - sa.x, dy = std::round(sa.y) - sa.y;
  centre_a = {c.x + dx, c.y + dy, 0};
  blocks[0] = make_block("AB", {-120 + dx, -20 + dy, 0});
  blocks[1] = make_block("CDE", {40, 40, 0});
  for (text_block* b : blocks) add_block_agent(nullptr, b, vd, nullptr);
  titler_services s = current_titler_services();
  s.titler_edit_window = [] { return static_cast<demon*>(edit); };
  s.titler_set_edit_window_draw = [](int p) { draw_procedure = p; };
  // A 10-unit grid, as the titler's snap rounds.
  s.titler_grid_snap_on = [] { return grid_snap ? 1 : 0; };
  s.titler_grid_snap_world = [](vector* p) {
    if (grid_snap) p->x = std::round(p->x / 10) * 10, p->y = std::round(p->y / 10) * 10;
    return 1;
  };
  install_titler_services(s);
  edit->procedures[kGenDraw] = edit_draw;
  grid_snap = false;
  if (with_mesh) {
    init_warp_mesh_state(&mesh);
    add_mesh_bezier_agents(vd->drawing_area, &mesh);
  }
  if (with_path) add_path();
  draw_ui();
}

void add_path() {
  for (demon* x = vd->drawing_area->first_kid; x; x = x->next_sibling)
    if (block_agent_data* d = block_agent_data_of(x); d && d->block == blocks[0]) agent_a = static_cast<generic_agent*>(x);
  for (int i = 0; i < 3; ++i) {
    object_keyframe* k = alloc_object_keyframe();
    k->time = 10 * i;
    k->auto_speed = k->auto_start_tangent = k->auto_end_tangent = 1;
    k->state = {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, 0, {1, 1, 1}};
    k->path_state = k->state;
    k->path_state.position = path_points[i];
    send_message(&blocks[0]->base.base.header, kMsgAddKeyframe, nullptr, k);
  }
  event visible = {};
  visible.value = 1;
  send_message(agent_a, kMsgAgentMotionPathVisibility, nullptr, &visible);
  for (auto* k = static_cast<object_keyframe*>(blocks[0]->base.base.keyframes); k; k = k->next)
    add_path_tangent_agent(agent_a, kOriginHandle, 0, k->time, &k->path_state.position, &k->start_tangent);
  keyframer_services k = {};
  k.update_keyframer_tangent_agents = rebuild_tangents;
  k.destroy_keyframer_tangent_agents_time = destroy_tangents_at;
  install_keyframer_services(k);
}

void teardown() {
  for (generic_agent* a : handles(7)) send_message(a, kMsgDestroy);
  install_keyframer_services({});
  destroy_mesh_bezier_agents();
  install_titler_services({});
  for (text_block*& b : blocks) {
    send_message(&b->base.base.header, kMsgDestroy);
    b = nullptr;
  }
  send_message(&attribute_->header, kMsgDestroy);
  send_message(&font_->base.header, kMsgDestroy);
  gfx::reset();
}

// The event script, in screen pixels worked out from the scene.
std::string script() {
  std::string out;
  auto line = [&](int device, int x, int y, int value) {
    out += std::to_string(device) + " " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(value) +
           "\t\t//E2E\t\t ## \n";
  };
  auto move = [&](int x, int y) { line(266, x, y, 0); };
  const vector a = screen_of(centre_a);  // block A's centre
  const int ax = static_cast<int>(std::lround(a.x)), ay = static_cast<int>(std::lround(a.y));
  move(ax, ay);
  line(103, ax, ay, 1);
  line(103, ax, ay, 0);
  line(103, ax, ay, 1);
  for (int i = 1; i <= 4; ++i) move(ax + 10 * i, ay + 5 * i);
  line(103, ax + 40, ay + 20, 0);
  line(12, ax + 40, ay + 20, 1);
  line(12, ax + 40, ay + 20, 0);
  // A quarter turn about the pushpin, the block's centre after the move,
  // from a press on the block clear of its handles.
  const int px = ax + 40, py = ay + 20;
  line(143, px, py, 1);
  move(px + 6, py + 5);
  line(103, px + 6, py + 5, 1);
  move(px + 2, py + 7);
  move(px - 5, py + 6);
  line(103, px - 5, py + 6, 0);
  line(143, px - 5, py + 6, 0);
  line(12, px - 5, py + 6, 1);
  line(12, px - 5, py + 6, 0);
  // Shift-click B: both selected, the handles go to B.
  extent eb = {};
  container_get_local_extent(&blocks[1]->base, nullptr, &eb);
  const vector b = screen_of({(eb.min_x + eb.max_x) / 2 + 6, (eb.min_y + eb.max_y) / 2 + 5, 0});
  const int bx = static_cast<int>(std::lround(b.x)), by = static_cast<int>(std::lround(b.y));
  move(bx, by);
  line(6, bx, by, 1);
  line(103, bx, by, 1);
  line(103, bx, by, 0);
  line(6, bx, by, 0);
  // A drag of B moves both.
  line(103, bx, by, 1);
  move(bx + 15, by - 5);
  move(bx + 30, by - 10);
  line(103, bx + 30, by - 10, 0);
  // B's pushpin, at its centre, dragged up and right.
  const vector pin = screen_of({(eb.min_x + eb.max_x) / 2 + 30, (eb.min_y + eb.max_y) / 2 - 10, 0});
  const int qx = static_cast<int>(std::lround(pin.x)), qy = static_cast<int>(std::lround(pin.y));
  move(qx, qy);
  line(103, qx, qy, 1);
  move(qx + 10, qy + 10);
  line(103, qx + 10, qy + 10, 0);
  // Alt over B's right bead, then a drag scales B about its left edge.
  const vector bead = screen_of({eb.max_x + 30, (eb.min_y + eb.max_y) / 2 - 10, 0});
  const int rx = static_cast<int>(std::lround(bead.x)), ry = static_cast<int>(std::lround(bead.y));
  move(rx, ry);
  line(143, rx, ry, 1);
  line(103, rx, ry, 1);
  move(rx + 20, ry);
  move(rx + 40, ry);
  line(103, rx + 40, ry, 0);
  line(143, rx + 40, ry, 0);
  line(10, rx + 40, ry, 1);
  line(10, rx + 40, ry, 0);
  return out;
}

vector world_at(int x, int y) {
  const vector s = {float(x), float(y), 0};
  vector w;
  camera_screen_to_world(&s, cam, &w);
  return w;
}

struct pixel {
  int x, y;
};
pixel pixel_of(vector w) {
  const vector s = screen_of(w);
  return {static_cast<int>(std::lround(s.x)), static_cast<int>(std::lround(s.y))};
}

// Event lines for the scripts, in screen pixels.
struct script_writer {
  std::string out;
  void line(int device, pixel p, int value) {
    out += std::to_string(device) + " " + std::to_string(p.x) + " " + std::to_string(p.y) + " " +
           std::to_string(value) + "\t\t//E2E\t\t ## \n";
  }
  void move(pixel p) { line(266, p, 0); }
  void click(pixel p, bool shift = false) {
    move(p);
    if (shift) line(6, p, 1);
    line(103, p, 1);
    line(103, p, 0);
    if (shift) line(6, p, 0);
  }
  void drag(pixel from, pixel to) {
    move(from);
    line(103, from, 1);
    move({(from.x + to.x) / 2, (from.y + to.y) / 2});
    move(to);
    line(103, to, 0);
  }
  void key(int device, pixel p) {
    line(device, p, 1);
    line(device, p, 0);
  }
};

// What the corner, pushpin and warp script expects, worked out with it.
struct handles_expected {
  float b_sx, b_sy;  // B's corner scale
  float a_s;         // A's coupled scale, negative past its anchor
  vector warp_start[2], warp_end[2];  // cursor worlds of the two mesh drags
} expected;

std::string handles_script() {
  script_writer w;
  extent ea = {}, eb = {};
  container_get_local_extent(&blocks[0]->base, nullptr, &ea);
  container_get_local_extent(&blocks[1]->base, nullptr, &eb);
  // B: select, then its top-right box 20 right and 10 up, about the
  // bottom-left corner.
  w.click(pixel_of({(eb.min_x + eb.max_x) / 2 + 6, (eb.min_y + eb.max_y) / 2 + 5, 0}));
  w.key(24, pixel_of({eb.max_x, eb.max_y, 0}));
  const pixel b_corner = pixel_of({eb.max_x - 4, eb.max_y - 4, 0});  // inside its box
  const pixel b_to = {b_corner.x + 20, b_corner.y + 10};
  w.drag(b_corner, b_to);
  const vector bs = world_at(b_corner.x, b_corner.y), be = world_at(b_to.x, b_to.y);
  expected.b_sx = (be.x - eb.min_x) / (bs.x - eb.min_x);
  expected.b_sy = (be.y - eb.min_y) / (bs.y - eb.min_y);
  // A alone: with Alt its top-right box goes past the bottom-left anchor,
  // one scale from x for both axes.
  w.click(pixel_of({(ea.min_x + ea.max_x) / 2 + 6, (ea.min_y + ea.max_y) / 2 + 5, 0}));
  w.key(24, pixel_of({ea.max_x, ea.max_y, 0}));
  const pixel a_corner = pixel_of({ea.max_x - 4, ea.max_y - 4, 0});
  const pixel a_to = pixel_of({ea.min_x - 20, ea.min_y - 30, 0});
  w.move(a_corner);
  w.line(143, a_corner, 1);
  w.drag(a_corner, a_to);
  w.line(143, a_to, 0);
  expected.a_s = (world_at(a_to.x, a_to.y).x - ea.min_x) / (world_at(a_corner.x, a_corner.y).x - ea.min_x);
  w.key(24, a_to);
  w.key(12, a_to);
  // A's pushpin, at its (mirrored) centre, dragged with grid snap on.
  const float cx = (ea.min_x + ea.max_x) / 2, cy = (ea.min_y + ea.max_y) / 2;
  const pixel pin = pixel_of({ea.min_x + (cx - ea.min_x) * expected.a_s, ea.min_y + (cy - ea.min_y) * expected.a_s, 0});
  w.key(26, pin);
  w.drag(pin, {pin.x + 13, pin.y - 7});
  w.key(26, pin);
  // The warp mesh's bottom-left corner plain, its bottom-right with Alt.
  const float w2 = cam->window[kWindowWidth] / 2, h2 = cam->window[kWindowHeight] / 2;
  const vector origin = {float(-w2 / 2.0), float(-h2 / 2.0), 0};
  const pixel c0 = pixel_of(origin), c1 = pixel_of({origin.x + w2, origin.y, 0});
  const pixel c0_to = {c0.x + 12, c0.y + 6}, c1_to = {c1.x - 10, c1.y + 14};
  w.drag(c0, c0_to);
  w.move(c1);
  w.line(143, c1, 1);
  w.drag(c1, c1_to);
  w.line(143, c1_to, 0);
  expected.warp_start[0] = origin;
  expected.warp_start[1] = {origin.x + w2, origin.y, 0};
  expected.warp_end[0] = world_at(c0_to.x, c0_to.y);
  expected.warp_end[1] = world_at(c1_to.x, c1_to.y);
  w.key(24, c1_to);
  w.key(10, c1_to);
  return w.out;
}

struct path_expected {
  vector path_delta, origin_delta;
  float out_length, in_length;
} path_expect;

std::string path_script() {
  script_writer w;
  auto tangents_at = [](int time) {
    path_key_tangents t = {};
    t.time = time;
    send_message(&blocks[0]->base.base.header, kMsgBlockGetMotionPathTangents, nullptr, &t);
    return t;
  };
  // Along key 1's leaving tangent on screen, n pixels out and m to its left.
  const path_key_tangents t1 = tangents_at(10);
  path_expect.out_length = length2d(t1.out_tangent);
  path_expect.in_length = length2d(t1.in_tangent);
  const vector k1 = screen_of(path_points[1]);
  const vector k1t = screen_of({path_points[1].x + t1.out_tangent.x, path_points[1].y + t1.out_tangent.y, 0});
  const float l = std::hypot(k1t.x - k1.x, k1t.y - k1.y);
  const float ux = (k1t.x - k1.x) / l, uy = (k1t.y - k1.y) / l;
  vector shift = {0, 0, 0};  // screen pixels the path has moved
  auto along = [&](float n, float m) {
    return pixel{static_cast<int>(std::lround(k1.x + shift.x + ux * n - uy * m)),
                 static_cast<int>(std::lround(k1.y + shift.y + uy * n + ux * m))};
  };
  // Path picks 15 pixels out from key 1, clear of its origin handle: 6 off
  // misses, 4 off takes the path, which a drag moves.
  w.click(along(15, 6));
  const pixel on = along(15, 4), on_to = {on.x + 12, on.y - 9};
  w.click(on);
  w.drag(on, on_to);
  path_expect.path_delta = world_at(on_to.x, on_to.y);
  const vector w_on = world_at(on.x, on.y);
  vector_subtract(&path_expect.path_delta, &w_on, &path_expect.path_delta);
  shift = {12, -9, 0};
  w.key(24, on_to);
  // Origin 1 clicked: its key's tangent handles. The leaving one to 100
  // pixels, then with Alt to 25.
  w.click(along(0, 0));
  w.drag(along(50, 0), along(100, 0));
  w.key(24, along(100, 0));
  w.key(12, along(100, 0));
  w.move(along(50, 0));
  w.line(143, along(50, 0), 1);
  w.drag(along(50, 0), along(25, 0));
  w.line(143, along(25, 0), 0);
  // Shift takes origin 1 off again (its tangent handles go), origin 0 is
  // clicked, origin 2 added, and a drag of it moves both.
  w.click(along(0, 0), true);
  const auto at_key = [&](int i) {
    const vector s = screen_of(path_points[i]);
    return pixel{static_cast<int>(std::lround(s.x + shift.x)), static_cast<int>(std::lround(s.y + shift.y))};
  };
  w.click(at_key(0));
  w.click(at_key(2), true);
  const pixel o2 = at_key(2), o2_to = {o2.x - 10, o2.y + 14};
  w.drag(o2, o2_to);
  // The handle jumps to the cursor: the move is from its key's point.
  path_expect.origin_delta = world_at(o2_to.x, o2_to.y);
  const vector key2 = {path_points[2].x + path_expect.path_delta.x, path_points[2].y + path_expect.path_delta.y, 0};
  vector_subtract(&path_expect.origin_delta, &key2, &path_expect.origin_delta);
  w.key(24, o2_to);
  w.key(10, o2_to);
  return w.out;
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> run(const std::string& events, const char* record) {
  gfx::reset();
  gfx::settings().idle_timeout_ms = 3000;
  numbers.clear();
  shots = 0;
  build();
  testing::internal::CaptureStdout();
  dispatch_loop(1, record ? 1 : 0, 0, events.c_str(), record);
  testing::internal::GetCapturedStdout();
  EXPECT_FALSE(gfx::input_closed()) << "the run did not end through q";
  std::vector<std::string> out = numbers;
  return out;
}

TEST(MovesModeEndToEnd, SelectDragAndQuarterTurn) {
  folder = orvane::support::make_temp_folder("orvane_moves_e2e");
  ASSERT_FALSE(folder.empty());
  // The script needs the scene's screen layout: build once to measure.
  gfx::reset();
  build();
  const std::string events = folder + "/moves.events";
  std::ofstream(events) << script();
  teardown();

  const std::vector<std::string> first = run(events, nullptr);
  for (const std::string& n : first) std::printf("%s\n", n.c_str());
  ASSERT_EQ(first.size(), 6u);
  // After the drag A moved and B did not; the quarter turn gives exact zeros.
  EXPECT_NE(first[0].find("block 0 sel 1 [1 0 0 1] at 40.000 20.000"), std::string::npos) << first[0];
  EXPECT_NE(first[1].find("block 1 sel 0 [1 0 0 1] at 0.000 0.000"), std::string::npos) << first[1];
  EXPECT_NE(first[2].find("block 0 sel 1 [0 1 -1 0]"), std::string::npos) << first[2];
  // Both selected blocks scale by the bead, each along its own x axis about
  // its own left edge: B by 1 + 40 / 56.25 for a 40-pixel drag of the edge
  // of its 56.25-unit box, the turned A likewise.
  EXPECT_NE(first[4].find("block 0 sel 1 [0 1.71111 -1 0]"), std::string::npos) << first[4];
  EXPECT_NE(first[5].find("block 1 sel 1 [1.71111 0 0 1] at 1.556 -10.000"), std::string::npos) << first[5];
  EXPECT_NEAR(blocks_scale_x, 1 + 40 / 56.25f, 1e-4);
  EXPECT_EQ(blocks_scale_y, 1.0f);
  const std::string shot1 = slurp(folder + "/moves1.png"), shot2 = slurp(folder + "/moves2.png");
  const std::string shot3 = slurp(folder + "/moves3.png");
  teardown();

  // Record the same run, then play the record: the same numbers and pixels.
  const std::string recorded = folder + "/recorded.events";
  run(events, recorded.c_str());
  teardown();
  const std::vector<std::string> again = run(recorded, nullptr);
  EXPECT_EQ(again, first);
  EXPECT_TRUE(slurp(folder + "/moves1.png") == shot1);
  EXPECT_TRUE(slurp(folder + "/moves2.png") == shot2);
  EXPECT_TRUE(slurp(folder + "/moves3.png") == shot3);
  teardown();

  for (int i = 1; i <= 3; ++i) {
    const std::string name = "moves" + std::to_string(i) + ".png";
    const std::string made = i == 1 ? shot1 : i == 2 ? shot2 : shot3;
    EXPECT_TRUE(golden::bytes_match(made, std::string(ORVANE_SOURCE_DIR) + "/tests/text/e2e/data/" + name));
  }
  for (const char* f : {"moves1.png", "moves2.png", "moves3.png", "moves.events", "recorded.events"})
    std::remove((folder + "/" + f).c_str());
  rmdir(folder.c_str());
}

// The script is worked out from the scene's screen layout: build once to
// measure, then run it.
std::vector<std::string> first_run(const std::string& name, std::string (*make_script)()) {
  folder = orvane::support::make_temp_folder("orvane_e2e");
  EXPECT_FALSE(folder.empty());
  shot_name = name;
  gfx::reset();
  build();
  std::ofstream(folder + "/" + name + ".events") << make_script();
  teardown();
  std::vector<std::string> first = run(folder + "/" + name + ".events", nullptr);
  for (const std::string& n : first) std::printf("%s\n", n.c_str());
  return first;
}

// Records the same run, plays the record back to the same numbers and
// pixels, and holds the shots against their goldens.
void replay_and_compare(int count, const std::vector<std::string>& first) {
  const auto shot_path = [](int i) { return folder + "/" + shot_name + std::to_string(i) + ".png"; };
  std::vector<std::string> made;
  for (int i = 1; i <= count; ++i) made.push_back(slurp(shot_path(i)));
  teardown();
  const std::string events = folder + "/" + shot_name + ".events", recorded = folder + "/recorded.events";
  run(events, recorded.c_str());
  teardown();
  EXPECT_EQ(run(recorded, nullptr), first);
  for (int i = 1; i <= count; ++i) EXPECT_TRUE(slurp(shot_path(i)) == made[i - 1]) << "replayed shot " << i;
  teardown();
  for (int i = 1; i <= count; ++i) {
    const std::string name = shot_name + std::to_string(i) + ".png";
    EXPECT_TRUE(golden::bytes_match(made[i - 1], std::string(ORVANE_SOURCE_DIR) + "/tests/text/e2e/data/" + name));
    std::remove(shot_path(i).c_str());
  }
  std::remove(events.c_str());
  std::remove(recorded.c_str());
  rmdir(folder.c_str());
  shot_name = "moves";
}

TEST(MovesModeEndToEnd, CornerScalesPushpinSnapAndWarpCorners) {
  with_mesh = true;
  const std::vector<std::string> first = first_run("handles", handles_script);
  ASSERT_EQ(first.size(), 6u);
  const float* a = blocks[0]->base.base.local;
  const float* b = blocks[1]->base.base.local;
  // B scaled on both axes about its bottom-left corner, A by one factor
  // from x, mirrored past its anchor.
  EXPECT_NEAR(b[0], expected.b_sx, 1e-4);
  EXPECT_NEAR(b[5], expected.b_sy, 1e-4);
  EXPECT_LT(expected.a_s, 0);
  EXPECT_NEAR(a[0], expected.a_s, 1e-4);
  EXPECT_NEAR(a[5], expected.a_s, 1e-4);
  EXPECT_EQ(a[1], 0.0f);
  EXPECT_EQ(a[4], 0.0f);
  // The pushpin landed on the 10-unit grid.
  vector pin = {};
  for (demon* x = vd->drawing_area->first_kid; x; x = x->next_sibling)
    if (block_agent_data* d = block_agent_data_of(x); d && d->block == blocks[0])
      send_message(d->pushpin->target, kMsgGetPosition, nullptr, &pin);
  EXPECT_NEAR(std::remainder(pin.x, 10.0f), 0, 1e-3) << pin.x;
  EXPECT_NEAR(std::remainder(pin.y, 10.0f), 0, 1e-3) << pin.y;
  // The mesh: a plain corner carries its tangent handles, the Alt one leaves
  // both its edges straight at a third.
  const float hw = cam->window[kWindowWidth] / 2, hh = cam->window[kWindowHeight] / 2;
  const vector2d d0 = {(expected.warp_end[0].x - expected.warp_start[0].x) / hw,
                       (expected.warp_end[0].y - expected.warp_start[0].y) / hh};
  const vector2d* p = mesh.points;
  EXPECT_NEAR(p[0].x, d0.x, 1e-4);
  EXPECT_NEAR(p[0].y, d0.y, 1e-4);
  EXPECT_EQ(p[15].x, p[0].x);
  EXPECT_EQ(p[15].y, p[0].y);
  EXPECT_NEAR(p[14].x, d0.x, 1e-4);
  EXPECT_NEAR(p[14].y, 0.33333f + d0.y, 1e-4);
  const vector2d c1 = {1 + (expected.warp_end[1].x - expected.warp_start[1].x) / hw,
                       (expected.warp_end[1].y - expected.warp_start[1].y) / hh};
  EXPECT_NEAR(p[3].x, c1.x, 1e-4);
  EXPECT_NEAR(p[3].y, c1.y, 1e-4);
  EXPECT_EQ(p[4].x, p[3].x);
  EXPECT_FLOAT_EQ(p[2].x, p[3].x + 0.33333f * (p[0].x - p[3].x));
  EXPECT_FLOAT_EQ(p[1].y, p[0].y - 0.33333f * (p[0].y - p[3].y));
  EXPECT_FLOAT_EQ(p[5].y, p[4].y + 0.33333f * (p[7].y - p[4].y));
  replay_and_compare(2, first);
  with_mesh = false;
}

TEST(MovesModeEndToEnd, PathPickTangentsAndOrigins) {
  with_path = true;
  shot_tangents.clear();
  const std::vector<std::string> first = first_run("path", path_script);
  ASSERT_EQ(first.size(), 10u);
  ASSERT_EQ(shot_tangents.size(), 2u);
  // 100 pixels doubles the leaving tangent alone; 25 with Alt halves both.
  EXPECT_NEAR(shot_tangents[0].first, 2 * path_expect.out_length, 0.02 * path_expect.out_length);
  EXPECT_NEAR(shot_tangents[0].second, path_expect.in_length, 1e-4);
  EXPECT_NEAR(shot_tangents[1].first, path_expect.out_length, 0.02 * path_expect.out_length);
  EXPECT_NEAR(shot_tangents[1].second, 0.5f * path_expect.in_length, 0.02 * path_expect.in_length);
  // The path moved whole; then origins 0 and 2 together, key 1 staying.
  const vector& dp = path_expect.path_delta;
  const vector& dq = path_expect.origin_delta;
  int i = 0;
  for (auto* k = static_cast<object_keyframe*>(blocks[0]->base.base.keyframes); k; k = k->next, ++i) {
    const bool moved = i != 1;
    EXPECT_NEAR(k->path_state.position.x, path_points[i].x + dp.x + (moved ? dq.x : 0), 1e-3) << i;
    EXPECT_NEAR(k->path_state.position.y, path_points[i].y + dp.y + (moved ? dq.y : 0), 1e-3) << i;
  }
  EXPECT_EQ(i, 3);
  EXPECT_GT(std::hypot(dp.x, dp.y), 5);
  EXPECT_GT(std::hypot(dq.x, dq.y), 5);
  // No origin names a tangent handle that is gone.
  const std::vector<generic_agent*> tangents = handles(3);
  for (generic_agent* o : handles(4)) {
    generic_agent* p = path_handle_data_of(o)->paired;
    EXPECT_TRUE(!p || std::find(tangents.begin(), tangents.end(), p) != tangents.end());
  }
  replay_and_compare(2, first);
  with_path = false;
}

}  // namespace
