/*
 * Renders small text blocks and checks the objects this leaves in the renderer's bag: their
 * attribute functions, floats per vertex, order and values. The fixture installs service callbacks
 * that read file-level switches, so a test steers warping, mattes, bitmap making and escape by
 * setting an integer. A test makes a title from a surface, sends it the render message and reads
 * the bag. Ending the render with titler_terminate_render_preproc empties the bag, so it must come
 * before another render whose objects are to be counted alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <deque>
#include <vector>

#include "geometry/flatten.h"
#include "geometry/mesher.h"
#include "image/synthetic_channels.h"
#include "letters/outline.h"
#include "letters/passes.h"
#include "letters/letter_pass_services.h"
#include "letters/services.h"
#include "letters/title_fixture.h"
#include "scene/attributes.h"
#include "scene/maps.h"
#include "scene/render_bag.h"
#include "text/render_channels.h"
#include "text/style_keyframe.h"

namespace orvane {
namespace {

using namespace testing_fixtures;

// The services are plain function pointers, so their answers have to come from globals. At -1
// escape_after turns escaping off and polls are not counted; at 0 the first poll escapes, and at 2
// the third does.
int warp_on = 0, matte_on = 0, making_bitmaps = 0, escape_after = -1, escape_polls = 0;
int warp_answer() { return warp_on; }
int matte_answer() { return matte_on; }
int making_answer() { return making_bitmaps; }
// Escapes once escape_after letters have been rendered.
int escape_answer() { return escape_after >= 0 && ++escape_polls > escape_after; }

using fn = attribute_function;
const fn N = null_attribute;

// Values and arguments are left out, so two lists match when the same functions stand in the same
// slots.
std::vector<fn> functions_of(const r_object& o) {
  std::vector<fn> out;
  for (int i = 0; i < o.attribute_count; ++i) out.push_back(o.attributes[i].function);
  return out;
}

// The pointers lead into the renderer's own array, so take a new list after each render or
// terminate call.
std::vector<r_object*> bag() {
  int count = 0;
  r_object* objects = r_get_object_bag(&count);
  std::vector<r_object*> out;
  for (int i = 0; i < count; ++i) out.push_back(&objects[i]);
  return out;
}

class PassesTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!ORVANE_TEST_HAVE_FONTS) GTEST_SKIP() << "the fonts are not part of this build";
    warp_on = matte_on = making_bitmaps = 0;
    escape_after = -1;
    escape_polls = 0;
    // This table is a copy of the current one with a single entry replaced, while the letter pass
    // table below starts empty and gets three. Both earlier tables are saved for TearDown.
    keyframer_services w = current_keyframer_services();
    w.inq_warp_mesh_on = warp_answer;
    saved_keyframer_ = install_keyframer_services(w);
    letter_pass_services r = {};
    r.inq_matte_alpha_target = matte_answer;
    r.inq_make_bitmaps = making_answer;
    r.inq_render_escape = escape_answer;
    saved_render_ = install_letter_pass_services(r);
    cam_ = make_render_camera();
    image_ = CreateGradientImageObject(nullptr, nullptr, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                       nullptr, nullptr);
    letter_set_alpha(1.0);
  }
  void TearDown() override {
    // A skip in SetUp does not stop gtest from calling TearDown, and in that case nothing was made
    // or installed.
    if (!ORVANE_TEST_HAVE_FONTS) return;
    // Attributes in the bag hold pointers to blocks and letters, so the render is ended while the
    // titles still exist.
    titler_terminate_render_preproc(nullptr);
    for (title& t : titles_) t.destroy();
    send_message(&cam_->base.header, kMsgDestroy);
    destroyImageObject(image_);
    install_keyframer_services(saved_keyframer_);
    install_letter_pass_services(saved_render_);
    // One test changes this global setting, which would otherwise carry over into the next.
    text_block_set_assign_vector(0);
  }
  title& make(const std::string& text, const surface& look, float size = 100, vector at = {100, 200, 0}) {
    titles_.push_back(make_title(built_font("NimbusSans-Regular"), text, size, at, look));
    return titles_.back();
  }
  // A style key on the block, which its letters then follow.
  void add_style_key(title& t) {
    style_keyframe* k = alloc_style_keyframe();
    // The key starts as a copy of the title's look, so a keyed case has the same part modes as an
    // unkeyed one and differs in where the colour comes from.
    k->surface = t.look();
    k->time = 0;
    send_message(t.block_object(), kMsgBlockAddStyleKeyframe, nullptr, k);
    int32_t sw = 1;
    send_message(t.block_object(), kMsgBlockSetGlobalSurface, nullptr, &sw);
  }
  void render(title& t) { send_message(t.block_object(), kMsgRender, nullptr, cam_); }
  surface all_off() {
    surface s = default_surface();
    // Turning off the fill is enough, because the default surface has its outline and drop shadow
    // off already.
    s.fill.color.mode = kSurfaceOff;
    return s;
  }
  keyframer_services saved_keyframer_;
  letter_pass_services saved_render_;
  camera* cam_ = nullptr;
  ImageObject* image_ = nullptr;
  // A deque keeps the references that make returns valid when more titles are added. A test that
  // destroys a title must also pop it, or TearDown would destroy it again.
  std::deque<title> titles_;
};

struct layout_case {
  const char* name;
  std::function<void(surface&, ImageObject*)> look;
  bool style_keyed;
  int warp;
  int matte;
  std::vector<fn> functions;
  int floats;
};

void transparent(float* t, float v) { t[0] = t[1] = t[2] = v; }

TEST_F(PassesTest, ObjectLayoutsFollowPartModeAndFlags) {
  // These three slots open each expected list, and N fills the slots that a wider function covers:
  // linear_RGB spans three, linear_UV two. Z is constant, so a position costs 2 floats.
  // Interpolated RGB adds 3, UV adds 2 and normals add 3, which gives 5, 4 and, for a bevelled
  // gradient, 2 + 3 + 3 = 8.
  const std::vector<fn> xyz = {N, N, const_Z};
  auto with = [&](std::vector<fn> tail) {
    std::vector<fn> all = xyz;
    all.insert(all.end(), tail.begin(), tail.end());
    return all;
  };
  const std::vector<fn> trans = {titler_trans_RGB, N, N};
  const std::vector<layout_case> cases = {
      {"constant fill", [](surface& s, ImageObject*) { s.fill.color.mode = kSurfaceConstant; }, false, 0, 0,
       with({const_RGB, N, N}), 2},
      {"transparent constant fill",
       [](surface& s, ImageObject*) { s.fill.color.mode = kSurfaceConstant, transparent(s.fill.transparency, 0.3f); },
       false, 0, 0, with({const_RGB, N, N, titler_trans_RGB, N, N}), 2},
      {"matte transparency",
       [](surface& s, ImageObject*) { s.fill.color.mode = kSurfaceConstant, transparent(s.fill.transparency, 0.3f); },
       false, 0, 1, with({const_RGB, N, N, titler_trans_matte_RGB, N, N}), 2},
      {"key alpha hides transparency",
       [](surface& s, ImageObject*) {
         s.fill.color.mode = kSurfaceConstant, transparent(s.fill.transparency, 0.3f), s.fill.key_alpha = 1;
       },
       false, 0, 0, with({const_RGB, N, N}), 2},
      {"gradient fill", [](surface& s, ImageObject*) { s.fill.color.mode = kSurfaceGradient; }, false, 0, 0,
       with({linear_RGB, N, N}), 5},
      {"warped gradient fill", [](surface& s, ImageObject*) { s.fill.color.mode = kSurfaceGradient; }, false, 1, 0,
       with({warp_uv_map, N, gradient_warp_map}), 4},
      {"warped wiping gradient fill",
       [](surface& s, ImageObject*) { s.fill.color.mode = kSurfaceGradient, s.fill.color.map_extent = kMapWipeLetters; },
       false, 1, 0, with({warp_scr_uv_map, N, gradient_warp_map}), 4},
      {"image fill",
       [](surface& s, ImageObject* im) { s.fill.color.mode = kSurfaceImage, s.fill.color.image_source.image = im; },
       false, 0, 0, with({linear_UV, N, color_map, const_alpha}), 4},
      {"keyed image fill",
       [](surface& s, ImageObject* im) {
         s.fill.color.mode = kSurfaceImage, s.fill.color.image_source.image = im, s.fill.key_alpha = 1;
       },
       false, 0, 0, with({linear_UV, N, color_map_key, mult_alpha}), 4},
      {"bevelled constant outline",
       [](surface& s, ImageObject*) {
         s.fill.color.mode = kSurfaceOff, s.outline.color.mode = kSurfaceConstant, s.outline.bevel = 1;
       },
       false, 0, 0, with({const_RGB, N, N, linear_nxyz, N, N, phong}), 5},
      {"bevelled gradient outline",
       [](surface& s, ImageObject*) {
         s.fill.color.mode = kSurfaceOff, s.outline.color.mode = kSurfaceGradient, s.outline.bevel = 1;
       },
       false, 0, 0, with({linear_RGB, N, N, linear_nxyz, N, N, phong}), 8},
      {"bevelled transparent image outline",
       [](surface& s, ImageObject* im) {
         s.fill.color.mode = kSurfaceOff, s.outline.color.mode = kSurfaceImage, s.outline.bevel = 1;
         // The order is part of the check: colour, normals and transparency come first, then
         // phong, then const_alpha. Floats are 2 + 2 + 3 = 7, since the transparency is constant
         // over the object.
         s.outline.color.image_source.image = im, transparent(s.outline.transparency, 0.5f);
       },
       false, 0, 0,
       with({linear_UV, N, color_map, linear_nxyz, N, N, titler_trans_RGB, N, N, phong, const_alpha}), 7},
      {"constant drop shadow",
       [](surface& s, ImageObject*) { s.fill.color.mode = kSurfaceOff, s.dropshadow.color.mode = kSurfaceConstant; },
       false, 0, 0, with({const_RGB, N, N}), 2},
      {"soft constant drop shadow",
       [](surface& s, ImageObject*) {
         s.fill.color.mode = kSurfaceOff, s.dropshadow.color.mode = kSurfaceConstant, s.dropshadow.soft_shadow_on = 1;
       },
       false, 0, 0, with({const_RGB, N, N, soft_shadow}), 2},
      {"soft transparent image drop shadow",
       [](surface& s, ImageObject* im) {
         s.fill.color.mode = kSurfaceOff, s.dropshadow.color.mode = kSurfaceImage, s.dropshadow.soft_shadow_on = 1;
         s.dropshadow.color.image_source.image = im, transparent(s.dropshadow.transparency, 0.2f);
       },
       false, 0, 0, with({linear_UV, N, color_map, titler_trans_RGB, N, N, const_alpha, soft_shadow}), 4},
      {"style-keyed constant fill", [](surface& s, ImageObject*) { s.fill.color.mode = kSurfaceConstant; }, true, 0,
       0, with({linear_UV, N, fill_interp_map, const_alpha}), 4},
      {"style-keyed gradient with key alpha ignores it",
       [](surface& s, ImageObject*) { s.fill.color.mode = kSurfaceGradient, s.fill.key_alpha = 1; }, true, 0, 0,
       with({linear_UV, N, fill_interp_map, const_alpha}), 4},
      {"style-keyed keyed image fill drops transparency",
       [](surface& s, ImageObject* im) {
         s.fill.color.mode = kSurfaceImage, s.fill.color.image_source.image = im, s.fill.key_alpha = 1;
         transparent(s.fill.transparency, 0.4f);
       },
       true, 0, 0, with({linear_UV, N, fill_interp_map_key, mult_alpha}), 4},
      {"style-keyed bevelled outline",
       [](surface& s, ImageObject*) {
         s.fill.color.mode = kSurfaceOff, s.outline.color.mode = kSurfaceConstant, s.outline.bevel = 1;
         // The outline's colour is constant, yet a keyed block takes it from a map by UV, so this
         // needs 7 floats where the unkeyed bevelled outline needs 5.
         transparent(s.outline.transparency, 0.1f);
       },
       true, 0, 0,
       with({linear_UV, N, outline_interp_map, linear_nxyz, N, N, titler_trans_RGB, N, N, phong, const_alpha}), 7},
      {"style-keyed soft drop shadow",
       [](surface& s, ImageObject*) {
         s.fill.color.mode = kSurfaceOff, s.dropshadow.color.mode = kSurfaceConstant, s.dropshadow.soft_shadow_on = 1;
       },
       true, 0, 0, with({linear_UV, N, dropshadow_interp_map, const_alpha, soft_shadow}), 4},
  };
  for (const layout_case& c : cases) {
    SCOPED_TRACE(c.name);
    warp_on = c.warp;
    matte_on = c.matte;
    surface s = default_surface();
    c.look(s, image_);
    title& t = make("H", s);
    if (c.style_keyed) add_style_key(t);
    render(t);
    const std::vector<r_object*> objects = bag();
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(functions_of(*objects[0]), c.functions);
    EXPECT_EQ(objects[0]->floats_per_vertex, c.floats);
    EXPECT_GT(objects[0]->triangle_count, 0);
    // Slot 2 is const_Z, so an object's depth is its precedence.
    EXPECT_EQ(objects[0]->attributes[2].value, static_cast<float>(objects[0]->precedence));
    // The bag and the title are cleared for each case, since the next one expects exactly one
    // object.
    titler_terminate_render_preproc(nullptr);
    t.destroy();
    titles_.pop_back();
  }
}

// Transparency, alpha and argument values, which the function lists do not show.
TEST_F(PassesTest, StyleKeyedShadowFadesItsTransparencyOnlyWhenSoft) {
  for (int soft : {1, 0}) {
    SCOPED_TRACE(soft);
    surface s = all_off();
    s.dropshadow.color.mode = kSurfaceConstant;
    s.dropshadow.soft_shadow_on = static_cast<int16_t>(soft);
    transparent(s.dropshadow.transparency, 0.2f);
    title& t = make("H", s);
    add_style_key(t);
    t.block->current_style_key = t.block->style_keys;
    t.block->part_alpha[kPartDropshadow] = 0.5f;
    render(t);
    const std::vector<r_object*> objects = bag();
    ASSERT_EQ(objects.size(), 1u);
    const r_object& o = *objects[0];
    // The slots are three for position, UV in 3 and 4, the map in 5, transparency in 6 to 8,
    // const_alpha in 9 and, when soft, soft_shadow in 10.
    EXPECT_EQ(o.attributes[5].argument, t.block);
    // A soft shadow folds the part's alpha into its transparency: 1 - (1 - 0.2) * 0.5 = 0.6. A
    // hard one keeps 0.2, and both carry the alpha of 0.5 in const_alpha.
    for (int k = 6; k < 9; ++k) EXPECT_NEAR(o.attributes[k].value, soft ? 0.6f : 0.2f, 1e-6);
    EXPECT_FLOAT_EQ(o.attributes[9].value, 0.5f);
    titler_terminate_render_preproc(nullptr);
    // Without transparency the faded soft shadow still gets the attributes.
    if (soft) {
      transparent(t.look().dropshadow.transparency, 0.0f);
      render(t);
      ASSERT_EQ(bag().size(), 1u);
      EXPECT_EQ(bag()[0]->attribute_count, 11);
      // Zero transparency folds to 1 - 1 * 0.5 = 0.5, so the three transparency slots are still
      // needed and the count stays 11.
      EXPECT_NEAR(bag()[0]->attributes[6].value, 0.5f, 1e-6);
      titler_terminate_render_preproc(nullptr);
    }
    t.destroy();
    titles_.pop_back();
  }
}

TEST_F(PassesTest, BlockBuildsEveryShadowBeforeAnyFaceAndOutlines) {
  surface s = default_surface();
  s.outline.color.mode = kSurfaceConstant;
  s.dropshadow.color.mode = kSurfaceConstant;
  // Slot 3 holds the red of const_RGB. At 0.25 for shadows against 1 for fill and outline, it
  // tells below which pass built an object.
  s.dropshadow.color.constant[0] = 0.25f;
  title& t = make("Ab c", s, 60);
  letter_set_alpha(0.5);
  render(t);
  // Three visible letters: three shadows, then fill and outline per letter.
  const std::vector<r_object*> objects = bag();
  ASSERT_EQ(objects.size(), 9u);
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(objects[i]->attributes[3].value, 0.25f) << i;
  for (int i = 3; i < 9; ++i) EXPECT_FLOAT_EQ(objects[i]->attributes[3].value, 1.0f) << i;
  // Precedence must rise strictly in build order, because it also serves as the depth.
  for (size_t i = 1; i < objects.size(); ++i) EXPECT_GT(objects[i]->precedence, objects[i - 1]->precedence);
  EXPECT_EQ(letter_alpha, 1.0f);  // the shadows set it back
  EXPECT_EQ(inq_text_block_dropshadows_only(), 0);
}

TEST_F(PassesTest, EscapeAfterTheShadowsLeavesTheFacesOut) {
  surface s = default_surface();
  s.dropshadow.color.mode = kSurfaceConstant;
  title& t = make("AB", s, 60);
  // The first poll comes after the first letter's shadow, so one object is built out of a possible
  // two shadows and two fills. Leaving early also keeps the shadows-only flag at 1, which a full
  // render sets back to 0.
  escape_after = 0;
  EXPECT_NE(send_message(t.block_object(), kMsgRender, nullptr, cam_), 0);
  EXPECT_EQ(bag().size(), 1u);
  EXPECT_EQ(inq_text_block_dropshadows_only(), 1);
}

TEST_F(PassesTest, WhiteSpaceAndOffPartsBuildNothing) {
  surface s = all_off();
  title& t = make(" \t", default_surface());
  // The flag is set beforehand to show that rendering white space leaves it alone, and it is
  // cleared afterwards because it is global.
  set_warped_outline_points(1);
  render(t);
  EXPECT_TRUE(bag().empty());
  EXPECT_EQ(warped_outline_points, 1);
  set_warped_outline_points(0);
  title& off = make("H", s);
  render(off);
  EXPECT_TRUE(bag().empty());
  // Outline alone.
  off.look().outline.color.mode = kSurfaceConstant;
  render(off);
  ASSERT_EQ(bag().size(), 1u);
  // Six slots are position plus const_RGB, so this one object is the outline, built without a
  // fill.
  EXPECT_EQ(bag()[0]->attribute_count, 6);
}

TEST_F(PassesTest, LettersOutsideTheWindowAreCulledAndEdgeLettersBuilt) {
  title& t = make("I", default_surface(), 100, {-300, 200, 0});
  extent g;
  letter_get_gross_extent(t.letters[0], &g, t.attribute, cam_, 0);
  render(t);
  EXPECT_TRUE(bag().empty());
  // Move the camera until its left edge is exactly the letter's right edge.
  letter_get_gross_extent(t.letters[0], &g, t.attribute, cam_, 0);
  // The edge test needs exact equality, but adding 360 and taking it away again can be off by a
  // rounding step in float. The loops move x to neighbouring floats until x - 360 is exactly the
  // letter's right edge.
  float x = g.max_x + 360;
  while (x - 360.0f > g.max_x) x = std::nextafter(x, -1e30f);
  while (x - 360.0f < g.max_x) x = std::nextafter(x, 1e30f);
  ASSERT_EQ(x - 360.0f, g.max_x);
  vector at = {x, 243, 1000};
  send_message(&cam_->base.header, kMsgSetPosition, nullptr, &at);
  render(t);
  EXPECT_EQ(bag().size(), 1u);
  titler_terminate_render_preproc(nullptr);
  // Touching the window's edge still counts as inside; a hundredth of a unit further the letter is
  // culled.
  at.x = x + 0.01f;
  send_message(&cam_->base.header, kMsgSetPosition, nullptr, &at);
  render(t);
  EXPECT_TRUE(bag().empty());
  // A shadow that reaches into the window is built although its letter is out.
  t.look().dropshadow.color.mode = kSurfaceConstant;
  // An offset of 50 to the right brings the shadow into the window, and -50 takes it further out.
  // The fill is off, so any object in the bag is the shadow.
  t.look().dropshadow.offset[0] = 50;
  t.look().fill.color.mode = kSurfaceOff;
  render(t);
  EXPECT_EQ(bag().size(), 1u);
  t.look().dropshadow.offset[0] = -50;
  titler_terminate_render_preproc(nullptr);
  render(t);
  EXPECT_TRUE(bag().empty());
}

// The face is flattened at an eighth of an output pixel in font units, a
// quarter for bevelled positive bands; the render's end goes back to 10.
TEST_F(PassesTest, FlatteningFollowsTheOutputPixel) {
  font* f = built_font("NimbusSans-Regular");
  const float box = f->outline_font->extent.max_y - f->outline_font->extent.min_y;
  struct row {
    float point_size;
    bool bevelled_band;
  };
  for (const row& r : {row{100, false}, row{200, false}, row{100, true}}) {
    surface s = default_surface();
    if (r.bevelled_band) {
      s.outline.color.mode = kSurfaceConstant;
      s.outline.bevel = 1;
      s.outline.thickness = 3;
    }
    title& t = make("S", s, r.point_size);
    // Rendering flattens the font's own character again, so its vertex count is noted first.
    // Ending the render must bring the same count back.
    const int display_vertices = f->outline_font->chars['S' - f->outline_font->first_code].vertex_count;
    render(t);
    const character& c = f->outline_font->chars['S' - f->outline_font->first_code];
    ASSERT_NE(c.triangles, nullptr);
    // For a box 1000 units high, size 100 makes a pixel 10 units and the tolerance 10 / 8 = 1.25,
    // or 2.5 when bevelled. Size 200 halves the pixel and so the tolerance.
    const float pixel = box / r.point_size;  // one output pixel in font units
    EXPECT_NEAR(c.triangles->tolerance, pixel / (r.bevelled_band ? 4 : 8), 1e-3 * pixel);
    titler_terminate_render_preproc(nullptr);
    EXPECT_EQ(f->outline_font->chars['S' - f->outline_font->first_code].vertex_count, display_vertices);
    t.destroy();
    titles_.pop_back();
  }
}

TEST_F(PassesTest, AssigningTheFillToTheBlockSweepsPartByPart) {
  surface s = default_surface();
  // A gradient outline beside a constant fill lets the checks tell the two parts apart by their
  // colour function.
  s.outline.color.mode = kSurfaceGradient;
  s.dropshadow.color.mode = kSurfaceConstant;
  title& t = make("H", s);
  int32_t sw = 2;
  send_message(t.block_object(), kMsgBlockSetGlobalSurface, nullptr, &sw);
  text_block_set_assign_vector(kAssignFill);
  std::vector<int32_t> switches;
  render(t);
  // Shadow, then the fill alone, then the outline alone.
  const std::vector<r_object*> objects = bag();
  ASSERT_EQ(objects.size(), 3u);
  EXPECT_EQ(objects[1]->attributes[3].function, const_RGB);
  EXPECT_EQ(objects[2]->attributes[3].function, linear_RGB);
  // Rendering one part at a time must not leave a trace: the three modes and the surface switch
  // read as they were set before the render.
  EXPECT_EQ(t.look().fill.color.mode, kSurfaceConstant);
  EXPECT_EQ(t.look().outline.color.mode, kSurfaceGradient);
  EXPECT_EQ(t.look().dropshadow.color.mode, kSurfaceConstant);
  EXPECT_EQ(t.block->surface_switch, 2);
}

TEST_F(PassesTest, OwnSurfaceBlocksRenderOpaque) {
  title& t = make("H", default_surface());
  // An alpha left from earlier must not dim a block that was given no global surface; the render
  // puts it to 1.
  letter_set_alpha(0.25);
  render(t);
  EXPECT_EQ(letter_alpha, 1.0f);
}

TEST_F(PassesTest, PreRenderedLettersLeaveOnePlaceholderPerPass) {
  surface s = default_surface();
  s.dropshadow.color.mode = kSurfaceConstant;
  title& t = make("H", s);
  letter_bitmap bitmap = {1, 1, nullptr};
  letter* l = t.letters[0];
  // Having a bitmap is what selects the placeholder. This one has no pixels and serves both
  // passes.
  l->fill_letter_bitmap = &bitmap;
  l->dropshadow_letter_bitmap = &bitmap;
  render(t);
  std::vector<r_object*> objects = bag();
  ASSERT_EQ(objects.size(), 2u);
  const fn markers[2] = {dropshadow_bitmap, fill_outline_bitmap};
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(objects[i]->attribute_count, 1);
    EXPECT_EQ(objects[i]->floats_per_vertex, 0);
    EXPECT_EQ(objects[i]->attributes[0].function, markers[i]);
    EXPECT_EQ(objects[i]->attributes[0].argument, l);
    EXPECT_EQ(objects[i]->triangle_count, 0);
  }
  // A marker object refuses geometry.
  vector p = {0, 0, 0};
  // The null result shows that no triangle was added to the placeholder, which has no floats per
  // vertex to store one with.
  EXPECT_EQ(r_create_triangle(objects[1], &p, &p, &p, -1, -1, -1), nullptr);
  // While bitmaps are made the letter renders its geometry.
  titler_terminate_render_preproc(nullptr);
  // The bitmaps are still attached here, so the switch alone brings the real geometry back, one
  // object for the shadow and one for the fill.
  making_bitmaps = 1;
  render(t);
  EXPECT_EQ(bag().size(), 2u);
  EXPECT_GT(bag()[1]->triangle_count, 0);
  // The bitmap is a local variable, so the letter must let go of it before TearDown destroys the
  // title.
  l->fill_letter_bitmap = l->dropshadow_letter_bitmap = nullptr;
}

}  // namespace
}  // namespace orvane
