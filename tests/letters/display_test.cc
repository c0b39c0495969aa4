// Letters drawn in the edit window through the software GL, headless.
//
// Goldens: data/display/<name>.png are screen snapshots. To make them anew,
// run
//   ORVANE_UPDATE_GOLDENS=1 build-asan/tests/letters_tests --gtest_filter='LetterDisplay*'
// and look at each picture before committing it. A mismatch leaves the
// picture made as <name>.made.png in a folder of its own under TMPDIR (or
// /tmp), which the failure names.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "geometry/flatten.h"
#include "geometry/repair.h"
#include "geometry/tmesh.h"
#include "letters/display.h"
#include "letters/edit_window_fixture.h"
#include "letters/passes.h"
#include "letters/letter_pass_services.h"
#include "letters/services.h"
#include "support/golden_files.h"
#include "support/temp_folder.h"
#include "text/style_keyframe.h"
#include "text/text_block.h"
#include "warp/warp.h"

namespace orvane {
namespace {

using namespace testing_fixtures;

void expect_golden(const std::string& name, const std::string& made) {
  ASSERT_FALSE(made.empty()) << name << ": no snapshot";
  const std::string path = std::string(ORVANE_SOURCE_DIR) + "/tests/letters/data/display/" + name + ".png";
  if (golden::bytes_match(made, path)) return;
  // A folder of its own: runs side by side keep their pictures apart.
  const std::string folder = orvane::support::make_temp_folder("orvane-display");
  ASSERT_FALSE(folder.empty());
  EXPECT_TRUE(golden::bytes_match(made, path, folder + "/" + name + ".made.png"));
}

void set_corners(surface_color& c) {
  const float corners[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 0};
  std::copy(corners, corners + 12, c.corners);
  c.mode = kSurfaceGradient;
}

void set_constant(surface_color& c, float r, float g, float b) {
  c.mode = kSurfaceConstant;
  c.constant[0] = r, c.constant[1] = g, c.constant[2] = b;
}

int warp_on() { return 1; }
warp_mesh_state* bowed_mesh() {
  static warp_mesh_state mesh;
  init_warp_mesh_state(&mesh);
  // Top edge, (1, 1) to (0, 1): its two inner control points raised.
  mesh.points[9].y = mesh.points[10].y = 1.6f;
  return &mesh;
}

class LetterDisplayTest : public EditWindowTest {
 protected:
  void SetUp() override {
    EditWindowTest::SetUp();
    if (IsSkipped()) return;
    letter_set_alpha(1.0);
  }
  void TearDown() override {
    if (!ORVANE_TEST_HAVE_FONTS) return;
    fast_letters_off();
    text_block_set_assign_vector(0);
    for (title& t : titles_) t.destroy();
    for (font* f : fonts_) send_message(&f->base.header, kMsgDestroy);
    EditWindowTest::TearDown();
  }
  title& make(const surface& look, const char* text = "Bag", font* f = nullptr, float z = 0) {
    titles_.push_back(make_title(f ? f : built_font("NimbusSans-Regular"), text, 200, {70, 160, z}, look));
    return titles_.back();
  }
  // The block's own drawing: its display list, shadows first.
  std::string draw(title& t, camera* cam) {
    clear(cam);
    text_block_destroy_display_list(t.block);
    send_message(t.block_object(), kMsgDraw, cam, cam);
    return snapshot();
  }
  // The letter alpha holds only while the block shows a surface of its own:
  // with the letters' own attributes every draw starts at 1.
  static void show_alpha(title& t, double alpha) {
    int32_t sw = alpha < 1.0 ? 2 : 0;
    send_message(t.block_object(), kMsgBlockSetGlobalSurface, nullptr, &sw);
    letter_set_alpha(alpha);
  }
  static surface base_look() {
    surface s = default_surface();
    set_constant(s.fill.color, 0.9f, 0.8f, 0.2f);
    s.outline.thickness = -8.0f;
    s.dropshadow.offset[0] = 14.0f;
    s.dropshadow.offset[1] = -14.0f;
    s.dropshadow.offset[2] = 0.0f;
    return s;
  }
  std::deque<title> titles_;
  std::vector<font*> fonts_;
};

struct look_case {
  const char* name;
  std::function<void(surface&)> look;
  bool perspective;
  double alpha = 1.0;  // below 1: the block shows one surface for all letters
};

TEST_F(LetterDisplayTest, PartsAndCamerasMatchTheirGoldens) {
  const std::vector<look_case> cases = {
      {"fill_constant", [](surface&) {}, false},
      {"fill_gradient", [](surface& s) { set_corners(s.fill.color); }, false},
      {"outline_flat_constant", [](surface& s) { set_constant(s.outline.color, 0.8f, 0.1f, 0.1f); }, false},
      {"outline_flat_gradient", [](surface& s) { set_corners(s.outline.color); }, false},
      {"outline_bevel_constant",
       [](surface& s) {
         set_constant(s.outline.color, 0.8f, 0.1f, 0.1f);
         s.outline.bevel = 1;
       },
       false},
      {"outline_bevel_gradient",
       [](surface& s) {
         set_corners(s.outline.color);
         s.outline.bevel = 1;
       },
       false},
      {"shadow_constant",
       [](surface& s) {
         set_constant(s.outline.color, 0.8f, 0.1f, 0.1f);
         set_constant(s.dropshadow.color, 0.3f, 0.3f, 0.4f);
       },
       false},
      {"shadow_gradient",
       [](surface& s) {
         set_constant(s.outline.color, 0.8f, 0.1f, 0.1f);
         set_corners(s.dropshadow.color);
       },
       false},
      // A perspective view shows no shadow. Its eye is at the origin and its
      // near plane a focal length away, so the letters stand beyond that.
      {"perspective",
       [](surface& s) {
         set_constant(s.outline.color, 0.8f, 0.1f, 0.1f);
         s.outline.bevel = 1;
         s.outline.thickness = -12;
         set_constant(s.dropshadow.color, 0.3f, 0.3f, 0.4f);
       },
       true},
      // 1 - (1 - 0.25) x 0.5: every part drawn through a 0.625 screen door.
      {"transparent",
       [](surface& s) {
         set_constant(s.outline.color, 0.8f, 0.1f, 0.1f);
         for (float& t : s.fill.transparency) t = 0.25f;
         for (float& t : s.outline.transparency) t = 0.25f;
       },
       false, 0.5},
  };
  for (const look_case& c : cases) {
    SCOPED_TRACE(c.name);
    surface s = base_look();
    c.look(s);
    title& t = make(s, "Bag", nullptr, c.perspective ? -1200.0f : 0.0f);
    show_alpha(t, c.alpha);
    expect_golden(c.name, draw(t, c.perspective ? perspective_ : ortho_));
  }
}

TEST_F(LetterDisplayTest, HighlightSketchAndStyleKeysMatchTheirGoldens) {
  surface s = base_look();
  set_corners(s.fill.color);
  set_corners(s.outline.color);
  set_constant(s.dropshadow.color, 0.3f, 0.3f, 0.4f);

  // The middle letter highlighted over the drawn block: no shadow, no
  // per-vertex colours.
  title& lit = make(s);
  draw(lit, ortho_);
  send_message(&lit.letters[1]->base.header, kMsgHilite, ortho_, ortho_);
  expect_golden("highlight", snapshot());
  lit.destroy();

  // Sketch mode draws white wire outlines of the letters' own attribute.
  title& sketched = make(s);
  for (letter* l : sketched.letters) send_message(&l->base.header, kMsgSetAttributes, nullptr, sketched.attribute);
  fast_letters_on();
  expect_golden("sketch", draw(sketched, ortho_));
  // Through a warp mesh whose top edge bows up: points and edge midpoints
  // bent, those outside the camera window left out.
  keyframer_services warp = current_keyframer_services();
  warp.inq_warp_mesh_on = warp_on;
  warp.keyframer_get_warp_mesh_state = bowed_mesh;
  const keyframer_services saved = install_keyframer_services(warp);
  compute_warp_mesh(ortho_);
  expect_golden("sketch_warped", draw(sketched, ortho_));
  install_keyframer_services(saved);
  fast_letters_off();
  sketched.destroy();

  // Halfway from a constant key to a gradient key, with a shadow.
  title& keyed = make(s);
  surface from = s, to = s;
  set_constant(from.fill.color, 0.1f, 0.9f, 0.9f);
  set_constant(from.outline.color, 0.9f, 0.9f, 0.9f);
  for (int i = 0; i < 2; ++i) {
    style_keyframe* k = alloc_style_keyframe();
    k->surface = i ? to : from;
    k->time = i * 10;
    send_message(keyed.block_object(), kMsgBlockAddStyleKeyframe, nullptr, k);
  }
  int32_t sw = 1;
  send_message(keyed.block_object(), kMsgBlockSetGlobalSurface, nullptr, &sw);
  text_block_interpolate_surface_keyframe(keyed.block, nullptr, 5);
  expect_golden("style_keyed", draw(keyed, ortho_));
}

// Flattens the font's characters of the text anew, as the switch into and
// out of sketch mode does.
void reflatten(font* f, const char* text, double tolerance) {
  qel_font* q = f->outline_font;
  for (const char* c = text; *c; ++c) {
    character* ch = &q->chars[static_cast<uint8_t>(*c) - q->first_code];
    vectorize_character(ch, tolerance);
    self_intersect_character(ch, 0);
    tmesh_unloaded_character(ch);
  }
}

TEST_F(LetterDisplayTest, GradientLetterDrawsTheSameAfterARenderPassAndASketchRoundTrip) {
  font* f = create_font_object(nullptr, built_font_path("NimbusSans-Regular").c_str(), nullptr);
  ASSERT_NE(f, nullptr);
  fonts_.push_back(f);
  surface s = base_look();
  set_corners(s.fill.color);
  set_corners(s.outline.color);
  set_constant(s.dropshadow.color, 0.3f, 0.3f, 0.4f);
  title& t = make(s, "Bag", f);
  const std::string first = draw(t, ortho_);
  expect_golden("gradient", first);

  send_message(t.block_object(), kMsgRender, nullptr, ortho_);
  titler_terminate_render_preproc(nullptr);
  EXPECT_TRUE(draw(t, ortho_) == first) << "after a render pass";

  // Letters first drawn while their font is at the sketch tolerance get
  // buffers too small for the display tolerance.
  reflatten(f, "Bag", 50.0);
  title& coarse = make(s, "Bag", f);
  draw(coarse, ortho_);
  fast_letters_on();
  draw(coarse, ortho_);
  fast_letters_off();
  reflatten(f, "Bag", 10.0);
  const std::string again = draw(coarse, ortho_);
  coarse.destroy();
  title& fresh = make(s, "Bag", f);
  EXPECT_TRUE(again == draw(fresh, ortho_)) << "after a sketch-mode round trip";
}

// What the drawing sets as colours, on top of the real device.
std::vector<std::vector<int>> colours_set;
void record_rgb(uint16_t r, uint16_t g, uint16_t b) {
  colours_set.push_back({r, g, b});
  gl_set_rgb_value(r, g, b);
}

struct pass_case {
  const char* name;
  std::function<void(title&, camera*)> draw;
  bool perspective;
  std::vector<std::vector<int>> colours;
};

TEST_F(LetterDisplayTest, ShadowComesFirstOnlyInItsPassAndColoursAreTruncated) {
  virtual_device recording = *device_;
  recording.set_rgb_value = record_rgb;
  ortho_->view.device = perspective_->view.device = &recording;
  surface s = base_look();
  set_constant(s.fill.color, 1.0f, 0.5f, 0.0f);
  set_constant(s.outline.color, 0.2f, 1.0f, 0.2f);
  set_constant(s.dropshadow.color, 0.0f, 0.0f, 1.0f);
  const std::vector<int> fill = {255, 127, 0}, band = {51, 255, 51}, shadow = {0, 0, 255}, white = {255, 255, 255};
  auto block = [this](title& t, camera* cam) { draw(t, cam); };
  auto direct = [](title& t, camera* cam) { send_message(&t.letters[0]->base.header, kMsgDraw, cam, cam); };
  const std::vector<pass_case> cases = {
      {"block", block, false, {shadow, shadow, fill, band}},
      {"direct", direct, false, {shadow, shadow, fill, band}},
      {"dehilite", [](title& t, camera* cam) { send_message(&t.letters[0]->base.header, kMsgDehilite, cam, cam); },
       false, {shadow, shadow, fill, band}},
      {"perspective", block, true, {fill, band}},
      // A fill being applied to the whole block: shadow, fill and band each
      // alone, then the block's modes and switch as they were.
      {"assigning",
       [direct](title& t, camera* cam) {
         int32_t sw = 2;
         send_message(t.block_object(), kMsgBlockSetGlobalSurface, nullptr, &sw);
         text_block_set_assign_vector(kAssignFill);
         direct(t, cam);
         send_message(t.block_object(), kMsgBlockGetGlobalSurface, nullptr, &sw);
         EXPECT_EQ(sw, 2);
         const surface& s = t.look();
         EXPECT_EQ(s.fill.color.mode, kSurfaceConstant);
         EXPECT_EQ(s.outline.color.mode, kSurfaceConstant);
         EXPECT_EQ(s.dropshadow.color.mode, kSurfaceConstant);
       },
       false, {shadow, shadow, fill, band}},
      {"highlight", [](title& t, camera* cam) { send_message(&t.letters[0]->base.header, kMsgHilite, cam, cam); },
       false, {}},
      {"sketch",
       [block](title& t, camera* cam) {
         send_message(&t.letters[0]->base.header, kMsgSetAttributes, nullptr, t.attribute);
         fast_letters_on();
         block(t, cam);
         fast_letters_off();
       },
       // Sketch mode draws the wire outline in both sweeps of the block.
       false, {white, white}},
  };
  for (const pass_case& c : cases) {
    SCOPED_TRACE(c.name);
    title& t = make(s, "B");
    colours_set.clear();
    c.draw(t, c.perspective ? perspective_ : ortho_);
    EXPECT_EQ(colours_set, c.colours);
  }
  // Two letters: both shadows before either letter.
  title& two = make(s, "BB");
  colours_set.clear();
  draw(two, ortho_);
  EXPECT_EQ(colours_set, (std::vector<std::vector<int>>{shadow, shadow, shadow, shadow, fill, band, fill, band}));
}

TEST_F(LetterDisplayTest, LettersWithoutFontOrOutsideItDrawNothing) {
  const std::string empty = [&] {
    clear(ortho_);
    return snapshot();
  }();
  font* f = make_font_object(65, 90, 1000);
  fonts_.push_back(f);
  for (int c = 0; c < 2; ++c) {
    SCOPED_TRACE(c);
    title& t = make(base_look(), "B", f);
    font* kept = t.attribute->font;
    if (c == 0) t.attribute->font = nullptr;
    if (c == 1) t.letters[0]->character_code = 'a';
    EXPECT_TRUE(draw(t, ortho_) == empty);
    t.attribute->font = kept;
    t.letters[0]->character_code = 'B';
  }
}

// Opacity 1 - (1 - t) x alpha through the screen door: pattern int(16 t)
// covers (17 - n) / 16 of the pixels, 0 all of them.
double covered(double t) {
  const int n = static_cast<int>(16 * t);
  return n == 0 ? 1.0 : (17 - n) / 16.0;
}

TEST_F(LetterDisplayTest, TransparencyScalesWithTheLetterAlpha) {
  auto lit = [&](float transparency, double alpha) {
    surface s = default_surface();
    for (float& t : s.fill.transparency) t = transparency;
    title& t = make(s, "I");
    show_alpha(t, alpha);
    draw(t, ortho_);
    std::vector<uint8_t> abgr(static_cast<size_t>(kW) * kH * 4);
    gfx::lrectread(0, 0, kW - 1, kH - 1, abgr.data());
    int n = 0;
    for (size_t i = 0; i < abgr.size(); i += 4) n += abgr[i + 1] == 255 && abgr[i + 2] == 255 && abgr[i + 3] == 255;
    t.destroy();
    return n;
  };
  const double solid = lit(0.0f, 1.0);
  ASSERT_GT(solid, 1000);
  EXPECT_NEAR(lit(0.25f, 1.0) / solid, covered(0.25), 0.02);
  EXPECT_NEAR(lit(0.25f, 0.5) / solid, covered(0.625), 0.02);
  EXPECT_NEAR(lit(0.0f, 0.5) / solid, covered(0.5), 0.02);
}

// The style colour look-ups see which part and rectangle each piece takes.
struct style_call {
  int part;
  std::vector<float> rect;  // empty: none
  bool operator==(const style_call&) const = default;
};
std::vector<style_call> style_calls;
int always_keyed(const text_block*) { return 1; }
void record_style_colours(vector*, int, text_block*, int part, const float* rect) {
  style_calls.push_back({part, rect ? std::vector<float>(rect, rect + 6) : std::vector<float>{}});
}

void PrintTo(const style_call& c, std::ostream* os) {
  *os << "part " << c.part << " [";
  for (float f : c.rect) *os << f << " ";
  *os << "]";
}

TEST_F(LetterDisplayTest, StyleKeyedShadowTakesPartTwoAndPulledInRectangles) {
  // A 600-unit square at one unit a pixel: a band of 300 outward doubles
  // its box, one of 150 inward halves it.
  qel_font* q = make_font(32, 126, 600, {{{0, 0, 0}, {600, 0, 0}, {600, 600, 0}, {0, 600, 0}}});
  retmesh_font(q);
  font* f = create_font_object(nullptr, nullptr, q);
  destroy_qel_font(q);
  fonts_.push_back(f);
  text_block_services keyed = {};
  keyed.text_block_has_style_keyframe_list = always_keyed;
  keyed.letter_interpolate_style_keyframe_colors = record_style_colours;
  const std::vector<float> unit = {0, 0, 0, 1, 1, 0}, middle = {0.25f, 0.25f, 0, 0.75f, 0.75f, 0};
  struct band_case {
    float thickness;
    std::vector<float> shadow_fill, shadow_outline;
  };
  for (const band_case& c : {band_case{-300, middle, unit}, band_case{150, unit, middle}}) {
    SCOPED_TRACE(c.thickness);
    surface s = base_look();
    set_constant(s.outline.color, 1, 1, 1);
    set_constant(s.dropshadow.color, 0, 0, 1);
    s.outline.thickness = c.thickness;
    titles_.push_back(make_title(f, "B", 600, {0, 0, 0}, s));
    title& t = titles_.back();
    // After the block: its class installs the text layer's own table.
    const text_block_services saved = install_text_block_services(keyed);
    int32_t sw = 1;
    send_message(t.block_object(), kMsgBlockSetGlobalSurface, nullptr, &sw);
    style_calls.clear();
    send_message(&t.letters[0]->base.header, kMsgDraw, ortho_, ortho_);
    const std::vector<style_call> want = {
        {kPartOutline, {}}, {kPartDropshadow, c.shadow_outline}, {kPartDropshadow, c.shadow_fill}, {kPartFill, {}}};
    EXPECT_EQ(style_calls, want);
    EXPECT_EQ(style_fill_part, kPartFill);
    EXPECT_EQ(style_outline_part, kPartOutline);
    install_text_block_services(saved);
  }
}

}  // namespace
}  // namespace orvane
