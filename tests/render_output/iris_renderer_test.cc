// The GL renderer window on the started program with "Orv" typed in, and
// the preview pair's "test.img" read by ImageMagick.
#include "render_output/iris_renderer.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/gl.h"
#include "core/window_demon.h"
#include "image/disk_machine.h"
#include "image/image.h"
#include "keyframer/program_support.h"
#include "letters/services.h"
#include "scene/camera.h"
#include "support/temp_folder.h"
#include "tests/support/outside_run.h"
#include "titler/editor/titler.h"
#include "widgets/classes/widgets.h"

namespace orvane::rendering {
namespace {

// Pixels A, B, G, R, rows bottom-up, as the window and the images hold them.
struct pixels {
  int width = 0, height = 0;
  std::vector<uint8_t> bytes;
  // Packs one pixel with A in the top byte and R in the lowest, so it compares directly with
  // constants written 0xAABBGGRR. There is no bounds check: callers keep x below width and y below
  // height.
  uint32_t at(int x, int y) const {
    // Widened before the multiplication. In a buffer 150 wide, pixel (2, 1) is number 152 and
    // starts at byte 608.
    const uint8_t* q = bytes.data() + (static_cast<size_t>(y) * width + x) * 4;
    return uint32_t{q[0]} << 24 | uint32_t{q[1]} << 16 | uint32_t{q[2]} << 8 | q[3];
  }
};

// Window pixels of the rectangle at (x, y).
pixels read_window(int window, int x, int y, int width, int height) {
  pixels p{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 4)};
  gl_set_win(window);
  // Both corners are inclusive, hence the - 1: a width of 150 from x = 0 reads columns 0 to 149,
  // which is exactly what the buffer was sized for.
  gl_rect_read(x, y, x + width - 1, y + height - 1, p.bytes.data());
  return p;
}
pixels read_window(demon* d) { return read_window(d->window, 0, 0, d->box[2], d->box[3]); }

// Paints the whole window one colour, so that a later read shows which pixels a draw left alone.
// The shifts run 24, 16, 8, 0, so kFill is stored as the bytes ff, 20, 50, c0.
void fill_window(demon* d, uint32_t abgr) {
  std::vector<uint8_t> bytes(static_cast<size_t>(d->box[2]) * d->box[3] * 4);
  for (size_t k = 0; k < bytes.size(); k += 4)
    for (int b = 0; b < 4; ++b) bytes[k + b] = static_cast<uint8_t>(abgr >> (24 - 8 * b));
  gl_set_win(d->window);
  gl_rect_write(0, 0, d->box[2] - 1, d->box[3] - 1, bytes.data());
}

// Copies the image line by line into the layout read_window gives, row y at byte y * width * 4, so
// the two can be compared with a plain == on their bytes.
pixels read_image(ImageObject* image) {
  ImageBounds b{};
  getImageBounds(image, &b);
  pixels p{b.width, b.height, std::vector<uint8_t>(static_cast<size_t>(b.width) * b.height * 4)};
  for (int y = 0; y < b.height; ++y)
    getRgbaLine(image, y, p.bytes.data() + static_cast<size_t>(y) * b.width * 4, lineSpan(b.width));
  return p;
}

ImageObject* filled_image(int width, int height, uint32_t abgr) {
  // The bounds are 16-bit, so width and height must stay below 32768.
  const ImageBounds b{0, static_cast<int16_t>(width), 0, static_cast<int16_t>(height)};
  ImageObject* image = createStoredImageObject("back", &b);
  std::vector<uint8_t> line(static_cast<size_t>(width) * 4);
  for (size_t k = 0; k < line.size(); k += 4)
    for (int i = 0; i < 4; ++i) line[k + i] = static_cast<uint8_t>(abgr >> (24 - 8 * i));
  // Each row is the same colour, so one line buffer serves them all. The caller owns the result;
  // the tests hand it to keep.
  for (int y = 0; y < height; ++y) putRgbaLine(image, y, line.data(), lineSpan(width));
  return image;
}

// The image kMsgGetValue makes, owned by the test.
struct got {
  // Starts as null so that the tests can tell a renderer that gave no image from one that did.
  ImageObject* image = nullptr;
  explicit got(demon* r) { send_message(r, kMsgGetValue, nullptr, &image); }
  ~got() { destroyImageObject(image); }
};

constexpr uint32_t kBlack = 0xff000000u;
// Differs from kBlack, so a cleared view can be told from one that was not touched.
constexpr uint32_t kFill = 0xff2050c0u;  // what the window held before a draw

class IrisRenderer : public testing::Test {
 protected:
  // A failed assertion here skips the test body, but TearDown still runs, so the members it walks
  // must be valid from construction on.
  void SetUp() override {
    ASSERT_EQ(start_typed_in_moves("Orv"), 0);
    t_ = the_titler;
    ASSERT_NE(t_, nullptr);
    ASSERT_NE(t_->edit_camera, nullptr);
    upref_get_view_window_res(&w_, &h_);
    ASSERT_GT(w_, 0);
    ASSERT_GT(h_, 0);
  }
  void TearDown() override {
    // The preview pair's window goes first, then the renderers, and the backgrounds last: a
    // renderer holds a bare pointer to its background, which must not outlive the image.
    push_iris_renderer();
    for (titler_iris_renderer* r : made_) send_message(r, kMsgDestroy);
    for (ImageObject* i : images_) destroyImageObject(i);
  }
  // In the tree, as pop_iris_renderer puts its window: only a visible
  // demon draws.
  titler_iris_renderer* make(int width, int height, titler* t, ImageObject* background = nullptr) {
    titler_iris_renderer* r =
        create_titler_iris_renderer(nullptr, 20, 20, width, height, "", t, background, nullptr, nullptr);
    if (!r) return nullptr;
    // Recorded as soon as it exists, so TearDown destroys it even if the test stops at a later
    // assertion.
    made_.push_back(r);
    add_demon(r, inq_demon_god());
    return r;
  }
  // Hands ownership to the fixture and returns the same pointer, so a filled_image call can be
  // wrapped in place.
  ImageObject* keep(ImageObject* image) {
    images_.push_back(image);
    return image;
  }
  // The edit window's view of the title, as it shows it now.
  pixels edit_view() const {
    // The view's box is a rectangle inside its device's window, so its origin is passed on instead
    // of reading from (0, 0).
    const camera_view& v = t_->edit_camera->view;
    return read_window(v.device->window, v.box[0], v.box[1], v.box[2], v.box[3]);
  }
  titler* t_ = nullptr;
  int w_ = 0, h_ = 0;
  std::vector<titler_iris_renderer*> made_;
  std::vector<ImageObject*> images_;
};

// Compares three sources of the same picture: the image from kMsgGetValue, the edit window's view
// and the renderer's own window. It then checks that the camera's view, borrowed for the drawing,
// is as it was.
TEST_F(IrisRenderer, DrawsTheTitleAsTheEditWindowShowsItAndGivesTheCameraBack) {
  titler_iris_renderer* r = make(w_, h_, t_);
  ASSERT_NE(r, nullptr);
  EXPECT_STREQ(r->cls->name, "titler iris renderer class");
  EXPECT_EQ(r->cls->superclass, Iris_Window_Demon_Class);
  EXPECT_EQ(r->draw, nullptr);
  EXPECT_EQ(r->erase, nullptr);
  camera* cam = t_->edit_camera;
  // A copy, not a reference: a reference would follow any change and the comparison at the end
  // would prove nothing.
  const camera_view before = cam->view;
  // Saved apart from the view, because the copy holds just a pointer to the device, and a changed
  // window number inside the device would show through it.
  const int32_t device_window = before.device->window;
  fill_window(r, kFill);

  got g(r);
  ASSERT_NE(g.image, nullptr);
  const pixels image = read_image(g.image), edit = edit_view();
  ASSERT_EQ(image.width, edit.width);
  ASSERT_EQ(image.height, edit.height);
  // Counts pixels that are not background. Without this, two entirely black pictures would pass as
  // equal.
  int lit = 0;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) lit += image.at(x, y) != kBlack;
  EXPECT_GT(lit, 100) << "no letters drawn";
  // Without a background the view is cleared first: nothing of the fill.
  EXPECT_TRUE(image.bytes == edit.bytes) << "the image differs from the edit window's view";
  EXPECT_TRUE(image.bytes == read_window(r).bytes);

  EXPECT_EQ(cam->view.device, before.device);
  EXPECT_EQ(device_window, cam->view.device->window);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(cam->view.box[k], before.box[k]) << k;
}

TEST_F(IrisRenderer, WithoutATitlerOnlyTheWindowsOwnDrawing) {
  titler_iris_renderer* r = make(150, 100, nullptr);
  ASSERT_NE(r, nullptr);
  fill_window(r, kFill);
  got g(r);
  ASSERT_NE(g.image, nullptr);
  const pixels image = read_image(g.image);
  // The loops cover the window's own 150 by 100, not the image's size, and at has no bounds check,
  // so the image must be at least that large.
  int other = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 150; ++x) other += image.at(x, y) != kFill;
  EXPECT_EQ(other, 0) << "the window demon drew its box, or the view was cleared";
}

// kMsgGetValue reads the edit window's size from the window's lower left,
// smaller or larger than the window itself.
TEST_F(IrisRenderer, TheImageHasTheEditWindowsSize) {
  // With -300 the window is 300 narrower and 150 lower than the edit window; with 40 it is 40
  // wider and 20 higher. The image's size must not follow either.
  for (const int grow : {-300, 40}) {
    SCOPED_TRACE(grow);
    titler_iris_renderer* r = make(w_ + grow, h_ + grow / 2, t_);
    ASSERT_NE(r, nullptr);
    got g(r);
    ASSERT_NE(g.image, nullptr);
    ImageBounds b{};
    getImageBounds(g.image, &b);
    EXPECT_EQ(b.x0, 0);
    EXPECT_EQ(b.y0, 0);
    EXPECT_EQ(b.width, w_);
    EXPECT_EQ(b.height, h_);
    EXPECT_STREQ(g.image->name, "");
    const pixels image = read_image(g.image), window = read_window(r);
    // Compares just the overlap of image and window. For the smaller window the rest of the image
    // lies beyond the window and has no pixels to check against.
    int differ = 0;
    for (int y = 0; y < std::min(image.height, window.height); ++y)
      for (int x = 0; x < std::min(image.width, window.width); ++x) differ += image.at(x, y) != window.at(x, y);
    EXPECT_EQ(differ, 0);
  }
}

// Inside the background its pixels, outside it what the window held, and
// the letters over both as the title without background draws them.
TEST_F(IrisRenderer, ABackgroundCoversOnlyItsPartFromTheLowerLeft) {
  titler_iris_renderer* plain = make(w_, h_, t_);
  ASSERT_NE(plain, nullptr);
  got title(plain);
  ASSERT_NE(title.image, nullptr);
  // Serves as a mask: where this picture is black there is no letter, and the pixel must show the
  // background or the fill.
  const pixels letters = read_image(title.image);

  constexpr uint32_t kBack = 0xff30a010u;
  struct size {
    int width, height;
  };
  // The first background is a small patch in the corner. The second is 30 wider than the window
  // and 40 high, so it runs off the right edge and covers the bottom rows completely.
  for (const size s : {size{64, 48}, size{w_ + 30, 40}}) {
    SCOPED_TRACE(std::to_string(s.width) + " x " + std::to_string(s.height));
    ImageObject* back = keep(filled_image(s.width, s.height, kBack));
    titler_iris_renderer* r = make(w_, h_, t_, back);
    ASSERT_NE(r, nullptr);
    // Done after make, so whatever was drawn when the window joined the tree is painted over
    // before the draw under test.
    fill_window(r, kFill);
    send_message(r, kMsgDemonDraw);
    const pixels shown = read_window(r);
    int wrong = 0, covered = 0, kept = 0;
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) {
        if (letters.at(x, y) != kBlack) continue;
        // Both images start at the lower left, so for the 64 by 48 patch (63, 47) is inside and
        // (64, 47) is outside.
        const bool inside = x < s.width && y < s.height;
        const uint32_t want = inside ? kBack : kFill;
        (inside ? covered : kept) += shown.at(x, y) == want;
        wrong += shown.at(x, y) != want;
      }
    EXPECT_EQ(wrong, 0);
    // Both regions must have matching pixels, otherwise wrong could be 0 because the letters hid a
    // region or the window never showed it.
    EXPECT_GT(covered, 0);
    EXPECT_GT(kept, 0);
  }
}

TEST_F(IrisRenderer, TheAccessorsHoldTheTitlerAndTheBackground) {
  ImageObject* back = keep(filled_image(8, 8, kBlack));
  titler_iris_renderer* r = make(40, 30, t_, back);
  ASSERT_NE(r, nullptr);
  titler* t = nullptr;
  ImageObject* b = nullptr;
  send_message(r, kMsgIrisRendererGetTitler, nullptr, &t);
  send_message(r, kMsgIrisRendererGetBackground, nullptr, &b);
  EXPECT_EQ(t, t_);
  EXPECT_EQ(b, back);
  // The setters take the new value itself in the place where the getters take an address. The old
  // background still belongs to the fixture, which destroys it in TearDown, so the setter may just
  // drop the pointer.
  send_message(r, kMsgIrisRendererSetTitler, nullptr, nullptr);
  send_message(r, kMsgIrisRendererSetBackground, nullptr, nullptr);
  send_message(r, kMsgIrisRendererGetTitler, nullptr, &t);
  send_message(r, kMsgIrisRendererGetBackground, nullptr, &b);
  EXPECT_EQ(t, nullptr);
  EXPECT_EQ(b, nullptr);
  // The get-value word is a no-op: kMsgGetValue is the class's own.
  EXPECT_EQ(r->procedures[kGenGet], titler_iris_renderer_composite);
}

// The preview pair runs in a scratch directory: it writes "test.img".
class IrisPreview : public IrisRenderer {
 protected:
  void SetUp() override {
    IrisRenderer::SetUp();
    // A fatal assertion in the base SetUp returns from that function alone, so the failure has to
    // be looked up here.
    if (HasFatalFailure()) return;
    dir_ = orvane::support::make_temp_folder("orvane-iris");
    ASSERT_FALSE(dir_.empty());
    // The old directory must be known before the change, since TearDown goes back to it.
    ASSERT_NE(getcwd(here_, sizeof here_), nullptr);
    ASSERT_EQ(chdir(dir_.c_str()), 0);
  }
  void TearDown() override {
    // The windows are closed while the scratch directory is still current; then the process leaves
    // the directory, and last the directory is removed. After a failure it is kept with its files.
    IrisRenderer::TearDown();
    if (!dir_.empty()) {
      EXPECT_EQ(chdir(here_), 0);
      std::error_code ignored;
      if (!HasFailure()) std::filesystem::remove_all(dir_, ignored);
    }
  }
  // The set may not exist before a first renderer is made, which counts as no windows.
  static int windows() { return Titler_Iris_Renderer_Set ? num_objects_set(Titler_Iris_Renderer_Set) : 0; }
  std::string dir_;
  char here_[1024] = {};
};

// In this pair pop opens the window and push closes it, the reverse of what the words mean for a
// stack.
TEST_F(IrisPreview, PushDestroysTheWindowAndForgetsIt) {
  pop_iris_renderer(t_);
  titler_iris_renderer* r = inq_iris_renderer();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->parent, inq_demon_god());
  EXPECT_EQ(r->box[0], 200);
  EXPECT_EQ(r->box[1], 200);
  EXPECT_EQ(r->box[2], w_);
  EXPECT_EQ(r->box[3], h_);
  EXPECT_STREQ(r->title, "");
  EXPECT_EQ(r->t, t_);
  EXPECT_GE(r->window, 0);
  // The pop writes the file itself, under a relative name, so it lands in the scratch directory.
  EXPECT_EQ(access("test.img", R_OK), 0);
  // A second pop replaces the first window.
  pop_iris_renderer(t_);
  EXPECT_EQ(windows(), 1);
  push_iris_renderer();
  EXPECT_EQ(inq_iris_renderer(), nullptr);
  EXPECT_EQ(windows(), 0);
  // A push with no window open must do nothing.
  push_iris_renderer();

  // Closed by itself (as the window manager's close box does): the pair
  // forgets it, and a push afterwards touches nothing.
  pop_iris_renderer(t_);
  ASSERT_NE(inq_iris_renderer(), nullptr);
  gl_win_close(inq_iris_renderer()->window);
  EXPECT_EQ(inq_iris_renderer(), nullptr);
  EXPECT_EQ(windows(), 0);
  push_iris_renderer();
}

// A switch handed to the close callback goes off without telling anyone.
TEST_F(IrisPreview, TheCloseCallbackTurnsItsSwitchOffQuietly) {
  // Static because the callback is a lambda without captures. It is set to 0 again below because a
  // static keeps its count when the test is repeated in one process.
  static int told = 0;
  told = 0;
  toggleswitch* sw = create_toggleswitch(nullptr, 40, 20, "switch", 11, 1, nullptr, nullptr, 0);
  ASSERT_NE(sw, nullptr);
  add_callback_entry(&sw->off_list, sw, [](void*) { ++told; }, nullptr);
  // Set directly instead of by message, so that switching on runs no callbacks.
  sw->state = 255;
  // Remembered so that the same list, not just an equal one, is found on the switch afterwards.
  ic* listeners = sw->off_list;
  turn_off_tir_switch_dum_ulvo(sw);
  EXPECT_EQ(sw->state, 0);
  EXPECT_EQ(told, 0);
  EXPECT_EQ(sw->off_list, listeners);
  sw->state = 255;
  // The ordinary way off does tell the listener, once, which also shows that the zero above was
  // not due to a callback that could not fire.
  send_message(sw, kMsgToggleOff);
  EXPECT_EQ(told, 1) << "the listeners were not put back";
  send_message(sw, kMsgDestroy);
}

// "test.img" as ImageMagick reads it: the image kMsgGetValue gives, pixel for
// pixel.
TEST_F(IrisPreview, ImageMagickReadsTestImgAsTheImageTheWindowGives) {
  const std::string identify = outside::find_program("identify"), convert = outside::find_program("convert");
  ASSERT_FALSE(identify.empty()) << "identify is not on PATH: install the imagemagick package";
  ASSERT_FALSE(convert.empty()) << "convert is not on PATH: install the imagemagick package";
  pop_iris_renderer(t_);
  ASSERT_NE(inq_iris_renderer(), nullptr);
  got g(inq_iris_renderer());
  ASSERT_NE(g.image, nullptr);
  const pixels image = read_image(g.image);

  const std::string described = dir_ + "/identify.txt", raw = dir_ + "/test.rgba";
  // Runs a program with its output sent to a file and gives its exit code, or -1 if it could not
  // be started, could not be waited for or did not exit normally.
  const auto run_to = [](const std::vector<std::string>& args, const std::string& out) {
    const pid_t pid = outside::spawn(args, out.c_str());
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  ASSERT_EQ(run_to({identify, "test.img"}, described), 0);
  std::ifstream d(described);
  const std::string line{std::istreambuf_iterator<char>(d), {}};
  EXPECT_NE(line.find("SGI"), std::string::npos) << line;
  EXPECT_NE(line.find(std::to_string(w_) + "x" + std::to_string(h_)), std::string::npos) << line;

  // Raw output of four bytes a pixel, R, G, B, A, with no header, so the size must be exactly
  // width * height * 4.
  ASSERT_EQ(run_to({convert, "test.img", "-depth", "8", "rgba:-"}, raw), 0);
  std::ifstream in(raw, std::ios::binary);
  const std::vector<uint8_t> rgba{std::istreambuf_iterator<char>(in), {}};
  ASSERT_EQ(rgba.size(), static_cast<size_t>(w_) * h_ * 4);
  int differ = 0, lit = 0;
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) {
      // Row 0 of the image is the bottom one, which is the last row of the raw file.
      const uint8_t* q = rgba.data() + (static_cast<size_t>(h_ - 1 - y) * w_ + x) * 4;  // top row first
      // Reorders R, G, B, A into the A, B, G, R word that at returns.
      const uint32_t read = uint32_t{q[3]} << 24 | uint32_t{q[2]} << 16 | uint32_t{q[1]} << 8 | q[0];
      differ += read != image.at(x, y);
      lit += image.at(x, y) != kBlack;
    }
  EXPECT_EQ(differ, 0);
  EXPECT_GT(lit, 100);
}

}  // namespace
}  // namespace orvane::rendering
