#pragma once
// A title file read whole into plain records before anything of the title in
// memory changes: every version's layout is checked here (counts against
// what the file can hold, tags, indices, doubles a float can hold, strings
// that end inside their fields) and converted to the current in-memory
// shapes; the loader then builds the title from the records alone.
#include <cstdint>
#include <string>
#include <vector>

#include "core/vector.h"
#include "keyframer/keyframer.h"
#include "render_output/render_setup.h"
#include "scene/camera.h"
#include "text/motion_keyframe.h"
#include "text_style/surface.h"
#include "keyframer/warp_keys.h"
#include "warp/warp.h"

namespace orvane {

enum tle_version : int { kTle10 = 0, kTle102 = 1, kTle13 = 2, kTle15 = 3, kTle201 = 4, kTle23 = 5 };
inline constexpr int kTleVersions = 6;
inline constexpr size_t kTleHeaderSize = 256;
extern const char* const tle_version_lines[kTleVersions];

// The index of the header's version line, -1 when it matches none.
int tle_match_header(const uint8_t* header, size_t size);

// The byte layout of every record of the title files, field by field in file
// order (padding left out); a row without a field opens a record and gives
// its size. Kept equal to the outside codec's by the database tests.
struct tle_field {
  const char* record;
  const char* field;
  size_t offset;     // in the record; the record's size on its opening row
  char type;         // 'd' double, 'f' float32, 'i' int32, 'h' int16, 's' chars, 'r' a record
  int count;         // of the type
  const char* part;  // the record of an 'r'
};
extern const tle_field tle_layout[];
extern const size_t tle_layout_rows;

struct tle_object {
  vector position, scale, forward, up;
  matrix local;
  int32_t tag;
};

struct tle_letter {
  tle_object o;
  int32_t code;
  int32_t external;  // -1 for an ordinary character
  bool has_rect[3];
  float rect[3][6];
  float advance_scale, vertical_offset;
};

struct tle_line {
  tle_object o;
  float left_offset;
  std::vector<tle_letter> letters;
};

struct tle_style_key {
  int32_t unset[3];
  surface s;
  int32_t time;
};

struct tle_block {
  tle_object o;
  int32_t justification;
  float left_margin, right_margin;
  vector origin;
  int32_t path_on, orientation_mode, path_open, surface_mode;
  std::vector<tle_line> lines;
  std::vector<object_keyframe> motion;  // links unset
  std::vector<tle_style_key> styles;
};

struct tle_attribute {
  float point_size;
  char font[256];
  surface s;
};

struct tle_camera {
  vector position;
  float focal_length;
  float window[6];
  int16_t type;
  matrix matrices[4];  // screen-to-view, view-to-screen, world-to-view, view-to-world
};

struct tle_moves_block {
  int16_t present;
  float floats[22];  // pivot and anchor (6), then the 16 geometry floats
};

struct tle_span {
  size_t offset = 0, size = 0;
};

struct tle_section {
  const char* name;
  tle_span span;  // in the body
};

struct tle_title {
  tle_version version = kTle23;
  std::vector<tle_attribute> attributes;
  std::vector<tle_block> blocks;
  int32_t current_cell = 0;
  int32_t words[3] = {};
  std::vector<keyframing::master_keyframe> masters;  // links unset
  surface_color background = {};
  bool background_keys = false;  // 2.0.1 on: the background block's part
  int32_t background_mode = 0;
  std::vector<tle_style_key> background_styles;
  tle_camera camera = {};
  std::vector<camera_keyframe> camera_keys;  // links unset
  bool has_resolution = false;               // 1.0
  int32_t resolution[2] = {};
  bool has_target = false;
  rendering::target_state target = {};  // the file's fields only
  bool has_page_mode = false;
  int32_t page_mode = 0, fade_time = 0;
  bool has_moves = false;
  int32_t moves_present = 0;
  std::vector<tle_moves_block> moves;
  int32_t moves_camera_flag = 0;
  tle_camera moves_camera = {};
  bool has_lights = false;
  tle_span lights;
  bool has_roll_crawl = false;
  int32_t roll_marker = 0;
  int16_t roll[8] = {};
  float roll_durations[2] = {};
  bool has_motion_paths = false;
  int32_t motion_paths = 0;
  bool has_snap = false;
  int16_t snap[3] = {};
  float grid_size = 0;
  int32_t rotation_step = 0;
  bool has_external = false;
  tle_span external;
  bool has_warp = false;
  int32_t warp_on = 0;
  warp_mesh_state mesh = {};
  std::vector<keyframing::warp_keyframe> warp_keys;  // links unset
  // The target's kind was none the program renders to: the window stands in
  // and the output size stays.
  bool target_kind_repaired = false;
  // Said when the title is built: what the old layouts' conversions changed.
  std::vector<std::string> messages;
  // Where the file's sections stand, and its counts (body offsets), in file
  // order.
  std::vector<tle_section> sections;
  std::vector<size_t> counts;
};

// Reads the body after the header. 0 and the title; -1 and the name of the
// section that broke, with why, in *section.
int tle_parse(const uint8_t* data, size_t size, tle_version version, tle_title* out, std::string* section);

// The body readers of each version, as tle_parse with that version; the
// table holds them by the index of the matching version line.
typedef int (*tle_loader)(const uint8_t* body, size_t size, tle_title* out, std::string* section);
int titler_load_v1_dbase(const uint8_t* body, size_t size, tle_title* out, std::string* section);
int titler_load_v102_dbase(const uint8_t* body, size_t size, tle_title* out, std::string* section);
int titler_load_v3_dbase(const uint8_t* body, size_t size, tle_title* out, std::string* section);
int titler_load_v15_dbase(const uint8_t* body, size_t size, tle_title* out, std::string* section);
int titler_load_v201_dbase(const uint8_t* body, size_t size, tle_title* out, std::string* section);
int titler_load_v23_dbase(const uint8_t* body, size_t size, tle_title* out, std::string* section);
inline constexpr int kTleVersionCount = 6;
extern const tle_loader tle_loaders[kTleVersionCount];

// Every surface colour of a title (attributes, style keys, background).
template <typename F>
void tle_each_surface_color(tle_title& t, F f) {
  auto surf = [&](surface& s) {
    f(s.fill.color);
    f(s.outline.color);
    f(s.dropshadow.color);
  };
  for (tle_attribute& a : t.attributes) surf(a.s);
  for (tle_block& b : t.blocks)
    for (tle_style_key& k : b.styles) surf(k.s);
  f(t.background);
  for (tle_style_key& k : t.background_styles) surf(k.s);
}

}  // namespace orvane
