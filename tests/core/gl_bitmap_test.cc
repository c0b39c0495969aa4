/*
 * Follows an icon from name to screen: a name is given a table number, the number loads a picture
 * from the folder in ICON_DIR, and the loaded picture is compared or drawn. The fixture makes a
 * temporary folder, points ICON_DIR at it and builds a new table before each test, and the tests
 * put their icon files there. A file is a run of big-endian 32-bit words: width, height, then the
 * pixels. The order is fixed: a number first, then a load, then a draw. The last test leaves icons
 * aside and follows a window's buffer mode and planes.
 */
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gl_test_support.h"
#include "support/temp_folder.h"

using namespace orvane;
using gltest::GlTest;
using gltest::rgb;

namespace {

namespace fs = std::filesystem;

// Appends v with its high byte first, whatever the byte order of the machine: 2 becomes the bytes
// 0, 0, 0, 2. The casts keep the low eight bits of each shifted value.
void put_be32(std::string& out, uint32_t v) {
  out += static_cast<char>(v >> 24);
  out += static_cast<char>(v >> 16);
  out += static_cast<char>(v >> 8);
  out += static_cast<char>(v);
}

// An icon directory of its own, named by ICON_DIR for the test.
class GlIcons : public GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    dir = orvane::support::make_temp_folder("gl_icons");
    ASSERT_FALSE(dir.empty());
    // The text behind getenv's pointer may change once setenv runs, so it is copied into a string
    // first. The flag keeps a variable that was unset apart from one that was set to nothing.
    const char* old = std::getenv("ICON_DIR");
    had_icon_dir = old != nullptr;
    if (old) saved_icon_dir = old;
    setenv("ICON_DIR", dir.c_str(), 1);
    // A new table for each test makes the numbering start at 0.
    gl_init_bitmap_table();
  }
  void TearDown() override {
    gl_free_bitmap_table();
    if (had_icon_dir)
      setenv("ICON_DIR", saved_icon_dir.c_str(), 1);
    else
      unsetenv("ICON_DIR");
    // By now ICON_DIR has its old value back, so it does not name a folder that is gone.
    fs::remove_all(dir);
    GlTest::TearDown();
  }
  void write_file(const std::string& name, const std::string& bytes) {
    // The temporary stream is closed at the end of the statement, so the bytes are in the file
    // before a test loads it. Binary mode keeps them unchanged.
    std::ofstream(dir / (name + ".icn"), std::ios::binary) << bytes;
  }
  fs::path dir;
  bool had_icon_dir = false;
  std::string saved_icon_dir;
};

}  // namespace

TEST_F(GlIcons, NamesGetTheLowestFreeNumberOnce) {
  EXPECT_EQ(gl_ind_bitmap("stop"), 0);
  EXPECT_EQ(gl_ind_bitmap("play"), 1);
  EXPECT_EQ(gl_ind_bitmap("stop"), 0);
  EXPECT_STREQ(bitmap_table[1].name, "play");
  // A free slot holds its own number and the name "xxx".
  EXPECT_EQ(bitmap_table[5].number, 5);
  EXPECT_STREQ(bitmap_table[5].name, "xxx");
  // A long name is kept to 31 characters and still found again.
  const std::string long_name(40, 'n');
  // The lookup has to cut the 40 characters to 31 just as the store did. Otherwise the second call
  // would miss the stored name and take slot 3.
  const int n = gl_ind_bitmap(long_name.c_str());
  EXPECT_EQ(n, 2);
  EXPECT_EQ(std::strlen(bitmap_table[n].name), 31u);
  EXPECT_EQ(gl_ind_bitmap(long_name.c_str()), n);
  // Slots 0 to 2 are taken, so each new name lands on the number in its own text. With the table
  // full, a known name is still found.
  for (int i = 3; i < kBitmapCount; ++i) gl_ind_bitmap(("icon" + std::to_string(i)).c_str());
  EXPECT_EQ(gl_ind_bitmap("one-too-many"), -1);  // the table never grows
  EXPECT_EQ(gl_ind_bitmap("icon199"), 199);
}

TEST_F(GlIcons, SavedIconHasTheDocumentedLayoutAndReadsBack) {
  // 0x11223344 has four different bytes, so swapped bytes in the file would show.
  uint32_t pixels[6] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0x11223344u, 0, 0xFFFFFFFFu};
  const bitmap b = {2, 3, pixels};
  // The save takes a bare name, adds ".icn" and writes into the working directory, so the test
  // steps into its folder. That directory belongs to the whole process, so it is put back straight
  // after.
  const fs::path cwd = fs::current_path();
  fs::current_path(dir);
  EXPECT_EQ(gl_save_bitmap(&b, "tiny"), 0);
  fs::current_path(cwd);
  std::ifstream in(dir / "tiny.icn", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bytes.size(), 8u + 24u);
  std::string want;
  put_be32(want, 2);
  put_be32(want, 3);
  for (uint32_t p : pixels) put_be32(want, p);
  EXPECT_EQ(bytes, want);
  const int n = gl_ind_bitmap("tiny");
  bitmap* loaded = gl_load_bitmap(n);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->width, 2);
  EXPECT_EQ(loaded->height, 3);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(loaded->pixels[i], pixels[i]) << i;
  EXPECT_EQ(gl_load_bitmap(n), loaded);  // read once
  // A null picture and a path that cannot be opened both give 0, the same result as a good save.
  // The return value does not tell whether a file was written.
  EXPECT_EQ(gl_save_bitmap(nullptr, "none"), 0);
  EXPECT_EQ(gl_save_icon_to_file(&b, (dir / "no-such-dir" / "x.icn").c_str()), 0);
}

// The table made again (as each start of the toolkit's devices does)
// frees what the last start loaded: LeakSanitizer sees the pictures
// otherwise.
TEST_F(GlIcons, AStartAgainFreesTheLoadedPictures) {
  uint32_t pixels[4] = {1, 2, 3, 4};
  const bitmap b = {2, 2, pixels};
  ASSERT_EQ(gl_save_icon_to_file(&b, (dir / "again.icn").c_str()), 0);
  const int n = gl_ind_bitmap("again");
  ASSERT_NE(gl_load_bitmap(n), nullptr);
  // No free comes before this second start. Slot n goes back to "xxx" with no picture, so the name
  // must ask for a number again before the icon can be loaded.
  gl_init_bitmap_table();
  EXPECT_EQ(bitmap_table[n].bits, nullptr);
  EXPECT_STREQ(bitmap_table[n].name, "xxx");
  const int again = gl_ind_bitmap("again");
  ASSERT_NE(gl_load_bitmap(again), nullptr);
  EXPECT_EQ(gl_load_bitmap(again)->pixels[3], 4u);
}

TEST_F(GlIcons, DrawnIconPutsItsFirstWordBottomLeft) {
  // The low byte of a word is red: 0xFF0000FF is drawn as (255, 0, 0). Words run left to right,
  // then upwards, so with the corner at (5, 5) word 1 is at (6, 5), word 2 at (5, 6) and word 5 at
  // (6, 7). Column 7 is past the width of 2 and stays black.
  uint32_t pixels[6] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFF000000u, 0xFFFFFFFFu, 0xFF00FFFFu};
  std::string file;
  put_be32(file, 2);
  put_be32(file, 3);
  for (uint32_t p : pixels) put_be32(file, p);
  write_file("stop", file);
  open(0, 0, 20, 20);
  const int n = gl_ind_bitmap("stop");
  gl_draw_bitmap(n, 5, 5);  // not loaded yet: nothing
  EXPECT_EQ(pixel(5, 5), (rgb{0, 0, 0}));
  ASSERT_NE(gl_load_bitmap(n), nullptr);
  gl_draw_bitmap(n, 5, 5);
  EXPECT_EQ(pixel(5, 5), (rgb{255, 0, 0}));
  EXPECT_EQ(pixel(6, 5), (rgb{0, 255, 0}));
  EXPECT_EQ(pixel(5, 6), (rgb{0, 0, 255}));
  EXPECT_EQ(pixel(6, 7), (rgb{255, 255, 0}));
  EXPECT_EQ(pixel(7, 5), (rgb{0, 0, 0}));
}

TEST_F(GlIcons, MissingIconsAreRetriedOnTheNextCall) {
  const int n = gl_ind_bitmap("later");
  // A failed load leaves the slot's picture null, so the same number can be loaded once the file
  // is there.
  EXPECT_EQ(gl_load_bitmap(n), nullptr);
  EXPECT_EQ(bitmap_table[n].bits, nullptr);
  std::string file;
  put_be32(file, 1);
  put_be32(file, 1);
  put_be32(file, 0xFF0000FFu);
  write_file("later", file);
  EXPECT_NE(gl_load_bitmap(n), nullptr);
}

TEST_F(GlIcons, HostileHeadersAreRefused) {
  // Each text is both file name and icon name, so it must stay within the 31 characters the table
  // keeps. In the INT32_MIN case the product is 2^62 pixels, and at four bytes each that is 2^64,
  // which wraps to 0 in 64 bits; such a size must be refused by its sign, not by its byte count.
  struct {
    const char* what;
    int32_t width, height;
    int pixel_words;
  } cases[] = {{"zero width", 0, 4, 0},           {"negative height", 4, -2, 8},
               {"too wide for 16 bits", 40000, 1, 0}, {"huge product", 32767, 32767, 4},
               {"short pixel data", 4, 4, 15},    {"exactly enough", 4, 4, 16},
               {"widest allowed", 32767, 1, 32767},
               // Sizes whose byte count overflows before the range is checked.
               {"both sizes far negative", INT32_MIN, INT32_MIN, 0},
               {"negative times negative", -2139062144, -2139062264, 0}};
  for (const auto& c : cases) {
    std::string file;
    put_be32(file, static_cast<uint32_t>(c.width));
    put_be32(file, static_cast<uint32_t>(c.height));
    for (int i = 0; i < c.pixel_words; ++i) put_be32(file, 0xFF000000u | i);
    write_file(c.what, file);
    const int n = gl_ind_bitmap(c.what);
    // A picture fits when both sides are 1 to 32767 and the file holds enough words: 4 by 4 needs
    // 16, so 15 fails and 16 loads.
    const bool fits = c.width >= 1 && c.height >= 1 && c.width <= 32767 && c.height <= 32767 &&
                      static_cast<long long>(c.width) * c.height <= c.pixel_words;
    bitmap* b = gl_load_bitmap(n);
    EXPECT_EQ(b != nullptr, fits) << c.what;
    if (b) {
      EXPECT_EQ(b->width, c.width) << c.what;
    }
  }
  // The length is given because the text starts with a zero byte and would otherwise count as
  // empty. Six bytes end in the middle of the height.
  write_file("header cut", std::string("\0\0\0\2\0\0", 6));
  EXPECT_EQ(gl_load_bitmap(gl_ind_bitmap("header cut")), nullptr);
}

TEST_F(GlIcons, WithoutIconDirTheSystemFolderIsRead) {
  unsetenv("ICON_DIR");
  write_file("stop", std::string(12, '\1'));
  EXPECT_EQ(gl_load_bitmap(gl_ind_bitmap("stop")), nullptr);
  setenv("ICON_DIR", dir.c_str(), 1);
  std::string file;
  put_be32(file, 1);
  put_be32(file, 1);
  put_be32(file, 7);
  // Opening the file again empties it, so the 1 by 1 icon replaces the twelve bytes. The name
  // keeps its number, and its slot, empty after the failed load, is tried again.
  write_file("stop", file);
  EXPECT_NE(gl_load_bitmap(gl_ind_bitmap("stop")), nullptr);
}

TEST_F(GlTest, DoubleBufferingSwitchesOnlyWhenItChanges) {
  const int w = open(0, 0, 20, 20);
  EXPECT_EQ(gl_inq_buffer_mode(), 0);
  gl_double_buffer(w, 1);
  EXPECT_EQ(gl_inq_buffer_mode(), 1);
  // Drawing reaches both buffers, so what is drawn stays visible.
  EXPECT_EQ(gl_get_buffer_planes(), gfx::BCKBUFFER | gfx::FRTBUFFER);
  // The argument is a set of bits: 2 picks the front buffer, and 1 | 8 further down picks the back
  // one.
  gl_set_the_planes(2);
  EXPECT_EQ(gl_get_buffer_planes(), gfx::FRTBUFFER);
  gl_double_buffer(w, 1);  // already double: nothing, the planes stay
  EXPECT_EQ(gl_get_buffer_planes(), gfx::FRTBUFFER);
  gl_set_the_planes(1 | 8);
  EXPECT_EQ(gl_get_buffer_planes(), gfx::BCKBUFFER);
  // The red of number 157 goes into the back buffer, and the flip brings it to the front. Reading
  // is tied to the front for the check, then set back to automatic for later reads.
  gl_set_draw_value(157);
  gfx::clear();
  gl_flip_buffers();
  gfx::readsource(gfx::SRC_FRONT);
  EXPECT_EQ(pixel(3, 3), (rgb{255, 0, 0}));
  gfx::readsource(gfx::SRC_AUTO);
  gl_double_buffer(w, 0x10000);  // only the low 16 bits count
  EXPECT_EQ(gl_inq_buffer_mode(), 0);
}
