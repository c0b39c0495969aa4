// The position dialog's commands in TEXT mode (on the layout) and in the
// keyframer's modes (through block agents made by direct calls), and the
// dialog's own controls on the started editor.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/demon_names.h"
#include "layout_fixture.h"
#include "scene/generic_agent.h"
#include "scene/transform_key.h"
#include "startup_fixture.h"
#include "text/block_agent.h"
#include "titler/editor/current_block.h"
#include "titler/editor/position_dialog.h"
#include "titler/editor/snap.h"
#include "titler/editor/titler_services.h"
#include "widgets/api/widget_api.h"

namespace orvane::testing_fixtures {
namespace {

using namespace layout;

// Both are globals so that the lambdas in SetUp can reach them without a capture. SetUp resets
// them, so no count or object carries over from one test to the next.
int refreshes = 0;
object* keyframer_object = nullptr;

// The common answer of the three measuring helpers below, so that tests compare edges and centres
// in the same way whichever rule did the measuring.
struct box2 {
  float min_x, min_y, max_x, max_y;
  float cx() const { return (min_x + max_x) / 2; }
  float cy() const { return (min_y + max_y) / 2; }
};

// Stands in for the keyframer: its services count the refreshes asked for and answer the object a
// test has put in keyframer_object. A test works in TEXT mode until it calls enter_moves_mode,
// after which the same commands go through the block agents.
class Position : public LayoutTest {
 protected:
  void SetUp() override {
    LayoutTest::SetUp();
    // GTEST_SKIP in the base's SetUp returns from that function alone, so the skip has to be
    // tested here before the editor is used.
    if (IsSkipped()) return;
    setQuibBatchMode();
    refreshes = 0;
    keyframer_object = nullptr;
    keyframer_services k = {};
    k.update_object_geometry_data = [] { ++refreshes; };
    k.get_curr_keyframe_object = [] { return keyframer_object; };
    saved_keyframer_ = install_keyframer_services(k);
    // The agents' own set, as moves mode uses it.
    send_message(create_generic_agent(nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr), kMsgDestroy);
  }
  // GoogleTest calls this even after a SetUp that skipped, when saved_keyframer_ is still empty.
  // The fonts are tested first so that the empty services are not installed.
  void TearDown() override {
    if (!ORVANE_TEST_HAVE_FONTS) return;
    install_keyframer_services(saved_keyframer_);
    LayoutTest::TearDown();
  }

  // The current block with these margins and text.
  text_block* first_block(float left, float right, const std::string& text) {
    set_margins(left, right);
    type(text);
    return block();
  }
  // A new block below the others, current and selected alone, with its own
  // margins and text.
  text_block* new_block(float left, float right, const std::string& text) {
    // The new column has to come first, because the margins and the typing go to the current
    // block.
    titler_new_column(&t());
    set_margins(left, right);
    type(text);
    return block();
  }
  // The flag itself travels in the message's pointer argument, not the address of one. The step
  // through intptr_t widens the int to pointer size.
  static void select(text_block* b, int on) {
    send_message(obj(b), kMsgSetSelected, nullptr, reinterpret_cast<void*>(static_cast<intptr_t>(on)));
  }
  // What TEXT mode centres: margins across, the letters' extent up.
  static box2 centring_box(text_block* b) {
    extent e{};
    text_block_get_local_extent(b, nullptr, &e);
    vector l{}, r{};
    send_message(&b->left_margin->header, kMsgGetPosition, nullptr, &l);
    send_message(&b->right_margin->header, kMsgGetPosition, nullptr, &r);
    // The letters' own width plays no part: margins at 100 and 300 give a cx of 200 however short
    // the text is.
    return {l.x, e.min_y, r.x, e.max_y};
  }
  // What TEXT mode aligns: the block's extent (margins across, the lines'
  // font boxes up).
  static box2 layout_box(text_block* b) {
    extent e{};
    send_message(obj(b), kMsgGetExtent, nullptr, &e);
    return {e.min_x, e.min_y, e.max_x, e.max_y};
  }
  // Moves mode's box: the local extent carried by the block's transform.
  static box2 moved_box(text_block* b) {
    extent e{};
    text_block_get_local_extent(b, nullptr, &e);
    // Two opposite corners are enough as long as the transform moves, scales or mirrors, and fmin
    // and fmax put mirrored corners back in order. A rotation would need four corners: turned by
    // 45 degrees, (0,0) and (1,1) end up on one axis and the box loses its width.
    vector lo{e.min_x, e.min_y, 0}, hi{e.max_x, e.max_y, 0}, a, c;
    matrix_multiply_vector(b->base.base.local, &lo, &a);
    matrix_multiply_vector(b->base.base.local, &hi, &c);
    return {std::fmin(a.x, c.x), std::fmin(a.y, c.y), std::fmax(a.x, c.x), std::fmax(a.y, c.y)};
  }
  // The view's centre in the world.
  vector view_centre() {
    // The box holds a corner and then a size, in pixels. The halves are whole numbers, so a width
    // of 645 adds 322; the expected centre has to be rounded in this way before it is turned into
    // world units.
    const int16_t* b = t().event_demon->box;
    const vector s{static_cast<float>(b[0] + b[2] / 2), static_cast<float>(b[1] + b[3] / 2), 0};
    vector w{};
    camera_screen_to_world(&s, t().edit_camera, &w);
    return w;
  }
  // Every block so far gets its agent in the edit window, as in moves mode.
  void enter_moves_mode() {
    // Call this after the blocks are made: it walks the live blocks once, so a block created later
    // has no agent.
    t().keyboard_mode = 0;
    for (object* o = t().block_set->live; o; o = o->next)
      add_block_agent(Generic_Agent_Set, reinterpret_cast<text_block*>(o), t().edit_view_demon, &slot_);
  }
  // Looks through the direct children of the event demon. Children that carry no block agent data
  // are passed over before their block is read, and a block without an agent gives null.
  generic_agent* agent_of(text_block* b) {
    for (demon* d = t().event_demon->first_kid; d; d = d->next_sibling)
      if (block_agent_data_of(d) && block_agent_data_of(d)->block == b) return static_cast<generic_agent*>(d);
    return nullptr;
  }
  // The command's messages (batch mode sends them to standard error).
  template <typename F>
  std::string messages_of(F f) {
    // An empty answer means that the command printed nothing at all to standard error. Calls must
    // not be nested, since GoogleTest allows one capture of the stream at a time.
    testing::internal::CaptureStderr();
    f();
    return testing::internal::GetCapturedStderr();
  }

  object* slot_ = nullptr;
  keyframer_services saved_keyframer_ = {};
};

// Weights for x and y: a 1 centres along that axis, a 0 leaves it alone.
const float kX[2] = {1, 0}, kY[2] = {0, 1}, kXY[2] = {1, 1};

TEST_F(Position, TextModeCentringMovesTheLayoutAndTheCursorAlongOneAxisAtATime) {
  text_block* b = first_block(100, 300, "ab\rcd");
  const vector line = position(obj(first_line(b)));
  const vector cursor = t().insertion_point;
  const extent anchor = b->base.base.bounds;
  const box2 before = centring_box(b);
  const vector target = view_centre();

  titler_center_selected_blocks(&t(), kX);
  // One shift has to show up everywhere. With the box centred on 200 and the view on 360, dx is
  // 160, and the first line, the cursor, the block's bounds and its drag offset must all have gone
  // 160 to the right.
  const float dx = target.x - before.cx();
  box2 after = centring_box(b);
  EXPECT_NEAR(after.cx(), target.x, 1e-3);
  EXPECT_FLOAT_EQ(after.cy(), before.cy());
  EXPECT_NEAR(position(obj(first_line(b))).x, line.x + dx, 1e-3);
  EXPECT_FLOAT_EQ(position(obj(first_line(b))).y, line.y);
  EXPECT_NEAR(t().insertion_point.x, cursor.x + dx, 1e-3);
  EXPECT_FLOAT_EQ(t().insertion_point.y, cursor.y);
  EXPECT_NEAR(b->base.base.bounds.min_x, anchor.min_x + dx, 1e-3);
  EXPECT_NEAR(b->drag_offset.x, dx, 1e-3);
  EXPECT_EQ(b->display_list, -1);

  titler_center_selected_blocks(&t(), kY);
  // Measured from the box after the x move, so dy is the second command's own share.
  const float dy = target.y - after.cy();
  after = centring_box(b);
  EXPECT_NEAR(after.cx(), target.x, 1e-3);
  EXPECT_NEAR(after.cy(), target.y, 1e-3);
  EXPECT_NEAR(t().insertion_point.y, cursor.y + dy, 1e-3);
  EXPECT_NEAR(b->drag_offset.y, dy, 1e-3);
  EXPECT_EQ(refreshes, 0) << "TEXT mode leaves the keyframer's panel alone";
}

TEST_F(Position, TextModeCentresOnlySelectedBlocksButAllBlocksOnTheCentreLine) {
  text_block* a = first_block(20, 200, "one");
  text_block* b = new_block(300, 700, "two");
  text_block* c = new_block(100, 150, "three");
  // new_block left c current and selected alone. Selecting b instead keeps c current, which
  // separates the two roles: the cursor is in c, but the command must follow the selection.
  select(c, 0);
  select(b, 1);
  const box2 ca = centring_box(a), cc = centring_box(c);
  const vector cursor = t().insertion_point;
  titler_center_selected_blocks(&t(), kXY);
  EXPECT_NEAR(centring_box(b).cx(), view_centre().x, 1e-3);
  EXPECT_FLOAT_EQ(centring_box(a).cx(), ca.cx());
  EXPECT_FLOAT_EQ(centring_box(c).cy(), cc.cy());
  EXPECT_FLOAT_EQ(t().insertion_point.x, cursor.x) << "the cursor is in the unselected current block";

  // The selection no longer counts here, so a and c move as well, but along x alone.
  titler_center_all_blocks(&t(), kX);
  for (text_block* x : {a, b, c}) EXPECT_NEAR(centring_box(x).cx(), view_centre().x, 1e-3);
  EXPECT_FLOAT_EQ(centring_box(c).cy(), cc.cy());
}

TEST_F(Position, TextModeAlignsSelectedBlocksToTheCurrentOne) {
  // The reference has two lines and wide margins, b one line and narrow margins, so that edges and
  // centres of the two blocks differ before aligning.
  text_block* a = first_block(50, 670, "reference\rblock");
  text_block* b = new_block(200, 400, "b");
  select(b, 1);
  select(a, 1);
  // new_block made b the current block, and selecting a does not change that. In TEXT mode the
  // current block is the reference, so it is set by hand.
  t().current_block = a;
  const vector cursor = t().insertion_point;
  struct alignment {
    const char* name;
    // The first two weights choose the axis and, by their sign, the edge: -1 is left or bottom, 1
    // is right or top. A third weight of 1 lines up the centres instead, so {1, 0, 1} is centres
    // along x.
    float weights[3];
    float (*edge)(const box2&);
    bool moves_x;
  };
  const alignment cases[] = {
      {"align left", {-1, 0, 0}, [](const box2& x) { return x.min_x; }, true},
      {"align top", {0, 1, 0}, [](const box2& x) { return x.max_y; }, false},
      {"align right", {1, 0, 0}, [](const box2& x) { return x.max_x; }, true},
      {"align bottom", {0, -1, 0}, [](const box2& x) { return x.min_y; }, false},
      {"align centers X", {1, 0, 1}, [](const box2& x) { return x.cx(); }, true},
      {"align centers Y", {0, 1, 1}, [](const box2& x) { return x.cy(); }, false},
  };
  for (const alignment& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases run on the same two blocks one after another, so b starts where the last case left
    // it and has to be measured again.
    const box2 before = layout_box(b), reference = layout_box(a);
    const std::string said = messages_of([&] { titler_align_selected_blocks(&t(), c.weights); });
    EXPECT_EQ(said, "");
    const box2 after = layout_box(b);
    EXPECT_NEAR(c.edge(after), c.edge(reference), 1e-3);
    EXPECT_FLOAT_EQ(c.moves_x ? after.cy() : after.cx(), c.moves_x ? before.cy() : before.cx());
    EXPECT_FLOAT_EQ(layout_box(a).cx(), reference.cx());
    EXPECT_FLOAT_EQ(layout_box(a).cy(), reference.cy());
  }
  // The cursor goes with the current block a, which is the reference and stays put.
  EXPECT_FLOAT_EQ(t().insertion_point.x, cursor.x);
  EXPECT_FLOAT_EQ(t().insertion_point.y, cursor.y);
  // One selected block is no error in TEXT mode.
  select(b, 0);
  EXPECT_EQ(messages_of([&] { titler_align_selected_blocks(&t(), cases[0].weights); }), "");
}

TEST_F(Position, CentreViewAndSnapCamera) {
  camera* cam = t().edit_camera;
  const box2 b = layout_box(first_block(100, 300, "ab"));
  titler_center_view(&t());
  EXPECT_FLOAT_EQ(cam->base.position.x, b.cx());
  EXPECT_FLOAT_EQ(cam->base.position.y, b.cy());
  EXPECT_EQ(cam->base.position.z, 1000);

  // Kept so that the rest of the test runs with a current block again.
  text_block* current = t().current_block;
  t().current_block = nullptr;
  EXPECT_NE(messages_of([&] { titler_center_view(&t()); }).find("Must pick a block on which to center view."),
            std::string::npos);
  t().current_block = current;

  // Grid snap is off; the camera snaps all the same.
  const vector at{360, 243, 1000};
  send_message(&cam->base.header, kMsgSetPosition, nullptr, const_cast<vector*>(&at));
  t().grid_snap = 0;
  t().grid_size = 25;
  // Each coordinate goes to the nearest multiple of 25: 360 / 25 is 14.4, which gives 14 * 25 =
  // 350, and 243 / 25 is 9.72, which gives 10 * 25 = 250. The pair covers rounding down and up.
  titler_snap_camera(&t());
  EXPECT_EQ(cam->base.position.x, 350);
  EXPECT_EQ(cam->base.position.y, 250);
  // Counted from the start of the test: two centre view calls in TEXT mode and one snap make a
  // single refresh.
  EXPECT_EQ(refreshes, 1);
  // A grid size a title file brought as 0 leaves the camera.
  t().grid_size = 0;
  titler_snap_camera(&t());
  EXPECT_EQ(cam->base.position.x, 350);
  EXPECT_EQ(cam->base.position.y, 250);
}

TEST_F(Position, AgentCentringMovesTheTransformNotTheLayout) {
  text_block* a = first_block(100, 300, "ab");
  text_block* b = new_block(100, 300, "cd");
  enter_moves_mode();
  generic_agent* ga = agent_of(a);
  generic_agent* gb = agent_of(b);
  ASSERT_NE(ga, nullptr);
  ASSERT_NE(gb, nullptr);
  select(a, 0);
  select(b, 1);
  // Taken from the layout, which must not change here: in moves mode the block's matrix carries
  // the move.
  const vector line = position(obj(first_line(b)));
  const box2 left_alone = moved_box(a);

  titler_center_selected_blocks(&t(), kX);
  const box2 after = moved_box(b);
  EXPECT_NEAR(after.cx(), view_centre().x, 1e-3);
  EXPECT_FLOAT_EQ(position(obj(first_line(b))).x, line.x) << "the layout stays";
  EXPECT_EQ(b->drag_offset.x, 0);
  float g[16];
  send_message(gb, kMsgAgentGetGeometry, nullptr, g);
  // The agent writes its geometry into the floats, read here as a transform_state. Its position
  // must agree with elements 12 and 13 of the block's matrix, which hold the x and y translation;
  // otherwise agent and block would disagree about where the block is.
  const transform_state& s = *reinterpret_cast<transform_state*>(g);
  EXPECT_FLOAT_EQ(s.position.x, b->base.base.local[12]);
  EXPECT_FLOAT_EQ(s.position.y, b->base.base.local[13]);
  EXPECT_FLOAT_EQ(moved_box(a).cx(), left_alone.cx());

  // a is not selected, and the call before left it alone, but this command takes it too.
  titler_center_all_blocks(&t(), kY);
  EXPECT_NEAR(moved_box(a).cy(), view_centre().y, 1e-3);
  EXPECT_NEAR(moved_box(b).cy(), view_centre().y, 1e-3);
  EXPECT_EQ(refreshes, 1);

  // A selected block without an agent is no block to centre.
  select(b, 0);
  // Made after enter_moves_mode, so c has no agent. It is the one selected block, which leaves the
  // command nothing to work on.
  text_block* c = new_block(0, 100, "e");
  select(c, 1);
  EXPECT_NE(messages_of([&] { titler_center_selected_blocks(&t(), kXY); }).find("Must pick a block to center."),
            std::string::npos);
}

TEST_F(Position, AgentAlignmentFollowsTheKeyframersCurrentBlock) {
  text_block* a = first_block(50, 670, "reference");
  text_block* b = new_block(200, 400, "b");
  enter_moves_mode();
  ASSERT_NE(agent_of(a), nullptr);
  ASSERT_NE(agent_of(b), nullptr);
  select(a, 1);
  select(b, 1);
  // b was made last and is the titler's current block, but in moves mode the reference is the
  // object the keyframer's service answers, so b has to move to a.
  keyframer_object = obj(a);
  const box2 reference = moved_box(a), before = moved_box(b);
  const float right[3] = {1, 0, 0};
  EXPECT_EQ(messages_of([&] { titler_align_selected_blocks(&t(), right); }), "");
  // The agents measure the letters, not the margins.
  EXPECT_NEAR(moved_box(b).max_x, reference.max_x, 1e-3);
  EXPECT_FLOAT_EQ(moved_box(b).cy(), before.cy());
  EXPECT_FLOAT_EQ(moved_box(a).cx(), reference.cx());

  // This leaves b as the one selected block, which is refused here, while TEXT mode accepts a
  // single block without a message.
  select(a, 0);
  EXPECT_NE(messages_of([&] { titler_align_selected_blocks(&t(), right); })
                .find("Must have at least two text blocks selected to align."),
            std::string::npos);
}

TEST_F(Position, AgentCentreViewWantsABlockAsTheKeyframersObject) {
  text_block* a = first_block(100, 300, "ab");
  enter_moves_mode();
  ASSERT_NE(agent_of(a), nullptr);
  const char* refused = "Must pick a block on which to center view.";
  // Both ways of having no block are tried: no object at all, and an object of another kind, the
  // camera.
  for (object* o : {static_cast<object*>(nullptr), &t().edit_camera->base.header}) {
    keyframer_object = o;
    EXPECT_NE(messages_of([&] { titler_center_view(&t()); }).find(refused), std::string::npos);
  }
  // A refused command must not refresh the panel, so the later count of 1 belongs to the call that
  // succeeds.
  EXPECT_EQ(refreshes, 0);
  keyframer_object = obj(a);
  // Changes the x translation in the matrix and leaves the layout as it is, so centring on the
  // layout's box would miss.
  a->base.base.local[12] = 40;  // moved in moves mode
  const box2 b = moved_box(a);
  titler_center_view(&t());
  EXPECT_NEAR(t().edit_camera->base.position.x, b.cx(), 1e-3);
  EXPECT_NEAR(t().edit_camera->base.position.y, b.cy(), 1e-3);
  EXPECT_EQ(refreshes, 1);
}

TEST_F(Position, CentrePinPutsTheShownPushpinAtTheBlockCentre) {
  text_block* a = first_block(100, 300, "ab");
  enter_moves_mode();
  generic_agent* ga = agent_of(a);
  ASSERT_NE(ga, nullptr);
  EXPECT_EQ(messages_of([&] { titler_center_pin(&t()); }), "") << "no block shows its handles";
  // Selecting the agent brings up its handles. The pushpin is read after the handle count has been
  // asserted, so a block without handles ends the test first.
  send_message(ga, kMsgAgentSelect);
  block_agent_data* d = block_agent_data_of(ga);
  ASSERT_GT(d->handle_count, 0);
  object* pin = d->pushpin->target;
  const vector off{0, 0, 0};
  // Puts the pin at the origin, away from the block's centre, so that it cannot pass by already
  // being in the right place.
  send_message(pin, kMsgSetPosition, nullptr, const_cast<vector*>(&off));
  a->base.base.local[12] = 30;
  titler_center_pin(&t());
  const box2 b = moved_box(a);
  vector at{};
  send_message(pin, kMsgGetPosition, nullptr, &at);
  EXPECT_NEAR(at.x, b.cx(), 1e-3);
  EXPECT_NEAR(at.y, b.cy(), 1e-3);
}

// Runs on a started editor and not on the Position fixture, so it has to test for the fonts itself
// before starting.
TEST(PositionDialog, ControlsSetTheSnapFields) {
  if (!ORVANE_TEST_HAVE_FONTS) GTEST_SKIP() << "no built fonts";
  ASSERT_EQ(startup_test::start_titler(), 0);
  titler* t = the_titler;
  auto* dialog = reinterpret_cast<demon*>(get_named_object("grids window"));
  ASSERT_NE(dialog, nullptr);
  struct toggle_field {
    Widget toggle;
    int16_t* field;
  };
  // Each toggle is paired with the titler field it drives. The fields hold 255 for on, not 1, and
  // start at 0.
  for (const toggle_field& c : {toggle_field{t->grid_snap_toggle, &t->grid_snap},
                                toggle_field{t->grid_draw_toggle, &t->grid_draw},
                                toggle_field{t->rotation_snap_toggle, &t->rotation_snap}}) {
    ASSERT_NE(c.toggle, nullptr);
    EXPECT_EQ(*c.field, 0);
    send_message(c.toggle, kMsgToggleOn);
    EXPECT_EQ(*c.field, 255);
    send_message(c.toggle, kMsgToggleOff);
    EXPECT_EQ(*c.field, 0);
  }
  float v = 0;
  // Read from the controls, not from the titler's fields, so this checks what the dialog shows
  // after start-up.
  getWidgetValue(t->grid_size_value, &v);
  EXPECT_EQ(v, 25);
  getWidgetValue(t->rotation_value, &v);
  EXPECT_EQ(v, 45);
  EXPECT_EQ(getEnabledWidget(t->center_pin_toggle), 0);
  // Shown, the fields hand their new values on; a rotation of 0 leaves
  // snap off.
  popWidget(dialog);
  float size = 40, step = 0;
  send_message(t->grid_size_value, kMsgSetValue, nullptr, &size);
  send_message(t->rotation_value, kMsgSetValue, nullptr, &step);
  EXPECT_EQ(t->grid_size, 40);
  EXPECT_EQ(t->rotation_step, 0);
  // The field alone does not turn snapping on: even at 255 the answer is 0 while the rotation step
  // is 0.
  t->rotation_snap = 255;
  EXPECT_EQ(titler_rotate_snap_on(t), 0);
}

}  // namespace
}  // namespace orvane::testing_fixtures
