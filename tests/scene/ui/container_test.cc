/*
 * Checks how a container keeps its children, passes moves and drawing on to them, and destroys
 * them. Children sit in an ordered list, and the sender of an insert decides where the new one
 * goes. Iteration moves a cursor stored in the container, so walking the list changes state that
 * later steps depend on. Drawing is checked through shared logs of calls and colours. The last
 * test lets children remove themselves while their container is being destroyed.
 */
#include "scene/container.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene/ui/scene_ui_support.h"

namespace orvane {
namespace {

using sceneui::boxed;
using sceneui::journal;

object* as_object(container* c) { return &c->base.header; }
object* as_object(generic_object3d* g) { return &g->base.header; }

// The object last returned goes in through the same pointer the next one comes out of, and null
// ends the walk. An empty container leaves o null at once. The walk moves the container's cursor.
std::vector<object*> children(container* c) {
  std::vector<object*> out;
  object* o = nullptr;
  send_message(as_object(c), kMsgGetFirst, nullptr, &o);
  while (o) {
    out.push_back(o);
    send_message(as_object(c), kMsgGetNext, nullptr, &o);
  }
  return out;
}

object* step(container* c, int code, object* from) {
  object* o = from;
  send_message(as_object(c), code, nullptr, &o);
  return o;
}

TEST(Container, ListAndCursorRules) {
  container* c = create_container(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(c, nullptr);
  EXPECT_STREQ(Container_Class->name, "Container ");
  object* a = as_object(create_generic_object3d(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
  object* b = as_object(create_generic_object3d(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
  object* d = as_object(create_generic_object3d(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
  object* e = as_object(create_generic_object3d(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(step(c, kMsgGetFirst, nullptr), nullptr);
  EXPECT_EQ(step(c, kMsgGetNext, a), nullptr);

  // Any sender makes a one-element list; each child after the one before.
  send_message(as_object(c), kMsgInsert, b, a);
  send_message(as_object(c), kMsgInsert, a, b);
  send_message(as_object(c), kMsgInsert, b, d);
  EXPECT_EQ(children(c), (std::vector<object*>{a, b, d}));
  EXPECT_EQ(reinterpret_cast<object3d*>(b)->parent, &c->base);
  // A sender that is not a child puts the new child first.
  send_message(as_object(c), kMsgInsert, c, e);
  EXPECT_EQ(children(c), (std::vector<object*>{e, a, b, d}));

  EXPECT_EQ(step(c, kMsgGetLast, nullptr), d);
  EXPECT_EQ(step(c, kMsgGetNext, d), nullptr);
  EXPECT_EQ(c->cursor->object, d) << "the cursor stays on the last link";
  EXPECT_EQ(step(c, kMsgGetPrev, e), nullptr);
  EXPECT_EQ(step(c, kMsgGetPrev, b), a);
  EXPECT_EQ(step(c, kMsgGetPrev, as_object(c)), nullptr);
  EXPECT_EQ(step(c, kMsgGetNext, as_object(c)), nullptr);

  // Deleting the child under the cursor ends iteration from it.
  EXPECT_EQ(step(c, kMsgGetFirst, nullptr), e);
  EXPECT_EQ(step(c, kMsgGetNext, e), a);
  send_message(as_object(c), kMsgDelete, nullptr, a);
  EXPECT_EQ(c->cursor, nullptr);
  EXPECT_EQ(step(c, kMsgGetNext, a), nullptr);
  // kMsgGetFirst sets the cursor afresh, so the list can be walked again after the cursor was
  // lost.
  EXPECT_EQ(children(c), (std::vector<object*>{e, b, d}));
  send_message(as_object(c), kMsgDelete, nullptr, a);  // not there: nothing
  EXPECT_EQ(reinterpret_cast<object3d*>(a)->parent, &c->base) << "a deleted child is not told";
  // Deleting only unlinked a, so the container no longer destroys it and the test has to.
  send_message(a, kMsgDestroy);
  send_message(as_object(c), kMsgDestroy);
}

TEST(Container, InsertRefusesCycles) {
  container* outer = create_container(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  container* inner = create_container(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  send_message(as_object(outer), kMsgInsert, nullptr, as_object(inner));
  // A container must not hold itself or one of its ancestors: a request that goes down through the
  // children, such as the extent, would then not end.
  send_message(as_object(outer), kMsgInsert, nullptr, as_object(outer));
  send_message(as_object(inner), kMsgInsert, nullptr, as_object(outer));
  send_message(as_object(inner), kMsgInsert, nullptr, as_object(inner));
  EXPECT_EQ(children(outer), (std::vector<object*>{as_object(inner)}));
  EXPECT_TRUE(children(inner).empty());
  EXPECT_EQ(outer->base.parent, nullptr);
  extent e;
  send_message(as_object(outer), kMsgGetExtent, nullptr, &e);  // ends
  send_message(as_object(outer), kMsgDestroy);
}

TEST(Container, ExtentAndMoves) {
  const vector at = {1, 2, 3};
  container* c = create_container(nullptr, nullptr, &at, nullptr, nullptr, nullptr);
  extent e;
  send_message(as_object(c), kMsgGetExtent, nullptr, &e);
  // Without children the extent is the container's own position.
  EXPECT_EQ(e.min_x, 1);
  EXPECT_EQ(e.max_z, 3);

  boxed b1{"one", {0, 0, 0, 2, 2, 2}}, b2{"two", {-5, 1, 1, -4, 7, 1}};
  send_message(as_object(c), kMsgInsert, nullptr, as_object(sceneui::make_boxed(&b1)));
  send_message(as_object(c), kMsgInsert, nullptr, as_object(sceneui::make_boxed(&b2)));
  send_message(as_object(c), kMsgGetExtent, nullptr, &e);
  EXPECT_EQ(e.min_x, -5);
  EXPECT_EQ(e.min_y, 0);
  EXPECT_EQ(e.min_z, 0);
  EXPECT_EQ(e.max_x, 2);
  EXPECT_EQ(e.max_y, 7);
  // The union takes each bound from whichever box reaches further. The container's own z of 3 is
  // not part of it, or this would be 3.
  EXPECT_EQ(e.max_z, 2);
  send_message(as_object(c), kMsgDestroy);

  container* m = create_container(nullptr, nullptr, &origin, nullptr, nullptr, nullptr);
  const vector one = {1, 1, 1};
  generic_object3d* child = create_generic_object3d(nullptr, nullptr, &one, nullptr, nullptr, nullptr);
  send_message(as_object(m), kMsgInsert, nullptr, as_object(child));
  const vector five = {5, 0, 0};
  send_message(as_object(m), kMsgSetPosition, nullptr, const_cast<vector*>(&five));
  // The child moves by the same amount as the container: going from (0, 0, 0) to (5, 0, 0) takes
  // its x from 1 to 6 and leaves y at 1.
  EXPECT_EQ(child->base.position.x, 6);
  EXPECT_EQ(child->base.position.y, 1);
  // Moving the origin keeps the child where it is in the world.
  const vector o2 = {2, 2, 0};
  container_set_origin(m, nullptr, &o2);
  EXPECT_EQ(child->base.position.x, 6);
  matrix world;
  send_message(as_object(child), kMsgGetWorldTransform, nullptr, world);
  // Elements 12 and 13 of the matrix hold the x and y translation.
  EXPECT_FLOAT_EQ(world[12], 6);
  EXPECT_FLOAT_EQ(world[13], 1);
  send_message(as_object(m), kMsgDestroy);
}

TEST(Container, DrawHiliteAndEraseThroughTheCamerasDevice) {
  const float window[2] = {100, 100};
  virtual_device device = sceneui::recording_device();
  camera_view view = {{0, 0, 100, 100}, &device};
  camera* cam = create_camera(nullptr, 0, window, 500, &view);
  container* c = create_container(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  boxed b1{"one", {}}, b2{"two", {}};
  send_message(as_object(c), kMsgInsert, nullptr, as_object(sceneui::make_boxed(&b1)));
  // Naming the first child as the sender puts the new one after it; a sender that is no child
  // would put it in front and reverse the order heard below.
  send_message(as_object(c), kMsgInsert, c->children->object, as_object(sceneui::make_boxed(&b2)));

  struct row {
    int code;
    int colour;
    std::vector<std::string> heard;
  } table[] = {
      {kMsgDraw, 135, {"one d", "two d"}},
      {kMsgHilite, 150, {"one h", "two h"}},
      {kMsgErase, 130, {"one d", "two d"}},  // drawn over in the erase colour
  };
  for (const row& r : table) {
    journal().clear();
    sceneui::colours().clear();
    send_message(as_object(c), r.code, nullptr, cam);
    // One entry means the colour is set once for the whole container, not once per child.
    EXPECT_EQ(sceneui::colours(), std::vector<int>{r.colour}) << r.code;
    EXPECT_EQ(journal(), r.heard) << r.code;
  }
  // A camera as the sender sets up its view around the drawing.
  journal().clear();
  send_message(as_object(c), kMsgDraw, cam, cam);
  EXPECT_EQ(journal(), (std::vector<std::string>{"viewport", "projection", "clear", "one d", "two d", "unset"}));
  journal().clear();
  // With no camera to draw to, nothing is heard, not even the view setup.
  send_message(as_object(c), kMsgDraw, cam, nullptr);
  EXPECT_TRUE(journal().empty());
  send_message(as_object(c), kMsgDestroy);
  delete_object(&cam->base.header);
}

// A child that takes itself out of its parent when destroyed, as letters do.
int leave_parent_and_die(object* o, void*, void*, void*) {
  // Runs while the parent is destroying its children, and unlinks this one from the parent's list.
  // A walk that went on through the unlinked entry would read a link that is gone. The unlinking
  // must come before delete_object, after which o may not be used.
  object3d* self = reinterpret_cast<object3d*>(o);
  if (self->parent) send_message(&self->parent->header, kMsgDelete, nullptr, o);
  journal().push_back("gone");
  return delete_object(o);
}

TEST(Container, DestroyingSurvivesChildrenThatLeaveTheirParent) {
  object_class* cls = create_generic_object3d_class();
  cls->slots[kMsgDestroy] = leave_parent_and_die;
  set* s = create_set(sizeof(generic_object3d), 4, 1, cls);
  container* c = create_container(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  container* inner = create_container(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  for (int i = 0; i < 3; ++i)
    send_message(as_object(c), kMsgInsert, nullptr,
                 as_object(create_generic_object3d(s, nullptr, nullptr, nullptr, nullptr, nullptr)));
  send_message(as_object(inner), kMsgInsert, nullptr,
               as_object(create_generic_object3d(s, nullptr, nullptr, nullptr, nullptr, nullptr)));
  send_message(as_object(c), kMsgInsert, nullptr, as_object(inner));
  journal().clear();
  send_message(as_object(c), kMsgDestroy);
  // Three children sit directly in c and one in inner, which c destroys as well, so four are
  // heard. The empty set shows that each was really deleted.
  EXPECT_EQ(journal().size(), 4u);
  EXPECT_EQ(num_objects_set(s), 0);
  // The set was made with the class, so it goes first.
  delete_set(s);
  delete_class(cls);
}

}  // namespace
}  // namespace orvane
