// The background dialog's apply: the image made per mode, the status text,
// applies that change nothing, the output resolution an image of another
// size sets; and the background keyframe actions, by calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/callback.h"
#include "core/ic.h"
#include "core/widget_services.h"
#include "output_format/output_resolution.h"
#include "image/disk_machine.h"
#include "image/image.h"
#include "image/synthetic_channels.h"
#include "titler/editor/render_panel_services.h"
#include "letters/services.h"
#include "startup_fixture.h"
#include "support/output_resolution_kept.h"
#include "support/render_services_kept.h"
#include "text/style_keyframe.h"
#include "text_style/text_attribute.h"
#include "text/text_block.h"
#include "titler/editor/titler_services.h"
#include "titler/tools/background.h"
#include "titler/tools/background_dialog.h"
#include "widgets/api/widget_api.h"

namespace orvane {
namespace {

using startup_test::start_titler;

// Kept at file level because note_status ignores its first argument; SetUp empties it so that a
// test sees only its own texts.
std::vector<std::string> statuses;
void note_status(void*, const char* text) { statuses.push_back(text); }

std::vector<uint8_t> pixel_of(ImageObject* image) {
  uint8_t v[4] = {};
  // The bytes come out as alpha, blue, green, red, so the red of a pixel is v[3].
  getColorConstantImage(getImageChannel(image, kSubtypeRGBA), 4, v);
  return {v[0], v[1], v[2], v[3]};
}

// Starts the titler anew for each test and works on the one state the background code keeps.
// Forgetting it both before and after keeps one test's background out of the next.
class BackgroundDialog : public testing::Test {
 protected:
  void SetUp() override {
    titler_background_forget();
    ASSERT_EQ(start_titler(), 0);
    t = the_titler;
    s = get_background_state();
    ASSERT_EQ(s->t, t);
    ASSERT_NE(s->color_panel, nullptr);
    // Set up before a test changes the output resolution and dropped first in TearDown, so that
    // the change does not outlast the test.
    resolution.emplace();
    s->status = note_status;
    statuses.clear();
  }
  void TearDown() override {
    resolution.reset();
    s->status = nullptr;
    titler_background_forget();
  }
  // What the operator set in the panel, then the check button.
  void apply(const surface_color& c) {
    send_message(s->color_panel, kMsgSetValue, nullptr, const_cast<surface_color*>(&c));
    // The first argument says whether to apply: 255 does, while 0 leaves everything as it is.
    bg_callback(255, s);
  }
  titler* t = nullptr;
  background_state* s = nullptr;
  std::optional<support::output_resolution_kept> resolution;
};

TEST_F(BackgroundDialog, StartUpLeavesABlackBackgroundOfTheViewSize) {
  ImageObject* image = titler_background_image();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(s->image, image);
  int w = 0, h = 0;
  upref_get_view_window_res(&w, &h);
  EXPECT_EQ(image->bounds.width, w);
  EXPECT_EQ(image->bounds.height, h);
  EXPECT_EQ(pixel_of(image), (std::vector<uint8_t>{0, 0, 0, 0}));
}

TEST_F(BackgroundDialog, EachModeMakesItsImageAndStatus) {
  surface_color c = s->color;
  c.mode = kSurfaceConstant;
  c.constant[0] = 1.0f;
  c.constant[1] = 0.5f;
  c.constant[2] = 0.0f;
  apply(c);
  ImageObject* image = titler_background_image();
  EXPECT_EQ(s->image, image);
  EXPECT_STREQ(image->name, "cons");
  // A half gives 127 because 0.5 * 255 = 127.5 is cut off, not rounded. Alpha stays 0 even for a
  // visible colour.
  EXPECT_EQ(pixel_of(image), (std::vector<uint8_t>{0, 0, 127, 255}));
  EXPECT_EQ(statuses, std::vector<std::string>{"constant"});
  // 2 stands for a fixed surface. The value 1, seen after a paste of a keyframe, means that the
  // keys are followed.
  EXPECT_EQ(t->background_block->surface_switch, 2);
  EXPECT_EQ(t->background_attribute->surface.fill.color.constant[0], 1.0f);

  c.mode = kSurfaceOff;
  apply(c);
  EXPECT_EQ(pixel_of(titler_background_image()), (std::vector<uint8_t>{0, 0, 0, 0}));
  EXPECT_EQ(statuses.back(), "off");

  // The image tool gives no image: a black constant stands in, kept by the
  // image source too.
  c.mode = kSurfaceImage;
  apply(c);
  EXPECT_EQ(statuses.back(), "image");
  EXPECT_STREQ(titler_background_image()->name, "cons");
  EXPECT_EQ(s->color.image_source.image, titler_background_image());
  EXPECT_EQ(pixel_of(titler_background_image()), (std::vector<uint8_t>{0, 0, 0, 0}));
}

TEST_F(BackgroundDialog, AnApplyThatChangesNothingDoesNothing) {
  surface_color c = s->color;
  c.mode = kSurfaceConstant;
  c.constant[0] = 0.2f;
  apply(c);
  ImageObject* first = titler_background_image();
  apply(c);
  // Compares the pointer and not the pixels, so an image remade in the same colour would be
  // noticed.
  EXPECT_EQ(titler_background_image(), first);
  EXPECT_EQ(statuses.size(), 1u);
  bg_callback(0, s);
  EXPECT_EQ(statuses.size(), 1u) << "apply 0";

  // Equality by mode: what a mode does not use may differ.
  surface_color a{}, b{};
  a.mode = b.mode = kSurfaceConstant;
  // One differing corner value: ignored in constant mode, but enough to make two gradients
  // unequal.
  b.corners[0] = 1;
  EXPECT_TRUE(same_background_surface(a, b));
  a.mode = b.mode = kSurfaceGradient;
  EXPECT_FALSE(same_background_surface(a, b));
  a.mode = b.mode = kSurfaceImage;
  b.image_source.start = 3;
  EXPECT_TRUE(same_background_surface(a, b)) << "a disk file's start does not count";
  // With machine 0 the start of 3 against 0 was ignored. Once both machines are 1 it counts, and
  // the surfaces differ.
  a.image_source.machine = b.image_source.machine = 1;
  EXPECT_FALSE(same_background_surface(a, b));
  a.mode = b.mode = kSurfaceOff;
  EXPECT_TRUE(same_background_surface(a, b));
}

TEST_F(BackgroundDialog, GradientCornersGoTopLeftBottomLeftBottomRightTopRight) {
  surface_color c = s->color;
  c.mode = kSurfaceGradient;
  const float corners[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1};  // TL red, TR green, BL blue, BR white
  std::copy(corners, corners + 12, c.corners);
  apply(c);
  EXPECT_EQ(statuses.back(), "gradient");
  ChannelObject* ch = getImageChannel(titler_background_image(), kSubtypeRGBA);
  // The cast below is valid only for a gradient channel, so the test stops here if the image has
  // another kind.
  ASSERT_EQ(ch->type, kChannelGradient);
  double k[4][4];
  static_cast<const GradientChannelMethods*>(ch->methods)
      ->GetCorners(ch, k[0], k[1], k[2], k[3], nullptr, nullptr, nullptr, nullptr);
  // The panel lists its corners by rows while the channel goes round the edge, so the panel's
  // second corner, green, is the channel's fourth. The components stay in the order red, green,
  // blue, with an alpha of 0 added.
  const double want[4][4] = {{1, 0, 0, 0}, {0, 0, 1, 0}, {1, 1, 1, 0}, {0, 1, 0, 0}};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(k[i][j], want[i][j]) << "corner " << i;

  // The edit window: red at top-left, green at top-right.
  demon* ed = t->event_demon;
  demon* win = ed->parent->parent;
  // The pixel reads below take from the current window, so the edit window has to be made current
  // first.
  gl_set_win(t->edit_camera->view.device->window);
  // Subtracting the window's own corner turns the edit box's place into one counted from inside
  // the window.
  const int x0 = ed->box[0] - win->box[0] + 1, y0 = ed->box[1] - win->box[1] + 1;
  int w = 0, h = 0;
  upref_get_view_window_res(&w, &h);
  uint8_t tl[4] = {}, tr[4] = {};
  // y runs upward, so y0 + h - 3 is near the top edge. A few pixels inside the corner the colour
  // has already begun to change, hence the limits of 240 and 15 in place of 255 and 0.
  gl_rect_read(x0 + 2, y0 + h - 3, x0 + 2, y0 + h - 3, tl);
  gl_rect_read(x0 + w - 3, y0 + h - 3, x0 + w - 3, y0 + h - 3, tr);
  EXPECT_GT(tl[3], 240);
  EXPECT_LT(tl[2], 15);
  EXPECT_LT(tr[3], 15);
  EXPECT_GT(tr[2], 240);
}

int told = 0;
void count_told(void*) { ++told; }
// Read by input_res on behalf of the service table; the loop sets it anew for each row.
int use_input = 1;
int input_res() { return use_input; }
void target_res(int* w, int* h) {
  *w = 720;
  *h = 576;
}

// Remembers which images the background code has destroyed already, so that the cleanup at the end
// of the test does not free a picture twice.
std::vector<ImageObject*> gone;
void destroy_noting(ImageObject* image) {
  gone.push_back(image);
  destroyImageObject(image);
}

TEST_F(BackgroundDialog, AnImageOfAnotherSizeSetsTheOutputResolution) {
  gone.clear();
  const render_panel_services before = current_render_panel_services();
  render_panel_services fake = before;
  fake.delete_image = destroy_noting;
  fake.render_patchbay_use_input_res = input_res;
  fake.render_patchbay_get_resolution = target_res;
  const support::render_panel_services_kept kept(fake);
  std::vector<ImageObject*> pictures;
  callback* cb = create_callback(nullptr, count_told, nullptr);
  add_ic(get_output_res_ic_handle(), nullptr, cb, kMsgInvoke, nullptr);
  // In the first row the input's size counts, so the output becomes 720 x 486 like the picture. In
  // the second it does not, and the 320 x 240 picture brings the target's 720 x 576 instead.
  const struct {
    int use_input, w, h, out_w, out_h;
  } rows[] = {{1, 720, 486, 720, 486}, {0, 320, 240, 720, 576}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.use_input);
    // Differs from the result of both rows, so the size read back must come from the apply.
    upref_set_output_res(640, 486);
    use_input = r.use_input;
    // Reset after the resolution was set above, so that only notifications from the apply are
    // counted; exactly one is wanted.
    told = 0;
    const ImageBounds b = {0, static_cast<int16_t>(r.w), 0, static_cast<int16_t>(r.h)};
    ImageObject* picture = createStoredImageObject("picture", &b);
    pictures.push_back(picture);
    surface_color c = s->color;
    c.mode = kSurfaceImage;
    c.image_source.image = picture;
    std::snprintf(c.image_source.path, sizeof c.image_source.path, "/pictures/%d", r.w);
    apply(c);
    int w = 0, h = 0;
    upref_get_output_res(&w, &h);
    EXPECT_EQ(w, r.out_w);
    EXPECT_EQ(h, r.out_h);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(titler_background_image(), picture);
    EXPECT_EQ(statuses.back(), "image");
    int vw = 0, vh = 0;
    upref_get_view_window_res(&vw, &vh);
    ImageObject* view = titler_view_background_image();
    if (vw != r.w || vh != r.h) {
      ASSERT_NE(view, nullptr) << "the edit window shows a copy of the view size";
      EXPECT_EQ(view->bounds.width, vw);
    }
  }
  // The target's own size again; deletions are still noted.
  fake.render_patchbay_use_input_res = before.render_patchbay_use_input_res;
  fake.render_patchbay_get_resolution = before.render_patchbay_get_resolution;
  install_render_panel_services(fake);
  upref_set_output_res(720, 486);
  // The image list would own what the background let go of while still in
  // use; here nothing does.
  for (ImageObject* p : pictures)
    if (p != titler_background_image() && std::find(gone.begin(), gone.end(), p) == gone.end())
      destroyImageObject(p);
}

// ---- the keyframe actions ----

struct calls {
  // The defaults let an action through: recording and deleting are allowed and a question is
  // answered with yes. A test changes just the answer it is about.
  int record_answer = 1, delete_answer = 1, yes = 1;
  int now = 10, end = 50;
  // -1 in moved_to and all_but means that the service has not been called.
  int asked = 0, new_keys = 0, draws = 0, moved_to = -1, all_but = -1;
  std::vector<std::string> questions;
};
calls k;

int get_record() { return k.record_answer; }
// Answers for kind 4 only, so a delete asked for with another kind looks like a refusal.
int get_delete(int, int kind) { return kind == 4 ? k.delete_answer : 0; }
void new_keyframe() { ++k.new_keys; }
void update_draw() { ++k.draws; }
void update_time(int cell) { k.moved_to = cell; }
// Packs both arguments into one number: kind 4 at cell 10 becomes 4010. Cells must stay below 1000
// to be told apart.
void all_but(int kind, int cell) { k.all_but = kind * 1000 + cell; }
int answer_yes(const char* q) {
  k.questions.push_back(q);
  return k.yes;
}
int now() { return k.now; }
int end_time() { return k.end; }

class BackgroundKeyActions : public BackgroundDialog {
 protected:
  void SetUp() override {
    // The base goes first, so that the titler starts with the usual services and the fakes arrive
    // afterwards. TearDown undoes this in the opposite order.
    BackgroundDialog::SetUp();
    k = calls{};
    keyframer_services kf{};
    kf.keyframer_get_record = get_record;
    kf.keyframer_get_delete = get_delete;
    kf.keyframer_new_keyframe = new_keyframe;
    kf.keyframer_update_draw = update_draw;
    kf.keyframer_update_time = update_time;
    kf.update_all_but = all_but;
    kf.anim_get_curr_time = now;
    kf.anim_get_end_time = end_time;
    before_kf = install_keyframer_services(kf);
    // Starts from the current table and replaces only the question, whereas the keyframer table
    // above starts empty.
    widget_services ws = current_widget_services();
    before_ws = ws;
    ws.ask_yes_no = answer_yes;
    install_widget_services(ws);
  }
  void TearDown() override {
    install_keyframer_services(before_kf);
    install_widget_services(before_ws);
    BackgroundDialog::TearDown();
  }
  std::vector<int> cells() {
    std::vector<int> out;
    for (style_keyframe* key = t->background_block->style_keys; key; key = key->next) out.push_back(key->time);
    return out;
  }
  keyframer_services before_kf{};
  widget_services before_ws{};
};

TEST_F(BackgroundKeyActions, RecordAsksBeforeOverwritingAndStopsOnCancel) {
  k.record_answer = 0;
  EXPECT_EQ(record_bg_keyframe_action(), 0);
  EXPECT_TRUE(cells().empty());
  k.record_answer = 1;
  EXPECT_EQ(record_bg_keyframe_action(), 1);
  EXPECT_EQ(cells(), std::vector<int>{10});
  EXPECT_TRUE(k.questions.empty());
  EXPECT_EQ(k.new_keys, 1);
  EXPECT_EQ(k.draws, 1);

  // Cell 10 holds a key by now, so this second recording asks first; answering no leaves the count
  // of new keys at 1.
  k.yes = 0;
  EXPECT_EQ(record_bg_keyframe_action(), 0);
  EXPECT_EQ(k.questions, std::vector<std::string>{"Overwrite existing keyframe?"});
  EXPECT_EQ(k.all_but, 4010);
  EXPECT_EQ(k.new_keys, 1);
  // The recording flag is down again: time changes reach the background.
  EXPECT_NE(titler_update_interpolated_background_image(10, 0), nullptr);
}

TEST_F(BackgroundKeyActions, DeleteWantsAKeyAConfirmationAndTheKeyframer) {
  delete_bg_keyframe_action();
  EXPECT_TRUE(k.questions.empty()) << "no key at the cell: nothing asked";
  // Records directly and not through the action, so no draw is counted here and the single one at
  // the end belongs to the delete.
  record_bg_keyframe(10);
  k.delete_answer = 0;
  delete_bg_keyframe_action();
  EXPECT_EQ(cells(), std::vector<int>{10});
  k.delete_answer = 1;
  delete_bg_keyframe_action();
  EXPECT_TRUE(cells().empty());
  EXPECT_EQ(k.questions.back(), "Confirm to delete keyframe.");
  EXPECT_EQ(k.draws, 1);
}

TEST_F(BackgroundKeyActions, PasteWithoutACopySaysSoAndWithOneRecords) {
  // In batch mode the message comes out on stderr, where the test can read it.
  setQuibBatchMode();
  testing::internal::CaptureStderr();
  paste_bg_keyframe_action();
  EXPECT_NE(testing::internal::GetCapturedStderr().find("No background settings to paste."), std::string::npos);
  EXPECT_TRUE(cells().empty());
  widget_api_forget();

  copy_bg_keyframe_action();
  paste_bg_keyframe_action();
  EXPECT_EQ(cells(), std::vector<int>{10});
  EXPECT_EQ(t->background_block->surface_switch, 1) << "the new key is followed";
}

TEST_F(BackgroundKeyActions, StepsToTheNeighbouringKeysWithinStartAndEnd) {
  for (int cell : {0, 5, 20, 60}) record_bg_keyframe(cell);
  // With keys at 0, 5, 20 and 60 and the end at 50, the step forward from 20 finds no key within
  // range and answers 50. From 0 there is no earlier key, so the step back answers 0.
  const struct {
    int now, previous, next;
  } rows[] = {{10, 5, 20}, {5, 0, 20}, {0, 0, 5}, {20, 5, 50}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.now);
    k.now = r.now;
    EXPECT_EQ(previous_bg_keyframe(), r.previous);
    EXPECT_EQ(next_bg_keyframe(), r.next);
  }
  // Wipes what the loop left behind. A value still at -1 then shows that the 50 returned at cell
  // 20 is only an answer and not a move.
  k.moved_to = -1;
  k.now = 20;
  next_bg_keyframe();
  EXPECT_EQ(k.moved_to, -1) << "no key up to the end: the time stays";
}

}  // namespace
}  // namespace orvane
