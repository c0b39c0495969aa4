#include "letters/font_object.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "geometry/flatten.h"
#include "letters/letter_fixtures.h"
#include "support/temp_folder.h"

namespace orvane {
namespace {

using namespace testing_fixtures;

class FontDirectory : public testing::Test {
 protected:
  void SetUp() override { std::memcpy(saved_, Font_dir, sizeof(saved_)); }
  void TearDown() override { std::memcpy(Font_dir, saved_, sizeof(saved_)); }
  static void set_dir(const std::string& d) { std::snprintf(Font_dir, sizeof(Font_dir), "%s", d.c_str()); }
  char saved_[kFontDirSize];
};

// Which names find a font, with the directory the titler fills in.
TEST_F(FontDirectory, PathsTriedInOrder) {
  if (!ORVANE_TEST_HAVE_FONTS) GTEST_SKIP() << "the fonts are not part of this build";
  const std::string dir = ORVANE_TEST_FONT_DIR;
  // Past any 128-character buffer, and past what the reader takes (a path
  // of 256 characters or more, which no font name field could hold).
  std::string long_dir = dir, longest_dir = dir;
  while (long_dir.size() + 2 < 210) long_dir += "/.";
  while (longest_dir.size() + 2 < kFontDirSize - 1) longest_dir += "/.";
  struct row {
    std::string font_dir, name;
    bool found;
  } rows[] = {
      {dir, "NimbusSans-Regular", true},                       // bare name in Font_dir
      {"/nowhere", dir + "/NimbusSans-Regular", true},         // a path as given
      {dir, "/no/such/dir/NimbusSans-Regular", true},          // its last part in Font_dir (two slashes)
      {"/nowhere", "/no/such/dir/NimbusSans-Regular", false},  // neither
      {dir, "NoSuchFont", false},
      {"/nowhere", "NimbusSans-Regular", false},  // a bare name is not tried as given
      // Longer than any fixed path buffer: still found, never cut.
      {long_dir, "NimbusSans-Regular", true},
      {longest_dir, "NimbusSans-Regular", false},
      {dir, std::string(600, 'n'), false},
  };
  for (const row& r : rows) {
    set_dir(r.font_dir);
    font* f = create_font_object(nullptr, r.name.c_str(), nullptr);
    EXPECT_EQ(f != nullptr, r.found) << r.font_dir << " | " << r.name.substr(0, 80);
    if (f) send_message(&f->base.header, kMsgDestroy);
  }
  EXPECT_EQ(create_font_object(nullptr, nullptr, nullptr), nullptr);
}

// Fonts loaded by name again are copies of a kept reading while the file
// holds the same bytes: each copy is the caller's own, and a file rewritten
// in place (same size, within the same clock tick) is read afresh.
TEST(FontObject, ALoadAgainIsAFreshCopyWhileTheFileIsUnchanged) {
  if (!ORVANE_TEST_HAVE_FONTS) GTEST_SKIP() << "the fonts are not part of this build";
  namespace fs = std::filesystem;
  const std::string folder = orvane::support::make_temp_folder("orvane-kept-font");
  ASSERT_FALSE(folder.empty());
  const std::string name = folder + "/face";
  std::ifstream in(std::string(ORVANE_TEST_FONT_DIR) + "/NimbusSans-Regular.kfnt", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  ASSERT_GT(bytes.size(), 344u);
  const auto write = [&](const std::string& b) {
    std::ofstream(name + ".kfnt", std::ios::binary | std::ios::trunc) << b;
  };
  write(bytes);
  const auto char_a = [](font* f) { return &f->outline_font->chars['A' - f->outline_font->first_code]; };
  font* first = create_font_object(nullptr, name.c_str(), nullptr);
  font* second = create_font_object(nullptr, name.c_str(), nullptr);
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->outline_font, second->outline_font);
  character* a1 = char_a(first);
  character* a2 = char_a(second);
  ASSERT_GT(a1->vertex_count, 0);
  ASSERT_EQ(a1->vertex_count, a2->vertex_count);
  EXPECT_NE(a1->vertices, a2->vertices);
  EXPECT_EQ(std::memcmp(a1->vertices, a2->vertices, sizeof(vector) * size_t(a1->vertex_count)), 0);
  ASSERT_GT(a2->tmesh_length, 0);
  ASSERT_EQ(a1->tmesh_length, a2->tmesh_length);
  EXPECT_EQ(std::memcmp(a1->tmesh, a2->tmesh, sizeof(int16_t) * size_t(a1->tmesh_length)), 0);
  EXPECT_EQ(a2->font, second->outline_font);
  EXPECT_STREQ(second->outline_font->name, name.c_str());
  const float kept_x = a1->vertices[0].x;
  a2->vertices[0].x += 1000;  // as a refinement or a bad caller would
  font* third = create_font_object(nullptr, name.c_str(), nullptr);
  ASSERT_TRUE(third);
  EXPECT_EQ(char_a(third)->vertices[0].x, kept_x);

  // A header field changed in place.
  std::string changed = bytes;
  changed[256] = '\x12';
  changed[257] = '\x34';
  write(changed);
  font* fourth = create_font_object(nullptr, name.c_str(), nullptr);
  ASSERT_TRUE(fourth);
  EXPECT_EQ(fourth->outline_font->reserved1, 0x1234);
  EXPECT_NE(first->outline_font->reserved1, 0x1234);
  fs::remove(name + ".kfnt");
  EXPECT_EQ(create_font_object(nullptr, name.c_str(), nullptr), nullptr);
  for (font* f : {first, second, third, fourth}) send_message(&f->base.header, kMsgDestroy);
  forget_kept_fonts();
  fs::remove_all(folder);
}

TEST(FontObject, CopiesItsFontAndAnswersMessages) {
  qel_font* q = make_font(40, 90, 800);
  q->extent.min_z = -5;
  q->extent.max_z = 7;
  q->names = static_cast<char_name_table*>(std::calloc(1, sizeof(char_name_table)));
  std::strcpy(q->names->entries[0], "/parenleft");
  std::strcpy(q->names->entries[25], "/A");
  font* f = create_font_object(nullptr, "ignored", q);
  ASSERT_NE(f, nullptr);
  EXPECT_STREQ(Font_Class->name, "Font ");
  EXPECT_NE(f->outline_font, q);
  destroy_qel_font(q);  // the object has its own copy

  extent e = {};
  send_message(&f->base.header, kMsgGetExtent, nullptr, &e);
  EXPECT_EQ(e.max_y, 800);
  EXPECT_EQ(e.min_z, 0);
  EXPECT_EQ(e.max_z, 0);
  char name[256];
  send_message(&f->base.header, kMsgGetName, nullptr, name);
  EXPECT_STREQ(name, "test font");

  // 61 at and just beyond the ends of the range.
  struct row {
    int code;
    bool written;
  } rows[] = {{39, false}, {40, true}, {65, true}, {90, true}, {91, false}, {255, false}};
  for (const row& r : rows) {
    font_char_request request = {};
    request.code = static_cast<uint8_t>(r.code);
    request.record.advance.x = -1;
    EXPECT_EQ(send_message(&f->base.header, kMsgFontGetChar, nullptr, &request), r.written ? 1 : 0) << r.code;
    EXPECT_EQ(request.code, r.code);
    EXPECT_EQ(request.record.advance.x, r.written ? 500.0f : -1.0f) << r.code;
  }
  qel_font copy = {};
  EXPECT_EQ(send_message(&f->base.header, kMsgFontGetFont, nullptr, &copy), 1);
  EXPECT_EQ(copy.first_code, 40);
  EXPECT_EQ(copy.chars, f->outline_font->chars);  // shallow

  int code = 0;
  send_message(&f->base.header, kMsgFontGetCharCode, const_cast<char*>("/parenleft"), &code);
  EXPECT_EQ(code, 40);
  send_message(&f->base.header, kMsgFontGetCharCode, const_cast<char*>("/A"), &code);
  EXPECT_EQ(code, 65);
  send_message(&f->base.header, kMsgFontGetCharCode, const_cast<char*>("/B"), &code);
  EXPECT_EQ(code, -1);
  send_message(&f->base.header, kMsgDestroy);

  font* plain = make_font_object(32, 126, 1000);
  send_message(&plain->base.header, kMsgFontGetCharCode, const_cast<char*>("/A"), &code);
  EXPECT_EQ(code, -1);  // no name table
  send_message(&plain->base.header, kMsgDestroy);
}

// A font whose range claims more codes than it has records.
TEST(FontObject, RangeBeyondTheRecords) {
  qel_font* q = make_font(32, 40, 1000);
  q->last_code = 200;
  font* f = create_font_object(nullptr, nullptr, q);
  font_char_request request = {};
  request.code = 100;
  EXPECT_EQ(send_message(&f->base.header, kMsgFontGetChar, nullptr, &request), 0);
  send_message(&f->base.header, kMsgDestroy);
  // The caller's record outlives the object made from it.
  EXPECT_EQ(q->chars[1].vertices[2].y, 600);
  destroy_qel_font(q);
}

}  // namespace
}  // namespace orvane
