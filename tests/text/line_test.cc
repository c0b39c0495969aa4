/*
 * Checks how a text line keeps its letters: their order and indices, its extent, its justification
 * inside a block, the heights it keeps between edits, and its draw values. Letters come from the
 * fixture, which owns them until a block takes their line; a test that destroys the line or its
 * block must therefore clear line_, and made_ as well when the letters went too. Edits go through
 * messages because the kept heights follow those, and a direct write needs a touch or a message
 * after it.
 */
#include "text/line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

#include "letters/letter_fixtures.h"
#include "scene/camera.h"
#include "text/text_block.h"

namespace orvane {
namespace {

using namespace testing_fixtures;

// Starts from a zeroed extent, so an object that leaves the message unanswered reads as all zeros.
extent extent_of(object* o) {
  extent e = {};
  send_message(o, kMsgGetExtent, nullptr, &e);
  return e;
}

// Holds one line that has no block, with a point size of 100. Letters made here are recorded in
// made_ and destroyed one by one at the end, which works because a line destroyed on its own
// leaves its letters alive.
class TextLineTest : public testing::Test {
 protected:
  void SetUp() override {
    font_ = make_font_object(13, 126, 1000);
    attribute_ = make_attribute(100.0f, font_);
    line_ = create_text_line(nullptr, nullptr, nullptr, nullptr, attribute_);
  }
  void TearDown() override {
    // The line goes before its letters, and the attribute and font go last because the letters and
    // the line were made with them.
    if (line_) send_message(&line_->base.base.header, kMsgDestroy);
    for (letter* l : made_) send_message(&l->base.header, kMsgDestroy);
    send_message(&attribute_->header, kMsgDestroy);
    send_message(&font_->base.header, kMsgDestroy);
  }
  letter* make(uint8_t code, float x = 0, float y = 0) {
    const vector at = {x, y, 0};
    letter* l = create_letter(nullptr, code, nullptr, &at, attribute_);
    made_.push_back(l);
    return l;
  }
  // Types the text at the line's end, each letter at its predecessor's next
  // position.
  std::vector<letter*> type(text_line* line, const char* text, vector at) {
    std::vector<letter*> typed;
    letter* previous = nullptr;
    // The given position counts only for an empty line. Otherwise the last letter's next position
    // replaces it, so a second call carries on where the first one stopped.
    send_message(&line->base.base.header, kMsgGetLast, nullptr, &previous);
    if (previous) send_message(&previous->base.header, kMsgLetterGetNextPosition, nullptr, &at);
    for (const char* c = text; *c; ++c) {
      letter* l = make(static_cast<uint8_t>(*c), at.x, at.y);
      send_message(&line->base.base.header, kMsgInsert, previous, l);
      send_message(&l->base.header, kMsgLetterGetNextPosition, nullptr, &at);
      typed.push_back(l);
      previous = l;
    }
    return typed;
  }
  object* self() { return &line_->base.base.header; }
  // Sends the address of a local pointer that the line overwrites with the neighbour, or with null
  // where there is none.
  letter* step(int code, letter* from) {
    send_message(self(), code, nullptr, &from);
    return from;
  }
  font* font_ = nullptr;
  text_attribute* attribute_ = nullptr;
  text_line* line_ = nullptr;
  std::vector<letter*> made_;
};

// Random inserts and deletes against a model of the line, with deletes of
// letters already gone and of another line's letters.
TEST_F(TextLineTest, RandomEditsKeepIndicesAtArrayPositions) {
  text_line* other = create_text_line(nullptr, nullptr, nullptr, nullptr, attribute_);
  // This letter stays in the other line throughout, so naming it in a delete or as an insert
  // position must leave both lines' order intact.
  letter* stranger = make('S');
  send_message(&other->base.base.header, kMsgInsert, nullptr, stranger);
  std::vector<letter*> pool;
  // Indices 0, 9, 18, 27 and 36 become carriage returns, five of the forty, so the rule for
  // inserting behind one is met often.
  for (int i = 0; i < 40; ++i) pool.push_back(make(i % 9 == 0 ? 13 : static_cast<uint8_t>('a' + i % 26)));
  std::vector<letter*> model;
  std::mt19937 rng(201);
  for (int op = 0; op < 3000; ++op) {
    letter* l = pool[rng() % pool.size()];
    const bool in_line = std::find(model.begin(), model.end(), l) != model.end();
    if (rng() % 2 == 0) {
      if (rng() % 10 == 0) {
        send_message(self(), kMsgDelete, nullptr, stranger);  // of the other line: nothing
      } else {
        send_message(self(), kMsgDelete, nullptr, l);  // again when already gone
        if (in_line) model.erase(std::find(model.begin(), model.end(), l));
      }
    } else if (!in_line) {
      // Null, the stranger and a pool letter that is not in the line all lead to the front. The
      // pick may even be the letter being inserted, which is not in the line yet and so counts as
      // absent.
      letter* after = nullptr;
      switch (rng() % 4) {
        case 0: break;
        case 1: after = stranger; break;  // another line's: the front
        default: after = pool[rng() % pool.size()];
      }
      send_message(self(), kMsgInsert, after, l);
      auto at = std::find(model.begin(), model.end(), after);
      // Nothing goes behind a carriage return. With the model x, CR and after = CR, the position
      // steps back to x and the letter lands between them; with CR alone it becomes end, which the
      // next line turns into the front.
      if (at != model.end() && (*at)->character_code == 13) at = at == model.begin() ? model.end() : at - 1;
      model.insert(at == model.end() ? model.begin() : at + 1, l);
    }
    // ASSERT stops at the first operation that differs, and the printed op number with the fixed
    // seed finds it again.
    ASSERT_EQ(line_->letter_count, static_cast<int>(model.size())) << op;
    for (size_t i = 0; i < model.size(); ++i) {
      ASSERT_EQ(line_->letters[i], model[i]) << op;
      ASSERT_EQ(model[i]->line_index, static_cast<int>(i)) << op;
    }
    for (letter* p : pool)
      if (std::find(model.begin(), model.end(), p) == model.end()) {
        // An index of -1 marks a letter outside the line, and navigation from such a letter must
        // answer null in both directions.
        ASSERT_EQ(p->line_index, -1) << op;
        ASSERT_EQ(step(kMsgGetNext, p), nullptr);
        ASSERT_EQ(step(kMsgGetPrev, p), nullptr);
      }
  }
  EXPECT_EQ(stranger->line_index, 0);
  EXPECT_EQ(step(kMsgGetNext, stranger), nullptr);
  // Destroys the second line alone; the stranger is still in made_ and is destroyed in TearDown.
  send_message(&other->base.base.header, kMsgDestroy);
}

TEST_F(TextLineTest, NavigationAndCarriageReturn) {
  // Stays null because an empty line has no first letter to hand back.
  letter* first = nullptr;
  send_message(self(), kMsgGetFirst, nullptr, &first);
  EXPECT_EQ(first, nullptr);
  letter* cr = make(13);
  send_message(self(), kMsgInsert, nullptr, cr);
  letter* a = make('a');
  send_message(self(), kMsgInsert, cr, a);  // behind the only carriage return: first
  EXPECT_EQ(a->line_index, 0);
  letter* b = make('b');
  send_message(self(), kMsgInsert, cr, b);  // before the carriage return
  EXPECT_EQ(b->line_index, 1);
  EXPECT_EQ(cr->line_index, 2);
  EXPECT_EQ(a->base.parent, &line_->base.base);
  // A letter already in the line is refused with 0 and keeps its place, so the count stays at 3.
  EXPECT_EQ(send_message(self(), kMsgInsert, a, b), 0);  // already here
  EXPECT_EQ(line_->letter_count, 3);
  EXPECT_EQ(step(kMsgGetNext, a), b);
  EXPECT_EQ(step(kMsgGetPrev, a), nullptr);
  EXPECT_EQ(step(kMsgGetNext, cr), nullptr);
  EXPECT_EQ(step(kMsgGetNext, nullptr), nullptr);
  letter* last = nullptr;
  send_message(self(), kMsgGetLast, nullptr, &last);
  EXPECT_EQ(last, cr);
  // Deleting twice moves nothing the second time.
  send_message(self(), kMsgDelete, nullptr, a);
  send_message(self(), kMsgDelete, nullptr, a);
  EXPECT_EQ(line_->letter_count, 2);
  EXPECT_EQ(b->line_index, 0);
  // Delete sets line_index to -1 but leaves the parent pointer, so membership must be judged by
  // the index and not by the parent.
  EXPECT_EQ(a->base.parent, &line_->base.base);  // left for the owner
}

TEST_F(TextLineTest, FullLineRefusesInserts) {
  letter* a = make('a');
  send_message(self(), kMsgInsert, nullptr, a);
  // Only the count is raised; the slots past the first hold no letters. It must go back to 1
  // before anything walks the array, and then the same insert is accepted and returns 255.
  line_->letter_count = kMaxLineLetters;  // as if full, without making them all
  letter* b = make('b');
  EXPECT_EQ(send_message(self(), kMsgInsert, a, b), 0);
  EXPECT_EQ(b->line_index, -1);
  line_->letter_count = 1;
  EXPECT_EQ(send_message(self(), kMsgInsert, a, b), 255);
  EXPECT_EQ(b->line_index, 1);
}

TEST_F(TextLineTest, ExtentRules) {
  const vector start = {10, 20, 0};
  send_message(self(), kMsgSetPosition, nullptr, const_cast<vector*>(&start));
  // The point size is 100, so the height runs from 20 to 20 + 100 = 120.
  extent e = extent_of(self());  // empty: a segment one point size tall
  EXPECT_EQ(e.min_x, 10);
  EXPECT_EQ(e.max_x, 10);
  EXPECT_EQ(e.min_y, 20);
  EXPECT_EQ(e.max_y, 120);
  text_line* bare = create_text_line(nullptr, nullptr, nullptr, nullptr, nullptr);
  // With neither letters nor an attribute there is no size to answer with, so the caller's values
  // must come back unchanged.
  extent untouched = {1, 2, 3, 4, 5, 6};
  send_message(&bare->base.base.header, kMsgGetExtent, nullptr, &untouched);
  EXPECT_EQ(untouched.max_z, 6);
  send_message(&bare->base.base.header, kMsgDestroy);

  type(line_, "AB", start);
  const extent tight = extent_of(self());
  EXPECT_EQ(tight.min_y, 20);
  // The letters stand on y = 20 and rise 60, hence 80; this is less than the 120 of the empty line
  // because real letter boxes are measured.
  EXPECT_EQ(tight.max_y, 80);  // 600 units at 0.1
  type(line_, " \r", start);
  const extent wide = extent_of(self());
  EXPECT_GT(wide.max_x, tight.max_x);  // the trailing space widens
  EXPECT_EQ(wide.max_y, tight.max_y);  // but never heightens
  EXPECT_EQ(wide.min_z, 0);

  text_line* spaces = create_text_line(nullptr, nullptr, nullptr, &start, attribute_);
  type(spaces, "   ", start);
  const extent nominal = extent_of(&spaces->base.base.header);
  EXPECT_EQ(nominal.max_y, 120);  // the spaces' own boxes: the font's height
  // Three spaces of 50 each from x = 10 end at 160.
  EXPECT_EQ(nominal.max_x, 160);
  send_message(&spaces->base.base.header, kMsgDestroy);
}

// Justification between margins 50 and 670 of a block.
TEST_F(TextLineTest, Justification) {
  // The margins put the middle at (50 + 670) / 2 = 360, the value both centring checks expect.
  text_block* block = create_text_block(nullptr, nullptr, font_, nullptr, nullptr, 50, 670, 0, attribute_);
  send_message(&block->base.base.header, kMsgInsert, nullptr, line_);
  EXPECT_EQ(line_->base.base.parent, &block->base.base);
  std::vector<letter*> typed = type(line_, " -AB- ", {0, 0, 0});
  // Writes the block's field directly and tells this one line to justify. The block's own message,
  // used further down, also clears the line's left offset.
  auto justify_to = [&](int j) {
    block->justification = j;
    send_message(self(), kMsgLineJustify);
    return extent_of(self());
  };
  EXPECT_NEAR(justify_to(0).min_x, 50, 1e-4);  // leading blank included
  EXPECT_NEAR(justify_to(1).max_x, 670, 1e-4);
  justify_to(2);  // centred on A and B alone
  // Indices 2 and 3 of the typed text are A and B; the blank and hyphen on either side are passed
  // over.
  const extent a = extent_of(&typed[2]->base.header), b = extent_of(&typed[3]->base.header);
  EXPECT_NEAR((a.min_x + b.max_x) / 2, 360, 1e-3);
  const extent before = extent_of(self());
  EXPECT_EQ(justify_to(7).min_x, before.min_x);  // unknown values leave it
  // The setter is handed a double while the getter fills a float, so the variable types here
  // matter. 12.5 is exact in both, which allows an equality check.
  double offset = 12.5;
  send_message(self(), kMsgLineSetLeftOffset, nullptr, &offset);
  float read = 0;
  send_message(self(), kMsgLineGetLeftOffset, nullptr, &read);
  EXPECT_EQ(read, 12.5f);
  // Without the offset, 0 would have brought the left edge back to 50.
  EXPECT_EQ(justify_to(0).min_x, before.min_x);  // a kerned line keeps its place
  int right = 1;
  send_message(&block->base.base.header, kMsgBlockSetJustification, nullptr, &right);
  send_message(self(), kMsgLineGetLeftOffset, nullptr, &read);
  EXPECT_EQ(read, 0.0f);  // reset by the block
  EXPECT_NEAR(extent_of(self()).max_x, 670, 1e-4);

  // All white: the whole line's box is centred.
  text_line* white = create_text_line(nullptr, nullptr, nullptr, nullptr, nullptr);
  send_message(&block->base.base.header, kMsgInsert, line_, white);
  // Blanks and hyphens both count as white, so passing over them would leave nothing to centre on.
  type(white, " - ", {0, 100, 0});
  block->justification = 2;
  send_message(&white->base.base.header, kMsgLineJustify);
  const extent w = extent_of(&white->base.base.header);
  EXPECT_NEAR((w.min_x + w.max_x) / 2, 360, 1e-3);
  // The block destroys its lines and their letters with it. Both fixture members are cleared so
  // that TearDown does not destroy them a second time.
  send_message(&block->base.base.header, kMsgDestroy);
  line_ = nullptr;
  made_.clear();  // the block took its letters
}

// What the line keeps of its letters' heights, and the block's extent read
// from it, against the same measured afresh.
struct kept_answers {
  // Whether the line could give heights at all. When false, low and high mean nothing and the
  // comparison skips them.
  bool judged = false;
  float low = 0, high = 0;
  extent block = {};
  bool operator==(const kept_answers& o) const {
    // Exact float equality is intended: a kept value must be the very number that a new
    // measurement gives. The block's z range is not compared.
    return judged == o.judged && (!judged || (low == o.low && high == o.high)) && block.min_y == o.block.min_y &&
           block.max_y == o.block.max_y && block.min_x == o.block.min_x && block.max_x == o.block.max_x;
  }
};

// Asks the line directly and then through the block's extent, so a stale value is seen on either
// route.
kept_answers answers_of(text_line* line, text_block* b) {
  kept_answers a;
  a.judged = text_line_extent_heights(line, &a.low, &a.high);
  a.block = extent_of(&b->base.base.header);
  return a;
}

// Every kind of change a line's letters see through their messages: each
// is read once kept before it and compared after it with keeping off, and
// no kept answer is found stale (builds with assertions measure beside
// every kept answer).
TEST_F(TextLineTest, KeptHeightsFollowEveryChangeThroughTheMessages) {
  text_block* block = create_text_block(nullptr, nullptr, font_, nullptr, nullptr, 0, 5000, 0, attribute_);
  send_message(&block->base.base.header, kMsgInsert, nullptr, line_);
  // The second line shows that an edit in one line leaves the other's answers right, and it
  // receives the letter that changes lines.
  text_line* second = create_text_line(nullptr, nullptr, nullptr, nullptr, attribute_);
  send_message(&block->base.base.header, kMsgInsert, line_, second);
  std::vector<letter*> typed = type(line_, "Heights", {0, 0, 0});
  type(second, "kept", {0, -150, 0});
  text_attribute* big = make_attribute(300.0f, font_);
  // Takes the value by copy and sends its address, so the type written at the call must be the one
  // the message reads, such as vector for a position or extent for an extent.
  auto send_to = [](object* o, int code, auto value) { send_message(o, code, nullptr, &value); };
  auto send = [&](letter* l, int code, auto value) { send_to(&l->base.header, code, value); };
  // The entries run in order on the same two lines, each starting from what the last one left. The
  // deletion of typed[1] and the move of typed[4] come after the entries that edit those letters
  // in place.
  const struct {
    const char* name;
    std::function<void()> apply;
  } edits[] = {
      {"a letter moved", [&] { send(typed[1], kMsgSetPosition, vector{40, 500, 0}); }},
      {"a letter translated", [&] { send(typed[2], kMsgTranslateBy, vector{0, -700, 0}); }},
      {"a letter scaled", [&] { send(typed[3], kMsgSetScale, vector{0.5f, 0.5f, 0.5f}); }},
      {"a letter scaled by", [&] { send(typed[3], kMsgScaleBy, vector{6, 6, 6}); }},
      {"a letter's extent set", [&] { send(typed[4], kMsgSetExtent, extent{0, -4000, 0, 500, 9000, 0}); }},
      {"a letter's transform set",
       [&] {
         // m[13] is the y part of the translation row, so this puts the letter 900 up.
         matrix m;
         identity_matrix(m);
         m[13] = 900;
         send_message(&typed[5]->base.header, kMsgSetTransform, nullptr, m);
       }},
      {"a letter's attribute swapped", [&] { send_message(&typed[0]->base.header, kMsgSetAttributes, nullptr, big); }},
      {"its attribute edited in place", [&] { big->point_size = 900; }},
      {"a letter inserted", [&] { type(line_, "!", {0, 2000, 0}); }},
      {"a letter deleted", [&] { send_message(self(), kMsgDelete, nullptr, typed[1]); }},
      {"a letter taken to the other line",
       [&] {
         // The letter leaves the first line before it joins the second, as it has a single
         // line_index for whichever line holds it.
         send_message(self(), kMsgDelete, nullptr, typed[4]);
         send_message(&second->base.base.header, kMsgInsert, nullptr, typed[4]);
       }},
      {"the line cut", [&] { text_line_cut(line_, 3); }},
      {"the line moved", [&] { send_to(self(), kMsgSetPosition, vector{0, -300, 0}); }},
      {"a letter turned", [&] { send(typed[0], kMsgSetOrientation, orientation{{0, 0, 1}, {1, 1, 0}}); }},
      {"the line turned", [&] { send_to(self(), kMsgSetOrientation, orientation{{0, 0, 1}, {-1, 2, 0}}); }},
      {"a letter of the turned line moved", [&] { send(typed[0], kMsgSetPosition, vector{0, 4000, 0}); }},
  };
  for (const auto& e : edits) {
    SCOPED_TRACE(e.name);
    // These two reads fill the kept heights before the edit. Without them there would be nothing
    // kept to go stale, and the later comparison would prove nothing.
    answers_of(line_, block);
    answers_of(second, block);
    e.apply();
    const long stale = text_line_stale_heights();
    const kept_answers kept = answers_of(line_, block), kept_second = answers_of(second, block);
    // Keeping is switched off just for the fresh measurement and must be on again before the next
    // entry, which would otherwise compare two fresh answers.
    text_line_set_keeping_heights(false);
    const kept_answers fresh = answers_of(line_, block), fresh_second = answers_of(second, block);
    text_line_set_keeping_heights(true);
    EXPECT_TRUE(kept == fresh);
    EXPECT_TRUE(kept_second == fresh_second);
    // The count was taken after the edit and before the reads, so any rise means that a kept
    // answer disagreed with its measurement.
    EXPECT_EQ(text_line_stale_heights(), stale);
  }
  // The block takes the letters still in its lines.
  for (letter* l : made_)
    if (l->line_index < 0) send_message(&l->base.header, kMsgDestroy);
  send_message(&block->base.base.header, kMsgDestroy);
  send_message(&big->header, kMsgDestroy);
  line_ = nullptr;
  made_.clear();
}

// A letter written around its messages and not touched leaves the line's
// kept heights behind; builds with assertions notice, answer afresh and
// count it. Touched, the line measures again.
TEST_F(TextLineTest, AWriteAroundTheMessagesIsCaughtBesideTheKeptAnswer) {
#ifdef NDEBUG
  GTEST_SKIP() << "only builds with assertions measure beside a kept answer";
#endif
  std::vector<letter*> typed = type(line_, "AB", {0, 0, 0});
  float low = 0, high = 0;
  ASSERT_TRUE(text_line_extent_heights(line_, &low, &high));
  const float was_high = high;
  const long stale = text_line_stale_heights();
  // Changes the field with no message and no touch, so the line has no sign that its kept height
  // is out of date.
  typed[1]->base.position.y += 500;
  ASSERT_TRUE(text_line_extent_heights(line_, &low, &high));
  EXPECT_EQ(text_line_stale_heights(), stale + 1);
  EXPECT_EQ(high, was_high + 500) << "the fresh answer is the one used";
  typed[1]->base.position.y += 500;
  // The touch makes the line drop what it kept: the height rises by another 500, yet the stale
  // count stays where it was.
  object3d_touch(&typed[1]->base);
  ASSERT_TRUE(text_line_extent_heights(line_, &low, &high));
  EXPECT_EQ(text_line_stale_heights(), stale + 1);
  EXPECT_EQ(high, was_high + 1000);
}

TEST_F(TextLineTest, MinYAndPosition) {
  float y = 0;
  const vector start = {0, 33, 0};
  send_message(self(), kMsgSetPosition, nullptr, const_cast<vector*>(&start));
  // An empty line answers with its own y position.
  send_message(self(), kMsgLineGetMinY, nullptr, &y);
  EXPECT_EQ(y, 33);
  float target = 50;
  send_message(self(), kMsgLineSetMinY, nullptr, &target);
  EXPECT_EQ(line_->base.base.position.y, 50);  // empty: the line itself moves
  std::vector<letter*> typed = type(line_, "ab", {5, 10, 0});
  typed[1]->base.position.y = 8;  // a lowered letter
  // The write above went around the messages; sending the same position again tells the line about
  // it.
  send_message(&typed[1]->base.header, kMsgSetPosition, nullptr, &typed[1]->base.position);
  // The lowest letter is at 8, so all move up by 100 - 8 = 92: the second letter to 100 and the
  // first from 10 to 102.
  target = 100;
  send_message(self(), kMsgLineSetMinY, nullptr, &target);
  EXPECT_EQ(typed[1]->base.position.y, 100);
  EXPECT_EQ(typed[0]->base.position.y, 102);
}

// A line destroyed on its own leaves its letters alive, and out of it.
TEST_F(TextLineTest, DestroyAloneKeepsTheLetters) {
  std::vector<letter*> typed = type(line_, "xy", {0, 0, 0});
  send_message(self(), kMsgDestroy);
  // Cleared so that TearDown skips the line; it still destroys both letters through made_, which
  // relies on them being alive.
  line_ = nullptr;
  for (letter* l : typed) {
    EXPECT_EQ(l->base.parent, nullptr);
    EXPECT_EQ(l->line_index, -1);
    EXPECT_FALSE(l->base.header.flags & kFlagDeleted);
  }
}

int draw_values[8];
int draw_count = 0;
// The index wraps at eight so that a longer run stays inside the array, while draw_count goes on
// counting every call.
void record_draw_value(int v) { draw_values[draw_count++ % 8] = v; }

int letter_drawn(object*, void*, void*, void*) { return 0; }

TEST_F(TextLineTest, DrawColours) {
  virtual_device device = {};
  device.set_draw_value = record_draw_value;
  camera_view view = {{0, 0, 100, 100}, &device};
  const float window[2] = {100, 100};
  camera* cam = create_camera(nullptr, 0, window, 100, &view);
  send_message(self(), kMsgDraw, nullptr, cam);
  EXPECT_EQ(draw_count, 0);  // no letters: nothing
  type(line_, "a", {0, 0, 0});
  // Only the line's own drawing values are counted: its letters draw nothing.
  const method saved[2] = {Letter_Class->slots[kMsgDraw], Letter_Class->slots[kMsgHilite]};
  Letter_Class->slots[kMsgDraw] = Letter_Class->slots[kMsgHilite] = letter_drawn;
  struct row {
    int code;
    uint16_t flags;
    int value;
  } rows[] = {{kMsgDraw, 0, 135}, {kMsgHilite, 0, 150}, {kMsgErase, 0, 130},
              {kMsgDraw, kFlagOverlay, 1}, {kMsgHilite, kFlagOverlay, 2}, {kMsgErase, kFlagOverlay, 0}};
  for (const row& r : rows) {
    // Clears the overlay flag before setting the row's, so a plain row is not affected by an
    // overlay row and the other flags survive.
    line_->base.base.header.flags = static_cast<uint16_t>((line_->base.base.header.flags & ~kFlagOverlay) | r.flags);
    // Reset per row, so entry 0 is the value this row's message set.
    draw_count = 0;
    send_message(self(), r.code, nullptr, cam);
    EXPECT_EQ(draw_count, 1);
    EXPECT_EQ(draw_values[0], r.value) << r.code;
  }
  send_message(&cam->base.header, kMsgDestroy);
  // Reached even when a row fails, because the loop uses EXPECT; an ASSERT there would return
  // early and leave later tests with letters that draw nothing.
  Letter_Class->slots[kMsgDraw] = saved[0];
  Letter_Class->slots[kMsgHilite] = saved[1];
}

}  // namespace
}  // namespace orvane
