// The gradient tool: corner beads on four side bars, side samples from the
// beads' knots, and a preview mesh blended from the sides.

#include "widgets/tools/gradient_tool.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/demon_names.h"
#include "platform/gfx/gfx.h"
#include "widgets/dialogs/dialogs.h"
#include "widgets/tools/colour_tool.h"

namespace orvane {

namespace {

// The window, its inner demon and the preview panel all carry the same state. Destruction clears
// these pointers first, so procedures built on this lookup must accept null.
gradient_tool_state* state_of(demon* d) { return d ? static_cast<gradient_tool_state*>(d->user_data) : nullptr; }
bead_record* bead_of(demon* bead) { return bead ? static_cast<bead_record*>(bead->user_data) : nullptr; }
side_record* side_of(demon* side) { return side ? static_cast<side_record*>(side->user_data) : nullptr; }

void ccopy(const float* src, float* dst) { std::memcpy(dst, src, 3 * sizeof(float)); }

// Whether the entry is one of the count knots of the array.
bool search_color(const knot* entry, const knot* array, int count) {
  return entry && array && entry >= array && entry < array + count;
}

// Carries bead colours and positions into the side's knots and points each bead at its knot. The
// array must already have a place for every bead, as the index simply follows the list.
void update_knotlist(side_record* side) {
  int i = 0;
  for (bead_node* n = side->beads; n; n = n->next, ++i) {
    bead_record* b = bead_of(n->bead);
    knot* k = &side->knots[i];
    k->r = b->colour[0], k->g = b->colour[1], k->b = b->colour[2];
    // A bead that is not on a corner keeps its colour in the knot itself, so a colour set on the
    // bead lands in the knot directly.
    if (!b->corner) {
      b->colour = &k->r;
    } else if (!b->left_knot) {
      if (b->right_knot && search_color(b->right_knot, side->knots, side->count))
        b->right_knot = k;
      else
        b->left_knot = k;
    } else if (search_color(b->left_knot, side->knots, side->count)) {
      b->left_knot = k;
    } else if (!b->right_knot || search_color(b->right_knot, side->knots, side->count)) {
      b->right_knot = k;
    } else {
      std::printf("knotlist: left and right and neither in list !!!\n");
    }
    k->position = n->position;
  }
}

}  // namespace

// Has to run when a bead joins or leaves a side, since update_knotlist does not resize the array.
// An empty side still gets one allocated knot, but its count is 0.
void make_knotlist(side_record* side) {
  int count = 0;
  for (bead_node* n = side->beads; n; n = n->next) ++count;
  std::free(side->knots);
  side->knots = static_cast<knot*>(std::calloc(static_cast<size_t>(count ? count : 1), sizeof(knot)));
  side->count = count;
  update_knotlist(side);
}

namespace {

// Sides and samples share their index order: left, right, top, bottom. Knots are renewed before
// sampling, so colours changed straight in the corner arrays are picked up too.
void update_side_samples(gradient_tool_state* t) {
  for (int s = 0; s < 4; ++s) {
    side_record* side = side_of(t->sides[s]);
    update_knotlist(side);
    sample_knotlist(t->samples[s], side->knots, side->count);
  }
}

// Places the 21 x 21 points over the preview panel, row by row from the bottom; 32 is the panel's
// offset inside the inner demon. With a width of 256, scale 1 and origin 0, k = 0, 10 and 20 give
// x = 32, 160 and 288.
void init_mesh_positions(gradient_tool_state* t) {
  const float pw = static_cast<float>(t->size[0]), ph = static_cast<float>(t->size[1]);
  for (int j = 0; j < kSideSamples; ++j)
    for (int k = 0; k < kSideSamples; ++k) {
      float* p = t->mesh_positions + 3 * (kSideSamples * j + k);
      p[0] = (k / 20.0f * pw + 32) * t->scale + t->origin[0];
      p[1] = (j / 20.0f * ph + 32) * t->scale + t->origin[1];
      p[2] = 0;
    }
}

// Each point is the mean of two blends: H between left and right at its height, V between bottom
// and top at its column. With left 0 and the other three sides 1, the middle gets H = 0.5 and V =
// 1, so 0.75. At a corner both blends give that corner's colour.
void update_mesh_colors(gradient_tool_state* t) {
  const float *left = t->samples[0], *right = t->samples[1], *top = t->samples[2], *bottom = t->samples[3];
  for (int j = 0; j < kSideSamples; ++j)
    for (int k = 0; k < kSideSamples; ++k) {
      const float u = k / 20.0f, v = j / 20.0f;
      float* c = t->mesh_colours + 3 * (kSideSamples * j + k);
      for (int ch = 0; ch < 3; ++ch) {
        const float H = left[3 * j + ch] + (right[3 * j + ch] - left[3 * j + ch]) * u;
        const float V = bottom[3 * k + ch] + (top[3 * k + ch] - bottom[3 * k + ch]) * v;
        c[ch] = V + (H - V) * 0.5f;
      }
    }
}

void draw_mesh(gradient_tool_state* t) {
  if (!widget_visible(t->inner)) return;
  set_win_do(t->inner);
  // The counts are squares, not points: 20 squares along an edge need the 21 samples.
  draw_squaremesh(20, 20, t->mesh_positions, t->mesh_colours);
}

// The order matters: the mesh colours are computed from the side samples, and the drawing uses the
// mesh colours.
void redo_panel(gradient_tool_state* t) {
  update_side_samples(t);
  update_mesh_colors(t);
  draw_mesh(t);
}

void draw_bead(demon* bead) {
  bead_record* b = bead_of(bead);
  if (!b || !widget_visible(bead)) return;
  set_win_do(bead);
  // The centre is stored for ring and bead_pick, which work from the last visible drawing rather
  // than from the box.
  b->centre[0] = bead->box[0] + bead->box[2] / 2;
  b->centre[1] = bead->box[1] + bead->box[3] / 2;
  gfx::c3f(b->colour);
  gfx::circfi(b->centre[0], b->centre[1], b->selected ? b->large_radius : b->small_radius);
}

int bead_draw(object* o, void* sender, void* record, void*) {
  demon_draw(o, sender, record);
  draw_bead(static_cast<demon*>(o));
  return 0;
}

// For a corner bead, colour points into the tool state, so this write changes the gradient itself.
// Both knots are brought along so that the two sides meeting there agree.
int bead_set(object* o, void*, void* colour, void*) {
  bead_record* b = bead_of(static_cast<demon*>(o));
  if (!b || !colour) return 0;
  ccopy(static_cast<const float*>(colour), b->colour);
  for (knot* k : {b->left_knot, b->right_knot})
    if (k) ccopy(b->colour, &k->r);
  draw_bead(static_cast<demon*>(o));
  return 0;
}

int bead_select_mark(object* o, void*, void* flag, void*) {
  bead_record* b = bead_of(static_cast<demon*>(o));
  if (!b) return 0;
  // Only null or not null counts; the pointer is never followed, which lets select_bead pass a
  // bare 1.
  b->selected = flag ? 1 : 0;
  draw_bead(static_cast<demon*>(o));
  return 0;
}

int radius(const bead_record* b) { return b->selected ? b->large_radius : b->small_radius; }

// The ring round a bead in the overlay planes: value 2 shows it, 0 erases it.
void ring(display_object* o, int value) {
  auto* bead = static_cast<demon*>(o);
  bead_record* b = bead_of(bead);
  if (!b) return;
  o->hilited = value ? 255 : 0;
  set_win_do(bead);
  gl_set_draw_mode(0, 1);
  gl_set_overlay_draw_value(value);
  // One pixel outside the disc. Erasing draws the same circle with value 0, so it removes the ring
  // only if the radius has not changed since.
  gfx::circi(b->centre[0], b->centre[1], radius(b) + 1);
  gl_set_draw_mode(0, 0);
}
int ring_on(display_object* o) { return ring(o, 2), 0; }
int ring_off(display_object* o) { return ring(o, 0), 0; }

int bead_box_in(object* o, void*, void*, void*) { return send_message(static_cast<demon*>(o), kMsgDemonHilite); }
int bead_box_out(object* o, void*, void*, void*) { return send_message(static_cast<demon*>(o), kMsgDemonDehilite); }

// The first bead asked tests itself, then its later siblings until one is hit. Each sibling is
// sent the message with itself as sender, which stops it from asking the rest again.
int bead_pick(object* o, void* sender, void* argument, void*) {
  auto* bead = static_cast<demon*>(o);
  auto* record = static_cast<event*>(argument);
  bead_record* b = bead_of(bead);
  if (!b || !record) return 0;
  record->picked = nullptr;
  const int dx = record->x - b->centre[0], dy = record->y - b->centre[1], r = radius(b);
  // With size 20 the radii are 4 and 8: a press 5 across and 5 up gives 50, a hit on a selected
  // bead (64) but a miss on an unselected one (16).
  if (dx * dx + dy * dy < r * r) {
    record->picked = bead;
    return 0;
  }
  if (sender == bead) return 0;  // asked by the first sibling, which asks the rest
  for (demon* k = bead->next_sibling; k && !record->picked; k = k->next_sibling) send_message(k, kMsgPick, k, record);
  return 0;
}

// Corner beads belong to two sides and stay, unless the corner holding them
// goes; any other bead leaves its side, whose knots are made again.
int bead_destroy(object* o, void* sender, void* record, void*) {
  auto* bead = static_cast<demon*>(o);
  bead_record* b = bead_of(bead);
  if (b && b->corner && sender != bead->parent) return 0;
  // The bead is taken out of the list before the knots are counted anew, so the new array has no
  // place for it.
  if (b && !b->corner)
    if (side_record* side = side_of(bead->parent); side && unlink_bead(&side->beads, bead)) make_knotlist(side);
  return demon_destroy(o, sender, record);
}

}  // namespace

// The record stays the caller's: the bead only points to it, so it must outlive the bead, and the
// destroy procedure does not free it.
demon* create_bead_demon(demon* parent, int size, bead_record* b) {
  generic_demon* bead = create_generic_demon(nullptr, size, size);
  bead->user_data = b;
  b->small_radius = static_cast<int>(0.2 * size);
  b->large_radius = static_cast<int>(0.4 * size);
  bead->procedures[kGenDraw] = bead_draw;
  bead->procedures[kGenSet] = bead_set;
  bead->procedures[kGenSpecial] = bead_select_mark;
  bead->procedures[kGenBoxIn] = bead_box_in;
  bead->procedures[kGenBoxOut] = bead_box_out;
  bead->procedures[kGenPick] = bead_pick;
  bead->procedures[kGenDestroy] = bead_destroy;
  bead->hilite = ring_on;
  bead->dehilite = ring_off;
  add_demon(bead, parent);
  set_demon(bead, parent, 0, 0);
  return bead;
}

namespace {

// Selecting changes the bead's radius, and ring erases only at the present one. The ring is
// therefore cleared before the change at the old radius and after it at the new.
int corner_select(object* o, void*, void*, void*) {
  auto* corner = static_cast<demon*>(o);
  auto* c = static_cast<corner_record*>(corner->user_data);
  send_message(c->bead_demon, kMsgDemonDehilite);
  send_message(c->inner, kMsgSpecial, corner, c->bead_demon);
  send_message(c->bead_demon, kMsgDemonDehilite);
  return 0;
}

demon* create_corner_demon(demon* inner, int x, int y, float* colour) {
  generic_demon* corner = create_generic_demon(nullptr, 20, 20);
  auto* c = static_cast<corner_record*>(std::calloc(1, sizeof(corner_record)));
  // The bead gets the address of the corner's colour in the tool state, not a copy, so edits reach
  // report and grad_demon_get without another step.
  c->bead.colour = colour;
  c->bead.corner = 1;
  c->inner = inner;
  corner->user_data = c;
  add_demon(corner, inner);
  set_demon(corner, inner, x, y);
  c->bead_demon = create_bead_demon(corner, 20, &c->bead);
  corner->procedures[kGenB1Down] = corner_select;
  corner->procedures[kGenB1Double] = corner_select;
  return corner;
}

demon* corner_bead(demon* corner) { return static_cast<corner_record*>(corner->user_data)->bead_demon; }

// Both corner beads must exist already. The first sits at position 0 and the second at 1, which
// fixes the direction of the samples: bottom to top on the upright bars, left to right on the
// others.
demon* create_side_demon(demon* inner, int x, int y, int w, int h, int type, demon* first, demon* second) {
  generic_demon* d = create_generic_demon(nullptr, w, h);
  auto* s = static_cast<side_record*>(std::calloc(1, sizeof(side_record)));
  s->inner = inner;
  s->type = type;
  s->horizontal = type < 2;
  d->user_data = s;
  add_demon(d, inner);
  set_demon(d, inner, x, y);
  insert_bead(&s->beads, first, 0.0f);
  insert_bead(&s->beads, second, 1.0f);
  make_knotlist(s);
  return d;
}

// The 12 floats live on the stack, so a receiver that needs them later must copy them. An entry
// with its own argument gets that instead. The next link is read before sending, so the entry is
// not touched afterwards.
void report(gradient_tool_state* t) {
  float value[12];
  ccopy(t->top_left, value), ccopy(t->top_right, value + 3), ccopy(t->bottom_left, value + 6),
      ccopy(t->bottom_right, value + 9);
  for (ic* e = t->receivers; e;) {
    ic* next = e->next;
    send_message(e->receiver, e->code, e->sender, e->argument ? e->argument : value);
    e = next;
  }
}

// Closing the colour tool ends the selection, and clearing the pointer lets the next selected bead
// open a new one.
void color_tool_destroyed(void* state) {
  auto* t = static_cast<gradient_tool_state*>(state);
  if (t->panel) set_win_do(t->panel);
  deselect_all(t);
  t->colour_tool = nullptr;
}

void make_color_tool(gradient_tool_state* t) {
  if (t->colour_tool) return;
  ic* receivers = nullptr;
  // The sender is still null because the tool is created from this very list; it is filled in once
  // the tool exists.
  add_ic(&receivers, nullptr, t->inner, kMsgSetValue, nullptr);
  char title[128];
  std::snprintf(title, sizeof title, "%s Gradient Color", t->name);
  iris_window_demon* tool =
      create_color_demon(t->origin[0] + static_cast<int>((t->size[0] + 64) * t->scale) + 20, t->origin[1], 400, 0, 1,
                         nullptr, receivers, title, color_tool_destroyed, t);
  if (!tool) return;
  receivers->sender = tool;
  t->colour_tool = tool;
  add_demon(tool, inq_demon_god());
  // bead_colour must be set before this point, as select_bead does, for the tool to open on the
  // colour of the chosen bead.
  send_message(tool, kMsgSetValue, t->inner, t->bead_colour);
  event draw{};
  draw.code = kMsgDemonDraw;
  send_message(tool, kMsgDemonDraw, nullptr, &draw);
  set_win_do(t->inner);
}

// Takes one colour of three floats, from the colour tool or from select_bead, and gives it to
// every selected bead before the preview is redone.
int grad_set_bead_colors(object* o, void*, void* colour, void*) {
  gradient_tool_state* t = state_of(static_cast<demon*>(o));
  if (!t || !colour) return 0;
  ccopy(static_cast<const float*>(colour), t->bead_colour);
  for (bead_node* n = t->selected; n; n = n->next) send_message(n->bead, kMsgSetValue, t->inner, t->bead_colour);
  redo_panel(t);
  return 0;
}

// Only the selection is dropped; colours already changed stay changed.
void kill_all(gradient_tool_state* t) {
  deselect_all(t);
  draw_self(t->inner);
}

// Two kinds of message arrive here and the sender tells them apart: from the yes/no demon the
// argument is a string, otherwise it is the bead to toggle. The test must come before either cast.
int grad_demon_special(object* o, void* sender, void* argument, void*) {
  gradient_tool_state* t = state_of(static_cast<demon*>(o));
  if (!t) return 0;
  if (sender == t->yes_no) {
    const char* a = static_cast<const char*>(argument);
    if (a && !std::strcmp(a, "Y")) report(t);
    if (a && !std::strcmp(a, "N")) kill_all(t);
    return 0;
  }
  select_bead(t, static_cast<demon*>(argument));
  return 0;
}

int grad_demon_draw(object* o, void* sender, void* record, void*) {
  auto* inner = static_cast<demon*>(o);
  gradient_tool_state* t = state_of(inner);
  demon_draw(o, sender, record);
  if (!t) return 0;
  // The mesh points include the origin, so it is read again at each drawing and the positions are
  // worked out anew; otherwise the mesh would stay behind when the box moves.
  t->origin[0] = inner->box[0];
  t->origin[1] = inner->box[1];
  update_side_samples(t);
  init_mesh_positions(t);
  update_mesh_colors(t);
  draw_mesh(t);
  return 0;
}

void take_value(gradient_tool_state* t, const float* v) {
  ccopy(v, t->top_left), ccopy(v + 3, t->top_right), ccopy(v + 6, t->bottom_left), ccopy(v + 9, t->bottom_right);
}

// Takes all four corners as 12 floats. The beads point at these arrays and so change colour
// without a message; their knots follow in update_side_samples.
int grad_demon_set(object* o, void*, void* value, void*) {
  gradient_tool_state* t = state_of(static_cast<demon*>(o));
  if (!t || !value) return 0;
  take_value(t, static_cast<const float*>(value));
  update_side_samples(t);
  update_mesh_colors(t);
  draw_self(static_cast<demon*>(o));
  return 0;
}

int grad_demon_get(object* o, void*, void* out, void*) {
  gradient_tool_state* t = state_of(static_cast<demon*>(o));
  if (!t || !out) return 0;
  auto* v = static_cast<float*>(out);
  ccopy(t->top_left, v), ccopy(t->top_right, v + 3), ccopy(t->bottom_left, v + 6), ccopy(t->bottom_right, v + 9);
  return 0;
}

// The state must still be alive here, because the colour tool was given color_tool_destroyed with
// the same state, and that clears the pointer in it.
void grad_demon_close(void* state) {
  auto* t = static_cast<gradient_tool_state*>(state);
  if (t->colour_tool) send_message(t->colour_tool, kMsgDestroy);
  if (t->close) t->close(t->close_argument);
}

int panel_deselect(object* o, void*, void*, void*) {
  if (gradient_tool_state* t = state_of(static_cast<demon*>(o))) deselect_all(t);
  return 0;
}

float* floats(int n) { return static_cast<float*>(std::calloc(static_cast<size_t>(n), sizeof(float))); }

// The preview panel: a press on it deselects every bead.
generic_demon* make_panel_demon(gradient_tool_state* t, int w, int h) {
  generic_demon* panel = create_generic_demon(nullptr, w, h);
  panel->user_data = t;
  panel->procedures[kGenB1Down] = panel_deselect;
  panel->procedures[kGenB1Double] = panel_deselect;
  return panel;
}

}  // namespace

// Keeps the list in ascending position, which sample_knotlist relies on. A bead equal to one
// already there goes in front of it.
void insert_bead(bead_node** list, demon* bead, float position) {
  auto* node = static_cast<bead_node*>(std::calloc(1, sizeof(bead_node)));
  node->position = position;
  node->bead = bead;
  bead_node** at = list;
  bead_node* previous = nullptr;
  while (*at && (*at)->position < position) previous = *at, at = &(*at)->next;
  node->next = *at;
  node->previous = previous;
  if (*at) (*at)->previous = node;
  *at = node;
  // A corner bead has a node in each of its two sides; this field keeps the one inserted last.
  if (bead_record* b = bead_of(bead)) b->node = node;
}

// Frees the node but not the bead, and returns 0 if the bead is not listed. It serves both the
// sides' lists and the selection.
int unlink_bead(bead_node** list, demon* bead) {
  for (bead_node** at = list; *at; at = &(*at)->next)
    if ((*at)->bead == bead) {
      bead_node* n = *at;
      *at = n->next;
      if (n->next) n->next->previous = n->previous;
      std::free(n);
      return 1;
    }
  return 0;
}

// Walks the 21 samples and the knot intervals together, mixing the two knots around each sample.
// With no knots the samples are left as they were.
void sample_knotlist(float* samples, const knot* knots, int count) {
  if (count < 1) return;
  int s = 0;
  float B = knots[0].position, A = count > 1 ? knots[1].position : B;
  for (int j = 0; j < kSideSamples; ++j) {
    const float t = j / 20.0f;
    // With knots at 0, 0.5 and 1, sample 11 (0.55) moves on to the second interval and F becomes
    // 0.05 / 0.5 = 0.1. The limit on s keeps s + 1 inside the array, so the last interval serves
    // to the end.
    if (t > A && s + 2 < count) {
      ++s;
      B = A;
      A = knots[s + 1].position;
    }
    // Equal positions would divide by zero. With a single knot both ends are the same one, so F
    // has no effect and the side has one flat colour.
    const float F = A == B ? B : (t - B) / (A - B);
    const knot& a = knots[s];
    const knot& b = count > 1 ? knots[s + 1] : knots[s];
    samples[3 * j] = a.r + (b.r - a.r) * F;
    samples[3 * j + 1] = a.g + (b.g - a.g) * F;
    samples[3 * j + 2] = a.b + (b.b - a.b) * F;
  }
}

// Toggles a bead. The first one selected lends its colour to the colour tool, which is opened if
// needed.
void select_bead(gradient_tool_state* t, demon* bead) {
  bead_record* b = bead_of(bead);
  if (!b) return;
  if (!b->selected) {
    if (!t->selected) {
      ccopy(b->colour, t->bead_colour);
      if (t->colour_tool) {
        send_message(t->colour_tool, kMsgSetValue, t->inner, t->bead_colour);
        set_win_do(t->inner);
      } else {
        make_color_tool(t);
      }
    }
    send_message(bead, kMsgSpecial, nullptr, reinterpret_cast<void*>(1));
    // The selection has nodes of its own; those in the sides' lists are not touched.
    auto* node = static_cast<bead_node*>(std::calloc(1, sizeof(bead_node)));
    node->bead = bead;
    node->next = t->selected;
    if (t->selected) t->selected->previous = node;
    t->selected = node;
    // A bead added to an existing selection takes the current colour at once, so all selected
    // beads share it.
    grad_set_bead_colors(t->inner, nullptr, t->bead_colour, nullptr);
  } else if (unlink_bead(&t->selected, bead)) {
    send_message(bead, kMsgSpecial, nullptr, nullptr);
  }
}

void deselect_all(gradient_tool_state* t) {
  while (bead_node* n = t->selected) {
    // The node leaves the list before its bead is told, so the list never holds a bead already
    // unmarked.
    t->selected = n->next;
    send_message(n->bead, kMsgSpecial, nullptr, nullptr);
    std::free(n);
  }
}

// Builds the window from the corners inwards. Once this succeeds the receiver list belongs to the
// tool and is freed with it; if the window cannot be made, null is returned and the list is not
// freed here.
iris_window_demon* create_grad_demon(int x, int y, int, int, ic* receivers, const char* name,
                                     callback_function close, void* close_argument, const float* initial) {
  auto* t = static_cast<gradient_tool_state*>(std::calloc(1, sizeof(gradient_tool_state)));
  if (!t) return nullptr;
  const bool small = gl_small_screen() != 0;
  const int pw = small ? 160 : 256, ph = small ? 125 : 200;
  t->size[0] = pw, t->size[1] = ph;
  t->scale = 1.0f;
  t->receivers = receivers;
  t->close = close;
  t->close_argument = close_argument;
  copy_bounded(t->name, sizeof t->name, name ? name : "");
  // Without initial values the corners stay black, as the state is zeroed.
  if (initial) take_value(t, initial);
  iris_window_demon* window =
      create_iris_window_demon(nullptr, x, y, pw + 64, ph + 113, "Gradient Tool", grad_demon_close, t);
  if (!window) {
    std::free(t);
    return nullptr;
  }
  window->user_data = t;
  generic_demon* inner = create_generic_demon(nullptr, pw + 64, ph + 113);
  inner->user_data = t;
  t->inner = inner;
  add_demon(inner, window);
  set_demon(inner, window, 0, 0);
  t->corners[0] = create_corner_demon(inner, 8, ph + 36, t->top_left);
  t->corners[1] = create_corner_demon(inner, pw + 36, ph + 36, t->top_right);
  t->corners[2] = create_corner_demon(inner, 8, 8, t->bottom_left);
  t->corners[3] = create_corner_demon(inner, pw + 36, 8, t->bottom_right);
  demon *tl = corner_bead(t->corners[0]), *tr = corner_bead(t->corners[1]), *bl = corner_bead(t->corners[2]),
        *br = corner_bead(t->corners[3]);
  // The bars fill the gaps between the corners: with a height of 200 the left bar runs from 28 to
  // 236, where the top corner begins.
  t->sides[0] = create_side_demon(inner, 8, 28, 20, ph + 8, 2, bl, tl);
  t->sides[1] = create_side_demon(inner, pw + 36, 28, 20, ph + 8, 3, br, tr);
  t->sides[3] = create_side_demon(inner, 28, 8, pw + 8, 20, 1, bl, br);
  t->sides[2] = create_side_demon(inner, 28, ph + 36, pw + 8, 20, 0, tl, tr);
  generic_demon* panel = make_panel_demon(t, pw, ph);
  add_demon(panel, inner);
  set_demon(panel, inner, 32, 32);
  t->panel = panel;
  char title[128];
  std::snprintf(title, sizeof title, "%s Gradient", t->name);
  ic answer{};
  answer.code = kMsgSpecial;
  answer.receiver = inner;
  if (generic_demon* yes = create_yes_no_demon(nullptr, pw + 48, 45, title, 0, 255, 0, 0, &answer)) {
    t->yes_no = yes;
    add_demon(yes, inner);
    set_demon(yes, inner, 8, ph + 60);
  }
  inner->procedures[kGenDraw] = grad_demon_draw;
  // The inner demon's set takes one colour for the selected beads, while the window's set takes
  // the whole gradient.
  inner->procedures[kGenSet] = grad_set_bead_colors;
  inner->procedures[kGenSpecial] = grad_demon_special;
  window->procedures[kGenSet] = grad_demon_set;
  window->procedures[kGenGet] = grad_demon_get;
  window->procedures[kGenDestroy] = grad_demon_destroy;
  // These buffers must be in place before the updates below, which write to them without a check.
  t->mesh_positions = floats(kMeshPoints * 3);
  t->mesh_colours = floats(kMeshPoints * 3);
  for (float*& s : t->samples) s = floats(kSideSamples * 3);
  t->origin[0] = inner->box[0];
  t->origin[1] = inner->box[1];
  init_mesh_positions(t);
  update_side_samples(t);
  update_mesh_colors(t);
  return window;
}

int grad_demon_destroy(object* o, void* sender, void* record, void*) {
  auto* window = static_cast<demon*>(o);
  gradient_tool_state* t = state_of(window);
  window->user_data = nullptr;  // a second destroy finds nothing to free
  // Beads and sides go with the window; their records are freed after.
  std::vector<void*> records;
  if (t) {
    // Clearing these makes the procedures of both demons do nothing if a message reaches them
    // while the window is being taken down.
    t->inner->user_data = nullptr;
    t->panel->user_data = nullptr;
    // The beads are sent messages here, so this must come before the window destroys them.
    deselect_all(t);
    // A corner's record contains its bead's record, and bead_destroy reads that during the
    // window's destruction, so it is only noted down here and freed afterwards.
    for (demon* c : t->corners) records.push_back(c->user_data);
    for (demon* s : t->sides) {
      side_record* side = side_of(s);
      while (side->beads) unlink_bead(&side->beads, side->beads->bead);
      std::free(side->knots);
      records.push_back(side);
    }
  }
  const int result = iris_demon_destroy(o, sender, record);
  if (t) {
    for (void* r : records) std::free(r);
    std::free(t->mesh_positions);
    std::free(t->mesh_colours);
    for (float* s : t->samples) std::free(s);
    destroy_iclist(&t->receivers);
    std::free(t);
  }
  return result;
}

}  // namespace orvane
