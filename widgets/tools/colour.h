#pragma once
// Colour arithmetic and the shaded drawings of the colour tool: RGB/HSV
// conversions, the hue disk and the square panel with their picks and
// places, the slider ramps and the Gouraud-shaded quad mesh.
//
// Colours are three floats in [0, 1]; a hue is a fraction of a turn, 0 and 1
// both red. Drawing goes into the current GL window (set_win_do first).

#include <cstdint>

#include "core/ic.h"
#include "widgets/classes/widgets.h"

namespace orvane {

struct color_tool_state;
typedef void (*color_convert)(const float* in, float* out);
typedef void (*color_place)(color_tool_state* tool);
typedef int (*color_pick)(color_tool_state* tool, int x, int y, float* out);

inline constexpr int kPanelPoints = 49;  // 7 x 7: 6 x 6 quads
inline constexpr int kRimPoints = 32;
inline constexpr int kRampPoints = 14;   // 1 x 6 quads

// One record per colour tool, the user data of its window and inner demon.
struct color_tool_state {
  float scale;
  float current[3];
  float undo[3];
  int mode;         // 0 HSV, 1 RGB
  int report_mode;  // 0 on accept, 1 every change, 2 while redrawing
  int fixed_channel, x_channel, y_channel;
  color_convert from_rgb, to_rgb;
  color_place place;
  color_pick pick;
  int origin[2];
  int size[2];
  int centre[2];
  int radius;
  float* panel_positions;  // kPanelPoints x 3
  float* panel_colors;     // kPanelPoints x 3
  float* rim;              // (kRimPoints + 1) x 2
  float* ramp_positions[3];  // kRampPoints x 3 each
  float* ramp_colors[3];
  int cursor[2];
  ic* receivers;
  int dragging;
  demon* sliders[3];
  demon* labels[3];
  demon* mode_switch;
  demon* view_switch;
  demon* value_fields;
  demon* inner;
  demon* yes_no;
  void* palette[2];
  char name[100];
  void* sender;
  demon* absorb_button;
};

void rgb_to_hsv(const float* in, float* out);
void hsv_to_rgb(const float* in, float* out);
void rgb_to_rgb(const float* in, float* out);

// positions: (R + 1)(C + 1) x 3 floats, row after row; colours alike.
void draw_squaremesh(int rows, int columns, const float* positions, const float* colors);
void draw_tri(const float* c1, const float* p1, const float* c2, const float* p2, const float* c3,
              const float* p3);
void draw_hsv_disk(color_tool_state* tool);
void init_pos_table(color_tool_state* tool);
void init_square_panel_positions(color_tool_state* tool);
void init_square_panel_colors(color_tool_state* tool);
void init_hsv_slider_cols(float* colors, const float* current, int channel, int steps);
void init_rgb_slider_cols(float* colors, const float* current, int channel, int steps);
void init_slider_positions(float* positions, int x, int width, int y, int height, int steps);
// 1 with the picked triple (working space) in out, 0 off the panel.
int color_disk_pick(color_tool_state* tool, int x, int y, float* out);
int color_square_pick(color_tool_state* tool, int x, int y, float* out);
void color_disk_place(color_tool_state* tool);
void color_square_place(color_tool_state* tool);
void draw_panel_cursor(int x, int y);
void erase_panel_cursor(int x, int y);

}  // namespace orvane
