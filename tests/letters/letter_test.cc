/*
 * Checks how a letter takes its size, box and advance from an attribute and its font, and how it
 * answers messages about them. A letter keeps its box in font units and a scale of point size over
 * font height, while the position and extent messages answer in world units. The tests also cover
 * the lights shared by letters, letters made from a caller's own record, and the work copies used
 * for warping. Each test destroys its letters before the attributes and fonts they refer to.
 */
#include "letters/letter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "letters/letter_fixtures.h"
#include "letters/outline.h"
#include "letters/services.h"
#include "letters/warp_uv.h"

namespace orvane {
namespace {

using namespace testing_fixtures;

vector position_of(letter* l) {
  vector p = {};
  send_message(&l->base.header, kMsgGetPosition, nullptr, &p);
  return p;
}

// The place where the following letter would start: this letter's position plus its scaled advance
// and any kerning or baseline shift.
vector next_of(letter* l) {
  vector p = {};
  send_message(&l->base.header, kMsgLetterGetNextPosition, nullptr, &p);
  return p;
}

// World extent, with scale and position applied, unlike base.bounds, which stays in the letter's
// own frame.
extent extent_of(letter* l) {
  extent e = {};
  send_message(&l->base.header, kMsgGetExtent, nullptr, &e);
  return e;
}

void destroy(letter* l) { send_message(&l->base.header, kMsgDestroy); }

// At 50 points in a font 1000 units tall the scale is 0.05. Tests destroy their own letters, since
// teardown frees only the attribute and the font.
class LetterTest : public testing::Test {
 protected:
  void SetUp() override {
    font_ = make_font_object(32, 126, 1000);
    attribute_ = make_attribute(50.0f, font_);
  }
  void TearDown() override {
    send_message(&attribute_->header, kMsgDestroy);
    send_message(&font_->base.header, kMsgDestroy);
  }
  font* font_ = nullptr;
  text_attribute* attribute_ = nullptr;
};

// Which characters make letters, and the box each gets in its own frame.
TEST_F(LetterTest, CreationTable) {
  text_attribute* fontless = make_attribute(50.0f, nullptr);
  struct row {
    int code;
    text_attribute* attribute;
    bool made;
    extent bounds;
  } rows[] = {
      {'A', attribute_, true, {0, 0, 0, 400, 600, 0}},
      {32, attribute_, true, {0, 0, 0, 500, 1000, 0}},  // space: advance by the font's height
      {126, attribute_, true, {0, 0, 0, 400, 600, 0}},  // last code
      {31, attribute_, false, {}},                      // first code - 1
      {127, attribute_, false, {}},                     // last code + 1
      {13, attribute_, true, {0, 0, 0, 0, 50, 0}},      // carriage return, not in the font
      {'A', fontless, false, {}},
      {'A', nullptr, false, {}},
  };
  for (const row& r : rows) {
    letter* l = create_letter(nullptr, static_cast<uint8_t>(r.code), nullptr, nullptr, r.attribute);
    ASSERT_EQ(l != nullptr, r.made) << r.code;
    // A refused code or attribute gives a null letter, which the assertion has already matched
    // against the row.
    if (!l) continue;
    const extent& b = l->base.bounds;
    EXPECT_EQ(b.min_x, r.bounds.min_x) << r.code;
    EXPECT_EQ(b.max_x, r.bounds.max_x) << r.code;
    EXPECT_EQ(b.min_y, r.bounds.min_y) << r.code;
    EXPECT_EQ(b.max_y, r.bounds.max_y) << r.code;
    EXPECT_EQ(l->line_index, -1);
    EXPECT_EQ(l->advance_scale, 1.0f);
    EXPECT_EQ(l->outline_points, nullptr);
    // The box of a carriage return is already in points, 50 high, so its scale is 1. The others
    // are 50 / 1000.
    const float s = r.code == 13 ? 1.0f : 0.05f;
    EXPECT_FLOAT_EQ(l->base.scale.x, s) << r.code;
    EXPECT_EQ(l->base.scale.z, 1.0f);
    destroy(l);
  }
  send_message(&fontless->header, kMsgDestroy);
}

// A font box without height would make the scale infinite.
TEST(LetterScale, FlatFontBoxGivesFiniteScale) {
  font* flat = make_font_object(32, 126, 0);
  text_attribute* a = make_attribute(40.0f, flat);
  letter* l = create_letter(nullptr, 'A', nullptr, nullptr, a);
  ASSERT_NE(l, nullptr);
  // A height of 0 is treated as 1, so the scale is the point size itself. The attribute message
  // below must apply the same rule as creation.
  EXPECT_EQ(l->base.scale.x, 40.0f);
  EXPECT_TRUE(std::isfinite(next_of(l).x));
  send_message(&l->base.header, kMsgSetAttributes, nullptr, a);
  EXPECT_EQ(l->base.scale.x, 40.0f);
  destroy(l);
  send_message(&a->header, kMsgDestroy);
  send_message(&flat->base.header, kMsgDestroy);
}

TEST_F(LetterTest, AttributeChange) {
  const vector at = {10, 20, 0};
  letter* l = create_letter(nullptr, 'A', nullptr, &at, attribute_);
  const float natural = next_of(l).x - at.x;
  EXPECT_FLOAT_EQ(natural, 25.0f);  // 500 units at 0.05

  text_attribute* larger = make_attribute(100.0f, font_);
  // Stands for a cached outline at the old size. The attribute change frees it, so it has to come
  // from the malloc family.
  l->outline_points = static_cast<vector*>(std::calloc(8, sizeof(vector)));
  send_message(&l->base.header, kMsgSetAttributes, nullptr, larger);
  EXPECT_EQ(l->outline_points, nullptr);  // size-dependent caches dropped
  // 100 points over 1000 units is a scale of 0.1, so the advance grows from 25 to 50 and the
  // 600-unit height becomes 60.
  EXPECT_FLOAT_EQ(next_of(l).x - at.x, 2 * natural);
  EXPECT_FLOAT_EQ(extent_of(l).max_y - at.y, 60.0f);
  vector p = position_of(l);
  EXPECT_EQ(p.x, at.x);

  // Without a font nothing defines a size: scale and extent stay.
  text_attribute* fontless = make_attribute(10.0f, nullptr);
  send_message(&l->base.header, kMsgSetAttributes, nullptr, fontless);
  EXPECT_FLOAT_EQ(l->base.scale.x, 0.1f);
  EXPECT_EQ(l->base.bounds.max_y, 600.0f);

  // A font without the character: the extent stays, the scale follows.
  font* digits = make_font_object(48, 57, 500, {{{0, 0, 0}, {100, 0, 0}, {100, 900, 0}}});
  text_attribute* other = make_attribute(50.0f, digits);
  send_message(&l->base.header, kMsgSetAttributes, nullptr, other);
  // 50 points over this font's height of 500 is 0.1.
  EXPECT_FLOAT_EQ(l->base.scale.x, 0.1f);
  EXPECT_EQ(l->base.bounds.max_y, 600.0f);
  EXPECT_EQ(next_of(l).x, at.x);  // no record: no advance
  destroy(l);
  for (text_attribute* a : {larger, fontless, other}) send_message(&a->header, kMsgDestroy);
  send_message(&digits->base.header, kMsgDestroy);
}

// Kerning and baseline shift through 52, read back through 51.
TEST_F(LetterTest, SetThenGetNextPosition) {
  // The advance scale is the wanted x distance over the natural 25, so x = 120 gives 20 / 25 = 0.8
  // and x = 90 gives -0.4. The y difference is kept apart as the baseline shift.
  const vector at = {100, 50, 0};
  letter* l = create_letter(nullptr, 'A', nullptr, &at, attribute_);
  struct row {
    vector wanted;
    float advance_scale;
  } rows[] = {
      {{125, 50, 0}, 1.0f},    // the natural place
      {{120, 53, 0}, 0.8f},    // kerned in, raised
      {{100, 70, 0}, 0.0f},    // straight above: only the baseline moves
      {{90, 50, 0}, -0.4f},    // left of the letter
      {{150, 40, 0}, 2.0f},
  };
  // One letter serves all rows, so each setting must replace the one before and not add to it.
  for (const row& r : rows) {
    send_message(&l->base.header, kMsgLetterSetNextPosition, nullptr, const_cast<vector*>(&r.wanted));
    EXPECT_NEAR(l->advance_scale, r.advance_scale, 1e-6);
    const vector n = next_of(l);
    EXPECT_NEAR(n.x, r.wanted.x, 1e-4);
    EXPECT_NEAR(n.y, r.wanted.y, 1e-4);
  }
  letter* cr = create_letter(nullptr, 13, nullptr, &at, attribute_);
  vector wanted = {300, 300, 0};
  send_message(&cr->base.header, kMsgLetterSetNextPosition, nullptr, &wanted);
  EXPECT_EQ(cr->advance_scale, 1.0f);
  EXPECT_EQ(next_of(cr).x, at.x);  // a carriage return answers its own place
  destroy(cr);
  destroy(l);
}

// At file scope because the service slot takes a plain function pointer, which cannot carry
// captured state.
vector test_colours[4];
// Puts the four lights a quarter turn apart, at 0, 90, 180 and 270 degrees, with an ambient colour
// whose three parts differ so that a swapped channel shows.
void test_lights(vector colours[4], float angles[4], vector* ambient) {
  for (int i = 0; i < 4; ++i) {
    colours[i] = test_colours[i];
    angles[i] = static_cast<float>(M_PI / 2 * i);
  }
  *ambient = {0.5f, 0.25f, 0.125f};
}

// The lights are shared by all letters: creating one builds them, and they outlive it. A later
// init_letter_lights must update the same objects, since other code may hold their pointers.
TEST_F(LetterTest, LightsBuiltOnceThenRefreshed) {
  letter* l = create_letter(nullptr, 'A', nullptr, nullptr, attribute_);
  // Destroyed before the lights are examined, to show that they do not belong to the letter.
  destroy(l);
  light* made[kLetterLightCount];
  for (int i = 0; i < kLetterLightCount; ++i) {
    ASSERT_NE(letter_lights[i], nullptr);
    made[i] = letter_lights[i];
  }
  // The titler's defaults until a light tool is installed.
  EXPECT_FLOAT_EQ(letter_light_parameters[3].colour.x, 1.0f);
  EXPECT_FLOAT_EQ(letter_light_parameters[1].colour.x, 0.35f);
  EXPECT_NEAR(letter_light_parameters[3].position.x, 14000 * std::cos(M_PI / 4), 0.01);
  EXPECT_NEAR(letter_light_parameters[3].position.y, 14000 * std::sin(M_PI / 4), 0.01);
  EXPECT_FLOAT_EQ(letter_light_parameters[4].colour.x, 0.1f);

  test_colours[2] = {0.2f, 0.4f, 0.6f};
  // Starts from the current table, so that only the light query differs while the fake is
  // installed.
  titler_services fake = current_titler_services();
  fake.titler_get_lights = test_lights;
  titler_services previous = install_titler_services(fake);
  init_letter_lights();
  // Put back before the checks, so a failure cannot leave the fake installed.
  install_titler_services(previous);
  for (int i = 0; i < kLetterLightCount; ++i) EXPECT_EQ(letter_lights[i], made[i]);
  EXPECT_FLOAT_EQ(letter_lights[2]->parameters.colour.y, 0.4f);
  EXPECT_EQ(letter_lights[2]->parameters.type, kDirectionalLight);
  // Light 1 stands at 90 degrees, where the sine is 1, so its whole distance of 14000 falls on y.
  EXPECT_NEAR(letter_lights[1]->parameters.direction.y, 14000, 0.01);
  EXPECT_STREQ(letter_lights[1]->parameters.name, "light 1");
  EXPECT_EQ(letter_lights[4]->parameters.type, kAmbientLight);
  EXPECT_FLOAT_EQ(letter_lights[4]->parameters.colour.y, 0.25f);
  EXPECT_STREQ(letter_lights[4]->parameters.name, "ambient light");
  int n = 0;
  // The list must run in the same order as the parameter array and point into it, not at copies.
  for (letter_light_node* node = letter_light_list; node; node = node->next) {
    EXPECT_EQ(node->parameters, &letter_light_parameters[n]);
    ++n;
  }
  EXPECT_EQ(n, kLetterLightCount);
  // The parameters are global, so this last call uses the restored service to clear the test
  // colours.
  init_letter_lights();  // back to the defaults
}

TEST_F(LetterTest, WhiteSpaceAndCodes) {
  for (int code : {int{' '}, 13, int{'-'}, int{'A'}, int{'z'}}) {
    letter* l = create_letter(nullptr, static_cast<uint8_t>(code), nullptr, nullptr, attribute_);
    EXPECT_EQ(ascii_of_letter(l), code);
    // The hyphen counts as white space here, alongside the space and the carriage return.
    EXPECT_EQ(letter_white_space(l), code == ' ' || code == 13 || code == '-');
    destroy(l);
  }
}

// The letter points at the caller's record and does not copy it, so the record must outlive the
// letter. The scale still comes from the attribute's font: 350 units at 0.05 is 17.5. No code is
// passed in, and the letter reports 65.
TEST_F(LetterTest, ExternalLetterKeepsItsRecord) {
  character external = {};
  external.extent = {0, -100, 0, 300, 700, 0};
  external.advance = {350, 0, 0};
  letter* l = create_external_letter(nullptr, &external, nullptr, nullptr, attribute_);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->character_code, 65);
  EXPECT_EQ(l->external_character, &external);
  EXPECT_EQ(l->base.bounds.min_y, -100);
  EXPECT_FLOAT_EQ(next_of(l).x, 17.5f);
  text_attribute* larger = make_attribute(100.0f, font_);
  send_message(&l->base.header, kMsgSetAttributes, nullptr, larger);
  EXPECT_EQ(l->base.bounds.max_x, 300);  // external letters keep their extent
  destroy(l);
  send_message(&larger->header, kMsgDestroy);
}

// The work characters are rebuilt for warped adaptation and freed with the
// letter (LSan reports them otherwise).
TEST_F(LetterTest, WorkCharactersCopiedAndFreed) {
  qel_font* q = make_font(32, 126, 1000);
  // make_font leaves points and operations empty, so the test gives B some, with a recognisable
  // last point to follow into the copies.
  q->chars['B' - 32].points = static_cast<font_point*>(std::calloc(3, sizeof(font_point)));
  q->chars['B' - 32].point_count = 3;
  q->chars['B' - 32].points[2] = {7, 9};
  q->chars['B' - 32].ops = static_cast<int16_t*>(std::calloc(2, sizeof(int16_t)));
  q->chars['B' - 32].op_count = 2;
  letter* l = create_letter(nullptr, 'B', nullptr, nullptr, attribute_);
  copy_warp_chd(l, attribute_, q);
  ASSERT_NE(l->adapted_character.points, nullptr);
  // The copy must have its own array, because the letter frees it when destroyed and the font
  // frees the original later.
  EXPECT_NE(l->adapted_character.points, q->chars['B' - 32].points);
  EXPECT_EQ(l->warped_character.points[2].y, 9);
  EXPECT_EQ(l->warped_character.vertices, nullptr);  // left for the adaptation
  copy_warp_chd(l, attribute_, q);                    // again: the old copies go
  destroy(l);

  // A carriage return of a font without code 13: nothing outside the array.
  letter* cr = create_letter(nullptr, 13, nullptr, nullptr, attribute_);
  // Code 13 lies below the first code 32, so an unchecked index would be -19.
  copy_warp_chd(cr, attribute_, q);
  EXPECT_EQ(cr->adapted_character.points, nullptr);
  EXPECT_EQ(letter_get_outline_points(cr), nullptr);  // the font has no record to read
  EXPECT_EQ(letter_num_points(cr), 0);
  destroy(cr);

  character external = {};
  // Borrowed from the font, which is why the font is destroyed last. Destroying the letter frees
  // only its own copies.
  external.points = q->chars['B' - 32].points;
  external.point_count = 3;
  letter* e = create_external_letter(nullptr, &external, nullptr, nullptr, attribute_);
  // An external letter brings its own record, so no font is needed here.
  copy_warp_chd(e, attribute_, nullptr);
  EXPECT_EQ(e->warped_character.points[2].x, 7);
  destroy(e);
  destroy_qel_font(q);
}

TEST(FastLetters, Switch) {
  fast_letters_on();
  // The flag itself holds 255 for on, while the inquiry turns it into 1. The test ends with the
  // switch off.
  EXPECT_EQ(fast_letters, 255);
  EXPECT_EQ(titler_inq_fast_letters(), 1);
  fast_letters_off();
  EXPECT_EQ(titler_inq_fast_letters(), 0);
}

}  // namespace
}  // namespace orvane
