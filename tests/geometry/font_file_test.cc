/*
 * Round-trips small fonts through disk and checks what the reader keeps, replaces or refuses. Most
 * tests build a font_fixture, write it with write_vorn_font, sometimes edit the bytes through
 * slurp and spill, then load the result with read_vorn_font. The font's name doubles as its path
 * without suffix: the writers add .kfnt or .qfnt to it, and the reader adds .kfnt to the path it
 * is given. Passing null to the reader yields a font to release with destroy_qel_font, while
 * passing a record fills that record. The remaining tests cover write failures, deep copies and
 * the text dump.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "geometry/font.h"
#include "geometry_test_util.h"

namespace orvane {
namespace {

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

// A small font in the file's memory layout: codes 12..33 with an outline at
// 13 (carriage return), 33 and 20, nothing at 12 and 32 (space).
struct font_fixture {
  std::vector<vorn_font_character> chars;
  // The five operations use up exactly the five points below: -1 (move) takes one, -2 (line) one
  // and -3 (curve) three, while -4 and -6 close the path and the character and take none. Changing
  // one array without the other makes the outline inconsistent, and the reader then substitutes
  // the square.
  std::vector<int16_t> ops = {-1, -2, -3, -4, -6};
  std::vector<font_point> points = {{0, 0}, {100, 0}, {100, 50}, {50, 100}, {0, 100}};
  // One loop: -1 opens it, 3 is its vertex count, -3 ends it and -4 ends the whole list. The count
  // has to match the three vertices below.
  std::vector<int16_t> loops = {-1, 3, -3, -4};
  std::vector<vector> vertices = {{1.5f, 2.5f, 0}, {3, 4, 0}, {-5, 6.25f, 0}};
  char_name_table names{};
  vorn_font font{};

  // The font and its characters hold raw pointers into this object's own members, so a fixture
  // must outlive every write and must not be copied: the copy's font would still point at the
  // original's arrays.
  explicit font_fixture(const std::string& path, int first = 12, int last = 33) {
    chars.resize(last - first + 1);
    for (int code = first; code <= last; ++code) {
      vorn_font_character& c = chars[code - first];
      c.advance[0] = 600;
      c.advance[1] = 7;
      c.extent[0] = -1;
      c.extent[4] = 700;
      c.metrics[2] = 0.25;
      // No mesh pointer goes with this length; the reader is expected to bring both back as null
      // and 0 and not trust the stored count.
      c.tmesh_length = 9;
      if (code == 13 || code == 33 || code == 20) {
        c.ops = ops.data();
        c.op_count = int16_t(ops.size());
        c.points = points.data();
        c.point_count = int16_t(points.size());
      }
      // Code 20 carries an outline as well as loops, while 32 has loops and vertices only, which
      // lets the tests see that a space keeps them without gaining an outline.
      if (code == 20 || code == 32) {
        c.loops = loops.data();
        c.loop_length = int16_t(loops.size());
        c.vertices = vertices.data();
        c.vertex_count = int16_t(vertices.size());
      }
      // The name table has 256 entries of 64 bytes. With codes 0..256 the last index is 256, one
      // past the end, so that character goes unnamed.
      if (code - first < 256) std::snprintf(names.entries[code - first], 64, "/c%d", code);
    }
    std::snprintf(font.name, sizeof(font.name), "%s", path.c_str());
    font.reserved1 = 11;
    font.reserved2 = 1;
    // Four different bytes, so a swap on only one side of the round trip would change the value.
    font.reserved3 = 0x01020304;
    font.reserved4 = 44;
    font.reserved5 = 55;
    font.reserved6 = -66;
    font.extent[0] = -10;
    font.extent[4] = 900;
    font.first_code = int16_t(first);
    font.last_code = int16_t(last);
    font.char_count = int16_t(last - first + 1);
    font.chars = chars.data();
    font.names = &names;
  }
};

// Gives -1 when stat fails, which no real size can equal.
long file_size(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? long(st.st_size) : -1;
}

// Stream buffer iterators take every byte as it is, whitespace included. A file that cannot be
// opened gives an empty vector.
std::vector<char> slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the whole file. The stream closes on return, so the bytes are on their way to the file
// before the caller reads it again.
void spill(const std::string& path, const std::vector<char>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

TEST(FontFile, WriteAndReadBack) {
  // The directory's destructor removes only the base names a to h with the two font suffixes, so a
  // file under another name would stay behind and make rmdir fail.
  temp_dir dir;
  font_fixture f(dir.file("a"));
  ASSERT_EQ(write_vorn_font(&f.font), 0);
  qel_font* font = read_vorn_font(dir.file("a").c_str(), nullptr);
  ASSERT_NE(font, nullptr);
  EXPECT_STREQ(font->name, dir.file("a").c_str());
  EXPECT_EQ(font->reserved1, 11);
  EXPECT_EQ(font->reserved2, 1);
  EXPECT_EQ(font->reserved3, 0x01020304u);
  EXPECT_EQ(font->reserved4, 44u);
  EXPECT_EQ(font->reserved5, 55);
  EXPECT_EQ(font->reserved6, -66);
  EXPECT_EQ(font->extent.min_x, -10);
  EXPECT_EQ(font->extent.max_y, 900);
  EXPECT_EQ(font->first_code, 12);
  EXPECT_EQ(font->last_code, 33);
  ASSERT_EQ(font->char_count, 22);
  ASSERT_NE(font->names, nullptr);
  EXPECT_STREQ(font->names->entries[21], "/c33");

  // Characters are indexed by code minus first_code, so 33 sits at 21, the last of the 22.
  const character& bang = font->chars[33 - 12];
  EXPECT_EQ(bang.font, font);
  ASSERT_EQ(bang.op_count, 5);
  EXPECT_EQ(std::vector<int16_t>(bang.ops, bang.ops + 5), f.ops);
  ASSERT_EQ(bang.point_count, 5);
  EXPECT_EQ(bang.points[3].x, 50);
  EXPECT_EQ(bang.points[3].y, 100);
  EXPECT_EQ(bang.advance.x, 600);
  EXPECT_EQ(bang.advance.y, 7);
  EXPECT_EQ(bang.extent.max_y, 700);
  EXPECT_EQ(bang.metrics[2], 0.25f);
  EXPECT_EQ(bang.tmesh, nullptr);
  EXPECT_EQ(bang.tmesh_length, 0);

  // Vertices go to the file as three floats each, as the reader takes them.
  const character& twenty = font->chars[20 - 12];
  ASSERT_EQ(twenty.vertex_count, 3);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(equal_vectors(twenty.vertices[i], f.vertices[i]));
  EXPECT_EQ(loop_array(twenty), f.loops);

  // No outline: the placeholder square, except space and carriage return.
  const character& empty = font->chars[0];
  ASSERT_EQ(empty.op_count, 6);
  EXPECT_EQ(std::vector<int16_t>(empty.ops, empty.ops + 6), (std::vector<int16_t>{-1, -2, -2, -2, -4, -6}));
  EXPECT_EQ(empty.points[2].x, 500);
  EXPECT_EQ(empty.points[2].y, 500);
  // The square brings its own width, 500 in place of the record's 600, but leaves the vertical
  // advance of 7 alone.
  EXPECT_EQ(empty.advance.x, 500.0f);
  EXPECT_EQ(empty.advance.y, 7);

  const character& space = font->chars[32 - 12];
  EXPECT_EQ(space.ops, nullptr);
  EXPECT_EQ(space.points, nullptr);
  EXPECT_EQ(space.advance.x, 600);
  EXPECT_EQ(space.vertex_count, 3);  // a space keeps what its record gave

  // Carriage return: zero extent and advance even with an outline.
  const character& cr = font->chars[13 - 12];
  EXPECT_EQ(cr.op_count, 5);
  EXPECT_EQ(cr.advance.x, 0);
  EXPECT_EQ(cr.advance.y, 0);
  EXPECT_EQ(cr.extent.min_x, 0);
  EXPECT_EQ(cr.extent.max_y, 0);
  destroy_qel_font(font);
}

TEST(FontFile, HeaderNameIsNotUsed) {
  temp_dir dir;
  font_fixture f(dir.file("b"));
  ASSERT_EQ(write_vorn_font(&f.font), 0);
  std::rename((dir.file("b") + ".kfnt").c_str(), (dir.file("c") + ".kfnt").c_str());
  qel_font record{};
  ASSERT_EQ(read_vorn_font(dir.file("c").c_str(), &record), &record);
  EXPECT_STREQ(record.name, dir.file("c").c_str());
  // The record is on the stack, so its parts are released by hand. The arrays of each character go
  // first, because the pointers to them live in record.chars.
  for (int i = 0; i < record.char_count; ++i) free_character_arrays(&record.chars[i]);
  std::free(record.chars);
  std::free(record.names);
}

TEST(FontFile, NameTableMissingOrShort) {
  temp_dir dir;
  font_fixture f(dir.file("a"));
  f.font.names = nullptr;
  ASSERT_EQ(write_vorn_font(&f.font), 0);
  qel_font* font = read_vorn_font(dir.file("a").c_str(), nullptr);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->names, nullptr);
  destroy_qel_font(font);

  // Cut the table after three whole entries and half of the fourth.
  font_fixture g(dir.file("b"));
  // This text fits in the 32 bytes of the entry that survive the cut below, so an empty result
  // shows that a partial entry is dropped even when its string is complete.
  std::snprintf(g.names.entries[3], 64, "/lost");
  ASSERT_EQ(write_vorn_font(&g.font), 0);
  std::vector<char> bytes = slurp(dir.file("b") + ".kfnt");
  // The table is the last 256 * 64 = 16384 bytes of the file; 3 * 64 + 32 = 224 of them are kept.
  bytes.resize(bytes.size() - 256 * 64 + 3 * 64 + 32);
  spill(dir.file("b") + ".kfnt", bytes);
  font = read_vorn_font(dir.file("b").c_str(), nullptr);
  ASSERT_NE(font, nullptr);
  ASSERT_NE(font->names, nullptr);
  EXPECT_STREQ(font->names->entries[2], "/c14");
  EXPECT_STREQ(font->names->entries[3], "");
  destroy_qel_font(font);
}

TEST(FontFile, NamesAreAlwaysTerminated) {
  temp_dir dir;
  font_fixture f(dir.file("a"));
  ASSERT_EQ(write_vorn_font(&f.font), 0);
  std::vector<char> bytes = slurp(dir.file("a") + ".kfnt");
  size_t table = bytes.size() - 256 * 64;
  // Fills all 64 bytes of the first entry, leaving no terminator in the file. The reader has to
  // give up the last byte for one, hence 63 characters below.
  std::fill(bytes.begin() + long(table), bytes.begin() + long(table) + 64, 'x');
  spill(dir.file("a") + ".kfnt", bytes);
  qel_font* font = read_vorn_font(dir.file("a").c_str(), nullptr);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(std::string(font->names->entries[0]), std::string(63, 'x'));
  destroy_qel_font(font);
}

TEST(FontFile, MoreThan256CodesLoadsWithANote) {
  temp_dir dir;
  // Codes 0..256 make 257 characters, the smallest count above the limit. The note goes to stdout
  // and the font still loads whole.
  font_fixture f(dir.file("a"), 0, 256);
  ASSERT_EQ(write_vorn_font(&f.font), 0);
  CaptureStdout();
  qel_font* font = read_vorn_font(dir.file("a").c_str(), nullptr);
  EXPECT_EQ(GetCapturedStdout(), "257 chars (More than 256 characters)\n");
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->char_count, 257);
  destroy_qel_font(font);
}

TEST(FontFile, TruncatedOrInconsistentFilesAreRefused) {
  temp_dir dir;
  font_fixture f(dir.file("a"));
  ASSERT_EQ(write_vorn_font(&f.font), 0);
  const std::vector<char> good = slurp(dir.file("a") + ".kfnt");
  // Character 12 (index 0): a record only; 13: a record with ops and points.
  const size_t first_record = 344, second_record = 344 + 152;
  // Offset 344 + 152 + 152 = 648, as character 12 has no arrays between its record and the next
  // one.
  const size_t second_ops = second_record + 152;
  struct cut_case {
    const char* name;
    size_t length;
  };
  // Each length ends inside or just after a different part. The last two stop 4 bytes into the 10
  // bytes of operations (652) and 6 bytes into the points that follow them (664).
  for (const cut_case& c : {cut_case{"empty", 0}, cut_case{"short header", 300}, cut_case{"header only", 344},
                            cut_case{"short record", first_record + 100}, cut_case{"short ops", second_ops + 4},
                            cut_case{"short points", second_ops + 10 + 6}}) {
    spill(dir.file("b") + ".kfnt", std::vector<char>(good.begin(), good.begin() + long(c.length)));
    EXPECT_EQ(read_vorn_font(dir.file("b").c_str(), nullptr), nullptr) << c.name;
  }

  // Stores a 16-bit value high byte first, the file's byte order, in a fresh copy of the good
  // file, so each case differs from it in one field. For example, -3 becomes ff fd.
  auto patch16 = [&](size_t offset, int16_t value) {
    std::vector<char> bytes = good;
    bytes[offset] = char(uint16_t(value) >> 8);
    bytes[offset + 1] = char(value & 0xff);
    return bytes;
  };
  struct patch_case {
    const char* name;
    std::vector<char> bytes;
  };
  // Offset 314 holds the last code and 316 the character count. The intact values are 33 and 22,
  // so 21 breaks the count and 5 falls below the first code, 12.
  for (const patch_case& c : {patch_case{"count differs from range", patch16(316, 21)},
                              patch_case{"negative count", patch16(316, -3)},
                              patch_case{"last before first", patch16(314, 5)},
                              patch_case{"negative op count", patch16(second_record + 32, -5)}}) {
    spill(dir.file("b") + ".kfnt", c.bytes);
    qel_font record{};
    // A marker value: finding 0 afterwards proves that a failed read clears the caller's record,
    // leaving no stale fields or pointers to release.
    record.first_code = 99;
    EXPECT_EQ(read_vorn_font(dir.file("b").c_str(), &record), nullptr) << c.name;
    EXPECT_EQ(record.first_code, 0) << c.name;
    EXPECT_EQ(record.chars, nullptr) << c.name;
  }
  EXPECT_EQ(read_vorn_font(dir.file("missing").c_str(), nullptr), nullptr);
  // A path the name field cannot hold is refused rather than cut short.
  std::string long_path = dir.path + "/" + std::string(260, 'x');
  EXPECT_EQ(read_vorn_font(long_path.c_str(), nullptr), nullptr);
}

TEST(FontFile, OperationsThatUseMissingPointsGetTheSquare) {
  temp_dir dir;
  font_fixture f(dir.file("a"));
  // A curve needs a current point to start from, and nothing has moved to one yet, although the
  // five points would cover its three.
  std::vector<int16_t> curve_first = {-3, -4, -6};
  // Needs 1 + 3 + 3 = 7 points, but the character has 5.
  std::vector<int16_t> too_many = {-1, -3, -3, -4, -6};
  f.chars[33 - 12].ops = curve_first.data();
  f.chars[33 - 12].op_count = 3;
  f.chars[20 - 12].ops = too_many.data();
  f.chars[20 - 12].op_count = 5;
  // Points without operations: the square replaces them (without a leak).
  f.chars[14 - 12].points = f.points.data();
  f.chars[14 - 12].point_count = 5;
  ASSERT_EQ(write_vorn_font(&f.font), 0);
  CaptureStderr();
  qel_font* font = read_vorn_font(dir.file("a").c_str(), nullptr);
  std::string errors = GetCapturedStderr();
  ASSERT_NE(font, nullptr);
  EXPECT_NE(errors.find("code 33"), std::string::npos);
  EXPECT_NE(errors.find("code 20"), std::string::npos);
  // The square has 6 operations and 4 points, unlike the 0, 3 or 5 operations and 5 points these
  // characters were written with.
  for (int code : {14, 20, 33}) {
    const character& c = font->chars[code - 12];
    ASSERT_EQ(c.op_count, 6) << code;
    EXPECT_EQ(c.point_count, 4) << code;
  }
  destroy_qel_font(font);
}

TEST(FontFile, WritersReportFailure) {
  font_fixture f("/nonexistent-dir/x");
  EXPECT_EQ(write_vorn_font(&f.font), -1);
  font_fixture g("/tmp/never-written");
  // The range 12..33 calls for 22 characters. The writer has to refuse the mismatch, since the
  // count tells it how many records to take from the array.
  g.font.char_count = 3;  // disagrees with the code range
  EXPECT_EQ(write_vorn_font(&g.font), -1);
  qel_font font{};
  std::snprintf(font.name, sizeof(font.name), "/nonexistent-dir/x");
  EXPECT_EQ(write_qel_font(&font), -1);
}

TEST(FontFile, VectorisedFileSize) {
  temp_dir dir;
  font_fixture f(dir.file("a"));
  ASSERT_EQ(write_vorn_font(&f.font), 0);
  qel_font* font = read_vorn_font(dir.file("a").c_str(), nullptr);
  ASSERT_NE(font, nullptr);
  // The name decides where the writer puts its file, so changing it sends the output to b.qfnt.
  std::snprintf(font->name, sizeof(font->name), "%s", dir.file("b").c_str());
  ASSERT_EQ(write_qel_font(font), 0);
  // A 316-byte header, then per character a 104-byte record, 2 bytes for each loop entry and 12
  // for each vertex (three floats). Code 20, with 4 entries and 3 vertices, takes 104 + 8 + 36 =
  // 148. Outlines and names add nothing.
  long expected = 316;
  for (int i = 0; i < font->char_count; ++i)
    expected += 104 + 2 * font->chars[i].loop_length + 12 * font->chars[i].vertex_count;
  EXPECT_EQ(file_size(dir.file("b") + ".qfnt"), expected);
  destroy_qel_font(font);
}

TEST(FontFile, CopyIsIndependent) {
  temp_dir dir;
  font_fixture f(dir.file("a"));
  ASSERT_EQ(write_vorn_font(&f.font), 0);
  qel_font* font = read_vorn_font(dir.file("a").c_str(), nullptr);
  ASSERT_NE(font, nullptr);
  qel_font* copy = copy_qel_font(font);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy_qel_font(nullptr), nullptr);
  const character& a = font->chars[20 - 12];
  const character& b = copy->chars[20 - 12];
  EXPECT_NE(a.vertices, b.vertices);
  EXPECT_NE(a.points, b.points);
  // The back pointer has to be redirected to the copy; one still aimed at the source would dangle
  // once that font is destroyed.
  EXPECT_EQ(b.font, copy);
  EXPECT_EQ(b.points[1].x, 100);
  EXPECT_STREQ(copy->names->entries[0], "/c12");
  destroy_qel_font(font);  // the copy stays whole
  EXPECT_EQ(b.points[1].x, 100);
  EXPECT_TRUE(equal_vectors(b.vertices[2], f.vertices[2]));
  destroy_qel_font(copy);
}

TEST(FontFile, DebugDump) {
  qel_font font{};
  character c{};
  add_square_char(&c);
  // Minimum x, y, z, then maximum x, y, z. The dump prints only the x and y of each.
  c.extent = {0, 0, 0, 500, 500, 0};
  char_name_table names{};
  std::snprintf(names.entries[0], 64, "/A");
  font.first_code = 65;
  font.last_code = 66;
  font.char_count = 2;
  // The first element shares the square's arrays with c, so they are freed once, through chars[0],
  // at the end. The font and this array are on the stack and must not go to destroy_qel_font.
  character chars[2] = {c, character{}};
  font.chars = chars;
  font.names = &names;
  CaptureStdout();
  print_qel_font(&font);
  font.names = nullptr;
  print_qel_font(&font);
  std::string out = GetCapturedStdout();
  const char* first =
      "====================== /A (65) =============\n"
      "extent 0.000000 0.000000  500.000000 500.000000\n"
      "move to 0 0\nline to 500 0\nline to 500 500\nline to 0 500\nclose path\nclose character\n"
      "======================  (66) =============\n"
      "extent 0.000000 0.000000  0.000000 0.000000\n";
  EXPECT_EQ(out.substr(0, std::strlen(first)), first);
  // Code 65 is printed as /A in the first dump, so this heading with an empty name can only come
  // from the second, made without a name table.
  EXPECT_NE(out.find("======================  (65) ============="), std::string::npos);
  free_character_arrays(&chars[0]);
}

}  // namespace
}  // namespace orvane
