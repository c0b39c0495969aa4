// A fuzzed ".kfnt" loaded into a font object, and every character drawn as a
// letter into a headless window: gradient fill, bevelled gradient band and
// drop shadow, highlighted, and as a sketch-mode wire outline.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/demon.h"
#include "core/gl.h"
#include "letters/font_object.h"
#include "letters/letter.h"
#include "platform/gfx/gfx.h"
#include "scene/camera.h"
#include "text_style/surface.h"
#include "text_style/text_attribute.h"
#include "text_readers_fuzz_support.h"

namespace {

using namespace orvane;

// Draws each character of a fuzzed font in three ways in a small square window. The window and
// camera are built on the first input and reused, while the font, text attribute and letters are
// made and destroyed for each input. The attribute ties the font to a fixed style from look(), and
// letters are created from it, so teardown runs from letters to attribute to font.
constexpr int kSide = 160;

// The initialiser of the static runs once per process, so later inputs get the same camera.
camera* window_camera() {
  static camera* cam = [] {
    // The last argument, 0, keeps a display already chosen in the environment.
    setenv("ORVANE_DISPLAY", "headless", 0);
    gfx::reset();
    gfx::settings().screen_width = kSide;
    gfx::settings().screen_height = kSide;
    gl_initialize();
    // Static because its address goes to the window, which outlives this initialiser.
    static iris_window_demon d = {};
    d.cls = create_object_class();
    d.box[2] = d.box[3] = kSide;
    d.window = gl_win_open(nullptr, &d, nullptr);
    const float window[2] = {kSide, kSide};
    camera_view view = {{0, 0, kSide, kSide}, gl_virtual_device(d.window)};
    camera* c = create_camera(nullptr, 0, window, 1000, &view);
    vector at = {kSide / 2.0f, kSide / 2.0f, 1000};
    send_message(&c->base.header, kMsgSetPosition, nullptr, &at);
    return c;
  }();
  return cam;
}

surface look() {
  surface s = {};
  for (surface_color* c : {&s.fill.color, &s.outline.color, &s.dropshadow.color}) {
    init_image_state(&c->image_source);
    // The twelve values cycle through 0, 0.25, 0.5, 0.75 and 1, so the corners differ and the
    // gradient has something to blend.
    for (int i = 0; i < 12; ++i) c->corners[i] = (i % 5) / 4.0f;
  }
  s.fill.color.mode = kSurfaceGradient;
  s.outline.color.mode = kSurfaceGradient;
  s.outline.thickness = -3;
  s.outline.bevel = 1;
  s.outline.bevel_angle1 = s.outline.bevel_angle2 = 0.7f;
  s.dropshadow.color.mode = kSurfaceConstant;
  s.dropshadow.offset[0] = 4, s.dropshadow.offset[1] = -4;
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > fuzztxt::kMaxInput) return 0;
  camera* cam = window_camera();
  const std::string path = fuzztxt::write_input(data, size, "display.kfnt");
  const std::string base = path.substr(0, path.size() - 5);
  font* f = create_font_object(nullptr, base.c_str(), nullptr);
  if (!f) return 0;
  const surface s = look();
  text_attribute* a = create_text_attribute(nullptr, nullptr, 120, f, &s);
  qel_font record = {};
  if (a && send_message(&f->base.header, kMsgFontGetFont, nullptr, &record)) {
    // Codes are cut to 0..255 because create_letter gets a single byte: 256 would wrap to 0 and -1
    // to 255.
    const int first = record.first_code < 0 ? 0 : record.first_code;
    const int last = record.last_code > 255 ? 255 : record.last_code;
    const vector at = {20, 30, 0};
    for (int code = first; code <= last; ++code) {
      letter* l = create_letter(nullptr, static_cast<uint8_t>(code), nullptr, &at, a);
      if (!l) continue;
      send_message(&l->base.header, kMsgDraw, cam, cam);
      send_message(&l->base.header, kMsgHilite, cam, cam);
      // The switch is not tied to a letter, so it must be off again before the next one is drawn
      // filled.
      fast_letters_on();
      send_message(&l->base.header, kMsgDraw, cam, cam);
      fast_letters_off();
      send_message(&l->base.header, kMsgDestroy);
    }
  }
  if (a) send_message(&a->header, kMsgDestroy);
  send_message(&f->base.header, kMsgDestroy);
  return 0;
}
