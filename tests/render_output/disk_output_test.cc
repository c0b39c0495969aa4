#include <gtest/gtest.h>

#include <cstring>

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
  EXPECT_NE(v.directory[0], '\0');
  render_editor_value copy = v;
  EXPECT_EQ(std::memcmp(&copy, &v, sizeof v), 0);
}

TEST(DiskOutput, PaddingCodesAndFormatTypes) {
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

}  // namespace
}  // namespace orvane::rendering
