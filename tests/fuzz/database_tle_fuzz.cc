// A fuzzed title file loaded into the editor as the titler's load does:
// whatever the file holds, the load stays defined, a file it refuses
// leaves the title exactly as it was (the title written out before and
// after compares equal), and a title it loads saves into a file that loads
// again. Files that name a recorder are only checked, not
// loaded, so that no run reaches out to a host; questions are answered no,
// so that no program a file names runs. The editor starts once; after each
// input the title is cleared as the Clear command clears it and must again
// be the title of the start, so that no input sees what an earlier one left.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_temp.h"
#include "core/gl.h"
#include "core/system.h"
#include "core/widget_services.h"
#include "database/install_prefs.h"
#include "output_format/output_resolution.h"
#include "database/title_file.h"
#include "database/title_parse.h"
#include "keyframer/panel.h"
#include "platform/gfx/gfx.h"
#include "scene/camera.h"
#include "render_output/install.h"
#include "titler/editor/external_input.h"
#include "titler/editor/startup.h"
#include "titler/editor/title_commands.h"
#include "titler/editor/titler.h"
#include "widgets/api/widget_api.h"

namespace {

using namespace orvane;

std::string dir;

std::string& start_bytes() {
  static std::string bytes;
  return bytes;
}
struct camera_placement {
  vector position;
  float focal_length, window[6];
  int16_t type;
  matrix object, to[4];
  void take(const camera* c) {
    position = c->base.position;
    std::memcpy(object, c->base.local, sizeof(matrix));
    focal_length = c->focal_length;
    std::memcpy(window, c->window, sizeof window);
    type = c->type;
    const float* from[4] = {c->screen_to_view, c->view_to_screen, c->world_to_view, c->view_to_world};
    for (int m = 0; m < 4; ++m) std::memcpy(to[m], from[m], sizeof(matrix));
  }
  void put(camera* c) const {
    c->base.position = position;
    std::memcpy(c->base.local, object, sizeof(matrix));
    c->focal_length = focal_length;
    std::memcpy(c->window, window, sizeof window);
    c->type = type;
    float* into[4] = {c->screen_to_view, c->view_to_screen, c->world_to_view, c->view_to_world};
    for (int m = 0; m < 4; ++m) std::memcpy(into[m], to[m], sizeof(matrix));
  }
};
camera_placement& start_camera() {
  static camera_placement c;
  return c;
}
int* start_size() {
  static int size[2] = {0, 0};
  return size;
}

uint32_t big32(const std::string& b, size_t at) {
  return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 | uint32_t(uint8_t(b[at + 2])) << 8 |
         uint8_t(b[at + 3]);
}
int16_t big16(const std::string& b, size_t at) { return int16_t(uint8_t(b[at]) << 8 | uint8_t(b[at + 1])); }
void put16(std::string& b, size_t at, int v) {
  b[at] = char(v >> 8);
  b[at + 1] = char(v);
}

// Every clear takes the default font again (a copy of the kept reading of an
// unchanged file), and a title naming a font that is not there falls back to
// it: the first 128 characters of the usual default, as a font file of their
// own, keep that copy small. Empty when the font is not found or not as
// expected.
std::string ascii_default_font(const std::string& folder) {
  const char* fonts = std::getenv("ORVANE_FONT_DIR");
  if (!fonts) return "";
  std::FILE* in = std::fopen((std::string(fonts) + "/NimbusRoman-Regular.kfnt").c_str(), "rb");
  if (!in) return "";
  std::string b;
  char block[4096];
  for (size_t n; (n = std::fread(block, 1, sizeof block, in)) > 0;) b.append(block, n);
  std::fclose(in);
  constexpr size_t kHeader = 344, kChar = 152;
  if (b.size() < kHeader || big16(b, 312) != 0 || big16(b, 316) < 128) return "";
  size_t at = kHeader;
  for (int code = 0; code < 128; ++code) {
    if (at + kChar > b.size()) return "";
    const auto count = [&](size_t field, size_t unit) {
      return big32(b, at + field) ? unit * size_t(std::max<int16_t>(big16(b, at + field + 4), 0)) : 0;
    };
    at += kChar + count(4, 12) + count(12, 2) + count(20, 4) + count(28, 2);
  }
  if (at > b.size()) return "";
  std::string cut = b.substr(0, at);
  put16(cut, 312, 0);
  put16(cut, 314, 127);
  put16(cut, 316, 128);
  for (size_t k = 332; k < 336; ++k) cut[k] = 0;  // no name table
  const std::string name = folder + "/ascii";
  std::FILE* out = std::fopen((name + ".kfnt").c_str(), "wb");
  if (!out) return "";
  const bool written = std::fwrite(cut.data(), 1, cut.size(), out) == cut.size();
  return std::fclose(out) == 0 && written ? name : "";
}

int only_clearing(const char* question) { return question && std::strstr(question, "Delete the database?") ? 255 : 0; }

void start() {
  static bool started = [] {
    setenv("ORVANE_DISPLAY", "headless", 0);
    dir = fuzz_temp::make_folder("orvane-tle-fuzz");
    const std::string ascii = ascii_default_font(dir);
    setenv("ORVANE_DEFAULT_FONT", ascii.empty() ? "NimbusRoman-Regular" : ascii.c_str(), 0);
    // The external characters' table is a global: its records would
    // otherwise outlive it and read as leaks at exit.
    std::atexit([] { external_input_forget(); });
    setenv("HOME", dir.c_str(), 1);
    setenv("ORVANE_TEMP_DIR", dir.c_str(), 1);
    gfx::reset();
    // Every clear and load redraws the editor's windows, which no check
    // here looks at: their pixels were most of what an input cost.
    gfx::settings().screen_width = 320;
    gfx::settings().screen_height = 256;
    gfx::settings().draw_pixels = false;
    install_widget_library();
    install_output_resolution();
    install_titler();
    keyframing::install_keyframer();
    rendering::install_render_pipeline();
    preferences::install_preferences();
    title_files::install_title_files();
    if (system_init() == -1) std::abort();
    static char name[] = "orvane";
    static char* argv[] = {name, nullptr};
    if (init_application(1, argv) != 0) std::abort();
    setQuibBatchMode();
    widget_services w = current_widget_services();
    w.ask_yes_no = only_clearing;
    install_widget_services(w);
    // The title every input starts from: a cleared one.
    titler_clear(the_titler);
    upref_get_output_res(&start_size()[0], &start_size()[1]);
    start_camera().take(the_titler->edit_camera);
    start_bytes() = title_files::titler_dbase_bytes(the_titler, false);
    return true;
  }();
  (void)started;
}

// Back to the title of the start: the clear, the external characters'
// table, which a title's section fills and a clear keeps, and the edit
// camera, which a clear leaves where a title with another output size put
// it (the clear database then places it from there). Drawing is held: the
// cleared title's windows are the same after every input, and drawing them
// was most of what the reset cost; the next input's load draws them again.
void reset(titler* t) {
  gl_hold_drawing(true);
  int w = 0, h = 0;
  upref_get_output_res(&w, &h);
  if (w != start_size()[0] || h != start_size()[1]) upref_set_output_res(start_size()[0], start_size()[1]);
  titler_clear(t);
  external_input_forget();
  start_camera().put(t->edit_camera);
  gl_hold_drawing(false);
  if (title_files::titler_dbase_bytes(t, false) != start_bytes()) {
    std::fprintf(stderr, "the clear after an input left another title than the start's\n");
    std::abort();
  }
}

bool names_a_recorder(const uint8_t* data, size_t size) {
  if (size < kTleHeaderSize) return false;
  const int v = tle_match_header(data, kTleHeaderSize);
  if (v < 0) return false;
  tle_title title;
  std::string why;
  if (tle_parse(data + kTleHeaderSize, size - kTleHeaderSize, static_cast<tle_version>(v), &title, &why) != 0)
    return false;
  bool recorder = false;
  tle_each_surface_color(title, [&](surface_color& c) {
    recorder = recorder || (c.mode == kSurfaceImage && c.image_source.machine == 1);
  });
  return recorder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 17) return 0;
  start();
  if (names_a_recorder(data, size)) return 0;
  const std::string name = dir + "/fuzz", path = name + ".tle";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  titler* t = the_titler;
  if (title_files::titler_load_dbase(t, name.c_str()) == 0) {
    if (title_files::titler_dbase_bytes(t, false) != start_bytes()) std::abort();
  } else if (t->current_block) {
    // A loaded title is saved whole (one without blocks has nothing to
    // save), and what it saved opens again.
    const std::string again = dir + "/again";
    if (title_files::titler_save_dbase(t, again.c_str()) != 1) std::abort();
    reset(t);
    if (title_files::titler_load_dbase(t, again.c_str()) != 1) {
      std::fprintf(stderr, "a loaded title saved a file that does not load again\n");
      std::abort();
    }
  }
  reset(t);
  return 0;
}
