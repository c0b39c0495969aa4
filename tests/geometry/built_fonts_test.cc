// The fonts the build makes: code layout, names and outlines.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "geometry/flatten.h"
#include "geometry/font.h"

namespace orvane {
namespace {

// The glyph names the keyboard composition table asks fonts for.
const char* const composition_names[] = {
    "/guilsinglright", "/fraction", "/florin", "/quotesingle", "/quotedblleft", "/guilsinglleft", "/fi", "/fl",
    "/endash", "/emdash", "/dagger", "/daggerdbl", "/bullet", "/quotesinglbase", "/quotedblbase",
    "/quotedblright", "/ellipsis", "/trademark", "/dotlessi", "/grave", "/acute", "/circumflex", "/tilde",
    "/macron", "/breve", "/dotaccent", "/dieresis", "/perthousand", "/ring", "/cedilla", "/Ydieresis",
    "/hungarumlaut", "/ogonek", "/caron", "/exclamdown", "/cent", "/sterling", "/currency", "/yen",
    "/broken bar", "/section", "/copyright", "/ordfeminine", "/guillemotleft", "/logicalnot", "/hyphen",
    "/registered", "/degree", "/plusminus", "/twosuperior", "/threesuperior", "/mu", "/paragraph",
    "/periodcentered", "/onesuperior", "/ordmasculine", "/guillemotright", "/onequarter", "/onehalf",
    "/threequarters", "/questiondown", "/Agrave", "/Aacute", "/Acircumflex", "/Atilde", "/Adieresis", "/Aring",
    "/AE", "/Ccedilla", "/Egrave", "/Eacute", "/Ecircumflex", "/Edieresis", "/Igrave", "/Iacute",
    "/Icircumflex", "/Idieresis", "/Eth", "/Ntilde", "/Ograve", "/Oacute", "/Ocircumflex", "/Otilde",
    "/Odieresis", "/multiply", "/Oslash", "/Ugrave", "/Uacute", "/Ucircumflex", "/Udieresis", "/Yacute",
    "/Thorn", "/germandbls", "/agrave", "/aacute", "/acircumflex", "/atilde", "/adieresis", "/aring", "/ae",
    "/ccedilla", "/egrave", "/eacute", "/ecircumflex", "/edieresis", "/igrave", "/iacute", "/icircumflex",
    "/idieresis", "/eth", "/ntilde", "/ograve", "/oacute", "/ocircumflex", "/odieresis", "/otilde", "/divide",
    "/oslash", "/ugrave", "/uacute", "/ucircumflex", "/udieresis", "/yacute", "/thorn", "/ydieresis", "/OE",
    "/oe"};

// The parameter is the file name of a face, without folder or extension.
class BuiltFont : public testing::TestWithParam<const char*> {};

TEST_P(BuiltFont, CodesNamesAndOutlines) {
  if (!ORVANE_TEST_HAVE_FONTS) GTEST_SKIP() << "the fonts are not part of this build";
  std::string path = std::string(ORVANE_TEST_FONT_DIR) + "/" + GetParam();
  qel_font* font = read_vorn_font(path.c_str(), nullptr);
  ASSERT_NE(font, nullptr) << path;
  ASSERT_NE(font->names, nullptr);
  ASSERT_LE(font->char_count, 256);
  // Together with the next check this makes codes 32 to 126 valid, so the lookups below can
  // subtract first_code from them without leaving the array.
  ASSERT_LE(font->first_code, 32);
  ASSERT_GE(font->last_code, 126);

  // Returns the slot in the name table, not the character code, or -1 for a name the font lacks.
  // Names are compared with their leading slash, and the search stops at 256 entries even if the
  // count is larger.
  auto index_of = [&](const char* name) {
    for (int i = 0; i < 256 && i < font->char_count; ++i)
      if (std::strcmp(font->names->entries[i], name) == 0) return i;
    return -1;
  };
  // Printable ASCII at its own code, with an outline (space without one).
  const char* ascii_names[] = {"/A", "/z", "/zero", "/exclam", "/asciitilde", "/quotesingle", "/grave", "/hyphen"};
  const int ascii_codes[] = {'A', 'z', '0', '!', '~', '\'', '`', '-'};
  // Slot plus first_code must give the ASCII code: with first_code 32, "/A" has to be in slot 33
  // to yield 65. A missing name yields first_code - 1, at most 31, which equals none of the
  // expected codes, so it fails here as well.
  for (size_t k = 0; k < std::size(ascii_names); ++k)
    EXPECT_EQ(font->first_code + index_of(ascii_names[k]), ascii_codes[k]) << ascii_names[k];
  for (int code = 33; code < 127; ++code) {
    const character& c = font->chars[code - font->first_code];
    EXPECT_NE(c.ops, nullptr) << code;
    EXPECT_GT(c.advance.x, 0) << code;
  }
  // A null ops array is how a character without outline is told apart, so the space must have its
  // name and slot but no operations.
  EXPECT_EQ(font->chars[32 - font->first_code].ops, nullptr);
  EXPECT_STREQ(font->names->entries[32 - font->first_code], "/space");

  // Every composition glyph is named and has an outline of its own (not the
  // placeholder square, which has exactly four points).
  for (const char* name : composition_names) {
    int i = index_of(name);
    // Stops the test before a missing name's -1 is used as an index.
    ASSERT_GE(i, 0) << name;
    const character& c = font->chars[i];
    ASSERT_NE(c.ops, nullptr) << name;
    // All three marks must hold for a glyph to count as the placeholder, so a genuine outline with
    // four points, such as a plain bar, passes if its advance or its third point differs. The
    // point count is tested first, which keeps points[2] within the array.
    EXPECT_FALSE(c.point_count == 4 && c.advance.x == 500.0f && c.points[2].x == 500) << name;
  }

  // Outlines on the 1000-unit em: outer loops counter-clockwise.
  EXPECT_LT(font->extent.max_y, 1200);
  EXPECT_GT(font->extent.max_y, 600);
  destroy_qel_font(font);
}

INSTANTIATE_TEST_SUITE_P(Faces, BuiltFont,
                         testing::Values("NimbusRoman-Regular", "NimbusSans-Regular", "NimbusRoman-Italic",
                                         "NimbusMonoPS-Bold", "C059-BdIta", "URWGothic-Book", "Z003-MediumItalic"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           // Test names may not contain a hyphen, so "C059-BdIta" becomes
                           // "C059BdIta". The names must also stay distinct after this.
                           std::string name = info.param;
                           name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                           return name;
                         });

}  // namespace
}  // namespace orvane
