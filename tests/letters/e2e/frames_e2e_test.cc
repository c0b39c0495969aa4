// End to end: a typed word rendered into finished frames the way the render
// pipeline drives it (style channels, texture extents, kMsgRender, mapping
// onto the output, the scanline renderer over a background, end of pass),
// written through a disk machine as SGI, TIFF and Targa frames.
//
// Frame 1: constant fill, gradient outline, constant drop shadow with an
// offset. Frame 2: a gradient fill over "Selected Letters".
//
// Goldens: data/frame<N>.png hold the rendered pixels (RGBA, top row
// first). To make them anew, run
//   ORVANE_UPDATE_GOLDENS=1 build-asan/tests/letters_e2e_tests
// and look at each picture before committing it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "formats/dispatch.h"
#include "geometry/flatten.h"
#include "geometry/kept_mesh.h"
#include "geometry/mesher.h"
#include "image/disk_machine.h"
#include "image/image.h"
#include "letters/kept_offsets.h"
#include "letters/passes.h"
#include "letters/letter_pass_services.h"
#include "letters/services.h"
#include "letters/title_fixture.h"
#include "scene/maps.h"
#include "scene/render_bag.h"
#include "scene/scanline_internal.h"
#include "scene/scanline_renderer.h"
#include "support/golden_files.h"
#include "support/temp_folder.h"
#include "text/render_channels.h"
#include "text/style_keyframe.h"
#include "warp/warp.h"

extern char** environ;

namespace orvane {
namespace {

using namespace testing_fixtures;
namespace fs = std::filesystem;

constexpr int kW = 720, kH = 486;
using frame_pixels = std::vector<uint8_t>;  // A, B, G, R, row 0 at the bottom

ImageObject* stored(uint8_t a, uint8_t b, uint8_t g, uint8_t r) {
  ImageBounds size = {0, kW, 0, kH};
  ImageObject* image = createStoredImageObject("frame", &size);
  std::vector<uint8_t> row(kW * 4);
  for (int x = 0; x < kW; ++x) row[4 * x] = a, row[4 * x + 1] = b, row[4 * x + 2] = g, row[4 * x + 3] = r;
  for (int y = 0; y < kH; ++y) putRgbaLine(image, y, row.data(), lineSpan(kW));
  return image;
}

frame_pixels pixels_of(ImageObject* image) {
  frame_pixels p(static_cast<size_t>(kW) * kH * 4);
  for (int y = 0; y < kH; ++y) getRgbaLine(image, y, p.data() + static_cast<size_t>(y) * kW * 4, lineSpan(kW));
  return p;
}

// RGBA, top row first: what image readers hand out.
std::vector<uint8_t> top_down_rgba(const frame_pixels& p) {
  std::vector<uint8_t> out(p.size());
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const uint8_t* s = &p[4 * (static_cast<size_t>(kH - 1 - y) * kW + x)];
      uint8_t* d = &out[4 * (static_cast<size_t>(y) * kW + x)];
      d[0] = s[3], d[1] = s[2], d[2] = s[1], d[3] = s[0];
    }
  return out;
}

bool write_png(const std::string& path, const std::vector<uint8_t>& rgba) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, kW, kH, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < kH; ++y) png_write_row(png, rgba.data() + static_cast<size_t>(y) * kW * 4);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0;
}

std::vector<uint8_t> read_png(const std::string& path) {
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> out(PNG_IMAGE_SIZE(image));
  if (image.width != kW || image.height != kH || !png_image_finish_read(&image, nullptr, out.data(), 0, nullptr)) {
    png_image_free(&image);
    return {};
  }
  return out;
}

// convert FILE ... rgba:- through an argument vector; empty when it cannot run.
std::vector<uint8_t> imagemagick_rgba(const std::string& file, const std::string& scratch) {
  const std::string out_path = scratch + "/convert.out";
  // Targa frames say their rows run bottom up; raw output keeps the file's
  // row order unless told to turn the picture upright.
  std::vector<std::string> args = {"convert", file, "-auto-orient", "-depth", "8", "rgba:-"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  const int rc = posix_spawnp(&pid, "convert", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return {};
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  std::ifstream in(out_path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

int making = 0;
int making_answer() { return making; }

class FramesEndToEnd : public testing::Test {
 protected:
  void SetUp() override {
    if (!ORVANE_TEST_HAVE_FONTS) GTEST_SKIP() << "the fonts are not part of this build";
    installAlienImageFormats();
    letter_pass_services r = {};
    r.inq_make_bitmaps = making_answer;
    saved_render_ = install_letter_pass_services(r);
    scratch_ = orvane::support::make_temp_folder("orvane_frames");
    ASSERT_FALSE(scratch_.empty());
    cam_ = make_render_camera(kW, kH);
    // A transparent dark blue background: the alpha of the frame is the
    // letters' coverage.
    background_ = stored(0, 90, 40, 20);
    target_ = stored(0, 0, 0, 0);
    surface s = default_surface();
    s.fill.color.constant[0] = 1.0f, s.fill.color.constant[1] = 0.8f, s.fill.color.constant[2] = 0.2f;
    s.outline.color.mode = kSurfaceGradient;
    s.outline.thickness = -4;
    const float corners[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1};
    std::copy(corners, corners + 12, s.outline.color.corners);
    s.dropshadow.color.mode = kSurfaceConstant;
    s.dropshadow.color.constant[0] = s.dropshadow.color.constant[1] = s.dropshadow.color.constant[2] = 0.1f;
    s.dropshadow.offset[0] = 8, s.dropshadow.offset[1] = -8;
    title_ = make_title(built_font("NimbusSans-Regular"), "Rendered", 120, {80, 200, 0}, s);
  }
  void TearDown() override {
    if (!ORVANE_TEST_HAVE_FONTS) return;
    letter_free_all_bitmaps(Letter_Set);
    title_.destroy();
    send_message(&cam_->base.header, kMsgDestroy);
    destroyImageObject(background_);
    destroyImageObject(target_);
    install_letter_pass_services(saved_render_);
    fs::remove_all(scratch_);
  }
  // One frame through the pipeline's steps.
  frame_pixels render_frame() {
    text_block* b = title_.block;
    text_block_initialize_render_style_keyframe_channels(b);
    text_block_make_render_style_keyframe_channels(b, cam_);
    keyframer_services k = current_keyframer_services();
    k.get_keyframer_camera = [] { return current_camera; };
    current_camera = cam_;
    keyframer_services saved = install_keyframer_services(k);
    text_block_assign_uv_coords(b);
    install_keyframer_services(saved);
    init_render_preproc();
    send_message(title_.block_object(), kMsgRender, nullptr, cam_);
    const extent view = {0, 0, 0, kW, kH, 0};
    const pixel_rect size = {0, 0, kW, kH};
    resize_render_preproc(&view, &size, 0, 0);
    int count = 0;
    r_object* objects = r_get_object_bag(&count);
    ImageBounds bounds = {0, kW, 0, kH};
    reset_kwprand();
    EXPECT_EQ(render_triangle_bag(objects, count, background_, target_, &bounds, 3, 1), kRenderDone);
    titler_terminate_render_preproc(nullptr);
    text_block_terminate_render_style_keyframe_channels(b);
    return pixels_of(target_);
  }
  // Compared as pixels, not file bytes.
  static ::testing::AssertionResult same_rgba(const std::string& made, const std::string& golden) {
    const std::vector<uint8_t> want = read_png(golden);
    if (want.empty()) return ::testing::AssertionFailure() << "no golden";
    if (want != read_png(made)) return ::testing::AssertionFailure();
    return ::testing::AssertionSuccess();
  }
  void check_golden(const frame_pixels& p, const std::string& name) {
    const std::string made = (scratch_ / name).string();
    ASSERT_TRUE(write_png(made, top_down_rgba(p)));
    EXPECT_TRUE(golden::file_matches(made, std::string(ORVANE_SOURCE_DIR) + "/tests/letters/e2e/data/" + name, {},
                                     same_rgba));
  }
  static camera* current_camera;
  letter_pass_services saved_render_;
  fs::path scratch_;
  camera* cam_ = nullptr;
  ImageObject* background_ = nullptr;
  ImageObject* target_ = nullptr;
  title title_;
};
camera* FramesEndToEnd::current_camera = nullptr;

TEST_F(FramesEndToEnd, TwoFramesThroughADiskMachineInThreeFormats) {
  std::vector<frame_pixels> frames;
  frames.push_back(render_frame());
  // Frame 2: a gradient fill spread over the whole word.
  surface& s = title_.look();
  s.fill.color.mode = kSurfaceGradient;
  s.fill.color.map_extent = kMapSelectedLetters;
  const float corners[12] = {1, 1, 0, 0, 1, 1, 1, 0, 1, 0.2f, 0.2f, 0.2f};
  std::copy(corners, corners + 12, s.fill.color.corners);
  int32_t sw = 2;
  send_message(title_.block_object(), kMsgBlockSetGlobalSurface, nullptr, &sw);
  frames.push_back(render_frame());

  for (size_t i = 0; i < frames.size(); ++i) {
    int covered = 0;
    for (size_t k = 0; k < frames[i].size(); k += 4) covered += frames[i][k] == 255;
    EXPECT_GT(covered, 5000) << "frame " << i + 1;
    check_golden(frames[i], "frame" + std::to_string(i + 1) + ".png");
  }

  struct format_case {
    int type;
    const char* pattern;
  };
  for (const format_case& f : {format_case{kImageSgiAlt, "f.%04d.sgi"}, format_case{kImageTiff, "f.%04d.tif"},
                               format_case{kImageTga, "f.%04d.tga"}}) {
    SCOPED_TRACE(f.pattern);
    char first[64];
    std::snprintf(first, sizeof first, f.pattern, 1);
    ImageBounds bounds = {0, kW, 0, kH};
    frame_interval interval = {0, 0};
    ImageObject* out = CreateDiskImageObject((scratch_ / first).c_str(), &bounds, &interval, f.type, f.pattern,
                                             nullptr, nullptr, scratch_.c_str(), 0);
    ASSERT_NE(out, nullptr);
    for (int n = 0; n < 2; ++n) {
      ASSERT_TRUE(out->methods->SetTime(out, n + 1));
      for (int y = 0; y < kH; ++y)
        putRgbaLine(out, y, frames[n].data() + static_cast<size_t>(y) * kW * 4, lineSpan(kW));
    }
    destroyImageObject(out);
    for (int n = 0; n < 2; ++n) {
      char name[64];
      std::snprintf(name, sizeof name, f.pattern, n + 1);
      const fs::path file = scratch_ / name;
      ASSERT_TRUE(fs::exists(file)) << file;
      if (f.type == kImageSgiAlt) {
        std::ifstream in(file, std::ios::binary);
        char header[3] = {};
        in.read(header, 3);
        EXPECT_EQ(header[2], 1) << "SGI frames are run-length coded";
      }
      const std::vector<uint8_t> back = imagemagick_rgba(file.string(), scratch_.string());
      if (back.empty()) GTEST_SKIP() << "ImageMagick's convert is not available";
      std::vector<uint8_t> want = top_down_rgba(frames[n]);
      // TIFF frames are written as 8-bit RGB: the reader sees them opaque.
      if (f.type == kImageTiff)
        for (size_t k = 3; k < want.size(); k += 4) want[k] = 255;
      EXPECT_TRUE(back == want) << name << " reads back different pixels";
    }
  }
}

// The same still frame pasted from pre-rendered bitmaps. The bitmap path
// maps the view onto the whole width, the live path onto width - 1 pixels:
// the offset between them is measured and reported.
TEST_F(FramesEndToEnd, BitmapPathAgreesWithTheLiveFrameUpToItsMapping) {
  const frame_pixels live = render_frame();
  making = 1;
  for (letter* l : title_.letters) letter_make_bitmaps(nullptr, cam_, l, 0, 0);
  making = 0;
  // The pipeline's bag walk: placeholders are pasted in bag order.
  for (int y = 0; y < kH; ++y) {
    std::vector<uint8_t> row(kW * 4);
    getRgbaLine(background_, y, row.data(), lineSpan(kW));
    putRgbaLine(target_, y, row.data(), lineSpan(kW));
  }
  send_message(title_.block_object(), kMsgRender, nullptr, cam_);
  int count = 0;
  r_object* objects = r_get_object_bag(&count);
  int pasted = 0;
  ImageBounds size = {0, kW, 0, kH};
  for (int i = 0; i < count; ++i) {
    ASSERT_EQ(objects[i].attribute_count, 1);
    const attribute_function fn = objects[i].attributes[0].function;
    letter* l = static_cast<letter*>(objects[i].attributes[0].argument);
    composite_letter(l, fn == dropshadow_bitmap, target_, &size, 3, 1, cam_);
    ++pasted;
  }
  titler_terminate_render_preproc(nullptr);
  EXPECT_EQ(pasted, 2 * static_cast<int>(title_.letters.size()));
  const frame_pixels pasted_frame = pixels_of(target_);
  // Coverage centroids of both frames.
  auto centroid = [](const frame_pixels& p, double* cx, double* cy, double* total) {
    double sx = 0, sy = 0, sw = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const double a = p[4 * (static_cast<size_t>(y) * kW + x)];
        sx += a * x, sy += a * y, sw += a;
      }
    *cx = sx / sw, *cy = sy / sw, *total = sw / 255;
  };
  double lx, ly, lw, bx, by, bw;
  centroid(live, &lx, &ly, &lw);
  centroid(pasted_frame, &bx, &by, &bw);
  std::printf("bitmap path offset against the live frame: dx %+.3f dy %+.3f pixels; coverage %.0f vs %.0f\n",
              bx - lx, by - ly, bw, lw);
  EXPECT_LT(std::fabs(bx - lx), 1.5);
  EXPECT_LT(std::fabs(by - ly), 1.5);
  EXPECT_NEAR(bw, lw, 0.03 * lw);
}

}  // namespace
}  // namespace orvane

namespace orvane {
namespace {

// The warp the geometry edits switch on: the toggle and a bend whose
// amount a warp key would set.
int warp_toggle = 0;
float bend = 0;
int warp_toggle_answer() { return warp_toggle; }
void bending(float u, float, vector* p) { p->y += bend * std::sin(3.14159265f * u); }

// How much of what was kept serves the edited frame.
enum class reuse { none, some, every };
struct geometry_edit {
  const char* name;
  std::function<void(title&, camera*)> apply;
  reuse reuses;
};

void reassign(title& t) {
  for (letter* l : t.letters) send_message(&l->base.header, kMsgSetAttributes, nullptr, t.attribute);
}

// Every edit between two renders gives the frame a fresh program renders;
// frames that only move or recolour letters reuse what was kept, and moves
// of the block or the camera reuse every mesh.
TEST_F(FramesEndToEnd, KeptLetterGeometryNeverOutlivesAnEdit) {
  keyframer_services w = current_keyframer_services();
  w.inq_warp_mesh_on = warp_toggle_answer;
  const keyframer_services saved_warp = install_keyframer_services(w);
  const int16_t saved_bevelling = get_bevelling();
  const geometry_edit edits[] = {
      {"retype a letter",
       [](title& t, camera*) {
         const surface look = t.look();
         font* f = t.attribute->font;
         t.destroy();
         // The new letters take the freed letters' places in their set.
         t = make_title(f, "Renderod", 120, {80, 200, 0}, look);
       },
       reuse::none},
      {"change a letter's code", [](title& t, camera*) {
         t.letters[3]->character_code = 'a';
         reassign(t);
       }, reuse::none},
      {"change the font", [](title& t, camera*) {
         t.attribute->font = built_font("NimbusRoman-Regular");
         reassign(t);
       }, reuse::none},
      {"change the point size", [](title& t, camera*) {
         t.attribute->point_size = 100;
         reassign(t);
       }, reuse::none},
      {"thicken the band", [](title& t, camera*) { t.look().outline.thickness = -7; }, reuse::some},
      {"steeper bevel angles", [](title& t, camera*) {
         t.look().outline.bevel_angle1 += 0.3f;
         t.look().outline.bevel_angle2 += 0.3f;
       }, reuse::some},
      {"move the drop shadow", [](title& t, camera*) {
         t.look().dropshadow.offset[0] = 3;
         t.look().dropshadow.offset[1] = -5;
       }, reuse::some},
      {"scale a letter", [](title& t, camera*) {
         const vector by = {1.25f, 0.8f, 1};
         send_message(&t.letters[2]->base.header, kMsgScaleBy, nullptr, const_cast<vector*>(&by));
       }, reuse::some},
      {"bevel off in the style", [](title& t, camera*) { t.look().outline.bevel = 0; }, reuse::some},
      {"quick bevelling", [](title&, camera*) { set_bevelling(0); }, reuse::some},
      {"zoom: a finer tolerance", [](title&, camera* cam) {
         cam->window[kWindowWidth] *= 0.8f;
         cam->window[kWindowHeight] *= 0.8f;
         set_camera_transforms(cam);
       }, reuse::none},
      {"warp on", [](title&, camera*) {
         warp_toggle = 1;
         bend = 12;
         set_font_warp_function(bending);
       }, reuse::none},
      {"a warp key", [](title&, camera*) { bend = 30; }, reuse::none},
      {"warp off again", [](title&, camera*) {
         warp_toggle = 0;
         set_font_warp_function(nullptr);
       }, reuse::none},
      {"move a letter", [](title& t, camera*) {
         vector at = t.letters[0]->base.position;
         at.x -= 9, at.y += 5;
         send_message(&t.letters[0]->base.header, kMsgSetPosition, nullptr, &at);
       }, reuse::some},
      {"recolour the fill", [](title& t, camera*) { t.look().fill.color.constant[1] = 0.3f; }, reuse::some},
      // Moves: a letter's meshes are its own shape, placed where it goes.
      {"crawl: the block sideways", [](title& t, camera*) {
         vector at{};
         send_message(t.block_object(), kMsgGetPosition, nullptr, &at);
         at.x -= 7;
         send_message(t.block_object(), kMsgSetPosition, nullptr, &at);
       }, reuse::every},
      {"roll: the block up", [](title& t, camera*) {
         vector at{};
         send_message(t.block_object(), kMsgGetPosition, nullptr, &at);
         at.y += 11.5f;
         send_message(t.block_object(), kMsgSetPosition, nullptr, &at);
       }, reuse::every},
      {"a motion key turns and scales the block", [](title& t, camera*) {
         orientation turned = {{0, 0, -1}, {std::sin(0.2f), std::cos(0.2f), 0}};
         send_message(t.block_object(), kMsgSetOrientation, nullptr, &turned);
         const vector by = {0.9f, 0.9f, 1};
         send_message(t.block_object(), kMsgScaleBy, nullptr, const_cast<vector*>(&by));
       }, reuse::every},
      {"the camera moves", [](title&, camera* cam) {
         cam->base.position.x += 13;
         cam->base.position.y -= 6;
         set_camera_transforms(cam);
       }, reuse::every},
      {"a style key with another band", [](title& t, camera*) {
         style_keyframe* k = alloc_style_keyframe();
         k->surface = t.look();
         k->surface.outline.thickness = -2;
         k->time = 0;
         send_message(t.block_object(), kMsgBlockAddStyleKeyframe, nullptr, k);
         int32_t sw = 1;
         send_message(t.block_object(), kMsgBlockSetGlobalSurface, nullptr, &sw);
       }, reuse::none},
  };
  title_.look().outline.bevel = 1;
  set_bevelling(255);
  // A mesh's key holds the tolerance the mesh before it left, which for a
  // render's first mesh the render before it left: from a program's second
  // render on, a render leaves what it found.
  render_frame();
  // The edits add up: the bevel's own edits come while it is on, the warp
  // key bends the warp switched on before it, and the style key, which the
  // letters follow from then on, comes last.
  for (const geometry_edit& e : edits) {
    SCOPED_TRACE(e.name);
    const frame_pixels before = render_frame();
    const kept_mesh_stats warm = get_kept_mesh_stats();
    const kept_flattening_stats warm_flat = get_kept_flattening_stats();
    const kept_offsets_stats warm_offsets = get_kept_offsets_stats();
    EXPECT_TRUE(render_frame() == before) << "a frame from kept meshes differs";
    const kept_mesh_stats again = get_kept_mesh_stats();
    // The same title again: every face, band and bevel comes from what was
    // kept, none is made again, no character is flattened again and no
    // letter works out its offset points again.
    if (!warp_toggle) {
      EXPECT_GT(again.hits, warm.hits);
      EXPECT_EQ(again.misses, warm.misses);
    }
    EXPECT_EQ(get_kept_flattening_stats().misses, warm_flat.misses);
    EXPECT_EQ(get_kept_offsets_stats().misses, warm_offsets.misses);
    EXPECT_GT(get_kept_offsets_stats().hits, warm_offsets.hits);
    e.apply(title_, cam_);
    const frame_pixels edited = render_frame();
    const kept_mesh_stats after = get_kept_mesh_stats();
    EXPECT_FALSE(edited == before) << "the edit changed nothing on the frame";
    if (e.reuses != reuse::none) { EXPECT_GT(after.hits, again.hits); }
    if (e.reuses == reuse::every) { EXPECT_EQ(after.misses, again.misses) << "a move made a mesh again"; }
    // A fresh program's stores: everything kept goes.
    set_kept_meshes_on(false);
    set_kept_flattenings_on(false);
    set_kept_offsets_on(false);
    set_kept_meshes_on(true);
    set_kept_flattenings_on(true);
    set_kept_offsets_on(true);
    const frame_pixels fresh = render_frame();
    EXPECT_TRUE(edited == fresh) << "the frame after the edit is not the one a fresh program renders";
  }
  set_font_warp_function(nullptr);
  warp_toggle = 0;
  set_bevelling(saved_bevelling);
  install_keyframer_services(saved_warp);
}

// Under a small limit the kept meshes stay within it and frames still agree;
// destroying the letters frees what they kept.
TEST_F(FramesEndToEnd, KeptLetterGeometryIsBoundedAndGoesWithItsLetters) {
  title_.look().outline.bevel = 1;
  const int16_t saved_bevelling = get_bevelling();
  set_bevelling(255);
  forget_all_kept_meshes();
  const frame_pixels fresh = render_frame();
  render_frame();
  const kept_mesh_stats full = get_kept_mesh_stats();
  ASSERT_GT(full.entries, 0);
  const int64_t limit = full.bytes / 3;
  set_kept_mesh_limit(limit);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(render_frame() == fresh);
    EXPECT_LE(get_kept_mesh_stats().bytes, limit);
  }
  EXPECT_GT(get_kept_mesh_stats().entries, 0);
  set_kept_mesh_limit(0);
  render_frame();
  EXPECT_GT(get_kept_mesh_stats().entries, 0);
  EXPECT_GT(get_kept_offsets_stats().bytes, 0);
  title_.destroy();
  EXPECT_EQ(get_kept_mesh_stats().entries, 0);
  EXPECT_EQ(get_kept_mesh_stats().bytes, 0);
  EXPECT_EQ(get_kept_offsets_stats().bytes, 0);
  set_bevelling(saved_bevelling);
}

}  // namespace
}  // namespace orvane
