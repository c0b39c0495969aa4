/*
 * Checks three small pieces of the text style code: the bits of the assign vector, the defaults of
 * an image state, and how a text attribute takes its surface, size, owner and name. The assign
 * vector is not tied to an object, so its test writes 0 before it starts and again at the end.
 */
#include "text_style/surface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <unistd.h>

#include "letters/letter_fixtures.h"
#include "text_style/image_state.h"
#include "text_style/text_attribute.h"

namespace orvane {
namespace {

using namespace testing_fixtures;

TEST(AssignVector, SettersOrBitsGettersMask) {
  text_block_set_assign_vector(0);
  text_block_set_fill_assign_vector();
  text_block_set_dropshadow_assign_vector();
  // Fill is bit 1 and dropshadow bit 4, so the two setters together give 1 | 4 = 5.
  EXPECT_EQ(text_block_get_assign_vector(), 5);
  EXPECT_EQ(text_block_get_outline_assign_vector(), 0);
  EXPECT_EQ(text_block_get_fill_assign_vector(), 1);
  EXPECT_EQ(text_block_get_dropshadow_assign_vector(), 4);  // the bit, not 1
  text_block_set_outline_assign_vector();
  text_block_set_fill_assign_vector();  // setters never clear
  EXPECT_EQ(text_block_get_assign_vector(), 7);
  EXPECT_EQ(text_block_get_outline_assign_vector(), 2);
  text_block_set_assign_vector(0);
  EXPECT_EQ(text_block_get_assign_vector(), 0);
}

TEST(ImageState, Defaults) {
  image_state s;
  // Fills the struct with a non-zero pattern first, so a field that init_image_state leaves alone
  // cannot pass as a zero default.
  std::memset(&s, 0x5a, sizeof(s));
  init_image_state(&s);
  char cwd[1024];
  ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
  EXPECT_EQ(std::string(s.path), std::string(cwd) + "/");
  EXPECT_STREQ(s.host, "a60");
  EXPECT_EQ(s.image, nullptr);
  EXPECT_EQ(s.machine, 0);
  EXPECT_EQ(s.length, 0);
  EXPECT_EQ(s.recorder_kind, 0);
  EXPECT_STREQ(s.scripts[0], "");
  EXPECT_STREQ(s.pattern, "");
}

TEST(TextAttribute, CopiesTheSurfaceAndNarrowsTheSize) {
  surface s = default_surface();
  text_attribute* a = create_text_attribute(nullptr, nullptr, 12.3456789, nullptr, &s);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->point_size, static_cast<float>(12.3456789));
  // Changes the caller's surface after the call: the attribute has its own copy and still reads
  // 1.0.
  s.fill.color.constant[0] = 0.25f;
  EXPECT_EQ(a->surface.fill.color.constant[0], 1.0f);
  EXPECT_EQ(a->surface.outline.thickness, -1.0f);
  EXPECT_EQ(a->header.owner, Text_Attribute_Set);
  object_class* named = create_text_attribute_class();
  EXPECT_STREQ(named->name, "Text Attribute");
  EXPECT_EQ(named->superclass, Object_Class);
  set* own = create_set(sizeof(text_attribute), 10, 10, named);
  text_attribute* b = create_text_attribute(own, nullptr, 50, nullptr, &s);
  char name[kObjectNameSize];
  send_message(&b->header, kMsgGetName, nullptr, name);
  // rfind from position 0 matches a prefix only, so whatever follows the class name is left open.
  EXPECT_EQ(std::string(name).rfind("Text Attribute ", 0), 0u) << name;
  send_message(&b->header, kMsgDestroy);
  send_message(&a->header, kMsgDestroy);
}

}  // namespace
}  // namespace orvane
