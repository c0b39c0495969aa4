// Tiny files claiming huge frames, one or more per reader, each converted by
// oxu in a child of its own: every one is refused quickly, with little
// memory and no output file.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "formats/file_io.h"
#include "formats/outside_tools.h"
#include "image/byte_order.h"
#include "image/disk_machine.h"
#include "image/image.h"

extern char** environ;

namespace orvane {
namespace {

using Bytes = std::vector<uint8_t>;

// What a child cost.
struct ChildRun {
  int status = -1;  // exit status, -1 when killed or not started
  double cpu_seconds = 0;
  long peak_kib = 0;
};

// Runs oxu on input, stderr to a file. Its usage comes from time(1), which
// forks it: a child spawned from this process would count this process's
// peak memory as its own, since a spawned child starts on the parent's pages.
ChildRun RunOxu(const std::vector<std::string>& args, const std::string& temp_dir, const std::string& err) {
  std::vector<std::string> env_strings = {"ORVANE_TEMP_DIR=" + temp_dir};
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "ORVANE_TEMP_DIR=", 16) != 0) env_strings.emplace_back(*e);
  std::vector<char*> env, argv;
  for (auto& s : env_strings) env.push_back(s.data());
  env.push_back(nullptr);
  const std::string oxu = std::string(ORVANE_BIN_DIR) + "/oxu";
  const std::string usage_file = err + ".usage";
  const std::vector<std::string> words = {"/usr/bin/time", "-f", "%M %U %S", "-o", usage_file, oxu};
  for (const auto& w : words) argv.push_back(const_cast<char*>(w.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ChildRun run;
  pid_t pid;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return run;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return run;
  // time(1) answers a killed child with 128 + its signal.
  run.status = WIFEXITED(status) && WEXITSTATUS(status) < 128 ? WEXITSTATUS(status) : -1;
  std::FILE* f = std::fopen(usage_file.c_str(), "r");
  if (!f) return ChildRun{};
  double user = 0, system = 0;
  // A killed child's line comes after a "Command terminated" one.
  char line[256];
  while (std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "%ld %lf %lf", &run.peak_kib, &user, &system) == 3) run.cpu_seconds = user + system;
  std::fclose(f);
  std::remove(usage_file.c_str());
  return run;
}

void Text(Bytes& b, size_t at, const char* text) { std::memcpy(&b[at], text, std::strlen(text)); }

// A CT parameter block (after an optional text block), then `data` bytes.
Bytes Ct(int separations, int mask, bool text_block, size_t data) {
  Bytes b(text_block ? 2048 : 1024, 0);
  const size_t at = text_block ? 1024 : 0;
  if (text_block) Text(b, 80, "CT");
  b[at] = 1;
  b[at + 1] = uint8_t(separations);
  putBig16(&b[at + 2], mask);
  Text(b, at + 4, "+.30000000E+01");
  Text(b, at + 18, "+.30000000E+01");
  Text(b, at + 32, "+00000032766");
  Text(b, at + 44, "+00000032766");
  b[at + 56] = 1;
  b.resize(b.size() + data, 0x11);
  return b;
}

Bytes Alias() {
  Bytes b(10, 0);
  putBig16(&b[0], 32767);
  putBig16(&b[2], 32767);
  putBig16(&b[6], 32766);
  putBig16(&b[8], 24);
  b.insert(b.end(), {255, 1, 2, 3, 255, 4, 5, 6});
  return b;
}

// A Softimage picture of one packet of the given type over R, G, B, A.
Bytes Pic(int type) {
  Bytes b(104, 0);
  putBig32(&b[0], 0x5380F634);
  putBigFloat(&b[4], 2.5f);
  Text(b, 88, "PICT");
  putBig16(&b[92], 32767);
  putBig16(&b[94], 32767);
  putBigFloat(&b[96], 1.0f);
  putBig16(&b[100], 3);
  b.insert(b.end(), {0, 8, uint8_t(type), 0xF0});
  b.insert(b.end(), {128, 0x7F, 0xFF, 1, 2, 3, 4, 255, 1, 2, 3, 4});
  return b;
}

Bytes Tessik(int kind, int channels) {
  Bytes b(156, 0);
  putBigInt32(&b[0], kind);
  putBigInt32(&b[4], channels);
  putBig16(&b[78], 32766);
  putBig16(&b[82], 32766);
  b.resize(b.size() + 64, 0x81);
  return b;
}

Bytes Vfr() {
  const std::string text = "made elsewhere\nVFR xfer format version 1.0\n32767\n32767\n";
  Bytes b(text.begin(), text.end());
  b.resize(b.size() + 512, 7);
  return b;
}

// RLA header of a huge window, cut after a few line offsets.
Bytes Rla() {
  Bytes b(740, 0);
  const int16_t window[4] = {0, 32766, 0, 32766};
  for (int i = 0; i < 4; ++i) {
    putBig16(&b[size_t(2 * i)], window[i]);
    putBig16(&b[size_t(8 + 2 * i)], window[i]);
  }
  putBig16(&b[20], 3);
  putBig16(&b[22], 1);
  putBig16(&b[26], -2);
  Text(b, 580, "rgb");
  putBig16(&b[658], 8);
  putBig16(&b[662], 8);
  for (int i = 0; i < 16; ++i) b.insert(b.end(), {0, 0, 0x02, 0xE4});
  return b;
}

// An OMF container holding one JPEG frame of 30000 x 20000 in a few bytes.
Bytes Omf() {
  Bytes b = {'O', 'R', 'V', 'O', 'M', 'F', '1', '\n', 0, 0, 0, 0, 0, 0, 0, 0};
  auto put = [&](uint64_t v, int n) {
    for (int k = n - 1; k >= 0; --k) b.push_back(uint8_t(v >> (8 * k)));
  };
  put(1, 4);  // one part of 4 bytes
  put(4, 4);
  b.insert(b.end(), {0xFF, 0xD8, 0xFF, 0xD9});
  const size_t dir = b.size();
  for (int k = 0; k < 8; ++k) b[size_t(8 + k)] = uint8_t(uint64_t(dir) >> (8 * (7 - k)));
  for (auto [v, n] : std::vector<std::pair<uint64_t, int>>{{1, 4}, {2, 4}, {1, 4}, {1, 4}, {30000, 2}, {20000, 2},
                                                           {2997, 4}, {100, 4}, {24, 2}, {1, 4}, {0, 4}, {0, 4},
                                                           {0, 4}, {0, 2}, {0, 2}, {1, 4}, {16, 8}})
    put(v, n);
  return b;
}

// A native file of a 3 x 2 image whose header and channel claim 32767 x 32767.
Bytes Native(const std::string& scratch) {
  ImageBounds small{0, 3, 0, 2};
  ImageObject* image = CreateImageObject("n", &small);
  image->methods->AddChannel(image, CreateGenericChannelObject(kSubtypeRGBA, &small, nullptr));
  const std::string path = scratch + "/native-source.im2";
  EXPECT_TRUE(writeImageObject(image, path.c_str()));
  destroyImageObject(image);
  Bytes b = testtools::ReadBytes(path);
  for (size_t at : {size_t(10), size_t(14), size_t(420 + 18), size_t(420 + 22)}) putBig16(&b[at], 32767);
  return b;
}

// A Targa header of a huge frame, then zeros up to size bytes.
Bytes Targa(int type, int width, int height, size_t size) {
  Bytes b(size, 0);
  b[2] = uint8_t(type);
  b[12] = uint8_t(width), b[13] = uint8_t(width >> 8);
  b[14] = uint8_t(height), b[15] = uint8_t(height >> 8);
  b[16] = 32;
  b[17] = 8;
  return b;
}

// A little-endian TIFF of one Deflate strip of a few bytes claiming
// 32767 x 32767 RGB.
Bytes Tiff() {
  Bytes b = {'I', 'I', 42, 0, 8, 0, 0, 0, 9, 0};
  auto entry = [&](int tag, int type, uint32_t value) {
    b.insert(b.end(), {uint8_t(tag), uint8_t(tag >> 8), uint8_t(type), 0, 1, 0, 0, 0});
    b.insert(b.end(), {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)});
  };
  const uint32_t data = 10 + 9 * 12 + 4;
  entry(256, 4, 32767);
  entry(257, 4, 32767);
  entry(258, 3, 8);
  entry(259, 3, 8);  // Deflate
  entry(262, 3, 2);
  entry(273, 4, data);
  entry(277, 3, 3);
  entry(278, 4, 32767);
  entry(279, 4, 16);
  b.insert(b.end(), 4, 0);
  b.insert(b.end(), {0x78, 0x9c, 0xed, 0xc1, 0x01, 0x0d, 0, 0, 0, 0xc2, 0xa0, 0xf7, 0x4f, 0x6d, 0x0e, 0x37});
  return b;
}

struct Hostile {
  const char* name;
  int type;  // oxu's input type code
  std::function<Bytes(const std::string& scratch)> bytes;
};

// The one allowance every reader shares: frames up to 16 MiB of RGBA are
// believed whatever the file size; beyond it the file must be able to hold
// the frame at the format's best packing.
TEST(HostileFiles, TheReadersShareOneFrameAllowance) {
  EXPECT_EQ(kFramePixelAllowance, uint64_t(4) << 20);
  EXPECT_EQ(kFramePixelAllowance * 4, uint64_t(kDiskLineCacheBytes));
  EXPECT_TRUE(frameBacked(kFramePixelAllowance, UINT64_MAX, 0));
  EXPECT_FALSE(frameBacked(kFramePixelAllowance + 1, 101, 100));
  EXPECT_TRUE(frameBacked(kFramePixelAllowance + 1, 100, 100));
}

TEST(HostileFiles, EachReaderRefusesAHugeFrameInATinyFileQuicklyAndInLittleMemory) {
  const std::string oxu = std::string(ORVANE_BIN_DIR) + "/oxu";
  if (access(oxu.c_str(), X_OK) != 0) GTEST_SKIP() << "oxu not built";
  testtools::ScratchDir dir;
  const std::string scratch = dir / "";
  ASSERT_EQ(mkdir((scratch + "temp").c_str(), 0700), 0);
  const Hostile cases[] = {
      {"CT with separation mask 0", 16, [](auto&) { return Ct(4, 0, false, 0); }},
      {"CT with mask 0x2100 and 4 separations", 16, [](auto&) { return Ct(4, 0x2100, false, 0); }},
      {"CT with mask 0x2100 and 9 separations, after a text block", 16,
       [](auto&) { return Ct(9, 0x2100, true, 0); }},
      {"CT whose one separation is cut", 16, [](auto&) { return Ct(1, 8, false, 4096); }},
      {"Alias", 14, [](auto&) { return Alias(); }},
      {"Softimage of mixed runs", 15, [](auto&) { return Pic(2); }},
      {"Softimage of pure runs", 15, [](auto&) { return Pic(1); }},
      {"Softimage of a skipped packet type", 15, [](auto&) { return Pic(7); }},
      {"Abekas RGB", 9, [](auto&) { return Bytes(1024, 0); }},
      {"Abekas YUV", 10, [](auto&) { return Bytes(1024, 0); }},
      {"Tessik of lines", 13, [](auto&) { return Tessik(3, 5); }},
      {"Tessik without lines", 13, [](auto&) { return Tessik(0, 3); }},
      {"VFR", 200, [](auto&) { return Vfr(); }},
      {"RLA", 3, [](auto&) { return Rla(); }},
      {"Targa header of 8192 x 8192", 5, [](auto&) { return Targa(2, 8192, 8192, 18); }},
      {"run-length Targa of 8225 x 16401 in 2262 bytes", 5, [](auto&) { return Targa(10, 8225, 16401, 2262); }},
      {"TIFF of one small Deflate strip", 11, [](auto&) { return Tiff(); }},
      {"OMF", 7, [](auto&) { return Omf(); }},
      {"native image file", 12, [](auto& s) { return Native(s); }},
  };
  for (const Hostile& c : cases) {
    const std::string in = scratch + "hostile.bin", out = scratch + "out.im2", err = scratch + "err.txt";
    testtools::WriteBytes(in, c.bytes(scratch));
    // As the type says, and as the dispatch finds it by content.
    for (int type : {c.type, 0}) {
      unlink(out.c_str());
      const ChildRun run = RunOxu({"-i", std::to_string(type), in, out}, scratch + "temp", err);
      const std::string why = std::string(c.name) + " (-i " + std::to_string(type) + "): " +
                              [&] {
                                const Bytes e = testtools::ReadBytes(err);
                                return std::string(e.begin(), e.end());
                              }();
      EXPECT_EQ(run.status, 1) << why;
      EXPECT_NE(access(out.c_str(), F_OK), 0) << why;
      EXPECT_LT(run.cpu_seconds, 1.0) << why;
      EXPECT_LT(run.peak_kib, 64 * 1024) << why;
      EXPECT_TRUE(std::filesystem::is_empty(scratch + "temp")) << why;
    }
  }
}

// The native and TIFF findings kept as reproducers (among them three native
// files claiming 26,985 x 26,985 with no channel or lines outside the file,
// and a damaged CCITT Group 4 TIFF): each is refused at once with one
// message naming it, exit status 1 and no output; no line is reported one
// by one.
TEST(HostileFiles, KeptReproducersAreRefusedOnceWithoutOutput) {
  const std::string oxu = std::string(ORVANE_BIN_DIR) + "/oxu";
  if (access(oxu.c_str(), X_OK) != 0) GTEST_SKIP() << "oxu not built";
  testtools::ScratchDir dir;
  const std::string scratch = dir / "";
  ASSERT_EQ(mkdir((scratch + "temp").c_str(), 0700), 0);
  const std::filesystem::path root = std::filesystem::path(ORVANE_SOURCE_DIR) / "tests/fuzz/reproducers";
  int files = 0;
  for (const char* entry : {"native_file", "tiff"}) {
    for (const auto& f : std::filesystem::directory_iterator(root / entry)) {
      ++files;
      const std::string in = f.path().string(), out = scratch + "out.sgi", err = scratch + "err.txt";
      unlink(out.c_str());
      const ChildRun run = RunOxu({"-i", "0", in, out}, scratch + "temp", err);
      const Bytes e = testtools::ReadBytes(err);
      const std::string text(e.begin(), e.end());
      SCOPED_TRACE(in + ": " + text);
      EXPECT_EQ(run.status, 1);
      EXPECT_NE(access(out.c_str(), F_OK), 0);
      EXPECT_LT(run.cpu_seconds, 1.0);
      // Warnings aside (libtiff's first, the native reader's about a table's
      // place), one line, and it names the file.
      int errors = 0;
      size_t start = 0;
      for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = text.substr(start, end - start);
        if (line.rfind("TIFF warning", 0) == 0 || line.rfind("WARNING", 0) == 0) continue;
        ++errors;
        EXPECT_NE(line.find(in), std::string::npos) << line;
      }
      EXPECT_EQ(errors, 1);
    }
  }
  EXPECT_GE(files, 4);
}

}  // namespace
}  // namespace orvane
