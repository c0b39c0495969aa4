// The demo title rendered by the started program through the RENDER panel:
// numbered files of three formats against goldens and ImageMagick, fields,
// matte, feedback and reel, the roll, Escape, write errors, a window
// target's control script and determinism.
//
// Goldens (tests/render_output/data/render/) are remade with
//   ORVANE_UPDATE_GOLDENS=1 build-asan/tests/render_output_tests --gtest_filter='RenderProgram.*'
// and looked at with `display` or any viewer before they are committed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <thread>

#include "geometry/flatten.h"
#include "geometry/kept_mesh.h"
#include "core/work_pool.h"
#include "keyframer/keyframer.h"
#include "keyframer/warp_keys.h"
#include "letters/letter.h"
#include "letters/passes.h"
#include "render_output/render_preproc.h"
#include "scene/scanline_internal.h"
#include "scene/scanline_renderer.h"
#include "text/style_keyframe.h"
#include "text/text_block.h"
#include "text_style/text_attribute.h"
#include "image/channel.h"
#include "image/channel_views.h"
#include "image/disk_machine.h"
#include "titler/editor/assign.h"
#include "warp/warp.h"
#include "render_output/render_program_fixture.h"
#include "render_output/warp_image.h"
#include "formats/reel.h"
#include "platform/gfx/gfx.h"
#include "support/golden_files.h"
#include "support/outside_run.h"

namespace render_program {
namespace {

constexpr int kWidth = 180, kHeight = 122;
const std::string kGoldens = ORVANE_SOURCE_DIR "/tests/render_output/data/render/";

// Every file of the render against its golden, byte for byte.
void expect_goldens(const std::string& out, const std::string& set) {
  const std::vector<std::string> made = files_in(out);
  ASSERT_FALSE(made.empty());
  const std::string dir = kGoldens + set;
  // Remade whole, so that no file of an earlier set stays behind.
  if (golden::updating()) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  for (const std::string& f : made) EXPECT_TRUE(golden::file_matches(out + "/" + f, dir + "/" + f)) << set;
  EXPECT_EQ(made, files_in(dir)) << set;
}

// Rows top first, bytes R, G, B, A.
std::string our_rgba(const std::string& path) {
  ImageObject* image = readAlienImage(path.c_str(), 0, nullptr, 1, nullptr);
  if (!image) return {};
  ImageBounds b{};
  getImageBounds(image, &b);
  std::string out(static_cast<size_t>(b.width) * b.height * 4, '\0');
  std::vector<uint8_t> line(static_cast<size_t>(b.width) * 4);
  for (int y = 0; y < b.height; ++y) {
    getRgbaLine(image, y, line.data(), {0, b.width, 0, b.height});
    char* row = out.data() + static_cast<size_t>(b.height - 1 - y) * b.width * 4;
    for (int x = 0; x < b.width; ++x)
      for (int c = 0; c < 4; ++c) row[x * 4 + c] = static_cast<char>(line[x * 4 + 3 - c]);
  }
  destroyImageObject(image);
  return out;
}

// ImageMagick reads the file, to the same pixels as ours.
void expect_imagemagick_reads(const std::string& path) {
  EXPECT_EQ(outside::run({outside::find_program("identify"), path}), 0) << path;
  const std::string raw = path + ".rgba";
  const pid_t pid = outside::spawn({outside::find_program("convert"), path, "-auto-orient", "-depth", "8", "rgba:-"}, raw.c_str());
  ASSERT_GT(pid, 0);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << path;
  EXPECT_TRUE(slurp(raw) == our_rgba(path)) << path << ": ImageMagick reads other pixels";
  std::remove(raw.c_str());
}

TEST_F(RenderProgram, AutoStartEndTakesTheAnimationsRangeAndStartRenderWritesEveryFrame) {
  // "auto start/end" on and the panel refreshed, as the operator turns it on.
  auto_range(true);
  refresh_render_dialogs(&patchbay);
  const int end = keyframing::anim_get_end_time();
  EXPECT_GT(end, 0);
  EXPECT_EQ(patchbay.time.start, static_cast<float>(keyframing::anim_get_start_time()));
  EXPECT_EQ(patchbay.time.end, static_cast<float>(end));
  auto_range(false);
  // Three frames across the whole animation.
  const int step = std::max(1, end / 2);
  range(0, end, step);
  for (const disk_format& f : {kSgi, kTarga, kTiff}) {
    SCOPED_TRACE(f.pattern);
    const std::string out = out_ + "/" + std::to_string(f.index);
    ASSERT_EQ(mkdir(out.c_str(), 0755), 0);
    disk_target(f, kWidth, kHeight, out);
    shown::clear();
    render();
    EXPECT_EQ(last_label(), "Done");
    EXPECT_TRUE(shown::messages.empty()) << shown::messages.front();
    // "rendering" while a frame is built, "recording" once it is done.
    ASSERT_GE(shown::labels.size(), 2u);
    EXPECT_EQ(shown::labels[0], "rendering 1 of " + std::to_string(end + 1) + "\n");
    EXPECT_EQ(shown::labels[1], "recording 1 of " + std::to_string(end + 1) + "\n");
    const std::vector<std::string> files = files_in(out);
    EXPECT_EQ(files.size(), static_cast<size_t>(end / step + 1));
    expect_goldens(out, std::to_string(f.index));
    for (const std::string& file : files) expect_imagemagick_reads(out + "/" + file);
  }
}

TEST_F(RenderProgram, FieldsMatteFeedbackAndReel) {
  range(0, 4, 2);
  disk_target(kSgi, kWidth, kHeight);
  patchbay.target.field_rendering = 255;
  patchbay.target.matte_file = 255;
  patchbay.target.feedback = 0.5f;
  patchbay.target.make_reel = 255;
  patchbay.target.full_size = 255;
  std::snprintf(patchbay.target.reel_name, sizeof patchbay.target.reel_name, "%s", "test.reel");
  render();
  EXPECT_EQ(last_label(), "Done");
  EXPECT_EQ(files_in(out_), (std::vector<std::string>{"test.001.rgb", "test.001_matte.rgb", "test.003.rgb",
                                                      "test.003_matte.rgb", "test.005.rgb", "test.005_matte.rgb",
                                                      "test.reel"}));
  expect_goldens(out_, "fields_matte_feedback_reel");
  for (const char* n : {"001", "003", "005"}) {
    const std::string frame = our_rgba(out_ + "/test." + n + ".rgb"), matte = our_rgba(out_ + "/test." + n + "_matte.rgb");
    ASSERT_EQ(frame.size(), matte.size());
    size_t wrong = 0;
    for (size_t i = 0; i < frame.size(); i += 4)
      for (int c = 0; c < 4; ++c) wrong += matte[i + c] != frame[i + 3];
    EXPECT_EQ(wrong, 0u) << n << ": the matte is not the frame's alpha";
  }
  // The reel: five table entries, frames 1 and 3 never recorded.
  VFstream* reel = VFopen((out_ + "/test.reel").c_str(), "rb");
  ASSERT_NE(reel, nullptr);
  EXPECT_EQ(reel->frame_count, 5);
  EXPECT_EQ(reel->width, kWidth - kWidth % 4);
  EXPECT_EQ(reel->height, kHeight - kHeight % 4);
  EXPECT_NE(reel->offsets[0], 0u);
  EXPECT_EQ(reel->offsets[1], 0u);
  EXPECT_NE(reel->offsets[2], 0u);
  EXPECT_EQ(reel->offsets[3], 0u);
  EXPECT_NE(reel->offsets[4], 0u);
  std::vector<uint8_t> pixels(static_cast<size_t>(reel->width) * reel->height * 4);
  int chunks = 0;
  ReelChunk chunk{};
  while (VFreadchunk(reel, &chunk) == 0) {
    EXPECT_NE(VFdecompress(reel, &chunk, pixels.data()), 0);
    std::free(chunk.data);
    chunk = {};
    ++chunks;
  }
  EXPECT_EQ(chunks, 3);
  VFclose(reel);
}

// Turns soft shadows on for every letter of the title, and back as they were.
struct soft_shadows {
  std::vector<std::pair<text_attribute*, int16_t>> kept;
  explicit soft_shadows(titler* t) {
    for (object* o = t->letter_set ? t->letter_set->live : nullptr; o; o = o->next) {
      text_attribute* a = nullptr;
      letter_get_surface_attribute(reinterpret_cast<letter*>(o), &a);
      if (!a) continue;
      kept.emplace_back(a, a->surface.dropshadow.soft_shadow_on);
      a->surface.dropshadow.soft_shadow_on = 255;
    }
    const float intensity = 1;
    titler_set_soft_shadow(3, &intensity);
  }
  ~soft_shadows() {
    for (auto it = kept.rbegin(); it != kept.rend(); ++it) it->first->surface.dropshadow.soft_shadow_on = it->second;
  }
};

// The same files, byte for byte, whatever the number of workers: the demo to
// each format with fields, feedback and soft shadows, and the fields, matte,
// feedback and reel run against its goldens.
TEST_F(RenderProgram, OneFourAndSixteenWorkersWriteTheSameFiles) {
  const int end = keyframing::anim_get_end_time();
  ASSERT_GT(end, 0);
  std::vector<std::string> first;  // the one worker's files, in order
  for (int workers : {1, 4, 16}) {
    SCOPED_TRACE(std::to_string(workers) + " workers");
    set_work_pool_workers(workers);
    ASSERT_EQ(work_pool_workers(), workers);
    std::vector<std::string> made;
    {
      soft_shadows on(the_titler);
      ASSERT_FALSE(on.kept.empty());
      for (const disk_format& f : {kSgi, kTarga, kTiff}) {
        const std::string out = out_ + "/" + std::to_string(workers) + "_" + std::to_string(f.index);
        ASSERT_EQ(mkdir(out.c_str(), 0755), 0);
        range(0, end, end);
        disk_target(f, kWidth, kHeight, out);
        patchbay.target.field_rendering = 255;
        patchbay.target.feedback = 0.5f;
        render_stage_times times = {};
        set_render_stage_times(&times);
        const long banded = render_frames_in_bands();
        // Each run meshes its letters itself: none finds another's meshes.
        forget_all_kept_meshes();
        const int64_t ahead = get_kept_mesh_stats().looked_ahead;
        render();
        if (workers > 1) { EXPECT_GT(render_frames_in_bands(), banded) << "no frame was shared out"; }
        EXPECT_EQ(get_kept_mesh_stats().looked_ahead > ahead, workers > 1) << "letters meshed on the pool";
        set_render_stage_times(nullptr);
        EXPECT_EQ(last_label(), "Done");
        EXPECT_GT(times.blur, 0) << "no soft shadow was blurred";
        const std::vector<std::string> files = files_in(out);
        EXPECT_EQ(files.size(), 2u);
        for (const std::string& file : files) made.push_back(file + ": " + slurp(out + "/" + file));
      }
    }
    if (first.empty())
      first = made;
    else
      EXPECT_TRUE(made == first) << "the files differ from one worker's";

    const std::string reel = out_ + "/reel" + std::to_string(workers);
    ASSERT_EQ(mkdir(reel.c_str(), 0755), 0);
    range(0, 4, 2);
    disk_target(kSgi, kWidth, kHeight, reel);
    patchbay.target.field_rendering = 255;
    patchbay.target.matte_file = 255;
    patchbay.target.feedback = 0.5f;
    patchbay.target.make_reel = 255;
    patchbay.target.full_size = 255;
    std::snprintf(patchbay.target.reel_name, sizeof patchbay.target.reel_name, "%s", "test.reel");
    render();
    EXPECT_EQ(last_label(), "Done");
    expect_goldens(reel, "fields_matte_feedback_reel");
  }
  set_work_pool_workers(0);
}

// The demo's blocks without their style keys while one lives: a style-keyed
// block's maps read the block, so its frames render in the loop itself.
struct no_style_keys {
  struct kept_block {
    text_block* block;
    style_keyframe* keys;
    int32_t surface_switch;
  };
  std::vector<kept_block> kept;
  explicit no_style_keys(titler* t) {
    for (object* o = t->block_set ? t->block_set->live : nullptr; o; o = o->next) {
      auto* b = reinterpret_cast<text_block*>(o);
      kept.push_back({b, b->style_keys, b->surface_switch});
      b->style_keys = nullptr;
      if (b->surface_switch == 1) b->surface_switch = 0;
    }
  }
  ~no_style_keys() {
    for (const kept_block& k : kept) {
      k.block->style_keys = k.keys;
      k.block->surface_switch = k.surface_switch;
    }
  }
};

// Frames in flight: each case on 1, 2, 4 and 16 workers writes the same
// files, byte for byte, each written after the one before it, with the same
// Time labels; on several workers the frames went to workers, except where
// each frame mixes in the one before it (feedback).
TEST_F(RenderProgram, FramesInFlightWriteTheSameFilesInOrderWithTheSameCounts) {
  const int end = keyframing::anim_get_end_time();
  ASSERT_GE(end, 6);
  struct flight_case {
    const char* name;
    bool fields, shadows, matte, reel, feedback;
    bool background_size;  // the frames at the background's own size
  };
  const no_style_keys plain(the_titler);
  const flight_case cases[] = {
      {"plain", false, false, false, false, false, false},
      {"fields", true, false, false, false, false, false},
      {"soft shadows", false, true, false, false, false, false},
      {"fields and soft shadows", true, true, false, false, false, false},
      {"at the background's size", true, true, false, false, false, true},
      {"matte and reel", false, true, true, true, false, false},
      {"feedback", false, true, false, false, true, false},
  };
  for (const flight_case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> first_files, first_labels;
    for (int workers : {1, 2, 4, 16}) {
      SCOPED_TRACE(std::to_string(workers) + " workers");
      set_work_pool_workers(workers);
      const std::string out = out_ + "/" + std::to_string(&c - cases) + "_" + std::to_string(workers);
      ASSERT_EQ(mkdir(out.c_str(), 0755), 0);
      range(0, end, end / 6);
      disk_target(kSgi, kWidth, kHeight, out);
      patchbay.target.field_rendering = c.fields ? 255 : 0;
      patchbay.target.matte_file = c.matte ? 255 : 0;
      patchbay.target.feedback = c.feedback ? 0.5f : 0;
      patchbay.target.make_reel = c.reel ? 255 : 0;
      patchbay.target.disk.same_as_input = c.background_size ? 1 : 0;
      std::snprintf(patchbay.target.reel_name, sizeof patchbay.target.reel_name, "%s", "test.reel");
      std::optional<soft_shadows> on;
      if (c.shadows) on.emplace(the_titler);
      shown::clear();
      const long handed = render_frames_in_flight();
      render();
      on.reset();
      EXPECT_EQ(last_label(), "Done");
      EXPECT_EQ(render_frames_in_flight() > handed, workers > 1 && !c.feedback) << "no frame was in flight";
      EXPECT_EQ(work_pool_busy(), 0);
      std::vector<std::string> made;
      std::vector<std::string> files = files_in(out);
      EXPECT_EQ(files.size(), size_t(7 * (c.matte ? 2 : 1) + (c.reel ? 1 : 0)));
      // The frames' files in frame order, each last written no earlier than
      // the one before.
      struct stat before {};
      for (const std::string& file : files) {
        made.push_back(file + ": " + slurp(out + "/" + file));
        if (file.find("matte") != std::string::npos || file == "test.reel") continue;
        struct stat st {};
        ASSERT_EQ(stat((out + "/" + file).c_str(), &st), 0);
        EXPECT_TRUE(st.st_mtim.tv_sec > before.st_mtim.tv_sec ||
                    (st.st_mtim.tv_sec == before.st_mtim.tv_sec && st.st_mtim.tv_nsec >= before.st_mtim.tv_nsec))
            << file << " was written before the frame before it";
        before = st;
      }
      if (first_files.empty()) {
        first_files = made;
        first_labels = shown::labels;
      } else {
        EXPECT_TRUE(made == first_files) << "the files differ from one worker's";
        EXPECT_EQ(shown::labels, first_labels);
      }
    }
  }
  patchbay.target.make_reel = 0;
  set_work_pool_workers(0);
}

// Escape queued as frame n is taken back, on 16 workers: the render stops
// with the frames up to n and at most the one after it, each file whole,
// and no worker runs on.
TEST_F(RenderProgram, EscapeAmongFramesInFlightLeavesWholeFilesAndNoWorkerRunning) {
  constexpr int kBigWidth = 360, kBigHeight = 243;
  const no_style_keys plain(the_titler);
  static int escape_at;
  for (int n : {0, 3, 7}) {
    SCOPED_TRACE("Escape after frame " + std::to_string(n));
    escape_at = n;
    const std::string out = out_ + "/" + std::to_string(n);
    ASSERT_EQ(mkdir(out.c_str(), 0755), 0);
    range(0, 11, 1);
    disk_target(kSgi, kBigWidth, kBigHeight, out);
    set_render_frame_hook([](int frame) {
      if (frame != escape_at) return;
      gfx::qdevice(gfx::ESCKEY);
      gfx::inject_key(gfx::ESCKEY, true);
    });
    set_work_pool_workers(16);
    const long handed = render_frames_in_flight();
    render();
    set_render_frame_hook(nullptr);
    EXPECT_GT(render_frames_in_flight(), handed);
    EXPECT_EQ(last_label(), "Aborted");
    EXPECT_EQ(work_pool_busy(), 0) << "a worker still runs after the render ended";
    const std::vector<std::string> files = files_in(out);
    ASSERT_GE(files.size(), size_t(n + 1));
    EXPECT_LE(files.size(), size_t(n + 2));
    for (size_t i = 0; i < files.size(); ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "test.%03zu.rgb", i + 1);
      EXPECT_EQ(files[i], name);
      EXPECT_EQ(our_rgba(out + "/" + files[i]).size(), static_cast<size_t>(kBigWidth) * kBigHeight * 4) << files[i];
    }
  }
  set_work_pool_workers(0);
}

// An image fill on the first block's letters and, on the second block,
// style keys from a gradient fill to a constant one: the maps read their
// channels on every worker at once, and still the files are the same.
TEST_F(RenderProgram, ImageFillsAndStyleKeysWriteTheSameFilesOnAnyNumberOfWorkers) {
  const int end = keyframing::anim_get_end_time();
  ASSERT_GT(end, 0);
  ASSERT_NE(the_titler->block_set, nullptr);
  object* first = the_titler->block_set->live;
  ASSERT_NE(first, nullptr);
  ASSERT_NE(first->next, nullptr);
  auto* keyed = reinterpret_cast<text_block*>(first->next);
  ASSERT_EQ(keyed->style_keys, nullptr) << "the demo's second block has style keys of its own";

  // An odd-sized picture whose every pixel differs from its neighbours.
  const ImageBounds size{0, 23, 0, 17};
  ImageObject* picture = createStoredImageObject("workers picture", &size);
  ASSERT_NE(picture, nullptr);
  ChannelObject* pixels = getImageChannel(picture, kSubtypeRGBA);
  std::vector<uint8_t> row(static_cast<size_t>(size.width) * 4);
  for (int y = 0; y < size.height; ++y) {
    for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>(i % 4 == 0 ? 255 : y * 37 + i * 11);
    pixels->methods->PutLine(pixels, y, row.data(), lineSpan(size.width));
  }
  std::vector<std::pair<text_attribute*, surface>> kept;
  for (object* o = the_titler->letter_set->live; o; o = o->next) {
    auto* l = reinterpret_cast<letter*>(o);
    object3d* line = l->base.parent;
    if (!line || !line->parent || &line->parent->header != first) continue;
    text_attribute* a = nullptr;
    letter_get_surface_attribute(l, &a);
    if (!a || std::any_of(kept.begin(), kept.end(), [&](const auto& k) { return k.first == a; })) continue;
    kept.emplace_back(a, a->surface);
    a->surface.fill.color.mode = kSurfaceImage;
    a->surface.fill.color.image_source.image = picture;
  }
  ASSERT_FALSE(kept.empty());
  auto* block_attribute = static_cast<text_attribute*>(keyed->base.base.attributes);
  ASSERT_NE(block_attribute, nullptr);
  const surface block_surface = block_attribute->surface;
  for (int cell : {0, end}) {
    style_keyframe* k = alloc_style_keyframe();
    k->surface = block_surface;
    k->surface.fill.color.mode = cell == 0 ? kSurfaceGradient : kSurfaceConstant;
    for (int i = 0; i < 12; ++i) k->surface.fill.color.corners[i] = (i % 5) / 4.0f;
    k->surface.fill.color.constant[1] = 0.25f;
    k->time = cell;
    send_message(&keyed->base.base.header, kMsgBlockAddStyleKeyframe, nullptr, k);
  }

  // Then through the identity warp mesh: the letters' uv come from the uv
  // image its own render writes.
  std::vector<std::string> one;  // without the mesh, one worker's
  for (bool warp : {false, true}) {
    SCOPED_TRACE(warp ? "warp mesh on" : "warp mesh off");
    keyframing::set_warp_mesh_on(warp ? 1 : 0);
    if (warp) {
      ASSERT_EQ(compute_warp_mesh(the_titler->edit_camera), 1);
    }
    std::vector<std::string> first;
    for (int workers : {1, 4, 16}) {
      SCOPED_TRACE(std::to_string(workers) + " workers");
      set_work_pool_workers(workers);
      const std::string out = out_ + "/" + std::to_string(warp) + "_" + std::to_string(workers);
      ASSERT_EQ(mkdir(out.c_str(), 0755), 0);
      range(0, end, end / 2);
      disk_target(kSgi, kWidth, kHeight, out);
      patchbay.target.field_rendering = 255;
      const long banded = render_frames_in_bands();
      const long views = shared_channel_views_made();
      render();
      EXPECT_EQ(last_label(), "Done");
      EXPECT_EQ(render_frames_in_bands() > banded, workers > 1) << "the frames were not shared out";
      EXPECT_EQ(shared_channel_views_made() > views, workers > 1) << "no channel was read on the workers";
      std::vector<std::string> made;
      for (const std::string& file : files_in(out)) made.push_back(file + ": " + slurp(out + "/" + file));
      EXPECT_EQ(made.size(), 3u);
      if (warp) {
        EXPECT_NE(rendering::get_warp_image(), nullptr) << "no uv image was rendered";
      }
      if (first.empty()) {
        first = made;
      } else {
        EXPECT_TRUE(made == first) << "the files differ from one worker's";
      }
    }
    if (!warp) one = first;
  }
  keyframing::set_warp_mesh_on(0);
  set_work_pool_workers(0);

  for (int cell : {0, end})
    send_message(&keyed->base.base.header, kMsgBlockDelStyleKeyframe, nullptr,
                 reinterpret_cast<void*>(static_cast<intptr_t>(cell)));
  block_attribute->surface = block_surface;
  for (auto& [a, s] : kept) a->surface = s;
  destroyImageObject(picture);

  // Without the picture and the keys the demo renders otherwise: they were seen.
  const std::string plain = out_ + "/plain";
  ASSERT_EQ(mkdir(plain.c_str(), 0755), 0);
  disk_target(kSgi, kWidth, kHeight, plain);
  patchbay.target.field_rendering = 255;
  render();
  const std::vector<std::string> files = files_in(plain);
  ASSERT_EQ(files.size(), one.size());
  for (size_t i = 0; i < files.size(); ++i)
    EXPECT_NE(files[i] + ": " + slurp(plain + "/" + files[i]), one[i]) << files[i];
}

TEST_F(RenderProgram, AFrameRenderedAloneEqualsItsFrameInTheSequenceAndRunsRepeat) {
  range(0, 2, 1);
  disk_target(kSgi, kWidth, kHeight);
  render();
  const std::string sequence = slurp(out_ + "/test.002.rgb");
  ASSERT_FALSE(sequence.empty());
  const std::string again = dir_ + "/again";
  ASSERT_EQ(mkdir(again.c_str(), 0755), 0);
  range(1, 1, 1);
  disk_target(kSgi, kWidth, kHeight, again);
  patchbay.target.disk.start_number = 2;
  render();
  EXPECT_TRUE(slurp(again + "/test.002.rgb") == sequence);
  range(0, 2, 1);
  disk_target(kSgi, kWidth, kHeight, again);
  shown::yes = 1;
  render();
  EXPECT_EQ(shown::questions.size(), 1u);  // they exist: overwrite them
  for (const char* n : {"001", "002", "003"})
    EXPECT_TRUE(slurp(again + "/test." + n + ".rgb") == slurp(out_ + "/test." + n + ".rgb")) << n;
}

// A render after another of the same title finds every mesh the first
// kept, from the first letter on: nothing a mesh leaves behind for the next
// one enters a key.
TEST_F(RenderProgram, ASecondRenderMakesNoMeshAgain) {
  set_work_pool_workers(1);
  for (bool fields : {false, true}) {
    SCOPED_TRACE(fields ? "fields on" : "fields off");
    forget_all_kept_meshes();
    const std::string out = out_ + (fields ? "/fields" : "/frames");
    ASSERT_EQ(mkdir(out.c_str(), 0755), 0);
    range(0, 1, 1);
    disk_target(kSgi, kWidth, kHeight, out);
    patchbay.target.field_rendering = fields ? 255 : 0;
    render();
    const kept_mesh_stats first = get_kept_mesh_stats();
    const kept_flattening_stats first_flat = get_kept_flattening_stats();
    ASSERT_GT(first.entries, 0);
    render();
    EXPECT_EQ(last_label(), "Done");
    const kept_mesh_stats second = get_kept_mesh_stats();
    EXPECT_EQ(second.misses, first.misses);
    EXPECT_GT(second.hits, first.hits);
    // Nor is any character flattened again, in a pass or at its end.
    EXPECT_EQ(get_kept_flattening_stats().misses, first_flat.misses);
    EXPECT_GT(get_kept_flattening_stats().hits, first_flat.hits);
  }
  set_work_pool_workers(0);
}

// The passes flatten for the frame being rendered: a render larger than
// the output preference (720 x 486 here) asks for a finer tolerance, about
// as its pixel shrinks; a smaller one keeps the preference's.
TEST_F(RenderProgram, ThePassesFlattenForTheSizeBeingRendered) {
  set_work_pool_workers(1);
  struct size_case {
    int width, height;
    float tolerance;
  };
  size_case sizes[] = {{1920, 1080, 0}, {720, 486, 0}, {360, 243, 0}};
  for (size_case& k : sizes) {
    SCOPED_TRACE(testing::Message() << k.width << " x " << k.height);
    const std::string out = out_ + "/" + std::to_string(k.width);
    ASSERT_EQ(mkdir(out.c_str(), 0755), 0);
    range(0, 0, 1);
    disk_target(kSgi, k.width, k.height, out);
    render();
    EXPECT_EQ(last_label(), "Done");
    k.tolerance = last_letter_pass_tolerance();
    EXPECT_GT(k.tolerance, 0.0f);
  }
  EXPECT_LT(sizes[0].tolerance, sizes[1].tolerance);
  EXPECT_EQ(sizes[2].tolerance, sizes[1].tolerance);
  // As the pixel's height.
  EXPECT_NEAR(sizes[1].tolerance / sizes[0].tolerance, 1080.5f / 486.5f, 2e-3f);
  set_work_pool_workers(0);
}

TEST_F(RenderProgram, TheRollRendersAlongItsPath) {
  // The roll's path comes from where the blocks stand: at cell 0, whatever
  // an earlier render left.
  keyframing::keyframer_update_time(0);
  keyframing::keyframer_set_roll_crawl(1, 0, 1, 0, 1, 1, 1, 1, 60, 0);
  range(0, 60, 30);
  disk_target(kSgi, kWidth, kHeight);
  render();
  keyframing::keyframer_set_roll_crawl(0, 0, 1, 0, 1, 1, 1, 1, 60, 0);
  EXPECT_EQ(last_label(), "Done");
  expect_goldens(out_, "roll");
}

TEST_F(RenderProgram, EscapeAfterAFrameAbortsWithTheFramesSoFar) {
  range(0, 9, 1);
  disk_target(kSgi, kWidth / 2, kHeight / 2);
  set_render_frame_hook([](int frame) {
    if (frame != 2) return;
    gfx::qdevice(gfx::ESCKEY);
    gfx::inject_key(gfx::ESCKEY, true);  // a release would read as a second Escape
  });
  set_work_pool_workers(16);
  render();
  EXPECT_EQ(last_label(), "Aborted");
  EXPECT_EQ(files_in(out_), (std::vector<std::string>{"test.001.rgb", "test.002.rgb", "test.003.rgb"}));
  EXPECT_EQ(work_pool_busy(), 0) << "a worker still runs after the render ended";
  EXPECT_EQ(render_writes_in_flight(), 0) << "a frame is still being written after the render ended";
  // Each frame whole, the last too (written after the loop stopped).
  for (const std::string& f : files_in(out_))
    EXPECT_EQ(our_rgba(out_ + "/" + f).size(), static_cast<size_t>(kWidth / 2 * (kHeight / 2) * 4)) << f;
  set_work_pool_workers(0);
}

// Escape read while the third frame's bands are on 16 workers: that frame
// stops where it is, the frames before it stay whole, no later one is
// rendered, and no worker runs on. The first band a worker takes in the third
// frame waits until the Escape is read, so the frame is still on the workers
// when it is, however fast the machine renders: the calling thread asks after
// each band of its own and every few milliseconds while it waits for theirs.
TEST_F(RenderProgram, EscapeDuringAFrameOnManyWorkersStopsThatFrame) {
  constexpr int kBigWidth = 720, kBigHeight = 486;
  range(0, 9, 1);
  disk_target(kSgi, kBigWidth, kBigHeight);
  static std::thread::id caller;
  static std::atomic<int> frames_done;
  static std::atomic<bool> worker_band, read;
  static bool sent;
  static int asked_after_escape;
  caller = std::this_thread::get_id();
  frames_done = asked_after_escape = 0;
  worker_band = read = sent = false;
  set_render_frame_hook([](int frame) { frames_done = frame + 1; });
  set_render_band_hook([](int) {
    if (frames_done != 2 || std::this_thread::get_id() == caller || worker_band.exchange(true)) return;
    // Bounded, so that an Escape never read fails the test rather than hangs it.
    for (int waited = 0; waited < 30000 && !read; ++waited) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  set_render_escape_function([] {
    if (worker_band && !sent) {
      sent = true;
      gfx::qdevice(gfx::ESCKEY);
      gfx::inject_key(gfx::ESCKEY, true);
    }
    const int escaped = rendering::user_cancel_action();
    if (sent) {
      ++asked_after_escape;
      if (escaped) read = true;
    }
    return escaped;
  });
  // Feedback mixes each frame into the next: the frames render in order on
  // the program thread, each frame's bands on the workers.
  patchbay.target.feedback = 0.5f;
  set_work_pool_workers(16);
  const long banded = render_frames_in_bands();
  render();
  set_render_escape_function(rendering::user_cancel_action);
  set_render_band_hook(nullptr);
  EXPECT_TRUE(sent) << "the renderer never asked while a worker held a band of the third frame";
  EXPECT_TRUE(read) << "the Escape was not read while a worker held its band";
  EXPECT_GT(asked_after_escape, 0);
  EXPECT_EQ(last_label(), "Aborted");
  auto shown_label = [](const char* text) {
    return std::find(shown::labels.begin(), shown::labels.end(), text) != shown::labels.end();
  };
  EXPECT_TRUE(shown_label("recording 2 of 10\n"));
  EXPECT_FALSE(shown_label("recording 3 of 10\n")) << "the third frame was finished: the Escape was read after it";
  EXPECT_EQ(frames_done, 3) << "the hook runs after the stopped frame, and for no frame after it";
  EXPECT_GT(render_frames_in_bands(), banded);
  EXPECT_EQ(work_pool_busy(), 0) << "a worker still runs after the render ended";
  EXPECT_EQ(render_writes_in_flight(), 0) << "a frame is still being written after the render ended";
  const std::vector<std::string> files = files_in(out_);
  ASSERT_GE(files.size(), 2u);
  EXPECT_LE(files.size(), 3u);
  EXPECT_EQ(files[0], "test.001.rgb");
  EXPECT_EQ(files[1], "test.002.rgb");
  for (size_t i = 0; i < 2; ++i)
    EXPECT_EQ(our_rgba(out_ + "/" + files[i]).size(), static_cast<size_t>(kBigWidth) * kBigHeight * 4) << files[i];
  set_work_pool_workers(0);
}

// SGI frames are written while the next one renders, Softimage frames in
// the loop: either way a failure is logged with the frame that failed, also
// with a step over frames and for the last frame (written after the loop),
// and the frames after it are written.
TEST_F(RenderProgram, AFrameThatCannotBeWrittenIsLoggedAndReportedAtTheEnd) {
  constexpr disk_format kSoftimage = {7, "test.%0.3d.pic"};
  struct blocked_case {
    disk_format format;
    int first, last, step;
    const char* blocked;  // a directory where this frame's file goes
    int frame;            // the frame the log names, as the Time label counts it
    const char* written;  // a later file that must be there
  };
  const blocked_case cases[] = {
      {kSgi, 0, 2, 1, "test.002.rgb", 2, "test.003.rgb"},
      {kSgi, 0, 4, 2, "test.003.rgb", 3, "test.005.rgb"},
      {kSgi, 0, 2, 1, "test.003.rgb", 3, "test.002.rgb"},
      {kSoftimage, 0, 4, 2, "test.003.pic", 3, "test.005.pic"},
      {kSoftimage, 0, 2, 1, "test.003.pic", 3, "test.002.pic"},
  };
  for (const blocked_case& c : cases) {
    SCOPED_TRACE(c.blocked);
    const std::string out = out_ + "/" + std::to_string(c.step) + c.blocked;
    ASSERT_EQ(mkdir(out.c_str(), 0755), 0);
    range(c.first, c.last, c.step);
    disk_target(c.format, kWidth / 2, kHeight / 2, out);
    ASSERT_EQ(mkdir((out + "/" + c.blocked).c_str(), 0755), 0);
    std::remove((dir_ + "/ORVANE_ERROR_LOG").c_str());
    shown::clear();
    render();
    EXPECT_EQ(last_label(), "Done");
    ASSERT_FALSE(shown::messages.empty());
    EXPECT_EQ(shown::messages.back(), "Render error: Please check file 'ORVANE_ERROR_LOG'  ");
    std::ifstream log(dir_ + "/ORVANE_ERROR_LOG");
    std::string line;
    ASSERT_TRUE(std::getline(log, line));
    const std::regex shape(R"([A-Z][a-z]{2} [ 0-9][0-9] [0-9:]{8} \S* orvane\[[0-9]+\]: Unable to save frame ([0-9]+) to '(.*)': (.*))");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, shape)) << line;
    EXPECT_EQ(m[1], std::to_string(c.frame));
    EXPECT_EQ(m[2], out + "/" + c.blocked);
    EXPECT_EQ(m[3], std::strerror(EISDIR));
    EXPECT_FALSE(std::getline(log, line)) << "a second error: " << line;
    EXPECT_FALSE(slurp(out + "/" + c.written).empty());
  }
}

TEST_F(RenderProgram, TheWindowTargetsControlScriptGetsItsArgumentsAsTheyAre) {
  const std::string odd = dir_ + "/a b'c\";d";
  ASSERT_EQ(mkdir(odd.c_str(), 0755), 0);
  const std::string script = odd + "/record args";
  {
    std::ofstream s(script);
    s << "#!/bin/sh\nfor a in \"$0\" \"$@\"; do printf '%s\\n' \"$a\"; done >> \"$(dirname \"$0\")/args\"\n";
  }
  chmod(script.c_str(), 0755);
  target_state& t = patchbay.target;
  t.kind = kTargetWindow;
  t.window_width = 64;
  t.window_height = 48;
  std::snprintf(t.window_script, sizeof t.window_script, "%s", script.c_str());
  range(0, 1, 1);
  render();
  t.window_script[0] = '\0';
  EXPECT_EQ(last_label(), "Done");
  std::ifstream args(odd + "/args");
  std::vector<std::string> lines;
  for (std::string l; std::getline(args, l);) lines.push_back(l);
  EXPECT_EQ(lines, (std::vector<std::string>{script, "0", "0", "64", "48", "0", script, "0", "0", "64", "48", "1"}));
  EXPECT_EQ(access((dir_ + "/d").c_str(), F_OK), -1);
  // A script that fails, and one that cannot start, are logged; the render
  // goes on.
  const std::string failing = dir_ + "/fails";
  {
    std::ofstream f(failing);
    f << "#!/bin/sh\nexit 3\n";
  }
  chmod(failing.c_str(), 0755);
  for (const std::string& s : {failing, dir_ + "/missing"}) {
    std::snprintf(t.window_script, sizeof t.window_script, "%s", s.c_str());
    range(0, 0, 1);
    render();
    EXPECT_EQ(last_label(), "Done");
  }
  t.window_script[0] = '\0';
  const std::string log = slurp(dir_ + "/ORVANE_ERROR_LOG");
  EXPECT_NE(log.find("Control script '" + failing + "' failed with status 3"), std::string::npos) << log;
  EXPECT_NE(log.find("Unable to start control script '" + dir_ + "/missing'"), std::string::npos) << log;
}

TEST_F(RenderProgram, SizesAStepAndTargetsThatCannotRenderAreRefusedBeforeAnythingIsMade) {
  struct refusal {
    int kind, width, height, step;
    const char* message;
  } rows[] = {
      {kTargetDisk, 0, 100, 1, "The render size 0 x 100 is outside 1 to 32767 pixels."},
      {kTargetDisk, 40000, 100, 1, "The render size 40000 x 100 is outside 1 to 32767 pixels."},
      {kTargetDisk, 100, 100, 0, "The frame step must be 1 or more."},
      {kTargetDisk, 100, 100, -2, "The frame step must be 1 or more."},
      {kTargetVideoFramer, 100, 100, 1,
       "This target cannot be rendered to. Please choose a window, disk or recorder target."},
  };
  for (const refusal& r : rows) {
    SCOPED_TRACE(r.message);
    shown::clear();
    disk_target(kSgi, r.width, r.height);
    patchbay.target.kind = r.kind;
    range(0, 1, r.step);
    render();
    EXPECT_EQ(shown::messages, std::vector<std::string>{r.message});
    EXPECT_TRUE(shown::labels.empty());
    EXPECT_TRUE(files_in(out_).empty());
  }
  // A reel of a small output would have no pixels; the render goes on.
  shown::clear();
  disk_target(kSgi, 6, 6);
  patchbay.target.make_reel = 255;
  range(0, 0, 1);
  render();
  EXPECT_EQ(shown::messages, std::vector<std::string>{"Cannot make a reel of an output this small."});
  EXPECT_EQ(files_in(out_), std::vector<std::string>{"test.001.rgb"});
  // The largest reel: 720 x 486 at full size is made, 724 x 488 is not (the
  // render goes on without it). One frame with feedback has none.
  struct reel_size {
    int width, height;
    bool made;
  } reels[] = {{720, 486, true}, {724, 488, false}};
  for (const reel_size& r : reels) {
    SCOPED_TRACE(r.width);
    const std::string out = dir_ + "/reel" + std::to_string(r.width);
    ASSERT_EQ(mkdir(out.c_str(), 0755), 0);
    shown::clear();
    disk_target(kSgi, r.width, r.height, out);
    patchbay.target.make_reel = patchbay.target.full_size = 255;
    patchbay.target.feedback = 0.5f;
    range(0, 0, 1);
    render();
    EXPECT_EQ(render_feedback_on, 0);
    EXPECT_EQ(access((out + "/test.reel").c_str(), F_OK) == 0, r.made);
    if (r.made) EXPECT_TRUE(shown::messages.empty());
    else EXPECT_EQ(shown::messages, std::vector<std::string>{"Cannot make reels at resolutions larger than 720 X 486."});
  }
  // An empty range: Done, nothing rendered.
  shown::clear();
  disk_target(kSgi, 6, 6, dir_ + "/again");
  ASSERT_EQ(mkdir((dir_ + "/again").c_str(), 0755), 0);
  range(3, 1, 1);
  render();
  EXPECT_EQ(shown::labels, std::vector<std::string>{"Done"});
}

// The titler's image clean-up sees what the loader loaded: an image that
// nothing uses leaves the list.
TEST_F(RenderProgram, ImageCleanUpDeletesTheLoadedImagesNothingUses) {
  const ImageBounds bounds{0, 8, 0, 6};
  ImageObject* made = createStoredImageObject("unused", &bounds);
  const std::string path = out_ + "/unused.sgi";
  ASSERT_NE(writeAlienImage(path.c_str(), kImageSgiAlt, made), 0);
  destroyImageObject(made);
  image_state s;
  init_image_state(&s);
  std::snprintf(s.path, sizeof s.path, "%s", path.c_str());
  std::snprintf(s.pattern, sizeof s.pattern, "unused.sgi");
  ImageObject* image = rendering::load_vorn_image(&s, -1, -1, 0, nullptr);
  ASSERT_NE(image, nullptr);
  auto listed = [](ImageObject* which) {
    ImageObject** copy = nullptr;
    const int n = get_image_list(&copy);
    const bool found = std::find(copy, copy + n, which) != copy + n;
    delete[] copy;
    return found;
  };
  ASSERT_TRUE(listed(image));
  testing::internal::CaptureStdout();
  titler_garbage_collect_images(the_titler);
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_FALSE(listed(image));
  EXPECT_NE(said.find("deleting image "), std::string::npos) << said;
}

}  // namespace
}  // namespace render_program
