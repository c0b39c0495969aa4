/*
 * Tests images whose frames live on disk behind a machine, from building a frame's path to native,
 * foreign and cached storage. Most cases follow one path: create an image with bounds, a format
 * code and a name pattern, Paint known pixels, flush or destroy it, then reopen the file and check
 * it with Painted. Scripts made by the fixture log their arguments, so the logs show when the
 * machine ran them and with what. The foreign formats and the converter are settings shared by the
 * whole process, so the fixture resets them around its tests. Image flushes, machine flushes and
 * destruction do different amounts of work, and the order in which a test calls them matters.
 */
#include "image/disk_machine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "core/truth.h"
#include "image/native_file.h"
#include "support/temp_folder.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// Expectations made inside f still report normally, since gtest prints failures to stdout. gtest
// allows one stderr capture at a time, so f must not call this again.
std::string stderrOf(const std::function<void()>& f) {
  testing::internal::CaptureStderr();
  f();
  return testing::internal::GetCapturedStderr();
}

// A file that cannot be opened reads as an empty string, so a script that never ran shows up as an
// empty log.
std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A scratch directory with helpers for scripts that record their arguments.
class DiskMachineTest : public ::testing::Test {
 protected:
  // The cache directory is one level below the scratch directory, which lets tests count caches
  // without counting the scripts, logs and images beside it.
  void SetUp() override {
    dir_ = orvane::support::make_temp_folder("orvane_disk");
    ASSERT_FALSE(dir_.empty());
    cache_dir_ = dir_ + "/cache";
    fs::create_directory(cache_dir_);
    setAlienImageFormats(nullptr);
  }
  // Puts back the built converter, because a test may have pointed the process at a script inside
  // the directory deleted here. The error_code form of remove_all keeps a failed removal from
  // throwing.
  void TearDown() override {
    setAlienImageFormats(nullptr);
    setDiskConverter((std::string(ORVANE_BIN_DIR) + "/oxu").c_str());
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  // A script that appends its arguments, one a line, to log and exits with code.
  std::string Script(const std::string& name, const std::string& log, int code, const std::string& extra = "") {
    // The text in extra runs after the arguments are logged and before the final exit, so it can
    // do real work or end the script early with its own code.
    std::string p = path(name);
    std::ofstream out(p);
    // The shell's printf reuses its format for each argument, giving one line apiece, and >> lets
    // several runs collect in one log.
    out << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << log << "'\n" << extra << "exit " << code << "\n";
    // Closing flushes the text and releases the file before anything can try to execute it.
    out.close();
    chmod(p.c_str(), 0755);
    return p;
  }

  // Cache files left anywhere under the cache directory.
  int CacheFiles() const {
    // Searches to any depth, since caches may sit in private directories below the cache
    // directory.
    int n = 0;
    for (auto& e : fs::recursive_directory_iterator(cache_dir_))
      if (e.is_regular_file()) ++n;
    return n;
  }
  // Counts direct children only, unlike CacheFiles. The directory must exist, as this form of
  // directory_iterator throws otherwise.
  int CacheDirs(const std::string& under = "") const {
    int n = 0;
    for (auto& e : fs::directory_iterator(under.empty() ? cache_dir_ : under))
      if (e.is_directory()) ++n;
    return n;
  }

  std::string dir_, cache_dir_;
};

// Fills every pixel from (x, y, frame) so that frames and flips show.
void Paint(ImageObject* image, int frame) {
  // A failed ASSERT in here leaves Paint but not the calling test, which carries on with an image
  // that is not fully painted.
  ChannelObject* c = getImageChannel(image, kSubtypeRGBA);
  ASSERT_NE(c, nullptr);
  for (int y = 0; y < c->bounds.height; ++y) {
    // The last argument is 0 here and 1 in Painted: this loop overwrites all the bytes of the
    // line, while Painted needs what was stored.
    uint8_t* p = c->methods->AccessLine(c, y, lineSpan(c->bounds.width), 0);
    ASSERT_NE(p, nullptr);
    for (int x = 0; x < c->bounds.width; ++x) {
      // At x = 3, y = 2, frame 1 the bytes are 252, 1, 2, 5. The casts wrap at 256, so on wide
      // images x = 256 gives 255 again, the same as x = 0.
      p[4 * x] = uint8_t(255 - x);
      p[4 * x + 1] = uint8_t(frame);
      p[4 * x + 2] = uint8_t(y);
      p[4 * x + 3] = uint8_t(x + y);
    }
    // The line has to be handed back once filled; a channel without a whole-frame buffer has
    // nowhere else to keep it when the next line is asked for.
    ASSERT_TRUE(c->methods->CommitLine(c, y, lineSpan(c->bounds.width), p));
  }
}

::testing::AssertionResult Painted(ImageObject* image, int frame) {
  // Uses the same formula as Paint, so the two must change together. It stops at the first wrong
  // pixel and returns its position, which EXPECT_TRUE then prints.
  ChannelObject* c = getImageChannel(image, kSubtypeRGBA);
  if (!c) return ::testing::AssertionFailure() << "no channel";
  for (int y = 0; y < c->bounds.height; ++y) {
    uint8_t* p = c->methods->AccessLine(c, y, lineSpan(c->bounds.width), 1);
    if (!p) return ::testing::AssertionFailure() << "no line " << y;
    for (int x = 0; x < c->bounds.width; ++x) {
      uint8_t want[4] = {uint8_t(255 - x), uint8_t(frame), uint8_t(y), uint8_t(x + y)};
      if (std::memcmp(p + 4 * x, want, 4) != 0)
        return ::testing::AssertionFailure() << "pixel " << x << "," << y << " frame " << frame;
    }
  }
  return ::testing::AssertionSuccess();
}

// Accepted patterns hold at most one signed or unsigned decimal conversion, with an optional
// length, zero padding or precision. A second conversion, another type, a '-' flag, a huge width
// or a lone trailing percent sign is refused.
TEST(FramePattern, ExpandsOneIntegerConversionAndRefusesTheRest) {
  struct Case {
    const char* pattern;
    int frame;
    const char* expect;  // null: refused
  };
  // A precision pads as a zero width does, so "%0.3d" with 7 gives 007. "%%" becomes one percent
  // sign and does not count as the conversion, which is why "100%%_%d" is accepted.
  const Case cases[] = {
      {"f.%04d.im2", 15, "f.0015.im2"},
      {"f.%0.3d.tga", 7, "f.007.tga"},
      {"f.%d", -3, "f.-3"},
      {"f.%ld", 12, "f.12"},
      {"%u", 4, "4"},
      {"still.im2", 9, "still.im2"},
      {"100%%_%d", 2, "100%_2"},
      {"", 1, ""},
      {"%d_%d", 1, nullptr},
      {"%s", 1, nullptr},
      {"%n", 1, nullptr},
      {"%x", 1, nullptr},
      {"%5.2f", 1, nullptr},
      {"%-4d", 1, nullptr},
      {"%999999999d", 1, nullptr},
      {"tail%", 1, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    std::string out, error;
    int ok = formatFramePattern(c.pattern, c.frame, &out, &error);
    if (c.expect) {
      EXPECT_EQ(ok, 1);
      EXPECT_EQ(out, c.expect);
    } else {
      // A refusal must come with a message; what is left in out is not checked.
      EXPECT_EQ(ok, 0);
      EXPECT_FALSE(error.empty());
    }
  }
}

TEST_F(DiskMachineTest, FramePathsFollowPatternDirectoryAndInterval) {
  fs::create_directory(path("frames"));
  // The interval's first number is added to the time sought: start 10 and Seek to 5 give frame 15,
  // hence f.0015.im2 below.
  frame_interval interval{10, 0};
  // The first argument supplies the directory and the pattern supplies the file name, so the
  // f.0000.im2 in the path is replaced.
  Machine* m = Create_DiskMACHINE((path("frames") + "/f.0000.im2").c_str(), &interval, 12, "f.%04d.im2", nullptr,
                                  nullptr, cache_dir_.c_str(), 0, 0, 0);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->type, kMachineDisk);
  m->methods->Seek(m, 5);
  std::string p;
  ASSERT_TRUE(BuildFramePath(m, &p));
  EXPECT_EQ(p, path("frames") + "/f.0015.im2");
  EXPECT_EQ(m->methods->HasLineAccess(m), 1);
  EXPECT_EQ(m->methods->IsFlagged(m), 0);
  // With {3, 0} SetInterval answers 0 and the machine is left with length 1, which IsStill reports
  // as still.
  frame_interval none{3, 0};
  EXPECT_EQ(m->methods->SetInterval(m, &none), 0);
  EXPECT_EQ(m->length, 1);
  EXPECT_EQ(m->methods->IsStill(m), 1);
  m->methods->Destroy(m);

  // Without a directory the formatted pattern alone is the path; a script
  // makes the machine never still.
  std::string log = path("log");
  // The script is not run here, but it must exist and be executable, because creation checks
  // access to it.
  std::string script = Script("pre.sh", log, 0);
  frame_interval one{0, 1};
  m = Create_DiskMACHINE("f.im2", &one, 12, "g%d.im2", script.c_str(), nullptr, cache_dir_.c_str(), 0, 0, 0);
  ASSERT_NE(m, nullptr);
  ASSERT_TRUE(BuildFramePath(m, &p));
  EXPECT_EQ(p, "g0.im2");
  EXPECT_EQ(m->methods->IsStill(m), 0);
  m->methods->Destroy(m);
}

TEST_F(DiskMachineTest, CreationRefusesBadInputsWithMessages) {
  frame_interval one{0, 1};
  // A file made through ofstream has no execute permission, so this one exists and still fails the
  // access check.
  std::string not_exec = path("plain.sh");
  std::ofstream(not_exec) << "#!/bin/sh\n";
  std::string long_pattern(1100, 'a');
  struct Case {
    std::string name;
    std::function<Machine*()> make;
    std::string message;
  };
  // Each case spoils one argument and keeps the others usable, so the message can be tied to that
  // argument. The lambdas capture locals by reference and must run before this test returns.
  std::vector<Case> cases = {
      {"pre-read not executable",
       [&] { return Create_DiskMACHINE(path("a.im2").c_str(), &one, 12, "a.im2", not_exec.c_str(), nullptr, nullptr, 0, 0, 0); },
       "ERROR: Can't access pre-read script '" + not_exec + "'\n"},
      {"post-write missing",
       [&] { return Create_DiskMACHINE(path("a.im2").c_str(), &one, 12, "a.im2", nullptr, "no-such-script", nullptr, 0, 0, 0); },
       "ERROR: Can't access post_write script 'no-such-script'\n"},
      {"missing directory",
       [&] { return Create_DiskMACHINE(path("none/a.im2").c_str(), &one, 12, "a.im2", nullptr, nullptr, nullptr, 0, 0, 0); },
       "ERROR: Invalid path '" + path("none/a.im2") + "' in machine_disk.Create\n"},
      {"unknown format",
       [&] { return Create_DiskMACHINE(path("a.im2").c_str(), &one, 0, "a.im2", nullptr, nullptr, nullptr, 0, 0, 0); },
       "ERROR: Cannot determine format of image file '" + path("a.im2") + "'\n"},
      {"two conversions",
       [&] { return Create_DiskMACHINE(path("a.im2").c_str(), &one, 12, "%d%d", nullptr, nullptr, nullptr, 0, 0, 0); },
       "ERROR: Bad file name pattern '%d%d'"},
      {"pattern too long",
       [&] { return Create_DiskMACHINE(path("a.im2").c_str(), &one, 12, long_pattern.c_str(), nullptr, nullptr, nullptr, 0, 0, 0); },
       "ERROR: file name pattern '" + long_pattern + "' is too long"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Machine* m = nullptr;
    std::string err = stderrOf([&] { m = c.make(); });
    EXPECT_EQ(m, nullptr);
    // rfind with position 0 is a prefix test. The last two messages are given without their
    // endings, so further text may follow them.
    EXPECT_EQ(err.rfind(c.message, 0), 0u) << err;
  }
}

// Nothing is flushed by hand: moving to another time or destroying the image has to get the
// painted frame written, and the script run, once per frame.
TEST_F(DiskMachineTest, NumberedNativeFramesWriteAndReadBackWithScripts) {
  std::string log = path("post.log");
  std::string post = Script("post.sh", log, 0);
  ImageBounds b{0, 6, 0, 5};
  frame_interval interval{0, 0};
  ImageObject* out = CreateDiskImageObject(path("f.0000.im2").c_str(), &b, &interval, 12, "f.%04d.im2", nullptr,
                                           post.c_str(), cache_dir_.c_str(), 0);
  ASSERT_NE(out, nullptr);
  for (int frame = 0; frame < 3; ++frame) {
    ASSERT_TRUE(out->methods->SetTime(out, frame));
    Paint(out, frame);
  }
  destroyImageObject(out);
  for (int frame = 0; frame < 3; ++frame) EXPECT_TRUE(fs::exists(path("f.000" + std::to_string(frame) + ".im2")));
  // The post-write script receives two arguments, the path and the frame number, so each frame
  // adds two lines to the log.
  EXPECT_EQ(ReadText(log), path("f.0000.im2") + "\n0\n" + path("f.0001.im2") + "\n1\n" + path("f.0002.im2") + "\n2\n");

  // Read them back, bounds taken from the first file.
  std::string pre_log = path("pre.log");
  std::string pre = Script("pre.sh", pre_log, 0);
  ImageObject* in = CreateDiskImageObject(path("f.0000.im2").c_str(), nullptr, &interval, 12, "f.%04d.im2",
                                          pre.c_str(), nullptr, cache_dir_.c_str(), 0);
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(in->bounds.width, 6);
  // Reading out of order shows that the file follows the time set, not the order of calls.
  for (int frame : {2, 0, 1}) {
    ASSERT_TRUE(in->methods->SetTime(in, frame));
    EXPECT_TRUE(Painted(in, frame));
  }
  destroyImageObject(in);
  // The log starts with frame 2, so taking the bounds from the first file at creation ran no
  // pre-read script.
  EXPECT_EQ(ReadText(pre_log), path("f.0002.im2") + "\n2\n" + path("f.0000.im2") + "\n0\n" + path("f.0001.im2") + "\n1\n");
  EXPECT_EQ(CacheFiles(), 0);
}

TEST_F(DiskMachineTest, PatternWithoutConversionNamesOneFile) {
  ImageBounds b{0, 3, 0, 2};
  frame_interval interval{0, 0};
  ImageObject* out = CreateDiskImageObject(path("still.im2").c_str(), &b, &interval, 12, "still.im2", nullptr,
                                           nullptr, cache_dir_.c_str(), 0);
  ASSERT_NE(out, nullptr);
  // The three frames share one path, so each write replaces the one before and frame 2 is what
  // remains.
  for (int frame = 0; frame < 3; ++frame) {
    out->methods->SetTime(out, frame);
    Paint(out, frame);
  }
  destroyImageObject(out);
  ImageObject* back = readImageObject(path("still.im2").c_str(), 1);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(Painted(back, 2));
  destroyImageObject(back);
  // Counting directory entries also catches temporary files left beside the image.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);  // the file and the cache dir
}

TEST_F(DiskMachineTest, FailingScriptsAreReportedAndOnlyUnstartableOnesFailAWrite) {
  std::string log = path("log");
  // Exit code 3 means the script started and then failed, which gives a warning while Flush still
  // answers 1.
  std::string failing = Script("fail.sh", log, 3);
  ImageBounds b{0, 2, 0, 2};
  frame_interval one{0, 1};
  ImageObject* out = CreateDiskImageObject(path("a.im2").c_str(), &b, &one, 12, "a.im2", nullptr, failing.c_str(),
                                           cache_dir_.c_str(), 0);
  ASSERT_NE(out, nullptr);
  Paint(out, 1);
  std::string err = stderrOf([&] { EXPECT_EQ(out->methods->Flush(out), 1); });
  EXPECT_EQ(err, "WARNING: Post_write script " + failing + " failed in machine_disk:PutFranca.\n");
  destroyImageObject(out);

  // A script that cannot be started fails the write.
  std::string broken = path("broken.sh");
  // The file exists and is executable, so creation accepts it, but its interpreter is missing and
  // starting it fails. That is what separates this case from a plain nonzero exit.
  std::ofstream(broken) << "#!/no/such/interpreter\n";
  chmod(broken.c_str(), 0755);
  out = CreateDiskImageObject(path("b.im2").c_str(), &b, &one, 12, "b.im2", nullptr, broken.c_str(),
                              cache_dir_.c_str(), 0);
  ASSERT_NE(out, nullptr);
  Paint(out, 1);
  err = stderrOf([&] { EXPECT_EQ(out->methods->Flush(out), 0); });
  EXPECT_EQ(err, "WARNING: Post_write script " + broken + " failed in machine_disk:PutFranca.\n");
  destroyImageObject(out);

  // A pre-read script that fails is reported and the read goes on.
  ImageObject* in = CreateDiskImageObject(path("a.im2").c_str(), nullptr, &one, 12, "a.im2", failing.c_str(), nullptr,
                                          cache_dir_.c_str(), 0);
  ASSERT_NE(in, nullptr);
  // The read, and with it the script, happens when the pixels are first asked for, so the capture
  // goes around Painted and not around creation.
  err = stderrOf([&] { EXPECT_TRUE(Painted(in, 1)); });
  EXPECT_EQ(err, "WARNING:  Pre-read script '" + failing + "' failed in machine_disk.GetFranca\n");
  destroyImageObject(in);
}

// At four bytes a pixel, 2048 x 2048 is 16,777,216 bytes; the extra line adds 8,192 and takes the
// image over the limit.
TEST_F(DiskMachineTest, LargeNativeFramesGoLineByLineThroughTheFile) {
  // 2048 x 2048 is exactly 16 MiB and keeps a whole-frame buffer; one more line does not.
  ImageBounds exact{0, 2048, 0, 2048}, over{0, 2048, 0, 2049};
  frame_interval one{0, 1};
  ImageObject* small = CreateDiskImageObject(path("exact.im2").c_str(), &exact, &one, 12, "exact.im2", nullptr,
                                             nullptr, cache_dir_.c_str(), 0);
  ASSERT_NE(small, nullptr);
  EXPECT_FALSE(static_cast<DiskMachineData*>(small->primary_channel->machine->private_data)->flags & kDiskLineCache);
  EXPECT_NE(small->primary_channel->channel_cache, nullptr);
  destroyImageObject(small);

  // Both files get the same size and pixels, so a difference in the header can come only from the
  // name.
  for (const char* name : {"brel17.im2", "frame.im2"}) {
    SCOPED_TRACE(name);
    ImageObject* big = CreateDiskImageObject(path(name).c_str(), &over, &one, 12, name, nullptr, nullptr,
                                             cache_dir_.c_str(), 0);
    ASSERT_NE(big, nullptr);
    ChannelObject* c = big->primary_channel;
    EXPECT_TRUE(static_cast<DiskMachineData*>(c->machine->private_data)->flags & kDiskLineCache);
    EXPECT_EQ(c->channel_cache, nullptr);
    Paint(big, 4);
    destroyImageObject(big);
    // The cache name decides raw lines (byte 116 of the channel header).
    std::ifstream f(path(name), std::ios::binary);
    // The channel header begins 420 bytes into the file, so the byte read is at offset 536. Its
    // top bit marks raw lines.
    f.seekg(420 + 116);
    int raw = f.get();
    EXPECT_EQ((raw & 0x80) != 0, std::string(name) == "brel17.im2");
    // Read back line by line through a disk-backed image.
    ImageObject* back = readImageObject(path(name).c_str(), 1);
    ASSERT_NE(back, nullptr);
    // A machine and no channel_cache together show that the file is read by line and not loaded
    // whole.
    ASSERT_NE(back->primary_channel->machine, nullptr);
    EXPECT_EQ(back->primary_channel->channel_cache, nullptr);
    EXPECT_TRUE(Painted(back, 4));
    destroyImageObject(back);
  }
}

TEST_F(DiskMachineTest, StoredImagesOverSixteenMegabytesUseAPrivateCache) {
  ImageBounds exact{0, 2048, 0, 2048}, over{0, 2048, 0, 2049};
  ImageObject* mem = createStoredImageObject("mem", &exact);
  ASSERT_NE(mem, nullptr);
  // An image of exactly 16 MiB still stays in memory and has no machine at all.
  EXPECT_EQ(mem->primary_channel->machine, nullptr);
  EXPECT_EQ(mem->time, 0);
  destroyImageObject(mem);

  // The variable is set only while the image is created. Paint runs after it is unset and the
  // cache is still found under this directory, so the place is settled at creation.
  setenv("ORVANE_TEMP_DIR", cache_dir_.c_str(), 1);
  ImageObject* big = createStoredImageObject("big", &over);
  unsetenv("ORVANE_TEMP_DIR");
  ASSERT_NE(big, nullptr);
  Machine* m = big->primary_channel->machine;
  ASSERT_NE(m, nullptr);
  auto* d = static_cast<DiskMachineData*>(m->private_data);
  EXPECT_TRUE(d->flags & kDiskTemporary);
  EXPECT_TRUE(d->flags & kDiskLineCache);
  EXPECT_EQ(d->format, 1);
  Paint(big, 9);
  EXPECT_TRUE(Painted(big, 9));
  // The cache: one file, 0600, in a directory of our own, 0700, inside the
  // program's private temporary directory.
  const std::string program_dir = cache_dir_ + "/orvane-" + std::to_string(geteuid());
  ASSERT_EQ(CacheDirs(program_dir), 1);
  ASSERT_EQ(CacheFiles(), 1);
  // Only the start of the name is compared, up to the process id and a dot, because the ending
  // differs from run to run.
  EXPECT_EQ(std::string(d->private_dir).rfind(program_dir + "/orvane-cache." + std::to_string(getpid()) + ".", 0),
            0u);
  struct stat st;
  ASSERT_EQ(stat(program_dir.c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also holds.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(stat(d->private_dir, &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(stat(d->cache_path, &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  destroyImageObject(big);
  EXPECT_EQ(CacheFiles(), 0);
  // The program's own directory must outlive its last cache, or listing it here would throw.
  EXPECT_EQ(CacheDirs(program_dir), 0);
}

// A process killed while it held large images leaves its caches; the next
// process to make one removes those whose owner is gone, and only those.
TEST_F(DiskMachineTest, CachesOfAKilledProcessGoAtTheNextStart) {
  const std::string program_dir = cache_dir_ + "/orvane-" + std::to_string(geteuid());
  // The child uses the pipe to say that its cache is in place, so the parent does not kill it too
  // early.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setenv("ORVANE_TEMP_DIR", cache_dir_.c_str(), 1);
    ImageBounds over{0, 2048, 0, 2049};
    ImageObject* big = createStoredImageObject("big", &over);
    Paint(big, 5);
    const char byte = big ? 1 : 0;
    (void)!write(ready[1], &byte, 1);
    // The child must not return into the test runner, where it would run TearDown and delete the
    // parent's directory. It waits here to be killed.
    for (;;) pause();
  }
  // With the parent's copy of the write end closed, read returns 0 if the child dies first,
  // instead of blocking for good.
  close(ready[1]);
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  close(ready[0]);
  ASSERT_EQ(byte, 1);
  // SIGKILL cannot be caught, so no cleanup runs in the child and its cache stays behind.
  kill(child, SIGKILL);
  int status = 0;
  // Reaping has to come before the next image is made: an unreaped child still holds its process
  // id and would not yet count as gone.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_EQ(CacheDirs(program_dir), 1);
  ASSERT_EQ(CacheFiles(), 1);
  // A frame kept by a failed conversion stays, and so do live processes' caches.
  const std::string kept = program_dir + "/orvane-cache." + std::to_string(child) + ".kept00";
  // The parent of this test process is certainly running, so its id stands for a live owner. The
  // other directory carries the dead child's id and is spared only for the file named kept inside
  // it.
  const std::string live = program_dir + "/orvane-cache." + std::to_string(getppid()) + ".live00";
  for (const std::string& d : {kept, live}) {
    ASSERT_EQ(mkdir(d.c_str(), 0700), 0);
    std::ofstream(d + "/brel12.im2") << "frame";
  }
  std::ofstream(kept + "/kept") << "";

  setenv("ORVANE_TEMP_DIR", cache_dir_.c_str(), 1);
  ImageBounds over{0, 2048, 0, 2049};
  ImageObject* big = createStoredImageObject("big", &over);
  unsetenv("ORVANE_TEMP_DIR");
  ASSERT_NE(big, nullptr);
  Paint(big, 9);
  // A count of 4 would mean that the killed child's cache had survived.
  EXPECT_EQ(CacheDirs(program_dir), 3);  // ours, the kept and the live one
  EXPECT_TRUE(fs::exists(kept + "/brel12.im2"));
  EXPECT_TRUE(fs::exists(live + "/brel12.im2"));
  destroyImageObject(big);
  EXPECT_EQ(CacheDirs(program_dir), 2);
}

TEST_F(DiskMachineTest, NativeReadAndWriteReportRealFailures) {
  ImageBounds b{0, 8, 0, 6};
  ImageObject* image = createStoredImageObject("img", &b);
  Paint(image, 3);
  ASSERT_EQ(writeImageObject(image, path("ok.im2").c_str()), 1);
  std::string err = stderrOf([&] { EXPECT_EQ(writeImageObject(image, path("none/x.im2").c_str()), 0); });
  EXPECT_NE(err.find("ERROR: Unable to create disk image object in writeImageObject\n"), std::string::npos);
  // Root may write regardless of directory permissions, so the read-only case would not fail
  // there.
  if (geteuid() != 0) {
    fs::create_directory(path("ro"));
    chmod(path("ro").c_str(), 0500);
    // The capture here just keeps the expected errors out of the test output; the text is dropped.
    stderrOf([&] { EXPECT_EQ(writeImageObject(image, path("ro/x.im2").c_str()), 0); });
  }
  destroyImageObject(image);

  ImageObject* back = readImageObject(path("ok.im2").c_str(), 1);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(Painted(back, 3));
  destroyImageObject(back);

  // Lines past the end of a cut file fail the read instead of reading as holes.
  auto size = fs::file_size(path("ok.im2"));
  // Ten bytes off the end damage the last data in the file and leave its header readable, so the
  // failure comes from reading a line and not from opening the file.
  fs::resize_file(path("ok.im2"), size - 10);
  err = stderrOf([&] { EXPECT_EQ(readImageObject(path("ok.im2").c_str(), 1), nullptr); });
  // Once, naming the file and the line, not once a line.
  EXPECT_NE(err.find("ERROR: Line "), std::string::npos) << err;
  EXPECT_NE(err.find(" of image file '" + path("ok.im2") + "'"), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  err = stderrOf([&] { EXPECT_EQ(readImageObject(path("missing.im2").c_str(), 1), nullptr); });
  EXPECT_EQ(err, "ERROR: Couldn't open file '" + path("missing.im2") + "'\n");
}

// A stand-in foreign format (code 5) whose files are native files, so that
// the machine's foreign paths run without the formats library.
int fakeQuery(const char* p) { return queryIsVORNImage(p) == 1 ? 5 : 0; }
// Passes 0 for load since only the bounds are needed, and copies them out before the image that
// holds them is destroyed.
int fakeBounds(const char* p, int, ImageBounds* b, int*) {
  ImageObject* i = readImageObject(p, 0);
  if (!i) return 0;
  *b = i->bounds;
  destroyImageObject(i);
  return kTrue;
}
// Counts of calls to the two functions below. They last for the whole process, so a test that
// checks them has to zero them first.
int g_reads = 0, g_writes = 0;
ImageObject* fakeRead(const char* p, int, const ImageBounds*, int load, int*) {
  ++g_reads;
  return readImageObject(p, load);
}
// Answers 255 on success where writeImageObject answers 1, so callers have to take any nonzero
// value as success.
int fakeWrite(const char* p, int, ImageObject* image) {
  ++g_writes;
  return writeImageObject(image, p) ? 255 : 0;
}
const AlienImageFormats kFake = {fakeQuery, fakeBounds, fakeRead, fakeWrite, nullptr};

TEST_F(DiskMachineTest, ForeignFramesGoThroughTheFormatsOrTheConverter) {
  setAlienImageFormats(&kFake);
  g_reads = g_writes = 0;
  // Small frames: the formats service.
  ImageBounds b{0, 5, 0, 4};
  frame_interval interval{0, 0};
  ImageObject* out = CreateDiskImageObject(path("s.0.fake").c_str(), &b, &interval, 5, "s.%d.fake", nullptr, nullptr,
                                           cache_dir_.c_str(), 0);
  ASSERT_NE(out, nullptr);
  // Frame 0 is painted as 1 and frame 1 as 2, so reading the wrong file would show.
  Paint(out, 1);
  out->methods->SetTime(out, 1);
  Paint(out, 2);
  destroyImageObject(out);
  EXPECT_EQ(g_writes, 2);
  // Format 0 asks for the format to be found from the file. It works here because fakeQuery
  // answers 5 for a native file.
  ImageObject* in = CreateDiskImageObject(path("s.0.fake").c_str(), nullptr, &interval, 0, "s.%d.fake", nullptr,
                                          nullptr, cache_dir_.c_str(), 0);
  ASSERT_NE(in, nullptr);
  in->methods->SetTime(in, 1);
  EXPECT_TRUE(Painted(in, 2));
  destroyImageObject(in);
  EXPECT_GE(g_reads, 1);

  // Large frames: the converter, with the command lines it is given.
  std::string log = path("oxu.log");
  // The loop leaves the last two arguments in from and to. For "-i 12 -o 5 cache big.fake" that is
  // the cache and big.fake, and a plain copy will do because the fake format is the native one.
  std::string copy = "for a; do from=$to; to=$a; done\ncp \"$from\" \"$to\" || exit 1\n";
  std::string converter = Script("oxu", log, 0, copy);
  ASSERT_TRUE(setDiskConverter(converter.c_str()));
  ImageBounds big{0, 2048, 0, 2049};
  frame_interval one{0, 1};
  out = CreateDiskImageObject(path("big.fake").c_str(), &big, &one, 5, "big.fake", nullptr, nullptr,
                              cache_dir_.c_str(), 0);
  ASSERT_NE(out, nullptr);
  auto* d = static_cast<DiskMachineData*>(out->primary_channel->machine->private_data);
  Paint(out, 7);
  // The image's Flush gets the pixels as far as the cache file; the machine's Flush below runs the
  // converter and then removes that file. The path is copied in between for the checks that
  // follow.
  ASSERT_TRUE(out->methods->Flush(out));
  std::string cache = d->cache_path;
  EXPECT_EQ(cache.rfind(d->private_dir, 0), 0u);
  ASSERT_TRUE(out->primary_channel->machine->methods->Flush(out->primary_channel->machine));
  EXPECT_EQ(ReadText(log), "-i\n12\n-o\n5\n" + cache + "\n" + path("big.fake") + "\n");
  EXPECT_FALSE(fs::exists(cache));
  destroyImageObject(out);

  // Clears the write's command line so that the log holds just the conversion made for reading.
  fs::remove(log);
  in = CreateDiskImageObject(path("big.fake").c_str(), nullptr, &one, 5, "big.fake", nullptr, nullptr,
                             cache_dir_.c_str(), 0);
  ASSERT_NE(in, nullptr);
  EXPECT_TRUE(Painted(in, 7));
  std::string text = ReadText(log);
  // Only the beginning is compared, because the cache path that comes later is not known in
  // advance.
  EXPECT_EQ(text.rfind("-i\n5\n" + path("big.fake") + "\n", 0), 0u) << text;
  destroyImageObject(in);
  EXPECT_EQ(CacheFiles(), 0);
  EXPECT_EQ(CacheDirs(), 0);
}

TEST_F(DiskMachineTest, FailedConversionKeepsTheFrameAndNamesIt) {
  setAlienImageFormats(&kFake);
  std::string log = path("oxu.log");
  // This converter logs its arguments and exits with 2 without copying, so the target file is
  // never made.
  ASSERT_TRUE(setDiskConverter(Script("oxu", log, 2).c_str()));
  ImageBounds big{0, 2048, 0, 2049};
  frame_interval one{0, 1};
  ImageObject* out = CreateDiskImageObject(path("big.fake").c_str(), &big, &one, 5, "big.fake", nullptr, nullptr,
                                           cache_dir_.c_str(), 0);
  ASSERT_NE(out, nullptr);
  Machine* m = out->primary_channel->machine;
  auto* d = static_cast<DiskMachineData*>(m->private_data);
  Paint(out, 1);
  ASSERT_TRUE(out->methods->Flush(out));
  std::string cache = d->cache_path;
  // The image's Flush succeeded because it does not convert; the failure appears only here.
  std::string err = stderrOf([&] { EXPECT_EQ(m->methods->Flush(m), 0); });
  EXPECT_EQ(err, "ERROR: Conversion of disk buffer failed in machine_disk:Flush\nERROR: The unconverted frame is kept in '" +
                     cache + "'\n");
  // The frame stays marked as unwritten, since its pixels have not reached the target file.
  EXPECT_TRUE(d->flags & kDiskDirty);
  destroyImageObject(out);
  EXPECT_TRUE(fs::exists(cache));  // the frame survives for the operator
  EXPECT_FALSE(fs::exists(path("big.fake")));

  // Reading a missing foreign frame through the cache fails and leaves nothing open.
  ImageObject* in = CreateDiskImageObject(path("gone.fake").c_str(), &big, &one, 5, "gone.fake", nullptr, nullptr,
                                          cache_dir_.c_str(), 0);
  ASSERT_NE(in, nullptr);
  ChannelObject* c = in->primary_channel;
  err = stderrOf([&] { c->methods->AccessLine(c, 0, lineSpan(2048), 1); });
  EXPECT_NE(err.find("ERROR: Tried to read from non-existent image file '" + path("gone.fake") + "'\n"),
            std::string::npos);
  EXPECT_EQ(static_cast<DiskMachineData*>(c->machine->private_data)->file, nullptr);
  destroyImageObject(in);
}

}  // namespace
}  // namespace orvane
