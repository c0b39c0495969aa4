/*
 * Checks how an image file's format is recognised from its contents, using small files built byte
 * by byte. Most cases write a file into a temporary folder and pass its path to
 * checkImageFileType(), which gives a format code or 9 for none. Others hold the file open through
 * the opened record and call single tests or readers, which take no path and work on that one
 * shared open file. The record must therefore live as long as the calls, and its destructor must
 * close the file before a later test expects nothing to be open. The remaining cases cover the
 * format table, the order in which formats are tried, path limits and headers that the chain
 * leaves alone.
 */
#include "render_output/file_probe.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "formats/omf.h"
#include "tests/render_output/file_probe_fixture.h"

namespace orvane::rendering {
namespace {

using probe_files::alias;
using probe_files::be16;
using probe_files::file_of;
using probe_files::opened;
using probe_files::rla;
using probe_files::targa;
using probe_files::text;
using probe_files::with_targa_footer;

TEST(FileFormats, TableColumns) {
  const char* const* names = nullptr;
  const char* const* prefixes = nullptr;
  const char* const* suffixes = nullptr;
  const int* hooks = nullptr;
  const int* digits = nullptr;
  // Starts out non-null, so that finding nullptr afterwards proves the call stored it.
  void* second = &names;
  int count = 0;
  getFileFormats(&names, &second, &hooks, &prefixes, &suffixes, &digits, &count);
  // Fatal, because the loop below uses count to index the nine expected rows.
  ASSERT_EQ(count, 9);
  EXPECT_EQ(second, nullptr);
  struct row {
    const char *name, *prefix, *suffix;
    int digits;
  };
  // Row order matters: the position of a row is the code the probe returns for that format, such
  // as 5 for TIFF. The two OMF rows differ only in name and have -1 for digits.
  const row rows[] = {{"SGI", "test.", ".rgb", 3},      {"Targa", "test.", ".tga", 3},
                      {"Wavefront", "test.", ".rlb", 4}, {"OMF", "test", ".omf", -1},
                      {"OMF Compressed", "test", ".omf", -1}, {"TIFF", "", "_test.tif", 3},
                      {"Alias", "test.", "", 1},          {"Softimage", "test.", ".pic", 1},
                      {"YUV", "", "_test.yuv", 3}};
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE(i);
    EXPECT_STREQ(names[i], rows[i].name);
    EXPECT_STREQ(prefixes[i], rows[i].prefix);
    EXPECT_STREQ(suffixes[i], rows[i].suffix);
    EXPECT_EQ(digits[i], rows[i].digits);
    EXPECT_EQ(hooks[i], 0);
  }
}

// One file for the probe and the code expected for it.
struct chain_case {
  const char* name;  // also the file name, suffix and all
  std::vector<uint8_t> bytes;
  int code;
};

// GoogleTest finds this by argument lookup when it prints a parameter; without it a failure would
// show the raw bytes of the struct.
void PrintTo(const chain_case& c, std::ostream* os) { *os << c.name; }

// The smallest headers that the cases below vary. They are shared, so helpers that change one work
// on a copy.
const std::vector<uint8_t> kSgi = file_of(512, {{0, {0x01, 0xDA}}, {2, {0, 1, 0, 2}}});
const std::vector<uint8_t> kSoftimage = file_of(120, {{0, {0x53, 0x80, 0xF6, 0x34}}, {88, text("PICT")}});
// '*' is 42, and the zero fill after it completes the low-byte-first 16-bit 42 of an Intel TIFF.
const std::vector<uint8_t> kTiff = file_of(64, {{0, text("II*")}});
const std::vector<uint8_t> kRla = rla({0, 15, 0, 7}, {0, 15, 0, 7}, 3, 1);

// Cuts or zero-extends. The vector is taken by value, so the shared constants keep their size.
std::vector<uint8_t> sized(std::vector<uint8_t> f, size_t size) {
  f.resize(size, 0);
  return f;
}

class FileProbe : public testing::TestWithParam<chain_case> {
 protected:
  probe_files::folder dir;
};

// The file carries the case's name, which for most cases has no suffix, so the code has to come
// from the bytes.
TEST_P(FileProbe, Code) {
  const chain_case& c = GetParam();
  ASSERT_FALSE(dir.path.empty());
  EXPECT_EQ(checkImageFileType(dir.write(c.name, c.bytes).c_str()), c.code);
}

// Several cases sit on either side of a limit. The 24-bit Alias file of height 8 needs 8 * 4 + 10
// = 42 bytes and is refused at 41. A YUV file must have exactly 699840 or 829440 bytes, so one
// byte more or less fails. An RLA active window may lie inside the full one, as 4 to 19 does in 0
// to 31, but 16 overruns a window ending at 15. Cutting that header to 582 bytes leaves "rg" of
// the channel names.
INSTANTIATE_TEST_SUITE_P(
    Chain, FileProbe,
    testing::Values(
        chain_case{"empty.rgb", {}, 9}, chain_case{"empty.tga", {}, 9},
        chain_case{"sgi", kSgi, 0}, chain_case{"sgi_swapped", file_of(512, {{0, {0xDA, 0x01}}}), 0},
        chain_case{"softimage", kSoftimage, 7},
        chain_case{"softimage_stag", file_of(120, {{0, {0x53, 0x80, 0xF6, 0x34}}, {88, text("STAG")}}), 7},
        chain_case{"softimage_magic_only", file_of(120, {{0, {0x53, 0x80, 0xF6, 0x34}}}), 9},
        chain_case{"targa_true_colour", targa(0, 2, 0, 16, 8, 24), 1},
        chain_case{"targa_rle_grey", targa(0, 11, 0, 16, 8, 8), 1},
        chain_case{"targa_mapped", targa(1, 1, 24, 16, 8, 8), 1},
        chain_case{"targa_mapped_no_map", targa(0, 1, 24, 16, 8, 8), 9},
        chain_case{"targa_mapped_odd_entry", targa(1, 9, 12, 16, 8, 8), 9},
        chain_case{"targa_depth_15", targa(0, 2, 0, 16, 8, 15), 9},
        chain_case{"targa_no_width", targa(0, 2, 0, 0, 8, 24), 9},
        chain_case{"targa_type_4", targa(0, 4, 0, 16, 8, 24), 9},
        chain_case{"targa_footer_only", with_targa_footer(file_of(40, {{2, {0x77}}, {16, {99}}})), 1},
        chain_case{"tiff_intel", kTiff, 5}, chain_case{"tiff_motorola", file_of(64, {{0, text("MM")}, {3, {42}}}), 5},
        chain_case{"tiff_big", file_of(64, {{0, text("II+")}}), 9},
        chain_case{"rla", kRla, 2},
        chain_case{"rla_framed", rla({0, 31, 0, 15}, {4, 19, 2, 9}, 3, 1), 2},
        chain_case{"rla_no_matte", rla({0, 15, 0, 7}, {0, 15, 0, 7}, 3, 0), 9},
        chain_case{"rla_active_too_wide", rla({0, 15, 0, 7}, {0, 16, 0, 7}, 3, 1), 9},
        chain_case{"rla_no_names", sized(kRla, 582), 9},
        chain_case{"ntsc.yuv", file_of(699840), 8}, chain_case{"pal.yuv", file_of(829440), 8},
        chain_case{"short.yuv", file_of(699839), 9}, chain_case{"long.yuv", file_of(699841), 9},
        chain_case{"alias_24", alias(16, 8, 24, 8 * 4 + 10), 6},
        chain_case{"alias_24_short", alias(16, 8, 24, 8 * 4 + 9), 9},
        chain_case{"alias_8", alias(16, 8, 8, 8 * 2 + 10), 6},
        chain_case{"alias_16_bits", alias(16, 8, 16, 100), 9},
        chain_case{"alias_no_height", alias(16, 0, 24, 100), 9},
        chain_case{"one_byte", {0x01}, 9}),
    [](const testing::TestParamInfo<chain_case>& info) {
      // GoogleTest accepts only letters, digits and underscores in these names, so "ntsc.yuv"
      // becomes ntsc_yuv. Two cases must not end up with the same name.
      std::string n = info.param.name;
      for (char& ch : n)
        if (ch == '.') ch = '_';
      return n;
    });

// Where two tests match, the earlier one decides; the later test is
// checked to match on its own.
TEST(FileProbeOrder, EarlierTestDecides) {
  // later is the test that would also have matched, called directly to prove that the order
  // decided; null skips that check.
  struct order_case {
    const char* name;
    std::vector<uint8_t> bytes;
    int code;
    int (*later)();
  };
  // Bytes that satisfy both layouts. As Targa, byte 2 is type 2 and the fields from 12 on say 16 x
  // 8 at depth 24. As Alias, the shorts say width 16, height 0x0208 = 520 and 24 bits, which needs
  // 520 * 4 + 10 = 2090 bytes, hence the size of 2100.
  const std::vector<uint8_t> targa_and_alias = file_of(2100, {{0, {0, 16}}, {2, {2, 8}}, {8, be16(24)},
                                                              {12, {16, 0, 8, 0, 24}}});
  const order_case cases[] = {
      {"sgi of yuv size", sized(kSgi, 699840), 0, isYUV},
      {"sgi with footer", with_targa_footer(kSgi), 0, probe_targa},
      {"softimage with footer", with_targa_footer(kSoftimage), 7, probe_targa},
      {"tiff with footer", with_targa_footer(kTiff), 1, nullptr},
      {"rla of yuv size", sized(kRla, 699840), 2, isYUV},
      {"alias of yuv size", alias(16, 8, 24, 699840), 8, probe_alias},
      {"targa and alias", targa_and_alias, 1, probe_alias},
  };
  probe_files::folder dir;
  for (const order_case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case overwrites the same file, whose name gives no hint of a format.
    const std::string path = dir.write("both", c.bytes);
    EXPECT_EQ(checkImageFileType(path.c_str()), c.code);
    if (c.later) {
      // checkImageFileType() has returned by now, so the file is opened again for the single test,
      // and closed when this block ends.
      opened probe(path);
      EXPECT_EQ(c.later(), 1);
    }
  }
}

TEST(FileProbeOpen, UnopenableAndLongPaths) {
  probe_files::folder dir;
  // Names at the limit: nested folders of 200-character names.
  std::string at_limit = dir.path;
  // Each level adds 201 characters, and the loop stops while there is still room for a last name.
  // From a folder path of 30 characters it reaches 834, and a name of 188 then makes 834 + 1 + 188
  // = 1023. No single name passes 201 characters, even with the extra "g".
  while (at_limit.size() + 201 < 1023) {
    at_limit += "/" + std::string(200, 'd');
    std::filesystem::create_directory(at_limit);
  }
  at_limit += "/" + std::string(1023 - at_limit.size() - 1, 'f');
  ASSERT_EQ(at_limit.size(), 1023u);
  const std::string over_limit = at_limit + "g";
  // Both files really exist and hold a TIFF signature, so the 9 expected for the longer path can
  // only come from its length.
  for (const std::string& p : {at_limit, over_limit}) {
    std::FILE* f = std::fopen(p.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(kTiff.data(), 1, kTiff.size(), f);
    std::fclose(f);
  }
  EXPECT_EQ(checkImageFileType(at_limit.c_str()), 5);

  for (const std::string& p : {dir / "missing.rgb", over_limit}) {
    // The capture starts afresh for each path, and the whole message is compared, so the path must
    // be printed uncut even when it is over the limit.
    testing::internal::CaptureStderr();
    EXPECT_EQ(checkImageFileType(p.c_str()), 9);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "File Probe: Unable to open '" + p + "'\n");
  }
  // A folder opens, but holds no image.
  EXPECT_EQ(checkImageFileType(dir.path.c_str()), 9);
  // A null path is answered like an unrecognised file.
  EXPECT_EQ(checkImageFileType(nullptr), 9);
}

TEST(FileProbeOpen, OmfThroughDirectoryAndName) {
  probe_files::folder dir;
  std::filesystem::create_directory(dir / "sub");
  ImageObject* image = probe_files::picture(6, 5);
  ASSERT_EQ(writeOMFImage(image, (dir / "sub/clip.omf").c_str(), 0), 255);
  // The clip is closed before it is probed.
  close_OMF();
  destroyImageObject(image);
  EXPECT_EQ(checkImageFileType((dir / "sub/clip.omf").c_str()), 3);

  // Without a '/' the query looks in ".".
  const std::filesystem::path before = std::filesystem::current_path();
  // The working directory belongs to the whole process. Both results are therefore kept in
  // variables, and the old directory is put back before any check and before the folder is
  // removed.
  std::filesystem::current_path(dir.path);
  const int relative = checkImageFileType("sub/clip.omf");
  std::filesystem::current_path(dir / "sub");
  const int bare = checkImageFileType("clip.omf");
  std::filesystem::current_path(before);
  EXPECT_EQ(relative, 3);
  EXPECT_EQ(bare, 3);
}

// Readers on 01 02 ... 0C: a value whose position is not below size - n is
// refused, so the last n bytes never read as one value.
TEST(FileProbeReaders, AtAndPastTheEnd) {
  probe_files::folder dir;
  std::vector<uint8_t> bytes;
  // The byte at position p is p + 1, so a value read shows where it was read from.
  for (int k = 1; k <= 12; ++k) bytes.push_back(uint8_t(k));
  opened probe(dir.write("counting", bytes));
  ASSERT_TRUE(probe.ok);
  struct read_case {
    int n;
    long offset;
    int origin;
    long value;  // -1: refused
  };
  // With 12 bytes, a single byte can be read at 10, since 10 < 12 - 1, but not at 11; four bytes
  // can be read at 7 but not at 8. An offset of -5 from the end is position 7 and passes. The
  // largest and smallest long must be refused rather than wrap round to a valid position, and 7 is
  // no seek origin at all.
  const read_case cases[] = {
      {1, 0, SEEK_SET, 1},           {1, 10, SEEK_SET, 11},         {1, 11, SEEK_SET, -1},
      {1, 12, SEEK_SET, -1},         {1, -1, SEEK_SET, -1},          {1, -2, SEEK_END, 11},
      {1, -1, SEEK_END, -1},         {1, 4, SEEK_END, -1},           {2, 0, SEEK_SET, 0x0102},
      {2, 9, SEEK_SET, 0x0A0B},      {2, 10, SEEK_SET, -1},          {4, 0, SEEK_SET, 0x01020304},
      {4, 7, SEEK_SET, 0x08090A0B},  {4, 8, SEEK_SET, -1},           {4, -5, SEEK_END, 0x08090A0B},
      {4, std::numeric_limits<long>::max(), SEEK_SET, -1}, {4, std::numeric_limits<long>::max(), SEEK_END, -1},
      {4, std::numeric_limits<long>::min(), SEEK_END, -1}, {4, 0, 7, -1}};
  for (const read_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.n << " bytes at " << c.offset << " from " << c.origin);
    // The size picks the reader; the three results are widened to long so that one comparison
    // serves them all.
    const long got = c.n == 1 ? read_probe_byte(c.offset, c.origin)
                     : c.n == 2 ? read_probe_short(c.offset, c.origin)
                                : read_probe_long(c.offset, c.origin);
    EXPECT_EQ(got, c.value);
  }
  // From the current position: after reading at 4 the file stands at 8.
  EXPECT_EQ(read_probe_long(4, SEEK_SET), 0x05060708);
  // Position 8 plus 2 is 10, which holds 11. The file then stands at 11, so the step of -12 below
  // would land before the start and is refused.
  EXPECT_EQ(read_probe_byte(2, SEEK_CUR), 11);
  EXPECT_EQ(read_probe_byte(-12, SEEK_CUR), -1);
  // The same bound for the floating readers: a float fails at 8 because 8 is not below 12 - 4, and
  // a double passes at 3 but fails at 4.
  EXPECT_EQ(read_probe_float(8, SEEK_SET), -1.0f);
  EXPECT_NE(read_probe_double(3, SEEK_SET), -1.0f);
  EXPECT_EQ(read_probe_double(4, SEEK_SET), -1.0f);
}

TEST(FileProbeReaders, SignedAndFloatingValues) {
  probe_files::folder dir;
  // -2 as short, -2 as long, 1.0f, 1.5 and 1e300 as doubles, and a pad byte.
  const std::vector<uint8_t> f = file_of(0, {{0, {0xFF, 0xFE}},
                                             {2, {0xFF, 0xFF, 0xFF, 0xFE}},
                                             {6, {0x3F, 0x80, 0, 0}},
                                             {10, {0x3F, 0xF8, 0, 0, 0, 0, 0, 0}},
                                             {18, {0x7E, 0x37, 0xE4, 0x3C, 0x88, 0x00, 0x75, 0x9C}},
                                             {26, {0xFF, 0xEF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
                                             {34, {0}}});
  // The pad byte makes the file 35 bytes long, so the double at 26 is still below 35 - 8 = 27.
  // Without it that last double would be refused.
  opened probe(dir.write("values", f));
  ASSERT_TRUE(probe.ok);
  // -2 stays apart from the -1 that a refused read returns, so these two lines prove a
  // sign-extended value and not a refusal.
  EXPECT_EQ(read_probe_short(0, SEEK_SET), -2);
  EXPECT_EQ(read_probe_long(2, SEEK_SET), -2);
  EXPECT_EQ(read_probe_float(6, SEEK_SET), 1.0f);
  EXPECT_EQ(read_probe_double(10, SEEK_SET), 1.5f);
  // The result is held to float range: a double too large for it comes back as infinity with its
  // sign kept, while 27 is past the bound and gives -1.
  EXPECT_EQ(read_probe_double(18, SEEK_SET), std::numeric_limits<float>::infinity());
  EXPECT_EQ(read_probe_double(26, SEEK_SET), -std::numeric_limits<float>::infinity());
  EXPECT_EQ(read_probe_double(27, SEEK_SET), -1.0f);
}

TEST(FileProbeReaders, StringsAndTexts) {
  probe_files::folder dir;
  // The byte 0x01 is not printable and so ends a run. "rest" starts at 5 and the 1100 letters x at
  // 9.
  std::vector<uint8_t> f = text("name\x01rest");
  const std::vector<uint8_t> wide(1100, 'x');
  f.insert(f.end(), wide.begin(), wide.end());
  opened probe(dir.write("texts", f));
  ASSERT_TRUE(probe.ok);
  const long size = long(f.size());
  EXPECT_EQ(probe_string_at(0, SEEK_SET, "name"), 1);
  EXPECT_EQ(probe_string_at(0, SEEK_SET, "namE"), 0);
  // Not bound like the readers: the last bytes compare.
  EXPECT_EQ(probe_string_at(-2, SEEK_END, "xx"), 1);
  EXPECT_EQ(probe_string_at(-2, SEEK_END, "xxx"), 0);
  // One byte further back than the file is long, so the seek lands before the start and nothing
  // compares.
  EXPECT_EQ(probe_string_at(-size - 1, SEEK_END, "n"), 0);

  struct text_case {
    long offset;
    int origin, length;
    const char* expect;  // null: none
  };
  // Length 0 asks for the printable run at the offset. At 0 it stops before the 0x01 and gives
  // "name"; at 4 it stops at once and gives an empty text, not null. A length that runs past the
  // end gives what is there, as with 10 asked and "xxx" returned. Null is kept for an offset
  // outside the file or a negative length.
  const text_case cases[] = {{0, SEEK_SET, 4, "name"}, {0, SEEK_SET, 0, "name"}, {5, SEEK_SET, 4, "rest"},
                             {-3, SEEK_END, 10, "xxx"}, {size, SEEK_SET, 4, nullptr}, {0, SEEK_SET, -1, nullptr},
                             {-1, SEEK_SET, 4, nullptr}, {4, SEEK_SET, 0, ""}};
  for (const text_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.offset << " from " << c.origin << ", " << c.length);
    char* got = read_probe_text(c.offset, c.origin, c.length);
    if (c.expect) {
      ASSERT_NE(got, nullptr);
      EXPECT_STREQ(got, c.expect);
    } else {
      EXPECT_EQ(got, nullptr);
    }
    // The text is allocated for the caller, who frees it; free() accepts the null of the refused
    // cases.
    std::free(got);
  }
  // Printable runs stop at 1024 characters; an asked length is not cut.
  char* run = read_probe_text(9, SEEK_SET, 0);
  ASSERT_NE(run, nullptr);
  // 1100 printable characters follow position 9, so the limit and not the end of the file stops
  // this run.
  EXPECT_EQ(std::strlen(run), 1024u);
  std::free(run);
  char* all = read_probe_text(9, SEEK_SET, 1100);
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(std::strlen(all), 1100u);
  std::free(all);
}

// Every call here depends on no opened record being alive: with the shared file closed, each
// reader returns its refusal value and each test answers 0.
TEST(FileProbeReaders, NothingOpen) {
  EXPECT_EQ(read_probe_byte(0, SEEK_SET), -1);
  EXPECT_EQ(read_probe_long(0, SEEK_SET), -1);
  EXPECT_EQ(read_probe_double(0, SEEK_SET), -1.0f);
  EXPECT_EQ(probe_string_at(0, SEEK_SET, ""), 0);
  EXPECT_EQ(read_probe_text(0, SEEK_SET, 0), nullptr);
  EXPECT_EQ(isYUV(), 0);
  EXPECT_EQ(file_probe(nullptr), 9);
  EXPECT_EQ(probe_targa() + probe_rla() + probe_alias(), 0);
  EXPECT_EQ(probe_full_rla_header() + probe_chunk_file() + probe_native_image(), 0);
}

// A full RLA header: active window 0..15 x 0..7, frame 1, 3 channels, 1 matte.
std::vector<uint8_t> full_rla(size_t size = 740) {
  // The zero fill supplies the byte at 583 that ends "rgb". The default of 740 is the shortest
  // length accepted, as the case with 739 bytes shows.
  return file_of(size, {{8, be16(0)}, {10, be16(15)}, {12, be16(0)}, {14, be16(7)}, {16, be16(1)},
                        {20, be16(3)}, {22, be16(1)}, {580, text("rgb")}, {614, be16(1)}});
}

// A native image header: kinds 1 and 2, sizes 16 and 8, 1 and 1.0 at 68 and
// 72, -1 and 0 at 96 and 100, with room after.
std::vector<uint8_t> native(size_t size = 108) {
  // Values are stored high byte first, so setting only the last byte of a field is enough: byte 3
  // makes the long at 0 equal to 1, and byte 71 does the same for the long at 68.
  return file_of(size, {{3, {1}}, {7, {2}}, {10, be16(16)}, {14, be16(8)}, {71, {1}}, {72, {0x3F, 0x80, 0, 0}},
                        {96, {0xFF, 0xFF, 0xFF, 0xFF}}});
}

// test runs on the file that is open at the time, and match is its expected answer.
struct header_case {
  const char* name;
  int (*test)();
  std::vector<uint8_t> bytes;
  int match;
};

TEST(FileProbeHeaders, BesideTheChain) {
  std::vector<uint8_t> no_nul = full_rla();
  // Overwrites the zero byte after "rgb", so the channel names no longer end where they should.
  no_nul[583] = 'a';
  std::vector<uint8_t> revised = full_rla();
  revised[26] = 0xFF, revised[27] = 0xFE;
  std::vector<uint8_t> no_frame = full_rla();
  // Clears the low byte of the frame number, turning 1 into 0.
  no_frame[17] = 0;
  std::vector<uint8_t> odd_scale = native();
  // Changes 0x3F800000 to 0x3F810000, which is 1.0078125, so the comparison with 1 must be exact.
  odd_scale[73] = 0x81;
  // At 100 bytes the long at 96 is refused, and the reader's -1 for that equals the value the
  // header should hold; the test must still answer 0. At 105 bytes the last long, at 100, is
  // within reach because 100 < 105 - 4.
  const header_case cases[] = {
      {"full rla", probe_full_rla_header, full_rla(), 1},
      {"full rla cut", probe_full_rla_header, full_rla(739), 0},
      {"full rla names unended", probe_full_rla_header, no_nul, 0},
      {"full rla revision -2", probe_full_rla_header, revised, 0},
      {"full rla no frame", probe_full_rla_header, no_frame, 0},
      {"chunk word", probe_chunk_file, file_of(8, {{0, {0x02, 0x4A, 0x02, 0x0A}}}), 1},
      {"chunk shorts", probe_chunk_file, file_of(8, {{0, be16(-30769)}, {2, be16(811)}}), 1},
      {"chunk FOR4", probe_chunk_file, file_of(8, {{0, text("FOR4")}}), 1},
      {"chunk FORM", probe_chunk_file, file_of(8, {{0, text("FORM")}}), 0},
      {"native", probe_native_image, native(), 1},
      {"native kind 3", probe_native_image, file_of(108, {{3, {3}}}), 0},
      {"native scale not 1", probe_native_image, odd_scale, 0},
      // The -1 at 96 must be the file's, not a read past its end.
      {"native cut", probe_native_image, native(100), 0},
      {"native just long enough", probe_native_image, native(105), 1},
  };
  probe_files::folder dir;
  for (const header_case& c : cases) {
    SCOPED_TRACE(c.name);
    opened probe(dir.write("header", c.bytes));
    ASSERT_TRUE(probe.ok);
    EXPECT_EQ(c.test(), c.match);
    // The chain does not use them.
    if (c.match) {
      // The file is still open, so the 9 means that its bytes matched nothing in the chain and not
      // that there was nothing to read.
      EXPECT_EQ(file_probe(nullptr), 9);
    }
  }
}

}  // namespace
}  // namespace orvane::rendering
