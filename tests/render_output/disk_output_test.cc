/*
 * Checks how a render's disk settings become numbered file names. The tests go from the default
 * settings, through the small code tables for padding and file format, to the pattern built from a
 * prefix, number and suffix. That pattern is then run through the frame name formatter, so
 * building and expanding are held to agree.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "image/disk_machine.h"
#include "render_output/disk_output.h"
#include "render_output/loaded_images.h"

namespace orvane::rendering {
namespace {

TEST(DiskOutput, TheDefaultValueIsSgiNumberedFromOneInTheWorkingDirectory) {
  render_editor_value v;
  default_render_editor_value(&v);
  EXPECT_STREQ(v.pattern, "test.%0.3d.rgb");
  EXPECT_EQ(v.format_index, 0);
  EXPECT_EQ(v.start_number, 1);
  EXPECT_EQ(v.same_as_input, 1);
  EXPECT_EQ(v.fields.fields_on, 0);
  EXPECT_EQ(v.fields.fields_in_one_file, 1);
  EXPECT_STREQ(v.fields.odd_specifier, "+");
  // The directory depends on where the test runs, so only its not being empty is checked.
  EXPECT_NE(v.directory[0], '\0');
  render_editor_value copy = v;
  EXPECT_EQ(std::memcmp(&copy, &v, sizeof v), 0);
}

TEST(DiskOutput, PaddingCodesAndFormatTypes) {
  // The code is one less than the digit count, so 3 digits give 2 and "%0.3d"; counts of 0 and
  // below give 5, whose specifier is empty.
  const struct { int digits, code; const char* specifier; } rows[] = {
      {1, 0, "%d"}, {2, 1, "%0.2d"}, {3, 2, "%0.3d"}, {5, 4, "%0.5d"}, {0, 5, ""}, {-1, 5, ""}};
  for (const auto& r : rows) {
    EXPECT_EQ(padding_code_of_digits(r.digits), r.code) << r.digits;
    EXPECT_STREQ(padding_specifier(r.code), r.specifier) << r.digits;
  }
  const int types[] = {2, 6, 3, 7, 8, 11, 14, 15, 10, 0};
  for (int f = 0; f < 10; ++f) EXPECT_EQ(convert_to_ait(f), types[f]) << f;
  EXPECT_EQ(convert_to_ait(-1), 0);
}

TEST(DiskOutput, PatternsWriteAPercentOfTheNamingAsLiteralText) {
  const struct {
    const char* prefix;
    int padding;
    const char* suffix;
    int digits, start;
    const char* pattern;
    const char* name;  // at frame 7
  } rows[] = {
      {"test.", 2, ".rgb", 3, 1, "test.%0.3d.rgb", "test.007.rgb"},
      {"50%_", 0, "", 1, 1, "50%%_%d", "50%_7"},
      {"", 1, "%s%d", 2, 1, "%0.2d%%s%%d", "07%s%d"},
      {"test", 2, ".omf", -1, 12, "test012.omf", "test012.omf"},
      {"a%", 5, ".omf", -1, 3, "a%%.omf", "a%.omf"},
  };
  for (const auto& r : rows) {
    render_editor_value v{};
    std::strcpy(v.naming.prefix, r.prefix);
    std::strcpy(v.naming.suffix, r.suffix);
    v.naming.padding = r.padding;
    v.naming.start_number = r.start;
    // With digits at -1 the start number itself goes in as text: padding 2 and start 12 give
    // "012", so frame 7 still yields test012.omf.
    build_naming_pattern(&v, r.digits);
    EXPECT_STREQ(v.pattern, r.pattern) << r.prefix;
    std::string name, error;
    ASSERT_EQ(formatFramePattern(v.pattern, 7, &name, &error), 1) << r.pattern << " " << error;
    EXPECT_EQ(name, r.name);
  }
  // A naming of percent signs is cut to fit, never inside a "%%".
  render_editor_value v{};
  // The value starts zeroed, so the byte after the 200 percent signs ends the string.
  std::memset(v.naming.prefix, '%', 200);
  std::memset(v.naming.suffix, '%', 200);
  v.naming.padding = 2;
  build_naming_pattern(&v);
  const std::string pattern = v.pattern;
  EXPECT_LT(pattern.size(), sizeof v.pattern);
  // The number must survive the cut, with a whole "%%" on either side.
  EXPECT_NE(pattern.find("%%%0.3d%%"), std::string::npos) << pattern;
  std::string name, error;
  EXPECT_EQ(formatFramePattern(v.pattern, 1, &name, &error), 1) << error;
}

}  // namespace
}  // namespace orvane::rendering
