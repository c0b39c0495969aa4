// The gradient tool: set and get, the preview mesh against a bilinear blend
// computed here, bead selection with its colour tool, and accept reports.

#include "widget_test_support.h"
#include "widgets/api/tools_api.h"
#include "widgets/tools/colour_tool.h"
#include "widgets/tools/gradient_tool.h"

namespace widgettest {
namespace {

std::vector<std::vector<float>>& heard() {
  static std::vector<std::vector<float>> h;
  return h;
}
void gradient_heard(void* value) {
  const auto* v = static_cast<const float*>(value);
  heard().push_back(std::vector<float>(v, v + 12));
}
int marker = 0;
void marker_heard(void* argument) {
  if (argument == &marker) heard().push_back({-1});
}

// top-left red, top-right green, bottom-left blue, bottom-right white
const float kCorners[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1};

struct Gradient : WidgetTest {
  iris_window_demon* make() {
    heard().clear();
    ic* receivers = nullptr;
    add_callback_entry(&receivers, nullptr, marker_heard, &marker);
    add_callback_entry(&receivers, nullptr, gradient_heard, nullptr);
    iris_window_demon* g = create_grad_demon(120, 120, 0, 0, receivers, "Back", nullptr, nullptr, kCorners);
    add_demon(g, god);
    draw(g);
    return g;
  }
  static gradient_tool_state* state(demon* g) { return static_cast<gradient_tool_state*>(g->user_data); }
  static std::vector<float> value(demon* g) {
    float v[12];
    send_message(g, kMsgGetValue, nullptr, v);
    return std::vector<float>(v, v + 12);
  }
  static void press(demon* corner) { at(corner, 38, corner->box[0] + 10, corner->box[1] + 10); }
};

TEST_F(Gradient, MeshIsTheBilinearBlendOfTheCorners) {
  iris_window_demon* g = make();
  gradient_tool_state* t = state(g);
  const float *tl = kCorners, *tr = kCorners + 3, *bl = kCorners + 6, *br = kCorners + 9;
  for (int j = 0; j < kSideSamples; ++j)
    for (int k = 0; k < kSideSamples; ++k) {
      const float u = k / 20.0f, v = j / 20.0f;
      for (int c = 0; c < 3; ++c) {
        const float bottom = bl[c] + (br[c] - bl[c]) * u, top = tl[c] + (tr[c] - tl[c]) * u;
        EXPECT_NEAR(t->mesh_colours[3 * (21 * j + k) + c], bottom + (top - bottom) * v, 1e-5) << j << "," << k;
      }
    }
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(t->mesh_colours[3 * 0 + c], bl[c]);
    EXPECT_EQ(t->mesh_colours[3 * 20 + c], br[c]);
    EXPECT_EQ(t->mesh_colours[3 * 420 + c], tl[c]);
    EXPECT_EQ(t->mesh_colours[3 * 440 + c], tr[c]);
    EXPECT_NEAR(t->mesh_colours[3 * 220 + c], (tl[c] + tr[c] + bl[c] + br[c]) / 4, 1e-6);
  }
  // The preview's corner quads on the screen show the corner colours.
  EXPECT_EQ(t->mesh_positions[0], t->origin[0] + 32.0f);
  const float set[12] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 0.15f, 0.25f, 0.35f};
  send_message(g, kMsgSetValue, nullptr, const_cast<float*>(set));
  EXPECT_EQ(value(g), std::vector<float>(set, set + 12));
  for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(t->mesh_colours[3 * 440 + c], set[3 + c]);
  send_message(g, kMsgDestroy);
}

TEST_F(Gradient, BeadsEditThroughTheirColourToolAndAcceptReports) {
  iris_window_demon* g = make();
  gradient_tool_state* t = state(g);
  press(t->corners[0]);  // top-left, red
  ASSERT_NE(t->colour_tool, nullptr);
  float shown[3];
  send_message(t->colour_tool, kMsgGetValue, nullptr, shown);
  EXPECT_NEAR(shown[0], 1, 1e-6);
  EXPECT_NEAR(shown[1], 0, 1e-6);
  EXPECT_TRUE(heard().empty());
  // A second bead takes the colour being edited at once.
  press(t->corners[3]);  // bottom-right
  EXPECT_EQ(std::vector<float>(t->bottom_right, t->bottom_right + 3), (std::vector<float>{1, 0, 0}));
  EXPECT_FLOAT_EQ(t->mesh_colours[3 * 20], 1);
  EXPECT_FLOAT_EQ(t->mesh_colours[3 * 20 + 1], 0);
  // The colour tool's changes go live into both.
  float green[3] = {0, 1, 0};
  send_message(t->colour_tool, kMsgSetValue, nullptr, green);
  EXPECT_EQ(std::vector<float>(t->top_left, t->top_left + 3), (std::vector<float>{0, 1, 0}));
  EXPECT_EQ(std::vector<float>(t->bottom_right, t->bottom_right + 3), (std::vector<float>{0, 1, 0}));
  // Clicking a selected bead deselects it and keeps its colour.
  press(t->corners[3]);
  float blue[3] = {0, 0, 1};
  send_message(t->colour_tool, kMsgSetValue, nullptr, blue);
  EXPECT_EQ(std::vector<float>(t->bottom_right, t->bottom_right + 3), (std::vector<float>{0, 1, 0}));
  EXPECT_EQ(std::vector<float>(t->top_left, t->top_left + 3), (std::vector<float>{0, 0, 1}));
  // Closing the colour tool deselects all; the next selection opens a new one.
  send_message(t->colour_tool, kMsgDestroy);
  EXPECT_EQ(t->colour_tool, nullptr);
  EXPECT_EQ(t->selected, nullptr);
  press(t->corners[1]);
  EXPECT_NE(t->colour_tool, nullptr);
  // Accept: the entry with its own argument gets it, the other the value.
  send_message(t->inner, kMsgSpecial, t->yes_no, const_cast<char*>("Y"));
  ASSERT_EQ(heard().size(), 2u);
  EXPECT_EQ(heard()[0], std::vector<float>{-1});
  EXPECT_EQ(heard()[1], value(g));
  send_message(g, kMsgDestroy);
}

// A bead shows a ring while the cursor is over it, is picked only inside
// its current radius, and one that is not a corner's leaves its side.
TEST_F(Gradient, BeadsRingPickAndLeaveTheirSide) {
  iris_window_demon* g = make();
  gradient_tool_state* t = state(g);
  demon* bead = static_cast<corner_record*>(t->corners[0]->user_data)->bead_demon;
  auto* b = static_cast<bead_record*>(bead->user_data);
  // The ring is in the overlay: the bead's own square stays as drawn.
  auto square_corner = [&] {
    gl_set_win(g->window);
    uint8_t abgr[4] = {0, 0, 0, 0};
    const int x = bead->box[0] - g->box[0], y = bead->box[1] - g->box[1];
    gfx::lrectread(x, y, x, y, abgr);
    return gfx::abgr_word(abgr);
  };
  const uint32_t drawn = square_corner();
  at(bead, 43, b->centre[0], b->centre[1]);
  EXPECT_EQ(bead->hilited, 255);
  EXPECT_EQ(square_corner(), drawn);
  at(bead, 44, b->centre[0], b->centre[1]);
  EXPECT_EQ(bead->hilited, 0);
  struct pick_case {
    int selected, dx;
    bool picked;
  } picks[] = {{0, b->small_radius - 1, true}, {0, b->small_radius, false}, {1, b->small_radius, true},
               {1, b->large_radius, false}};
  for (const pick_case& c : picks) {
    send_message(bead, kMsgSpecial, nullptr, c.selected ? bead : nullptr);
    event e = record(21, b->centre[0] + c.dx, b->centre[1]);
    send_message(bead, kMsgPick, nullptr, &e);
    EXPECT_EQ(e.picked == bead, c.picked) << c.selected << " " << c.dx;
  }
  send_message(bead, kMsgSpecial, nullptr, nullptr);
  // A cyan bead in the middle of the left side, then removed again.
  auto* left = static_cast<side_record*>(t->sides[0]->user_data);
  float cyan[3] = {0, 1, 1};
  bead_record middle{};
  middle.colour = cyan;
  demon* extra = create_bead_demon(t->sides[0], 20, &middle);
  insert_bead(&left->beads, extra, 0.5f);
  make_knotlist(left);
  ASSERT_EQ(left->count, 3);
  EXPECT_EQ(left->knots[1].position, 0.5f);
  send_message(extra, kMsgDestroy);
  ASSERT_EQ(left->count, 2);
  for (bead_node* n = left->beads; n; n = n->next) EXPECT_NE(n->bead, extra);
  EXPECT_EQ(left->knots[1].position, 1.0f);
  // A corner bead stays.
  send_message(bead, kMsgDestroy);
  EXPECT_EQ(t->corners[0]->first_kid, bead);
  send_message(g, kMsgDestroy);
}

TEST_F(Gradient, AdderOpensTheToolAndHandsTheValueOnAccept) {
  heard().clear();
  Widget g = addGradientTool(150, 150, 0, 0, "Surface", gradient_heard, nullptr, nullptr, nullptr, kCorners);
  ASSERT_NE(g, nullptr);
  EXPECT_TRUE(isPoppedWidget(g));
  gradient_tool_state* t = state(g);
  send_message(t->inner, kMsgSpecial, t->yes_no, const_cast<char*>("Y"));
  ASSERT_EQ(heard().size(), 1u);
  EXPECT_EQ(heard()[0], std::vector<float>(kCorners, kCorners + 12));
  grad_demon_destroy(g);  // its destroy procedure only pushes it away
}

TEST(GradientKnots, BeadsSortAndSampleAlongTheirSide) {
  bead_node* list = nullptr;
  demon a{}, b{}, c{};
  insert_bead(&list, &b, 1.0f);
  insert_bead(&list, &a, 0.0f);
  insert_bead(&list, &c, 0.5f);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->bead, &a);
  EXPECT_EQ(list->next->bead, &c);
  EXPECT_EQ(list->next->next->bead, &b);
  EXPECT_EQ(unlink_bead(&list, &c), 1);
  EXPECT_EQ(unlink_bead(&list, &c), 0);
  unlink_bead(&list, &a);
  unlink_bead(&list, &b);
  EXPECT_EQ(list, nullptr);
  const knot knots[3] = {{0, 0, 0, 0}, {1, 1, 1, 0.5f}, {0, 0, 1, 1}};
  float samples[kSideSamples * 3];
  sample_knotlist(samples, knots, 3);
  EXPECT_FLOAT_EQ(samples[0], 0);
  EXPECT_FLOAT_EQ(samples[3 * 5], 0.5f);
  EXPECT_FLOAT_EQ(samples[3 * 10], 1);
  EXPECT_FLOAT_EQ(samples[3 * 15], 0.5f);
  EXPECT_FLOAT_EQ(samples[3 * 20 + 2], 1);
}

}  // namespace
}  // namespace widgettest
