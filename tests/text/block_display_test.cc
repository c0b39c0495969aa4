/*
 * Tests how a text block measures, walks, animates and draws its letters, without a real display.
 * The fixture builds blocks from a made-up font and attribute and fills them with lines and
 * letters through messages. For drawing, a replacement letter method and a callback device write
 * into one global record, and the tests read letter counts, pass values, points and matrices from
 * it. SetUp clears that record, and TearDown undoes the class change before it destroys blocks,
 * then the attribute, then the font. Expected boxes are worked out separately, by hand or with
 * Eigen, and compared with the block's own answers.
 */
#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "image/image.h"
#include "image/synthetic_channels.h"
#include "letters/letter_fixtures.h"
#include "letters/letter_pass_services.h"
#include "letters/services.h"
#include "scene/camera.h"
#include "scene/generic_object3d.h"
#include "text/line.h"
#include "text/motion_keyframe.h"
#include "text/style_keyframe.h"
#include "text/text_block.h"

namespace orvane {
namespace {

using namespace testing_fixtures;
using RowMatrix = Eigen::Matrix<float, 4, 4, Eigen::RowMajor>;

// What the drawing reaches: letter draws with the pass they saw, and the
// box the device was asked to draw.
struct recording {
  // The second value is the drop shadow pass state at the moment of the draw: the display list
  // test expects 1 for shadows, -1 for the letters after them and 0 for a direct draw.
  std::vector<std::pair<object*, int>> letters;
  // Moves and draws land in the same list, so a closed box comes out as one move and four draws,
  // five points in all.
  std::vector<std::vector<float>> points;
  // Row-major, to match points multiplied as row vectors from the left.
  std::vector<RowMatrix> multiplied;
  int pushes = 0, pops = 0, viewports = 0, clears = 0;
};
// Global because the replaced letter method and the captureless device callbacks have no way to
// reach the running test.
recording rec;

// Stands in for the letter class's draw method: it notes the letter and the current pass, and puts
// nothing on the device.
int record_letter(object* self, void*, void*, void*) {
  rec.letters.push_back({self, inq_text_block_display_dropshadows()});
  return 0;
}

// Callbacks that only count or copy. Matrices and points are copied out during the call, so the
// caller's arrays need not outlive it.
virtual_device recording_device() {
  virtual_device d = {};
  d.set_viewport = [](const camera_view*) { ++rec.viewports; };
  d.unset_viewport = [] {};
  d.set_projection = [](const float*, const float*, int16_t) {};
  d.clear_viewport = [] { ++rec.clears; };
  d.push_matrix = [] { ++rec.pushes; };
  d.pop_matrix = [] { ++rec.pops; };
  d.mult_matrix = [](const float m[16]) { rec.multiplied.push_back(Eigen::Map<const RowMatrix>(m)); };
  d.move_3d = [](const float p[3]) { rec.points.push_back({p[0], p[1], p[2]}); };
  d.draw_3d = [](const float p[3]) { rec.points.push_back({p[0], p[1], p[2]}); };
  d.set_draw_value = [](int) {};
  return d;
}

class BlockDisplayTest : public testing::Test {
 protected:
  void SetUp() override {
    rec = {};
    font_ = make_font_object(13, 126, 1000);
    attribute_ = make_attribute(100.0f, font_);
    saved_draw_ = nullptr;
  }
  // The class slot goes back first, since the letter class is shared with the tests that follow.
  // Blocks go before the attribute and font they were created with.
  void TearDown() override {
    if (saved_draw_) Letter_Class->slots[kMsgDraw] = saved_draw_;
    for (text_block* b : blocks_) send_message(&b->base.base.header, kMsgDestroy);
    send_message(&attribute_->header, kMsgDestroy);
    send_message(&font_->base.header, kMsgDestroy);
  }
  // The block is listed for TearDown, so a test that destroys one itself must also take it off the
  // list. 50 and 650 are its left and right margins, which an empty block reports as its x extent.
  text_block* make_block(set* s = nullptr, const vector* anchor = nullptr) {
    text_block* b = create_text_block(s, nullptr, font_, nullptr, anchor, 50, 650, 0, attribute_);
    blocks_.push_back(b);
    return b;
  }
  // The starting point is taken by value because it serves as the pen while letters are added. An
  // empty text leaves a line without letters.
  text_line* add_line(text_block* b, const char* text, vector at, text_line* after = nullptr) {
    text_line* line = create_text_line(nullptr, nullptr, nullptr, &at, nullptr);
    send_message(&b->base.base.header, kMsgInsert, after, line);
    letter* previous = nullptr;
    for (const char* c = text; *c; ++c) {
      // The cast keeps character codes above 127 from turning negative where char is signed.
      letter* l = create_letter(nullptr, static_cast<uint8_t>(*c), &line->base.base, &at, nullptr);
      send_message(&line->base.base.header, kMsgInsert, previous, l);
      // Overwrites the pen with the place after this letter, where the next one is created.
      send_message(&l->base.header, kMsgLetterGetNextPosition, nullptr, &at);
      previous = l;
    }
    return line;
  }
  // Letters exist first: the class is made with the first one.
  void record_letters() {
    // A non-null saved method is also what tells TearDown that there is something to restore.
    saved_draw_ = Letter_Class->slots[kMsgDraw];
    Letter_Class->slots[kMsgDraw] = record_letter;
  }
  // Walks the block with the message pair under test. The one pointer is both the current letter
  // going in and the next one coming out, and null ends the walk.
  std::vector<object*> letters_of(text_block* b) {
    std::vector<object*> out;
    object* l = nullptr;
    send_message(&b->base.base.header, kMsgBlockFirstLetter, nullptr, &l);
    while (l) {
      out.push_back(l);
      send_message(&b->base.base.header, kMsgBlockNextLetter, nullptr, &l);
    }
    return out;
  }
  font* font_ = nullptr;
  text_attribute* attribute_ = nullptr;
  std::vector<text_block*> blocks_;
  method saved_draw_ = nullptr;
};

extent extent_of(text_block* b) {
  extent e = {};
  send_message(&b->base.base.header, kMsgGetExtent, nullptr, &e);
  return e;
}

TEST_F(BlockDisplayTest, ExtentsOfEmptyBlocks) {
  const vector anchor = {0, 40, 0};
  text_block* b = make_block(nullptr, &anchor);
  extent e = extent_of(b);
  EXPECT_EQ(e.min_x, 50);
  EXPECT_EQ(e.max_x, 650);
  EXPECT_EQ(e.min_y, 40);   // font box 0..1000 scaled to 100, raised by 40
  EXPECT_EQ(e.max_y, 140);
  text_block_get_local_extent(b, nullptr, &e);
  EXPECT_FLOAT_EQ(e.max_x, 100);  // 1000 x 100 / 1000
  EXPECT_FLOAT_EQ(e.max_y, 140);
  // A font box without height: 0 to the point size, in both.
  font_->base.bounds.max_y = 0;
  e = extent_of(b);
  EXPECT_EQ(e.min_y, 40);
  EXPECT_EQ(e.max_y, 140);
  text_block_get_local_extent(b, nullptr, &e);
  EXPECT_EQ(e.min_y, 40);
  EXPECT_EQ(e.max_y, 140);
  EXPECT_TRUE(std::isfinite(e.max_x));
  // The font is shared with the checks below, so its box is put back before they run.
  font_->base.bounds.max_y = 1000;
  // Without an attribute the span is open.
  b->base.base.attributes = nullptr;
  e = extent_of(b);
  EXPECT_EQ(e.min_y, -2.9e37f);
  EXPECT_EQ(e.max_y, 1.7e38f);
  b->base.base.attributes = attribute_;
}

TEST_F(BlockDisplayTest, LettersInReadingOrderAcrossEmptyLines) {
  text_block* b = make_block();
  text_line* one = add_line(b, "AB", {0, 0, 0});
  text_line* two = add_line(b, "", {0, -100, 0}, one);
  add_line(b, "CD", {0, -200, 0}, two);
  const std::vector<object*> l = letters_of(b);
  ASSERT_EQ(l.size(), 4u);
  EXPECT_EQ(reinterpret_cast<letter*>(l[2])->character_code, 'C');
  // The same variable is cursor and result in each of the steps below: back from C over the empty
  // line to B, then to the last letter, then past it to null.
  object* x = l[2];
  send_message(&b->base.base.header, kMsgBlockPrevLetter, nullptr, &x);
  EXPECT_EQ(x, l[1]);
  send_message(&b->base.base.header, kMsgBlockLastLetter, nullptr, &x);
  EXPECT_EQ(x, l[3]);
  send_message(&b->base.base.header, kMsgBlockNextLetter, nullptr, &x);
  EXPECT_EQ(x, nullptr);
  // The lines' span: the empty line gives its own attribute's box.
  extent e = extent_of(b);
  // The lowest line sits at -200 and the top one reaches from 0 to 100, the font box at this size,
  // so together they span -200 to 100.
  EXPECT_EQ(e.min_y, -200);
  EXPECT_EQ(e.max_y, 100);
}

TEST_F(BlockDisplayTest, MotionTests) {
  text_block* b = make_block();
  add_line(b, "AB", {0, 0, 0});
  EXPECT_EQ(text_block_moving(b), 0);
  object_keyframe* k = alloc_object_keyframe();
  k->time = 5;
  k->state = {{30, 0, 0}, {0, 0, 1}, {0, 1, 0}, 0, {2, 2, 2}};
  send_message(&b->base.base.header, kMsgAddKeyframe, nullptr, k);
  // A byte copy taken before the queries, so that a field they change and leave changed shows up
  // in the comparison below.
  const text_block before = *b;
  EXPECT_EQ(text_block_rotating_or_scaling(b), 0);  // one key
  EXPECT_EQ(text_block_moving(b), 1);
  EXPECT_EQ(std::memcmp(&before, b, sizeof before), 0);  // restored
  object_keyframe* k2 = alloc_object_keyframe();
  k2->time = 9;
  k2->state = {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, 0, {1, 1, 1}};
  send_message(&b->base.base.header, kMsgAddKeyframe, nullptr, k2);
  EXPECT_EQ(text_block_rotating_or_scaling(b), 1);  // the scale of key 5 differs
  // The key is edited in place after it was added, and the changed answer shows that the block
  // reads this very keyframe. With both scales at 1 the keys differ in position alone.
  k->state.scale = {1, 1, 1};
  EXPECT_EQ(text_block_rotating_or_scaling(b), 0);
  // Keys that agree in turn and scale still count as rotating once the path itself orients the
  // block.
  b->path_on = 1;
  b->path_orientation_mode = 2;
  EXPECT_EQ(text_block_rotating_or_scaling(b), 1);
  // With the path closed, a time past the last key at 9 is refused, while 9 itself is accepted.
  b->path_open = 0;
  EXPECT_EQ(text_block_invalid_new_key_time(b, 10), 1);
  EXPECT_EQ(text_block_invalid_new_key_time(b, 9), 0);
  b->path_on = 0;
  b->path_open = 1;
}

TEST_F(BlockDisplayTest, StyleTests) {
  text_block* b = make_block();
  EXPECT_EQ(text_block_fill_outline_animated(b), 0);
  // The change runs twice: once so that the key is complete when added, and again to restore flags
  // that adding overwrites.
  auto add = [&](int32_t time, auto change) {
    style_keyframe* k = alloc_style_keyframe();
    k->surface = default_surface();
    k->time = time;
    change(k);
    send_message(&b->base.base.header, kMsgBlockAddStyleKeyframe, nullptr, k);
    change(k);  // after add, which sets the unset flags from the keyframer
    return k;
  };
  // The fill of key 0 is marked unset, and beside the default fill of key 10 it does not count as
  // animation.
  add(0, [](style_keyframe* k) { k->unset[kPartFill] = 1; });
  add(10, [](style_keyframe*) {});
  EXPECT_EQ(text_block_fill_outline_animated(b), 0);
  add(20, [](style_keyframe* k) { k->surface.fill.color.constant[1] = 0.5f; });
  EXPECT_EQ(text_block_fill_outline_animated(b), 1);
  // A changed fill must not be reported as a changed shadow; only key 30 alters that.
  EXPECT_EQ(text_block_dropshadow_animated(b), 0);
  add(30, [](style_keyframe* k) { k->surface.dropshadow.soft_shadow_on = 1; });
  EXPECT_EQ(text_block_dropshadow_animated(b), 1);
  // Images: bounds count when present; without images only the machine.
  text_block* c = make_block();
  const ImageBounds small = {0, 4, 0, 4}, large = {0, 8, 0, 4};
  ImageObject* i1 = CreateConstantImageObject(nullptr, &small, kSubtypeRGBA, nullptr);
  ImageObject* i2 = CreateConstantImageObject(nullptr, &large, kSubtypeRGBA, nullptr);
  auto image_key = [&](int32_t time, ImageObject* image, const char* path) {
    // Captures by value, because the returned lambda runs after the parameters of this call are
    // gone.
    return [=](style_keyframe* k) {
      k->surface.fill.color.mode = kSurfaceImage;
      k->surface.fill.color.image_source.image = image;
      std::snprintf(k->surface.fill.color.image_source.path, kImageStatePathSize, "%s", path);
      (void)time;
    };
  };
  // The adding lambda holds b by reference, so after the swap its keys go to the fresh block,
  // which has none of the earlier color changes.
  std::swap(b, c);
  add(0, image_key(0, nullptr, "one"));
  add(10, image_key(10, nullptr, "two"));
  EXPECT_EQ(text_block_fill_outline_animated(b), 0);
  // Both keys now name the same path, which leaves the differing bounds of the two images to make
  // the fill animated.
  add(0, image_key(0, i1, "one"));
  add(10, image_key(10, i2, "one"));
  EXPECT_EQ(text_block_fill_outline_animated(b), 1);
  // The keys and the attribute drop their image pointers before the images are destroyed, as both
  // live on until TearDown.
  for (style_keyframe* k = b->style_keys; k; k = k->next) k->surface.fill.color.image_source.image = nullptr;
  static_cast<text_attribute*>(b->base.base.attributes)->surface.fill.color.image_source.image = nullptr;
  destroyImageObject(i1);
  destroyImageObject(i2);
}

TEST_F(BlockDisplayTest, RevealCounts) {
  make_block();  // makes the class
  // The reveal works on a whole set, so this block gets one of its own. It is not listed for
  // TearDown and is destroyed by hand below, before its set.
  set* own = create_set(sizeof(text_block), 4, 1, Text_Block_Class);
  text_block* b = create_text_block(own, nullptr, font_, nullptr, nullptr, 50, 650, 0, attribute_);
  add_line(b, "ABCDE", {0, 0, 0});
  record_letters();
  struct row {
    double fraction;
    size_t drawn;
  };
  // The count is cut down, not rounded: half of five letters is 2.5, which draws 2. A fraction
  // above 1 is held to all five.
  for (const row& r : {row{0.5, 2}, row{1.0, 5}, row{0.0, 0}, row{3.0, 5}}) {
    rec.letters.clear();
    // Setting the reveal draws the letters itself; no draw message is sent here.
    text_block_set_reveal(own, nullptr, r.fraction, nullptr);
    EXPECT_EQ(rec.letters.size(), r.drawn) << r.fraction;
  }
  send_message(&b->base.base.header, kMsgDestroy);
  delete_set(own);
}

TEST_F(BlockDisplayTest, DisplayListBuiltOnceShadowsFirst) {
  text_block* b = make_block();
  add_line(b, "ABC", {0, 0, 0});
  record_letters();
  virtual_device device = recording_device();
  const float window[2] = {720, 486};
  const camera_view view = {{0, 0, 720, 486}, &device};
  camera* cam = create_camera(nullptr, 0, window, 1000, &view);
  b->base.base.header.flags |= kFlagMarginsHidden;
  send_message(&b->base.base.header, kMsgDraw, nullptr, cam);
  // Three letters in two passes, shadows and then faces, make six draws while the list is built.
  ASSERT_EQ(rec.letters.size(), 6u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(rec.letters[i].second, 1);   // drop shadows
  for (size_t i = 3; i < 6; ++i) EXPECT_EQ(rec.letters[i].second, -1);  // then the letters
  EXPECT_EQ(inq_text_block_display_dropshadows(), 0);
  const int32_t list = b->display_list;
  EXPECT_NE(list, -1);
  // The second draw replays the stored list, so the letter method is not called again and the
  // count stays at six.
  send_message(&b->base.base.header, kMsgDraw, nullptr, cam);
  EXPECT_EQ(rec.letters.size(), 6u);  // kept
  EXPECT_EQ(b->display_list, list);
  EXPECT_EQ(rec.pushes, rec.pops);
  // A render keeps the list.
  letter_pass_services rendering{};
  rendering.inq_rendering = [] { return 1; };
  // Installing returns the services it replaces, which are put back below so that later tests do
  // not run as if rendering.
  letter_pass_services previous = install_letter_pass_services(rendering);
  text_block_destroy_display_list(b);
  EXPECT_EQ(b->display_list, list);
  install_letter_pass_services(previous);
  // Warped fast letters draw directly and leave no list.
  keyframer_services warp = current_keyframer_services();
  warp.inq_warp_mesh_on = [] { return 1; };
  keyframer_services before = install_keyframer_services(warp);
  fast_letters_on();
  rec.letters.clear();
  send_message(&b->base.base.header, kMsgDraw, nullptr, cam);
  fast_letters_off();
  install_keyframer_services(before);
  // One draw for each letter and a pass value of 0: there is no separate shadow pass on this
  // route, and the earlier list is gone too.
  EXPECT_EQ(rec.letters.size(), 3u);
  EXPECT_EQ(rec.letters[0].second, 0);
  EXPECT_EQ(b->display_list, -1);
  send_message(&cam->base.header, kMsgDestroy);
}

TEST_F(BlockDisplayTest, SmallBoxesGrowToThirtyTwoPixels) {
  text_block* b = make_block();
  add_line(b, "A", {0, 0, 0});
  // At this scale the 100-unit line height shrinks to 1 unit, about one pixel in this view, far
  // below the 32-pixel minimum.
  vector tiny = {0.01f, 0.01f, 0.01f};
  send_message(&b->base.base.header, kMsgSetScale, nullptr, &tiny);
  virtual_device device = recording_device();
  const float window[2] = {720, 486};
  const camera_view view = {{0, 0, 720, 486}, &device};
  camera* cam = create_camera(nullptr, 0, window, 1000, &view);
  send_message(&b->base.base.header, kMsgDrawExtent, nullptr, cam);
  ASSERT_EQ(rec.points.size(), 5u);
  ASSERT_EQ(rec.multiplied.size(), 1u);
  // Takes a recorded point the way the device would: through the pushed block matrix into the
  // world, then through the camera to pixels.
  auto screen = [&](const std::vector<float>& p) {
    const Eigen::RowVector4f w = Eigen::RowVector4f(p[0], p[1], p[2], 1) * rec.multiplied[0];
    const vector world = {w(0), w(1), w(2)};
    vector s;
    camera_world_to_screen(&world, cam, &s);
    return s;
  };
  // Points 0 and 2 of the outline are opposite corners, so their difference gives both width and
  // height.
  const vector lo = screen(rec.points[0]), hi = screen(rec.points[2]);
  EXPECT_NEAR(hi.x - lo.x, 32.0f, 1e-2f);
  EXPECT_NEAR(hi.y - lo.y, 32.0f, 1e-2f);
  send_message(&cam->base.header, kMsgDestroy);
}

TEST_F(BlockDisplayTest, DetailedExtentAgainstEigen) {
  surface s = default_surface();
  // Shadow and outline are switched on so that their boxes take part in the detailed extent along
  // with the letters' own.
  s.dropshadow.color.mode = kSurfaceConstant;
  s.outline.color.mode = kSurfaceConstant;
  s.outline.thickness = -30;
  text_attribute* shadowed = make_attribute(100.0f, font_, s);
  text_block* b = create_text_block(nullptr, nullptr, font_, nullptr, nullptr, 0, 600, 0, shadowed);
  blocks_.push_back(b);
  add_line(b, "AB", {0, 0, 0});
  // The letters' boxes in the block's own frame.
  std::vector<extent> boxes;
  // Gathered before the scale and turn below, so these boxes stay in the untransformed frame: two
  // letters with three boxes each make six.
  for (object* o : letters_of(b)) {
    letter* l = reinterpret_cast<letter*>(o);
    extent e[3];
    send_message(o, kMsgGetExtent, nullptr, &e[0]);
    letter_get_outline_extent(l, &e[1]);
    letter_get_dropshadow_extent(l, &e[2]);
    boxes.insert(boxes.end(), e, e + 3);
  }
  vector scale = {2, 0.5f, 1};
  send_message(&b->base.base.header, kMsgSetScale, nullptr, &scale);
  // The second vector is the y axis turned by 0.6 radians about z. Together with the uneven scale
  // this makes the result depend on the transform's order.
  orientation turn = {{0, 0, 1}, {-std::sin(0.6f), std::cos(0.6f), 0}};
  b->base.base.header.flags |= kFlagOriented;
  send_message(&b->base.base.header, kMsgSetOrientation, nullptr, &turn);
  const RowMatrix m = Eigen::Map<const RowMatrix>(b->base.base.local);
  // Starts inside out, so the first corner sets both limits.
  Eigen::Vector2f lo(1e30f, 1e30f), hi(-1e30f, -1e30f);
  for (const extent& e : boxes)
    for (float x : {e.min_x, e.max_x})
      for (float y : {e.min_y, e.max_y}) {
        // All four corners of each box are carried over, because after a turn the extreme points
        // need not come from the box's own minimum and maximum corners.
        const Eigen::RowVector4f p = Eigen::RowVector4f(x, y, 0, 1) * m;
        lo = lo.cwiseMin(p.head<2>().transpose());
        hi = hi.cwiseMax(p.head<2>().transpose());
      }
  extent d = {};
  text_block_detailed_extent(b, &d);
  EXPECT_NEAR(d.min_x, lo.x(), 1e-2f);
  EXPECT_NEAR(d.min_y, lo.y(), 1e-2f);
  EXPECT_NEAR(d.max_x, hi.x(), 1e-2f);
  EXPECT_NEAR(d.max_y, hi.y(), 1e-2f);
  EXPECT_GT(d.max_x - d.min_x, 0);
  // The attribute belongs to this test, so the block using it is destroyed first and taken off the
  // list, or TearDown would destroy it a second time.
  send_message(&b->base.base.header, kMsgDestroy);
  blocks_.pop_back();
  send_message(&shadowed->header, kMsgDestroy);
}

}  // namespace
}  // namespace orvane
