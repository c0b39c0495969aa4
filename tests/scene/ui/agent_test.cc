/*
 * Checks agents, which stand for scene objects inside a view: they take a screen box from the
 * object's projected extent, answer picks and clicks, and go away with their object. Nearly
 * everything is driven through send_message, with an event record or a pointer as the last
 * argument, and the effect is read from fields, from the count of live agents or from the shared
 * journal. The boxed test objects and the small procedures here write to that journal, so tests
 * clear it between steps. Agents form trees through parent, first_kid and next_sibling; the tests
 * link these by hand and cut sibling links before destroying agents singly.
 */
#include "scene/agent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "scene/generic_agent.h"
#include "scene/ui/scene_ui_support.h"
#include "scene/view_demon.h"

namespace orvane {
namespace {

using sceneui::boxed;
using sceneui::journal;

object* obj(generic_object3d* g) { return &g->base.header; }

// A receiver for the agents' click lists.
int clicked(object*, void*, void*, void*) {
  journal().push_back("clicked");
  return 0;
}

// Gives each test a camera with a 100 by 100 window, a view demon placed in the toolkit's window,
// and a listener for fired lists. The listener is never added to the window, so TearDown destroys
// it itself, before the toolkit's own teardown.
class Agents : public sceneui::ToolkitTest {
 protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    const float w[2] = {100, 100};
    camera_view view = {{0, 0, 100, 100}, nullptr};
    cam = create_camera(nullptr, 0, w, 500, &view);
    vd = create_view_demon(nullptr, cam, 400, 300);
    add_demon(vd, window);
    listener = create_generic_demon(nullptr, 1, 1);
    // The slot that answers kMsgSpecial, the message click_list puts in its entry; a fired list
    // thus ends in the journal as "clicked".
    listener->procedures[kGenSpecial] = clicked;
  }
  void TearDown() override {
    send_message(listener, kMsgDestroy);
    sceneui::ToolkitTest::TearDown();
  }
  // Builds a new list on each call, because a list passed to an agent is freed by its default
  // destroy. Two agents must not share one.
  ic* click_list() {
    ic* list = nullptr;
    add_ic(&list, nullptr, listener, kMsgSpecial, nullptr);
    return list;
  }
  camera* cam = nullptr;
  view_demon* vd = nullptr;
  generic_demon* listener = nullptr;
};

TEST_F(Agents, BoxesFromProjectedExtents) {
  // A box is left, top, width, height. The corner is cut toward zero, while the size is rounded
  // from the unrounded difference: 10.7 to 30.1 gives left 10 and width 19, and -3.5 to -1.0 gives
  // left -3 and width 3. An extent with NaN or infinity gives the lowest corner and an empty size.
  struct row {
    extent e;
    int16_t box[4];
  } table[] = {
      {{10.7f, 20.2f, 0, 30.1f, 25.9f, 0}, {10, 20, 19, 6}},
      {{-3.5f, -1.5f, 0, -1.0f, 2.0f, 0}, {-3, -1, 3, 4}},
      // Far off screen: held to the 16-bit range, not wrapped onto it.
      {{1e6f, -1e6f, 0, 1e6f + 5, -1e6f + 5, 0}, {32767, -32768, 5, 5}},
      {{NAN, 0, 0, 1, 1, 0}, {-32768, -32768, 0, 0}},
      {{0, 0, 0, INFINITY, 1, 0}, {-32768, -32768, 0, 0}},
  };
  // A copy, so that the identity projection does not reach the fixture's own camera.
  camera c = *cam;
  sceneui::identity_camera(&c);
  for (const row& r : table) {
    int16_t box[4];
    agent_screen_box(&r.e, &c, box);
    EXPECT_EQ(std::vector<int16_t>(box, box + 4), std::vector<int16_t>(r.box, r.box + 4)) << r.e.min_x;
  }
}

TEST_F(Agents, TypeOneAgentsHideOutsideTheWindowAndPassPicksOn) {
  boxed far{"far", {100, -10, 0, 120, 10, 0}};
  boxed near{"near", {-10, -10, 0, 10, 10, 0}};
  vector p = {0, 0, 500};
  send_message(&cam->base.header, kMsgSetPosition, nullptr, &p);
  // Both agents stand for an object far to the side and differ in the type argument alone: type 1
  // is hidden when its box is set, type 0 stays visible.
  agent* hidden = create_agent(nullptr, obj(sceneui::make_boxed(&far)), nullptr, vd, 1, 255, nullptr);
  agent* shown = create_agent(nullptr, obj(sceneui::make_boxed(&far)), nullptr, vd, 0, 255, nullptr);
  agent* middle = create_agent(nullptr, obj(sceneui::make_boxed(&near)), nullptr, vd, 0, 255, nullptr);
  ASSERT_STREQ(Agent_Class->name, "Agent ");
  for (agent* a : {hidden, shown, middle}) send_message(a, kMsgAgentSetBox);
  EXPECT_FALSE(hidden->flags & kFlagVisible);
  EXPECT_TRUE(shown->flags & kFlagVisible);

  // An invisible agent picks nothing itself and asks its followers.
  hidden->next_sibling = middle;
  middle->next_sibling = nullptr;
  event pick{};
  // One pixel inside the corner, so the point surely falls in the box.
  pick.x = static_cast<int16_t>(middle->box[0] + 1);
  pick.y = static_cast<int16_t>(middle->box[1] + 1);
  send_message(hidden, kMsgPick, nullptr, &pick);
  EXPECT_EQ(pick.picked, middle);
  // With the agent itself as third argument the pick is not passed to the followers. The record
  // still held middle from the call before, so the null also shows that an old hit is cleared.
  send_message(hidden, kMsgPick, hidden, &pick);
  EXPECT_EQ(pick.picked, nullptr);

  // A camera of another type never hides an agent.
  int16_t type = 1;
  send_message(&cam->base.header, kMsgCameraSetType, nullptr, &type);
  // Visibility is worked out anew whenever the box is set; the hidden flag from before does not
  // stick.
  send_message(hidden, kMsgAgentSetBox);
  EXPECT_TRUE(hidden->flags & kFlagVisible);
  hidden->next_sibling = nullptr;
  for (agent* a : {hidden, shown, middle}) send_message(a, kMsgDestroy);
}

TEST_F(Agents, ClicksHilitesEnablingAndObjectDestroy) {
  boxed b{"b", {-10, -10, 0, 10, 10, 0}};
  generic_object3d* target = sceneui::make_boxed(&b);
  object* slot = nullptr;
  // The agent keeps the address of slot and, on a click that fires its list, stores its object
  // there. The slot must therefore outlive the agent's clicks.
  agent* silent = create_agent(nullptr, obj(target), &slot, vd, 0, 255, nullptr);
  event click{};
  click.code = kMsgButton1Down;
  send_message(silent, kMsgButton1Down, nullptr, &click);
  EXPECT_EQ(slot, nullptr) << "no list: the click fires nothing";

  agent* a = create_agent(nullptr, obj(target), &slot, vd, 0, 255, click_list());
  send_message(a, kMsgButton1Down, nullptr, &click);
  EXPECT_EQ(slot, obj(target));
  EXPECT_EQ(journal(), std::vector<std::string>{"clicked"});

  journal().clear();
  event in{};
  in.code = kMsgBoxIn;
  send_message(a, kMsgBoxIn, nullptr, &in);
  in.code = kMsgBoxOut;
  send_message(a, kMsgBoxOut, nullptr, &in);
  // Entries name the object, the action and the camera: entering the box highlights b and leaving
  // it undoes that.
  EXPECT_EQ(journal(), (std::vector<std::string>{"b h cam", "b u cam"}));

  // Disabled: no highlight, no fired list.
  journal().clear();
  slot = nullptr;
  send_message(a, kMsgAgentDisable);
  send_message(a, kMsgBoxIn, nullptr, &in);
  send_message(a, kMsgButton1Down, nullptr, &click);
  EXPECT_TRUE(journal().empty());
  EXPECT_EQ(slot, nullptr);

  // 71 with a propagating record enables every following sibling.
  silent->enabled = 0;
  a->next_sibling = silent;
  silent->next_sibling = nullptr;
  event all{};
  all.code = kMsgAgentEnable;
  all.propagate = 255;
  send_message(a, kMsgAgentEnable, nullptr, &all);
  EXPECT_EQ(a->enabled, 255);
  EXPECT_EQ(silent->enabled, 255);

  // 73 for an object nobody stands for changes nothing.
  boxed other{"other", {}};
  object* unknown = obj(sceneui::make_boxed(&other));
  // The object is passed through a pointer to a pointer, because the handler reports back through
  // it: it is set to null once an agent was destroyed and left as it was when none matched.
  object* wanted = unknown;
  send_message(a, kMsgAgentObjectDestroy, nullptr, &wanted);
  EXPECT_EQ(wanted, unknown);
  // ...and destroys the agent of a nested object.
  agent* nested = create_agent(nullptr, unknown, nullptr, vd, 0, 255, nullptr);
  // The wanted agent is a kid of a's sibling, so the search has to go along the row and then down.
  // Destroying it must also clear the parent's first_kid, or silent would keep a dangling kid.
  silent->first_kid = nested;
  nested->parent = silent;
  const int before = num_objects_set(Agent_Set);
  send_message(a, kMsgAgentObjectDestroy, nullptr, &wanted);
  EXPECT_EQ(wanted, nullptr);
  EXPECT_EQ(num_objects_set(Agent_Set), before - 1);
  EXPECT_EQ(silent->first_kid, nullptr);
  a->next_sibling = nullptr;
  send_message(a, kMsgDestroy);
  send_message(silent, kMsgDestroy);
}

// A view of very many letters: the search walks its row of agents without
// a stack frame per agent, and the agent at the far end is found.
TEST_F(Agents, ObjectDestroyReachesTheEndOfAVeryLongRow) {
  constexpr int kCount = 200000;
  boxed b{"b", {0, 0, 0, 1, 1, 0}};
  object* shared = obj(sceneui::make_boxed(&b));
  boxed last{"last", {0, 0, 0, 1, 1, 0}};
  object* far = obj(sceneui::make_boxed(&last));
  demon* area = create_demon(nullptr, 10, 10, nullptr);
  // Linked by hand: the row is the subject here, not its building.
  for (int i = 0; i < kCount; ++i) {
    agent* a = create_agent(nullptr, i == 0 ? far : shared, nullptr, vd, 1, 255, nullptr);
    a->parent = area;
    a->next_sibling = area->first_kid;
    area->first_kid = a;
  }
  const int before = num_objects_set(Agent_Set);
  object* wanted = far;
  send_message(area->first_kid, kMsgAgentObjectDestroy, nullptr, &wanted);
  EXPECT_EQ(wanted, nullptr);
  EXPECT_EQ(num_objects_set(Agent_Set), before - 1);
  // All remaining agents stand for shared, yet the count drops by one: each listed object costs
  // only the first agent that matches.
  agent_objects_destroy(area->first_kid, {shared});
  EXPECT_EQ(num_objects_set(Agent_Set), before - 2);
  // The propagating record carries the destroy from the area to the 199998 agents still in its
  // row.
  event all = {};
  all.code = kMsgDestroy;
  all.propagate = 255;
  send_message(area, kMsgDestroy, nullptr, &all);
}

// One walk for many objects destroys what the objects' own messages would,
// one after the other: a first match only, nothing behind a node that is no
// agent, and nested agents with their parent.
TEST_F(Agents, ObjectsDestroyedInOneWalkAsByOneMessageEach) {
  boxed b[5] = {{"o1", {}}, {"o2", {}}, {"o3", {}}, {"o4", {}}, {"o5", {}}};
  object* o[5];
  for (int i = 0; i < 5; ++i) o[i] = obj(sceneui::make_boxed(&b[i]));
  struct tree {
    demon* head;
    agent* a[6];
    demon* stop;
  };
  // a0(o1) -> a1(o2) -> stop -> a3(o3); a0's kid a2(o4) with kid a4(o5);
  // a1's kid a5(o2), a second agent of o2 met after the first.
  auto build = [&](tree* t) {
    // Index of the object each agent stands for. Object 1 appears twice, at a1 and at its kid a5,
    // to tell a first match from a second.
    const int target[6] = {0, 1, 3, 2, 4, 1};
    for (int i = 0; i < 6; ++i) t->a[i] = create_agent(nullptr, o[target[i]], nullptr, vd, 0, 255, nullptr);
    t->stop = create_demon(nullptr, 10, 10, nullptr);
    auto link = [](demon* d, demon* next) { d->next_sibling = next; };
    auto nest = [](demon* parent, demon* kid) {
      parent->first_kid = kid;
      kid->parent = parent;
    };
    link(t->a[0], t->a[1]);
    link(t->a[1], t->stop);
    link(t->stop, t->a[3]);
    nest(t->a[0], t->a[2]);
    nest(t->a[2], t->a[4]);
    nest(t->a[1], t->a[5]);
    t->head = t->a[0];
  };
  // Reads the flags of agents that may already be destroyed, which relies on their entries staying
  // readable in the set.
  auto alive = [](const agent* a) { return (a->flags & kFlagDeleted) == 0; };
  // Wanting object 2 alone destroys nothing, since a3 lies behind the plain demon. Objects 3 and 4
  // belong to a parent and its kid, so both orders are tried: kid after parent finds it already
  // gone, and kid before parent removes them one by one.
  const std::vector<std::vector<int>> cases = {{1}, {0}, {2}, {3, 4}, {4, 3}, {1, 1, 2, 3}, {0, 1, 2, 3, 4}};
  for (const auto& wanted : cases) {
    tree one{}, many{};
    // Both trees are built before anything is destroyed, so no new agent can take over the entry
    // of a destroyed one while the two are compared.
    build(&one);
    build(&many);
    std::vector<object*> objects;
    for (int w : wanted) {
      // A fresh pointer for each message, because a successful one sets it to null.
      object* pointer = o[w];
      send_message(one.head, kMsgAgentObjectDestroy, nullptr, &pointer);
      objects.push_back(o[w]);
    }
    std::vector<bool> by_message, by_walk;
    for (int i = 0; i < 6; ++i) by_message.push_back(alive(one.a[i]));
    // The head goes first when it is wanted: walk from it before it goes.
    agent_objects_destroy(many.head, objects);
    for (int i = 0; i < 6; ++i) by_walk.push_back(alive(many.a[i]));
    EXPECT_EQ(by_walk, by_message) << "objects " << ::testing::PrintToString(wanted);
    for (tree* t : {&one, &many}) {
      // Kids have higher numbers than their parents (a2 and a5, then a4 below a2), so counting
      // down destroys kids first. The links are cut so that no destroy reaches an agent the loop
      // still has to visit.
      for (int i = 5; i >= 0; --i)
        if (alive(t->a[i])) {
          t->a[i]->first_kid = nullptr;
          t->a[i]->next_sibling = nullptr;
          send_message(t->a[i], kMsgDestroy);
        }
      send_message(t->stop, kMsgDestroy);
    }
  }
}

TEST_F(Agents, NestedAgentsRefreshWithTheirParent) {
  boxed b{"b", {-10, -10, 0, 10, 10, 0}};
  agent* outer = create_agent(nullptr, obj(sceneui::make_boxed(&b)), nullptr, vd, 0, 255, nullptr);
  agent* inner = create_agent(nullptr, obj(sceneui::make_boxed(&b)), nullptr, vd, 0, 255, nullptr);
  outer->first_kid = inner;
  inner->parent = outer;
  // Makes the kid's box stale; as both objects have the same extent, equal boxes afterwards show
  // that the parent's message went down to it.
  inner->box[0] = 0;
  send_message(outer, kMsgAgentSetBox);
  EXPECT_EQ(inner->box[0], outer->box[0]);
  send_message(outer, kMsgDestroy);
}

// ---- generic agents and generic objects ----

int answer_seven(object*, void*, void*, void*) { return 7; }
int log_keyframe(object*, void*, void*, void*) {
  journal().push_back("key");
  return 3;
}
int log_draw(object*, void*, void*, void*) {
  journal().push_back("own draw");
  return 0;
}
// Takes the place of the default destroy and frees nothing, so the agent lives on. The last
// parameter is the agent, and the journal entry tells whether it arrived.
int keep_alive(object*, void*, void*, void* self) {
  journal().push_back(self ? "destroy word" : "destroy word without agent");
  return 0;
}

TEST_F(Agents, GenericAgentsFallBackToAgentDefaults) {
  boxed b{"b", {-10, -10, 0, 10, 10, 0}};
  generic_object3d* target = sceneui::make_boxed(&b);
  generic_agent* first = create_generic_agent(nullptr, obj(target), nullptr, vd, 0, 255, nullptr);
  generic_agent* second = create_generic_agent(nullptr, obj(target), nullptr, vd, 1, 255, nullptr);
  ASSERT_STREQ(Generic_Agent_Class->name, "Generic Agent ");
  EXPECT_EQ(Generic_Agent_Class->superclass, Generic_Demon_Class);
  first->next_sibling = second;
  second->next_sibling = nullptr;

  event e{};
  e.propagate = 255;
  e.code = kMsgAgentSelect;
  EXPECT_EQ(send_message(first, kMsgAgentSelect, nullptr, &e), 0);
  // Once a word is set, its return value becomes the answer to the message, in place of the
  // default 0.
  first->agent_procedures[kAgentSelect] = answer_seven;
  EXPECT_EQ(send_message(first, kMsgAgentSelect, nullptr, &e), 7);

  // Keyframe messages reach every agent after the word.
  second->agent_procedures[kAgentAddKeyframe] = log_keyframe;
  e.code = kMsgAgentAddKeyframe;
  send_message(first, kMsgAgentAddKeyframe, nullptr, &e);
  EXPECT_EQ(journal(), std::vector<std::string>{"key"});

  // Type 0 draws its object through the view's camera, type 1 nothing; both pass on.
  journal().clear();
  e.code = kMsgDemonDraw;
  send_message(first, kMsgDemonDraw, nullptr, &e);
  EXPECT_EQ(journal(), std::vector<std::string>{"b d cam"});
  // A draw word replaces the passing on.
  journal().clear();
  first->procedures[kGenDraw] = log_draw;
  second->procedures[kGenDraw] = log_draw;
  // Both agents have a draw word but only one entry appears: the first word ends the message, and
  // the second agent is never asked.
  send_message(first, kMsgDemonDraw, nullptr, &e);
  EXPECT_EQ(journal(), std::vector<std::string>{"own draw"});

  // Object get and set, box from the extent at creation.
  object* got = nullptr;
  send_message(first, kMsgAgentGetObject, nullptr, &got);
  EXPECT_EQ(got, obj(target));
  // No set-box message was sent, so a width above 0 must come from creation.
  EXPECT_GT(first->box[2], 0);

  // A destroy word takes over; the list is the word's to free.
  ic* list = click_list();
  generic_agent* owned = create_generic_agent(nullptr, obj(target), nullptr, vd, 0, 255, list);
  owned->procedures[kGenDestroy] = keep_alive;
  journal().clear();
  send_message(owned, kMsgDestroy);
  EXPECT_EQ(journal(), std::vector<std::string>{"destroy word"});
  // The agent is still alive and still holds its list after the word ran, so clearing the word
  // lets a second destroy do the real work.
  EXPECT_EQ(owned->changes, list);
  owned->procedures[kGenDestroy] = nullptr;
  send_message(owned, kMsgDestroy);  // the default frees the list (LSan checks)

  // A recycled entry starts with every word null.
  second->agent_procedures[kAgentAddKeyframe] = log_keyframe;
  first->next_sibling = nullptr;
  send_message(second, kMsgDestroy);
  // The entry freed just before is expected back here, with the keyframe and draw words it held
  // cleared.
  generic_agent* again = create_generic_agent(nullptr, obj(target), nullptr, vd, 1, 255, nullptr);
  for (method m : again->agent_procedures) EXPECT_EQ(m, nullptr);
  for (method m : again->procedures) EXPECT_EQ(m, nullptr);
  send_message(again, kMsgDestroy);
  send_message(first, kMsgDestroy);
}

int fixed_position(object*, void*, void* argument, void*) {
  *static_cast<vector*>(argument) = {9, 8, 7};
  return 42;
}

TEST(GenericObject3d, DefaultsWordsAndRecycling) {
  const vector at = {1, 2, 3};
  // No extent is given, so the extent asked for below shrinks to the position itself: min_x is 1
  // and max_z is 3.
  generic_object3d* g = create_generic_object3d(nullptr, nullptr, &at, nullptr, nullptr, nullptr);
  EXPECT_STREQ(Generic_Object3d_Class->name, "Generic 3d Object ");
  extent e;
  EXPECT_EQ(send_message(&g->base.header, kMsgGetExtent, nullptr, &e), 0);
  EXPECT_EQ(e.min_x, 1);
  EXPECT_EQ(e.max_z, 3);
  EXPECT_EQ(send_message(&g->base.header, kMsgDraw), 0);
  g->procedures[kObjGetPosition] = fixed_position;
  vector p;
  EXPECT_EQ(send_message(&g->base.header, kMsgGetPosition, nullptr, &p), 42);
  EXPECT_EQ(p.x, 9);
  // The word's {9, 8, 7} goes to the caller only; the stored position keeps its 1.
  EXPECT_EQ(g->base.position.x, 1);
  // These words are never called; they and user_data only dirty the entry, so that the nulls found
  // after recycling mean something.
  g->procedures[kObjDehilite] = fixed_position;
  g->procedures[kObjSpecial] = fixed_position;
  g->user_data = &p;
  delete_object(&g->base.header);
  generic_object3d* again = create_generic_object3d(nullptr, nullptr, &at, nullptr, nullptr, nullptr);
  EXPECT_EQ(again, g) << "the set hands the entry out again";
  EXPECT_EQ(again->user_data, nullptr);
  for (method m : again->procedures) EXPECT_EQ(m, nullptr);
  delete_object(&again->base.header);
}

}  // namespace
}  // namespace orvane
