// The image loader over SGI files in a scratch directory and the fake
// recorder: what is reused and what is loaded anew, the resize to the size
// asked for, the error without ask, the "Select Image" pick played through
// the nested loop, and a recorder frame read back through the loader.
#include "render_output/loaded_images.h"

#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "output_format/video_state.h"
#include "formats/dispatch.h"
#include "image/disk_machine.h"
#include "image/fake_recorder.h"
#include "image/image.h"
#include "image/yuv422.h"
#include "render_output/image_tool.h"
#include "text_style/image_state.h"
#include "widgets/widget_test_support.h"

namespace orvane::rendering {
namespace {

using widgettest::point_at;

using widgettest::click;
using widgettest::script;


// A w x h SGI file whose pixels are all (r, g, b).
void write_sgi(const std::string& path, int w, int h, uint8_t r, uint8_t g, uint8_t b) {
  const ImageBounds bounds{0, static_cast<int16_t>(w), 0, static_cast<int16_t>(h)};
  ImageObject* image = createStoredImageObject("made", &bounds);
  std::vector<uint8_t> line(static_cast<size_t>(w) * 4);
  // The bytes of a pixel run A, B, G, R, the reverse of the parameters: (200, 10, 10) is stored as
  // 255, 10, 10, 200.
  for (int x = 0; x < w; ++x) {
    line[4 * x] = 255;
    line[4 * x + 1] = b;
    line[4 * x + 2] = g;
    line[4 * x + 3] = r;
  }
  for (int y = 0; y < h; ++y) putRgbaLine(image, y, line.data(), lineSpan(w));
  // Nonzero means written. A failure here leaves this helper but not the test that called it.
  ASSERT_NE(writeAlienImage(path.c_str(), kImageSgiAlt, image), 0) << path;
  destroyImageObject(image);
}

// Stands in for the yes/no dialog: it records each question and plays back prepared answers. All
// of it is static because the service is a plain function pointer with no room for an object.
struct Asked {
  static inline std::vector<std::string> questions;
  static inline std::vector<int> answers;
  static int ask(const char* text) {
    questions.push_back(text);
    // Out of answers means no, so a loader that asks once more than expected comes to an end
    // instead of asking forever.
    if (answers.empty()) return 0;
    const int a = answers.front();
    answers.erase(answers.begin());
    return a;
  }
};

// Sets up what the loader shares across the process (formats, the question service, the reuse
// switch, the recorder mode) and keeps the images it returned, so that each test begins with none
// of its predecessors' images in the list.
class LoadVornImage : public widgettest::WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    installAlienImageFormats();
    // Starts from the services in force and replaces one entry, so the others stay as the base
    // fixture set them.
    widget_services w = current_widget_services();
    w.ask_yes_no = Asked::ask;
    install_widget_services(w);
    // Statics outlive a test, so questions and answers left by an earlier one are dropped here.
    Asked::questions.clear();
    Asked::answers.clear();
    set_vorn_segment_reuse(1);
  }
  // Takes each image out of the loaded list and destroys it. A test calls this itself when its
  // images depend on something that ends before TearDown; the cleared vector makes the second call
  // harmless.
  void forget_images() {
    for (ImageObject* i : made) delete_image(i);
    made.clear();
  }
  void TearDown() override {
    forget_images();
    set_vorn_segment_reuse(1);
    // The mode is process-wide and changes which recorder frames match, so it goes back to the
    // value the other tests expect.
    get_video_state()->recorder_mode = 0;
    WidgetTest::TearDown();
  }
  // A disk state naming pattern (a printf pattern or one file's name).
  image_state disk(const std::string& pattern, int start = 0, int length = 0) {
    image_state s;
    init_image_state(&s);
    s.format = 0;
    std::string first, error;
    EXPECT_TRUE(formatFramePattern(pattern.c_str(), start, &first, &error)) << error;
    // The path is the full name of the first frame, while the pattern stays without a directory:
    // "seq.%d.sgi" with start 1 gives a path ending in "seq.1.sgi". A plain file name passes
    // through unchanged.
    std::snprintf(s.path, sizeof s.path, "%s", (dir / first).c_str());
    std::snprintf(s.pattern, sizeof s.pattern, "%s", pattern.c_str());
    s.start = start;
    s.length = length;
    return s;
  }
  ImageObject* load(image_state* s, int w = -1, int h = -1, int ask = 0) {
    ImageObject* i = load_vorn_image(s, w, h, ask, nullptr);
    // A reused image comes back more than once but may be deleted just once, so it is recorded the
    // first time only.
    if (i && std::find(made.begin(), made.end(), i) == made.end()) made.push_back(i);
    return i;
  }
  testtools::ScratchDir dir;
  std::vector<ImageObject*> made;
};

TEST_F(LoadVornImage, EqualStatesReuseAndOthersLoadAnew) {
  write_sgi(dir / "one.sgi", 6, 4, 200, 10, 10);
  for (int n = 1; n <= 3; ++n) write_sgi(dir / ("seq." + std::to_string(n) + ".sgi"), 6, 4, 10, 10, 200);

  image_state a = disk("one.sgi");
  ImageObject* first = load(&a);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(a.image, first);
  EXPECT_EQ(first->bounds.width, 6);
  EXPECT_EQ(first->bounds.height, 4);
  // Counted after the first load, so that any further growth comes from the cases below.
  const int listed = get_image_list(nullptr);

  struct reuse_case {
    const char* what;
    image_state state;
    int w, h, reuse;
    bool same;
  };
  image_state other_format = disk("one.sgi");
  other_format.format = 1;
  image_state other_script = disk("one.sgi");
  // The script is part of what makes two requests equal: the file is the same, but what has run
  // before reading it may differ.
  std::strcpy(other_script.scripts[0], "/bin/true");
  const std::vector<reuse_case> cases = {
      {"the same single image", disk("one.sgi"), -1, -1, 1, true},
      {"states differing only in the format", other_format, -1, -1, 1, true},
      {"a single image with reuse off", disk("one.sgi"), -1, -1, 0, true},
      {"the image's own size", disk("one.sgi"), 6, 4, 1, true},
      {"another pre-read script", other_script, -1, -1, 1, false},
  };
  // Taken by copy because the load writes its result into the state.
  for (reuse_case c : cases) {
    set_vorn_segment_reuse(c.reuse);
    ImageObject* got = load(&c.state, c.w, c.h);
    EXPECT_EQ(got == first, c.same) << c.what;
  }
  set_vorn_segment_reuse(1);
  // Only the one with another script was new.
  EXPECT_EQ(get_image_list(nullptr), listed + 1);

  image_state s = disk("seq.%d.sgi", 1, 3);
  ImageObject* sequence = load(&s);
  ASSERT_NE(sequence, nullptr);
  image_state again = disk("seq.%d.sgi", 1, 3);
  EXPECT_EQ(load(&again), sequence) << "reuse on";
  // Here the switch matters: the single image above was reused even with it off, while a sequence
  // is not.
  set_vorn_segment_reuse(0);
  image_state anew = disk("seq.%d.sgi", 1, 3);
  ImageObject* second = load(&anew);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, sequence) << "reuse off: a sequence is loaded anew";
}

// A size of -1 accepts whatever is there; a given size must match exactly or leads to a new image.
TEST_F(LoadVornImage, ASizeAskedForResizesAndAnySizeNeverDoes) {
  write_sgi(dir / "pic.sgi", 8, 6, 0, 255, 0);
  image_state s = disk("pic.sgi");
  ImageObject* sized = load(&s, 16, 12);
  ASSERT_NE(sized, nullptr);
  EXPECT_EQ(sized->bounds.width, 16);
  EXPECT_EQ(sized->bounds.height, 12);
  std::vector<uint8_t> line(16 * 4);
  getRgbaLine(sized, 5, line.data(), lineSpan(16));
  EXPECT_EQ(line[4 * 9 + 2], 255) << "resampled, still green";
  EXPECT_EQ(line[4 * 9 + 3], 0);

  // Any size matches the resized one; another size does not.
  image_state any = disk("pic.sgi");
  EXPECT_EQ(load(&any), sized);
  image_state other = disk("pic.sgi");
  // 8 by 6 is the file's own size, but the image already loaded is 16 by 12, so this request
  // cannot share it.
  ImageObject* native = load(&other, 8, 6);
  ASSERT_NE(native, nullptr);
  EXPECT_NE(native, sized);

  write_sgi(dir / "free.sgi", 5, 3, 1, 2, 3);
  image_state free_size = disk("free.sgi");
  ImageObject* kept = load(&free_size);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->bounds.width, 5);
  EXPECT_EQ(kept->bounds.height, 3);
}

TEST_F(LoadVornImage, AnUnreadableFileWithoutAskIsAMessageAndNull) {
  setQuibBatchMode();
  { std::FILE* f = std::fopen((dir / "junk.sgi").c_str(), "w"); std::fputs("not an image", f); std::fclose(f); }
  // A good header over rows the file lost: refused at the load, not at
  // every line of every redraw after it.
  write_sgi(dir / "cut.sgi", 64, 40, 10, 20, 30);
  std::filesystem::resize_file(dir / "cut.sgi", std::filesystem::file_size(dir / "cut.sgi") / 2);
  for (const char* name : {"junk.sgi", "absent.sgi", "cut.sgi"}) {
    image_state s = disk(name);
    // Filled beforehand so that the empty string expected below proves the loader wrote to the
    // buffer.
    char text[16] = "left over";
    testing::internal::CaptureStderr();
    // Called directly, since the load helper does not pass the text buffer on.
    EXPECT_EQ(load_vorn_image(&s, -1, -1, 0, text), nullptr) << name;
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("Error reading image " + (dir / name) + ". "), std::string::npos) << said;
    // Searches again from one character past the first hit: the message must appear once, not once
    // for each layer the error passes through.
    EXPECT_EQ(said.find("Error reading image", said.find("Error reading image") + 1), std::string::npos) << said;
    EXPECT_STREQ(text, "");
    EXPECT_EQ(s.image, nullptr);
  }
  image_state no_type = disk("absent.sgi");
  no_type.format = 9;
  // Captured just to keep the message out of the test's output; its wording is not checked.
  testing::internal::CaptureStderr();
  EXPECT_EQ(load_vorn_image(&no_type, -1, -1, 0, nullptr), nullptr);
  testing::internal::GetCapturedStderr();
  // With ask at 0 none of the failures above may put up a question.
  EXPECT_TRUE(Asked::questions.empty());
}

TEST_F(LoadVornImage, ADeletedImageIsNeverHandedOutAgain) {
  write_sgi(dir / "d.sgi", 4, 4, 9, 9, 9);
  image_state s = disk("d.sgi");
  ImageObject* image = load(&s);
  ASSERT_NE(image, nullptr);
  const int listed = get_image_list(nullptr);

  // An image the list does not hold is left alone, and the cached one stays.
  const ImageBounds b{0, 4, 0, 4};
  ImageObject* stranger = CreateImageObject("stranger", &b);
  delete_image(stranger);
  EXPECT_STREQ(stranger->name, "stranger");
  destroyImageObject(stranger);
  image_state same = disk("d.sgi");
  EXPECT_EQ(load(&same), image);

  // Forgotten before the delete, or TearDown would delete the same image a second time.
  made.clear();
  delete_image(image);
  EXPECT_EQ(get_image_list(nullptr), listed - 1);
  image_state again = disk("d.sgi");
  ImageObject* fresh = load(&again);
  ASSERT_NE(fresh, nullptr);
  std::vector<uint8_t> line(4 * 4);
  // The new pointer is not compared with the old one, because the allocator may hand out the same
  // address again. Readable pixels and the list's count show that the image is alive.
  ASSERT_NE(getRgbaLine(fresh, 0, line.data(), lineSpan(4)), 0);
  EXPECT_EQ(line[3], 9);
  EXPECT_EQ(get_image_list(nullptr), listed);
}

// The newest window named so; names outlive their windows.
demon* select_image_window() { return static_cast<demon*>(get_named_object("Select Image")); }
// Looks at the root's direct children alone, where the tool's window sits, and tells a tool by its
// data, not its name, since a name can outlive its window.
bool an_image_tool_is_open() {
  for (demon* k = inq_demon_god()->first_kid; k; k = k->next_sibling)
    if (image_tool_data_of(k)) return true;
  return false;
}

// Searches the tree depth first, each child before its own children, and gives null when there is
// no match or no window to search.
demon* button_in(demon* d, const char* label) {
  for (demon* k = d ? d->first_kid : nullptr; k; k = k->next_sibling) {
    // The class is compared first because the cast to toggleswitch is valid for that class alone.
    if ((k->cls == Toggleswitch_Class) && !std::strcmp(static_cast<toggleswitch*>(k)->label, label)) return k;
    if (demon* found = button_in(k, label)) return found;
  }
  return nullptr;
}

TEST_F(LoadVornImage, APickInSelectImageIsLoadedAndReusedForTheFirstRequest) {
  write_sgi(dir / "picked.sgi", 7, 5, 50, 60, 70);
  const image_state pick = disk("picked.sgi");
  const std::string missing = dir / "missing.sgi";
  Asked::answers = {255};
  std::string title;
  gl_set_valuator(300, 300);
  // Declared outside the steps because the first one finds the button and the second one clicks
  // it, both while the load below is still running.
  demon* yes = nullptr;
  // The pick as the operator makes it: the tool set to the file, the
  // pointer onto Y, a click.
  script::start({[&] {
                   demon* tool = select_image_window();
                   ASSERT_NE(tool, nullptr);
                   // Copied now, because the window is gone by the time the load returns.
                   title = static_cast<iris_window_demon*>(tool)->title;
                   yes = button_in(tool, "Y");
                   ASSERT_NE(yes, nullptr);
                   point_at(yes->box[0] + 5, yes->box[1] + 5);
                   send_message(tool, kMsgSetValue, nullptr, const_cast<image_state*>(&pick));
                 },
                 [&] { click(yes->box[0] + yes->box[2] / 2, yes->box[1] + yes->box[3] / 2); }});
  image_state s = disk("missing.sgi");
  // Does not return until the dialog has ended: the steps above run inside its nested loop.
  ImageObject* image = load(&s, -1, -1, 1);
  script::stop();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(Asked::questions,
            std::vector<std::string>{"Could not find " + missing + ", would you like to try another name?"});
  EXPECT_EQ(title, "Image Tool");
  EXPECT_FALSE(an_image_tool_is_open()) << "the dialog is gone";
  EXPECT_FALSE(gfx::input_closed()) << "ended by its Y, not by the end of input";
  // The caller's state is rewritten to the file that was picked, not left at the one asked for.
  EXPECT_STREQ(s.path, pick.path);
  EXPECT_EQ(image->bounds.width, 7);

  // The first request again: the pick, and the caller learns its file.
  image_state first = disk("missing.sgi");
  EXPECT_EQ(load(&first, -1, -1, 1), image);
  EXPECT_STREQ(first.path, pick.path);
  EXPECT_STREQ(first.pattern, "picked.sgi");
  EXPECT_EQ(first.image, image);
  // Still one question: the second request for the missing file is met by the image picked before,
  // without a look for the file or a new dialog.
  EXPECT_EQ(Asked::questions.size(), 1u);
}

TEST_F(LoadVornImage, NoAClosedWindowOrABadPickGivesNull) {
  // No at once.
  image_state s = disk("gone.sgi");
  EXPECT_EQ(load(&s, -1, -1, 1), nullptr);
  // No answers were prepared, so the question got a no and there was no dialog.
  ASSERT_EQ(Asked::questions.size(), 1u);

  // Yes, the window closed, asked again, no.
  Asked::questions.clear();
  Asked::answers = {255, 0};
  gl_set_valuator(300, 300);
  script::start({[&] {
    demon* tool = select_image_window();
    ASSERT_NE(tool, nullptr);
    // Queue values are 16 bits wide, hence the cast; the value says which window is to close.
    gfx::qenter(gfx::WINQUIT, static_cast<int16_t>(gl_get_iris_wid_demon(tool)));  // the window manager's close
  }});
  image_state t = disk("gone.sgi");
  EXPECT_EQ(load(&t, -1, -1, 1), nullptr);
  script::stop();
  // Closing the dialog leads back to the question, and it takes the second answer, no, to end the
  // load.
  EXPECT_EQ(Asked::questions.size(), 2u);
  EXPECT_FALSE(an_image_tool_is_open());
  // Nothing was picked, so the request still names its own file.
  EXPECT_STREQ(t.path, (dir / "gone.sgi").c_str());

  // A pick that does not load either: the next question names it.
  Asked::questions.clear();
  Asked::answers = {255, 0};
  // This file is not written either, so the pick fails in the same way as the first request.
  const image_state other = disk("other.sgi");
  demon* yes = nullptr;
  script::start({[&] {
                   demon* tool = select_image_window();
                   ASSERT_NE(tool, nullptr);
                   // The set points the file browser at the file, which may run
                   // the next step before it returns.
                   yes = button_in(tool, "Y");
                   ASSERT_NE(yes, nullptr);
                   point_at(yes->box[0] + 5, yes->box[1] + 5);
                   send_message(tool, kMsgSetValue, nullptr, const_cast<image_state*>(&other));
                 },
                 [&] { click(yes->box[0] + yes->box[2] / 2, yes->box[1] + yes->box[3] / 2); }});
  image_state u = disk("gone.sgi");
  EXPECT_EQ(load(&u, -1, -1, 1), nullptr);
  script::stop();
  // Fatal, because the next line reads the second question.
  ASSERT_EQ(Asked::questions.size(), 2u);
  EXPECT_EQ(Asked::questions[1], "Could not find " + (dir / "other.sgi") + ", would you like to try another name?");
  EXPECT_FALSE(an_image_tool_is_open());
}

TEST_F(LoadVornImage, RecorderFramesFollowTheRecorderMode) {
  // Held by pointer so that the recorder can be taken down in the middle of the test.
  auto fake = std::make_unique<test::FakeRecorder>("a60");
  image_state s;
  init_image_state(&s);
  // Makes the state name a frame on a recorder at the host below, instead of a file on disk.
  s.machine = 1;
  std::strcpy(s.host, "127.0.0.1");
  s.start = 3;
  s.length = 1;
  get_video_state()->recorder_mode = 0;
  ImageObject* ntsc = load(&s);
  ASSERT_NE(ntsc, nullptr);
  EXPECT_EQ(ntsc->bounds.height, 486);
  image_state again = s;
  EXPECT_EQ(load(&again), ntsc);
  get_video_state()->recorder_mode = 1;
  // The same request as before. Just the mode has changed, so the mode has to be part of the
  // match: 486 lines in mode 0, 576 in mode 1.
  image_state pal = s;
  ImageObject* tall = load(&pal);
  ASSERT_NE(tall, nullptr);
  EXPECT_NE(tall, ntsc);
  EXPECT_EQ(tall->bounds.width, 720);
  EXPECT_EQ(tall->bounds.height, 576);

  // The images let go of the recorder before it goes away.
  forget_images();
  // Read while the recorder still exists; the object is gone after the reset.
  const int port = fake->port();
  fake.reset();
  const recorder_settings saved = get_recorder_settings();
  recorder_settings gone = saved;
  gone.shell_port = gone.login_port = port;  // nobody listens there now
  // Attempts to reach the missing recorder would otherwise wait between tries.
  gone.retry_sleep = [](unsigned) {};
  set_recorder_settings(gone);
  setQuibBatchMode();
  image_state away = s;
  // A frame not asked for before, so no image loaded earlier can answer for it.
  away.start = 4;
  testing::internal::CaptureStderr();
  EXPECT_EQ(load(&away), nullptr);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Error reading from Digital Disk Recorder. "),
            std::string::npos);
  // The settings are process-wide. The checks before this are not fatal, so the line is reached
  // even when they fail.
  set_recorder_settings(saved);
}

// Outside check: the frame the recorder holds, read through the loader,
// equals the checked 4:2:2 conversion of its bytes.
TEST_F(LoadVornImage, ARecorderFrameReadsAsItsCheckedConversion) {
  test::FakeRecorder fake("a60");
  const int lines = 486;
  // A fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 rng(7);
  std::vector<uint8_t> store(static_cast<size_t>(kRecorderLineBytes) * lines);
  // Adds 0 to 219 to 16, which keeps each byte within 16 to 235, the nominal range of video luma.
  for (auto& b : store) b = static_cast<uint8_t>(16 + rng() % 220);
  testtools::WriteBytes(fake.frames() + "/12.yuv", store);

  image_state s;
  init_image_state(&s);
  s.machine = 1;
  std::strcpy(s.host, "127.0.0.1");
  s.start = 12;
  s.length = 1;
  get_video_state()->recorder_mode = 0;
  ImageObject* image = load(&s);
  ASSERT_NE(image, nullptr);
  std::vector<uint8_t> got(720 * 4), expected(720 * 4);
  // The first two lines, one near the middle and the last, so a flipped or shifted frame shows.
  for (int y : {0, 1, 240, lines - 1}) {
    ASSERT_NE(getRgbaLine(image, y, got.data(), lineSpan(720)), 0) << y;
    yuv_to_rgba(store.data() + static_cast<size_t>(lines - 1 - y) * kRecorderLineBytes, expected.data());
    EXPECT_TRUE(got == expected) << "line " << y;
  }
  // The fake is a local and ends with this function, before TearDown, so the images that read from
  // it must go first.
  forget_images();
}

}  // namespace
}  // namespace orvane::rendering
