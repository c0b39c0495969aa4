#pragma once
// The gradient tool: four corner colours, each a bead on two side bars, and
// a 20 x 20 preview mesh. Selecting beads opens a colour tool whose changes
// go live into them; accept reports the gradient (12 floats: top-left,
// top-right, bottom-left, bottom-right) to the receivers.

#include "core/window_demon.h"
#include "widgets/tools/colour.h"

namespace orvane {

inline constexpr int kSideSamples = 21;
inline constexpr int kMeshPoints = kSideSamples * kSideSamples;

struct bead_node;
struct knot {
  float r, g, b, position;
};
struct bead_record {
  float* colour;
  int small_radius, large_radius;
  int selected;
  int centre[2];
  bead_node* node;
  int corner;
  knot* left_knot;
  knot* right_knot;
};
struct bead_node {
  float position;
  demon* bead;
  bead_node* next;
  bead_node* previous;
};
struct side_record {
  demon* inner;
  int horizontal;
  int type;  // 0 top, 1 bottom, 2 left, 3 right
  bead_node* beads;
  knot* knots;
  int flags;
  int count;
};
struct corner_record {
  bead_record bead;
  demon* inner;
  demon* bead_demon;
};
struct gradient_tool_state {
  demon* inner;
  int origin[2];
  float scale;
  demon* corners[4];  // top-left, top-right, bottom-left, bottom-right
  demon* sides[4];    // left, right, top, bottom
  demon* panel;
  demon* yes_no;
  demon* colour_tool;
  ic* receivers;
  bead_node* selected;
  float bead_colour[3];
  float top_left[3], bottom_left[3], bottom_right[3], top_right[3];
  float* mesh_positions;
  float* mesh_colours;
  float* samples[4];  // left, right, top, bottom
  callback_function close;
  void* close_argument;
  char name[80];
  int size[2];  // the preview panel
};

iris_window_demon* create_grad_demon(int x, int y, int, int, ic* receivers, const char* name,
                                     callback_function close, void* close_argument, const float* initial);
// A bead on a side or a corner: a generic demon with the bead record.
demon* create_bead_demon(demon* parent, int size, bead_record* bead);
void insert_bead(bead_node** list, demon* bead, float position);
int unlink_bead(bead_node** list, demon* bead);
// One knot per bead of the side, in list order.
void make_knotlist(side_record* side);
void sample_knotlist(float* samples, const knot* knots, int count);
void select_bead(gradient_tool_state* state, demon* bead);
void deselect_all(gradient_tool_state* state);
// Frees the tool with its window (the window's destroy procedure).
int grad_demon_destroy(object* window, void* sender = nullptr, void* record = nullptr, void* extra = nullptr);

}  // namespace orvane
