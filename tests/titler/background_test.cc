// The background images: keyframe blends, clones, the view copy, deletion
// guarded by every user of an image, the home box switch and the edit
// window's painter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "output_format/output_resolution.h"
#include "image/disk_machine.h"
#include "image/image.h"
#include "image/synthetic_channels.h"
#include "letters/letter.h"
#include "titler/editor/render_panel_services.h"
#include "letters/services.h"
#include "scene/camera.h"
#include "startup_fixture.h"
#include "support/output_resolution_kept.h"
#include "text/style_keyframe.h"
#include "text_style/text_attribute.h"
#include "text/text_block.h"
#include "titler/editor/copy_paste.h"
#include "titler/editor/keystrokes.h"
#include "titler/editor/titler.h"
#include "titler/tools/background.h"

namespace orvane {
namespace {

using startup_test::start_titler;

// Reads line by line through getRgbaLine, so constant and gradient images give pixels just as
// stored ones do. A pixel takes four bytes: alpha, blue, green, red.
std::vector<uint8_t> bytes_of(ImageObject* image) {
  const int w = image->bounds.width, h = image->bounds.height;
  std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y) getRgbaLine(image, y, out.data() + static_cast<size_t>(y) * w * 4, lineSpan(w));
  return out;
}

template <typename F>
ImageObject* stored(int w, int h, F byte) {
  const ImageBounds b = {0, static_cast<int16_t>(w), 0, static_cast<int16_t>(h)};
  ImageObject* image = createStoredImageObject("test", &b);
  std::vector<uint8_t> row(static_cast<size_t>(w) * 4);
  for (int y = 0; y < h; ++y) {
    // The function gets the index within the whole image, not within the row: in an image 64 wide,
    // the second row starts at 1 * 64 * 4 = 256.
    for (int i = 0; i < w * 4; ++i) row[i] = static_cast<uint8_t>(byte(y * w * 4 + i));
    putRgbaLine(image, y, row.data(), lineSpan(w));
  }
  return image;
}

ImageObject* constant(int w, int h, uint8_t a, uint8_t b, uint8_t g, uint8_t r) {
  const ImageBounds bounds = {0, static_cast<int16_t>(w), 0, static_cast<int16_t>(h)};
  const uint8_t v[4] = {a, b, g, r};
  return createConstantImageObject("cons", &bounds, kSubtypeRGBA, v);
}

// Images a test made; it destroys them itself.
std::vector<ImageObject*> made;
// Records what is deleted; deletes only what the test did not make.
std::vector<ImageObject*> deleted;
void note_delete(ImageObject* image) {
  deleted.push_back(image);
  // An image listed in made is destroyed by TearDown or by the test's fixture cleanup, so
  // destroying it here as well would free it twice.
  if (std::find(made.begin(), made.end(), image) == made.end()) destroyImageObject(image);
}

// Starts the titler with a tiny output size and a delete service that takes notes. Tests hand
// their images to keep(), which leaves the destroying to TearDown, and build keyframes with key().
class Background : public testing::Test {
 protected:
  void SetUp() override {
    titler_background_forget();
    ASSERT_EQ(start_titler(), 0);
    t = the_titler;
    // Blends are made only outside text mode, so the tests begin with mode 0.
    t->keyboard_mode = 0;
    // Has to exist before the next line changes the resolution, so that the earlier size is the
    // one it brings back.
    resolution.emplace();
    upref_set_output_res(64, 48);
    deleted.clear();
    render_panel_services noting = current_render_panel_services();
    noting.delete_image = note_delete;
    previous_services = install_render_panel_services(noting);
  }
  void TearDown() override {
    resolution.reset();
    install_render_panel_services(previous_services);
    paste_buffer_forget();
    // The image still set as the background is passed over, because titler_background_forget runs
    // after this loop.
    for (ImageObject* i : made)
      if (i != titler_background_image()) destroyImageObject(i);
    made.clear();
    titler_background_forget();
  }
  ImageObject* keep(ImageObject* i) {
    made.push_back(i);
    return i;
  }
  // A key at the cell whose fill is the image, marked by its red float.
  void key(int cell, ImageObject* image, float marker) {
    // Changes the shared state and then records from it. The state stays changed afterwards, and
    // the marker later tells which key's surface is in force.
    background_state* s = get_background_state();
    s->color.mode = kSurfaceImage;
    s->color.constant[0] = marker;
    s->image = image;
    record_bg_keyframe(cell);
  }

  // Only the paste buffer holds the image: a letter typed in an attribute
  // of its own is cut to the buffer.
  void hold_in_paste_buffer_only(ImageObject* image) {
    surface look = t->background_attribute->surface;
    look.fill.color.image_source.image = image;
    text_attribute* own =
        create_text_attribute(t->attribute_set, nullptr, static_cast<double>(t->point_size), t->current_font, &look);
    // The attribute and mode are borrowed for one keystroke and put back below, so the caller
    // finds the titler as it was.
    text_attribute* const current = t->current_attribute;
    const auto mode = t->keyboard_mode;
    t->current_attribute = own;
    // The x has to be typed in text mode for a letter to be made in the new attribute.
    t->keyboard_mode = 1;
    event e = {};
    e.code = kMsgKeystroke;
    e.keystroke = 'x';
    titler_process_keystroke(t, &e);
    // If own stayed current, the image would be found there too and no longer in the paste buffer
    // alone.
    t->current_attribute = current;
    t->keyboard_mode = mode;
    ASSERT_NE(t->prev_letter, nullptr);
    t->mark_first = t->mark_last = t->prev_letter;
    ASSERT_EQ(titler_cut(t), 1);
    t->mark_first = t->mark_last = nullptr;
    // Makes sure the buffer really holds the image; otherwise the case that relies on it would
    // prove nothing.
    ASSERT_EQ(check_paste_buffer_reference_image(image), 1);
  }

  titler* t = nullptr;
  render_panel_services previous_services{};
  std::optional<support::output_resolution_kept> resolution;
};

TEST_F(Background, KeysAtZeroAndThirtyGiveTheBlendBetweenAndTheNearestKeyOutside) {
  // The two patterns change at different rates from byte to byte, so a shifted pixel or a swapped
  // channel gives wrong values.
  ImageObject* x = keep(stored(64, 48, [](int i) { return (i * 7) % 256; }));
  ImageObject* y = keep(stored(64, 48, [](int i) { return 255 - (i * 3) % 256; }));
  key(0, x, 0.25f);
  key(30, y, 0.75f);
  ASSERT_EQ(titler_interpolating_background(), 1);

  // Cell 15 lies halfway between 0 and 30, so the weight is 0.5. For byte 1 the keys hold 7 and
  // 252, and (252 - 7) * 0.5 + 7 = 129.5 is cut to 129.
  titler_update_background_image_time(15, 1);
  ImageObject* blend = titler_get_interpolated_background_image();
  ASSERT_NE(blend, nullptr);
  EXPECT_EQ(titler_get_renderer_background_image(), blend);
  EXPECT_EQ(get_background_state()->color.constant[0], 0.25f) << "the surface of the key at 0";
  const std::vector<uint8_t> a = bytes_of(x), z = bytes_of(y), out = bytes_of(blend);
  ASSERT_EQ(out.size(), a.size());
  // Counts the mismatches, so a failure prints one number and not up to 64 * 48 * 4 = 12288
  // messages.
  int wrong = 0;
  for (size_t i = 0; i < out.size(); ++i)
    if (out[i] != static_cast<uint8_t>(std::trunc((static_cast<float>(z[i]) - a[i]) * 0.5f + a[i]))) ++wrong;
  EXPECT_EQ(wrong, 0);

  // Covers cells after the last key, before the first and exactly on each. The rows alternate
  // between y and x, so an image left over from the row before would be caught.
  const struct {
    int cell;
    ImageObject* image;
    float marker;
  } outside[] = {{45, y, 0.75f}, {-5, x, 0.25f}, {30, y, 0.75f}, {0, x, 0.25f}};
  for (const auto& c : outside) {
    SCOPED_TRACE(c.cell);
    EXPECT_EQ(titler_update_interpolated_background_image(c.cell, 1), c.image);
    EXPECT_EQ(titler_get_interpolated_background_image(), nullptr);
    EXPECT_EQ(titler_get_renderer_background_image(), c.image);
    EXPECT_EQ(titler_background_image(), c.image);
    EXPECT_EQ(get_background_state()->color.constant[0], c.marker);
  }
}

TEST_F(Background, KeyImagesOfAnotherSizeAreClonedToTheOutputSize) {
  // A constant 10 x 10 and a uniform stored 20 x 5: both become 64 x 48.
  key(0, keep(constant(10, 10, 0, 100, 20, 200)), 0);
  // Every pixel is the same, so enlarging it cannot change a value and the blend can be worked out
  // from four bytes alone.
  key(30, keep(stored(20, 5, [](int i) { return i % 4 == 3 ? 100 : 50; })), 1);
  ImageObject* blend = titler_update_interpolated_background_image(10, 1);
  ASSERT_NE(blend, nullptr);
  EXPECT_EQ(blend->bounds.width, 64);
  EXPECT_EQ(blend->bounds.height, 48);
  // Cell 10 is a third of the way. Red goes from 200 to 100, so it becomes 200 - 33.3 = 166.7,
  // which is cut to 166.
  const float u = 10.0f / 30.0f;
  const int from[4] = {0, 100, 20, 200}, to[4] = {50, 50, 50, 100};
  const std::vector<uint8_t> out = bytes_of(blend);
  int wrong = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    const int k = static_cast<int>(i % 4);
    if (out[i] != static_cast<uint8_t>(static_cast<int>((static_cast<float>(to[k]) - from[k]) * u + from[k]))) ++wrong;
  }
  EXPECT_EQ(wrong, 0);
}

// Needs no titler: clone_image is called directly, and the test destroys the sources and the
// clones itself.
TEST(BackgroundClone, EachKindKeepsItsLookAtTheNewBounds) {
  const ImageBounds to = {0, 8, 0, 6};
  const double a[4] = {1, 0, 0, 0}, b[4] = {0, 0, 1, 0}, c[4] = {1, 1, 1, 0}, d[4] = {0, 1, 0, 0};
  const ImageBounds from = {0, 4, 0, 4};
  ImageObject* gradient = createGradImageObject("g", &from, kSubtypeRGBA, a, b, c, d, nullptr, nullptr, nullptr,
                                                nullptr);
  ImageObject* cons = constant(3, 3, 1, 2, 3, 4);
  // The first byte differs from the other three, so a clone with its channels in another order
  // would fail.
  ImageObject* flat = stored(4, 4, [](int i) { return i % 4 == 0 ? 9 : 77; });
  for (ImageObject* source : {gradient, cons, flat}) {
    ImageObject* clone = clone_image(source, "clone", &to);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->bounds.width, 8);
    EXPECT_EQ(clone->bounds.height, 6);
    // The clone must keep the kind of channel too. A gradient turned into stored pixels could look
    // right and still fails here.
    EXPECT_EQ(getImageChannel(clone, 1)->type, getImageChannel(source, 1)->type);
    if (source == gradient) {
      double corners[4][4];
      ChannelObject* ch = getImageChannel(clone, 1);
      static_cast<const GradientChannelMethods*>(ch->methods)
          ->GetCorners(ch, corners[0], corners[1], corners[2], corners[3], nullptr, nullptr, nullptr, nullptr);
      for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(corners[0][k], a[k]);
        EXPECT_EQ(corners[3][k], d[k]);
      }
    } else {
      const std::vector<uint8_t> px = bytes_of(clone);
      const std::vector<uint8_t> want = source == cons ? std::vector<uint8_t>{1, 2, 3, 4}
                                                       : std::vector<uint8_t>{9, 77, 77, 77};
      int wrong = 0;
      for (size_t i = 0; i < px.size(); ++i)
        if (px[i] != want[i % 4]) ++wrong;
      EXPECT_EQ(wrong, 0);
    }
    destroyImageObject(clone);
  }
  destroyImageObject(gradient);
  destroyImageObject(cons);
  destroyImageObject(flat);
}

TEST_F(Background, NoBlendInTextModeNorAtAKeyNorWithoutKeys) {
  EXPECT_EQ(titler_update_interpolated_background_image(15, 1), nullptr) << "no keys";
  key(0, keep(constant(64, 48, 0, 0, 0, 0)), 0);
  key(30, keep(constant(64, 48, 0, 0, 0, 255)), 1);
  t->keyboard_mode = 1;
  EXPECT_EQ(titler_update_interpolated_background_image(15, 1), nullptr);
  t->keyboard_mode = 0;
  // The same cell gives a blend as soon as the mode is 0 again, so it was text mode that prevented
  // it.
  EXPECT_NE(titler_update_interpolated_background_image(15, 1), nullptr);
  // A fixed surface stops the keys being followed.
  titler_set_background_surface(t, &get_background_state()->color);
  EXPECT_EQ(titler_interpolating_background(), 0);
  EXPECT_EQ(titler_update_interpolated_background_image(15, 1), nullptr);
  // The blend made a moment ago must be gone as well; it is not enough that no new one is made.
  EXPECT_EQ(titler_get_interpolated_background_image(), nullptr);
}

TEST_F(Background, TheViewCopyFollowsTheBlendWhileEditing) {
  // The view keeps the shape of the output: 600 * 750 / 800 = 562.5, cut to 562.
  upref_set_output_res(800, 600);  // the view is 750 x 562
  key(0, keep(constant(800, 600, 0, 0, 0, 0)), 0);
  key(30, keep(constant(800, 600, 0, 0, 0, 200)), 1);
  // The last argument selects the size of the blend: 0 gives the view's 750, 1 the output's 800.
  // At the view size the blend can serve as the view copy itself.
  titler_update_background_image_time(15, 0);
  ImageObject* blend = titler_get_interpolated_background_image();
  ASSERT_NE(blend, nullptr);
  EXPECT_EQ(blend->bounds.width, 750);
  EXPECT_EQ(titler_view_background_image(), blend) << "the blend is the view copy";
  EXPECT_EQ(bytes_of(blend)[3], 100);

  titler_update_background_image_time(15, 1);
  ImageObject* rendered = titler_get_interpolated_background_image();
  ASSERT_NE(rendered, nullptr);
  EXPECT_EQ(rendered->bounds.width, 800);
  ImageObject* view = titler_view_background_image();
  ASSERT_NE(view, nullptr);
  // A blend of the output size is too big for the edit window, so a separate copy has to exist
  // beside it.
  EXPECT_NE(view, rendered);
  EXPECT_EQ(view->bounds.width, 750);
  EXPECT_EQ(view->bounds.height, 562);
  EXPECT_EQ(bytes_of(view)[3], 100);
}

TEST_F(Background, ResolutionIs640By480WithoutAnImage) {
  // Drops the image made at start-up, so that the fallback size answers.
  titler_background_forget();
  int w = 0, h = 0;
  titler_get_bg_resolution(&w, &h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  // From here the image's own 320 x 200 is the answer, although the output is 64 x 48.
  titler_set_bg_image_nodraw(t, keep(constant(320, 200, 0, 0, 0, 0)));
  titler_get_bg_resolution(&w, &h);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 200);
}

TEST_F(Background, TheHomeBoxToggleStoresOneAfterZero) {
  // On is stored in two ways: 255 from the start and after set_home_box_view(1), but 1 after a
  // toggle from 0. Code that reads the value has to compare it with 0.
  EXPECT_EQ(titler_home_box_view(), 255);
  const int16_t after[] = {0, 1, 0};
  for (int16_t v : after) {
    toggle_home_box_view();
    EXPECT_EQ(titler_home_box_view(), v);
  }
  set_home_box_view(1);
  EXPECT_EQ(titler_home_box_view(), 255);
  set_home_box_view(0);
  EXPECT_EQ(titler_home_box_view(), 0);
}

// Each place that can hold the old image keeps it through a change of
// background; with none of them it is deleted and the view copy goes.
TEST_F(Background, AnImageInUseSurvivesAChangeOfBackground) {
  const surface look = t->background_attribute->surface;
  text_attribute* letter_attribute = create_text_attribute(t->attribute_set, nullptr, 1.0, t->background_font, &look);
  // The attribute needs a letter that uses it for the kLetter case, so this one stays for the
  // whole test.
  ASSERT_NE(create_letter(t->letter_set, 0, nullptr, nullptr, letter_attribute), nullptr);
  enum place { kNone, kPaste, kLetter, kBackgroundKey, kBackgroundAttribute, kCurrent };
  for (place p : {kNone, kPaste, kLetter, kBackgroundKey, kBackgroundAttribute, kCurrent}) {
    SCOPED_TRACE(p);
    ImageObject* old = keep(constant(64, 48, 0, 1, 2, 3));
    titler_set_bg_image(t, old);
    titler_background_resize(0, 1);
    ASSERT_NE(titler_view_background_image(), nullptr);
    surface_color* holder = nullptr;
    // Three cases plant the old image through holder, in a fill, an outline and a dropshadow, so
    // that each part of a surface is tried. The paste buffer and the key have their own ways in,
    // and kNone leaves holder null.
    switch (p) {
      case kPaste: hold_in_paste_buffer_only(old); break;
      case kLetter: holder = &letter_attribute->surface.fill.color; break;
      case kBackgroundKey:
        key(5, old, 0);
        break;
      case kBackgroundAttribute: holder = &t->background_attribute->surface.outline.color; break;
      case kCurrent:
        if (t->current_attribute) {
          holder = &t->current_attribute->surface.dropshadow.color;
        }
        break;
      default: break;
    }
    if (p == kLetter || p == kCurrent) {
      ASSERT_NE(holder, nullptr);
    }
    // Saved so that the holder can be put back at the end of the round; otherwise the next place
    // would start with an extra user.
    ImageObject* kept = holder ? holder->image_source.image : nullptr;
    if (holder) holder->image_source.image = old;
    // Emptied after the preparations, so that only the change of background below is counted.
    deleted.clear();
    titler_set_bg_image(t, keep(constant(64, 48, 0, 0, 0, 0)));
    if (p == kNone) {
      // The old image is noted but not destroyed, since the test made it, and so its pointer can
      // still be compared here.
      EXPECT_EQ(deleted, std::vector<ImageObject*>{old});
    } else {
      EXPECT_TRUE(deleted.empty());
    }
    if (holder) holder->image_source.image = kept;
    paste_buffer_forget();
    if (p == kBackgroundKey) delete_background_keyframe(5);
  }
}

TEST_F(Background, RecordingKeepsTheFillOnlyAndRestoresTheSwitches) {
  // Recording a fill has to override this switch and the assign vector for a moment. Both start
  // with values of their own so that a missing restore is seen.
  set_keyframer_set_outline_part(1);
  text_block_set_assign_vector(kAssignOutline);
  ImageObject* image = keep(constant(64, 48, 0, 0, 0, 9));
  key(12, image, 0.5f);
  key(12, image, 0.6f);  // replaces the key at the same cell
  style_keyframe* k = t->background_block->style_keys;
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->next, nullptr);
  EXPECT_EQ(k->time, 12);
  EXPECT_EQ(k->surface.fill.color.constant[0], 0.6f);
  EXPECT_EQ(k->surface.fill.color.image_source.image, image);
  // An unset of 0 means that the key carries the part. The outline and dropshadow are 1, so this
  // key leaves them alone.
  EXPECT_EQ(k->unset[kPartFill], 0);
  EXPECT_EQ(k->unset[kPartOutline], 1);
  EXPECT_EQ(k->unset[kPartDropshadow], 1);
  EXPECT_EQ(inq_keyframer_set_outline_part(), 1);
  EXPECT_EQ(text_block_get_assign_vector(), kAssignOutline);
  EXPECT_EQ(at_background_keyframe(12), 1);
  EXPECT_EQ(at_background_keyframe(13), 0);

  // While recording, time changes leave the background alone.
  titler_set_recording_bg_keyframe(1);
  // The same call gives the image once the flag is down, so the null here comes from the flag and
  // not from the cell.
  EXPECT_EQ(titler_update_interpolated_background_image(12, 0), nullptr);
  titler_set_recording_bg_keyframe(0);
  EXPECT_EQ(titler_update_interpolated_background_image(12, 0), image);

  // Copy and paste: the copied fill becomes a fixed background.
  copy_background_keyframe();
  EXPECT_EQ(background_copy_data(), 1);
  // Deletes the key between copy and paste, so the paste has to work from the copied data.
  delete_background_keyframe(12);
  EXPECT_EQ(at_background_keyframe(12), 0);
  titler_paste_background_surface(t);
  EXPECT_EQ(t->background_block->surface_switch, 2);
  EXPECT_EQ(titler_background_image(), image);
  EXPECT_EQ(get_background_state()->color.constant[0], 0.6f);
  // Neither switch belongs to the titler of this test, so both are cleared for the tests that
  // follow.
  set_keyframer_set_outline_part(0);
  text_block_set_assign_vector(0);
}

// The painter reads w x h pixels of the view size: an image of another
// size without a view copy is first copied at the view size.
TEST_F(Background, ThePainterNeverReadsPastAnImageOfAnotherSize) {
  // Far smaller than the 64 x 48 view, and uniform, so one pixel read from the window is enough to
  // tell the result.
  ImageObject* small = keep(stored(16, 12, [](int i) { return i % 4 == 3 ? 200 : 40; }));
  titler_set_bg_image_nodraw(t, small);
  // Removes the view copy, so that the painter itself has to make one.
  destroy_resized_background_image();
  ASSERT_EQ(titler_view_background_image(), nullptr);
  camera* cam = t->edit_camera;
  // Beginning and ending a view on the edit camera is enough to run the painter, without an event.
  begin_camera_view(cam, true);
  end_camera_view(cam);
  ImageObject* view = titler_view_background_image();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->bounds.width, 64);
  EXPECT_EQ(view->bounds.height, 48);
  gl_set_win(cam->view.device->window);
  demon* ed = t->event_demon;
  // The middle of the view: 32 and 24 lie outside the 16 x 12 source, so the right colour appears
  // there only if the enlarged copy was painted.
  const int x = ed->box[0] - ed->parent->parent->box[0] + 1 + 32, y = ed->box[1] - ed->parent->parent->box[1] + 1 + 24;
  uint8_t px[4] = {};
  gl_rect_read(x, y, x, y, px);
  EXPECT_EQ(px[3], 200);
  EXPECT_EQ(px[2], 40);
}

}  // namespace
}  // namespace orvane
