/*
 * Checks the 3d object class: how position, orientation, scale and parent combine into the local
 * matrix, and how queries read them back. Objects come from a set bound to a class record, and the
 * tests drive them mostly through send_message(), which finds the method in that record's slots.
 * Points are row vectors, so translation sits in elements 12 to 14 and a world transform is the
 * object's matrix followed by its parent's. Rotation enters the local matrix when the object or
 * its parent carries kFlagOriented, so that flag has to be set before the messages that build the
 * matrix. Positions passed to the constructor are in world space.
 */
#include "scene/object3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

namespace orvane {
namespace {

constexpr float kPi = static_cast<float>(M_PI);

void expect_vector(const vector& v, const vector& e, float tol = 1e-5f) {
  EXPECT_NEAR(v.x, e.x, tol);
  EXPECT_NEAR(v.y, e.y, tol);
  EXPECT_NEAR(v.z, e.z, tol);
}

void expect_matrix(const matrix m, const matrix e, float tol = 1e-5f) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[i], e[i], tol) << "element " << i;
}

class Object3dTest : public testing::Test {
 protected:
  // The class is made first because the set is bound to it, and objects made from the set get
  // their methods through it.
  void SetUp() override {
    cls_ = create_object3d_class();
    set_ = create_set(sizeof(object3d), 10, 10, cls_);
  }
  void TearDown() override { delete_set(set_); }

  object3d* make(const vector* position = nullptr, const orientation* orient = nullptr,
                 const vector* scale = nullptr, object3d* parent = nullptr,
                 void* attributes = nullptr) {
    return create_object3d(set_, parent, position, orient, scale, attributes);
  }
  static int send(object3d* o, int code, void* argument) {
    return send_message(&o->header, code, nullptr, argument);
  }
  static void world(object3d* o, matrix m) { send(o, kMsgGetWorldTransform, m); }
  static vector map(const matrix m, vector p) {
    vector out;
    matrix_multiply_vector(m, &p, &out);
    return out;
  }

  object_class* cls_ = nullptr;
  set* set_ = nullptr;
};

TEST_F(Object3dTest, ClassRecord) {
  EXPECT_STREQ(cls_->name, "3d object ");
  ASSERT_NE(Object3d_Class, nullptr);
  // The global record is separate from the fixture's, so a test can change slots in a record it
  // made without touching Object3d_Class.
  EXPECT_NE(Object3d_Class, cls_);
  EXPECT_EQ(cls_->superclass, Object_Class);
  EXPECT_EQ(cls_->slots[kMsgSetOrientation], object3d_set_orientation);
  EXPECT_EQ(cls_->slots[kMsgSetAngle], object3d_set_angle);
  for (int code : {19, 20, 21, 22, 36, 37, 38, 39, 46}) EXPECT_EQ(cls_->slots[code], null_method);
  EXPECT_EQ(cls_->slots[kMsgDestroy], delete_object);
  EXPECT_EQ(cls_->slots[kMsgGetName], get_name_object);
  // Every call makes a new record.
  object_class* other = create_object3d_class();
  EXPECT_NE(other, cls_);
}

TEST_F(Object3dTest, NullSetGivesNull) {
  vector p = {1, 2, 3};
  EXPECT_EQ(create_object3d(nullptr, nullptr, &p, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(Object3dTest, ResetValuesAndReuseFromTheSet) {
  object3d* o = make();
  ASSERT_NE(o, nullptr);
  // The object is changed and freed before the second make(), so the values checked below must
  // come from the constructor and not from fresh memory.
  vector d = {4, 5, 6};
  send(o, kMsgTranslateBy, &d);
  send(o, kMsgSetSelected, reinterpret_cast<void*>(intptr_t{3}));
  o->header.flags |= kFlagOriented;
  delete_object(&o->header);
  object3d* again = make();
  ASSERT_EQ(again, o);  // the freed object comes back first
  expect_vector(again->position, {0, 0, 0}, 0);
  expect_vector(again->forward, {0, 0, 1}, 0);
  expect_vector(again->up, {0, 1, 0}, 0);
  expect_vector(again->scale, {1, 1, 1}, 0);
  EXPECT_EQ(again->selected, 0);
  EXPECT_EQ(again->keyframes, nullptr);
  EXPECT_EQ(again->header.flags & kFlagOriented, 0);
  matrix id;
  identity_matrix(id);
  expect_matrix(again->local, id, 0);
}

TEST_F(Object3dTest, UnorientedRootKeepsAPureScale) {
  vector p = {1, 2, 3}, s = {2, 3, 4};
  orientation r = {{1, 0, 0}, {0, 0, 1}};
  object3d* o = make(&p, &r, &s);
  expect_vector(o->forward, {1, 0, 0}, 0);
  expect_vector(o->up, {0, 0, 1}, 0);
  EXPECT_EQ(o->angle, std::atan2(-0.0f, 0.0f));
  matrix e;
  // Without the oriented flag the matrix holds scale and translation alone, although forward and
  // up were stored as given.
  scale_matrix(e, 2, 3, 4);
  e[12] = 1, e[13] = 2, e[14] = 3;
  expect_matrix(o->local, e, 0);
}

TEST_F(Object3dTest, OrientedRootTurnsZOntoForward) {
  object3d* o = make();
  // Setters update the matrix as they run, so the flag has to be in place before them for the
  // rotation to be included.
  o->header.flags |= kFlagOriented;
  vector s = {2, 2, 2}, p = {5, 0, 0};
  send(o, kMsgSetScale, &s);
  send(o, kMsgSetPosition, &p);
  orientation r = {{1, 0, 0}, {0, 1, 0}};
  send(o, kMsgSetOrientation, &r);
  matrix m;
  world(o, m);
  // Scale acts before the rotation; the position is kept.
  expect_vector(map(m, {0, 0, 1}), {7, 0, 0});
  expect_vector(map(m, {0, 1, 0}), {5, 2, 0});
  expect_vector(o->position, {5, 0, 0}, 0);
}

TEST_F(Object3dTest, RotationRelativeToAnOrientedParentOnly) {
  object3d* parent = make();
  parent->header.flags |= kFlagOriented;
  orientation pr = {{1, 0, 0}, {0, 1, 0}};
  send(parent, kMsgSetOrientation, &pr);

  object3d* child = make(nullptr, nullptr, nullptr, parent);
  // The child is to face z in the world although its parent faces x, so its local matrix has to
  // hold the inverse of the parent's turn.
  orientation cr = {{0, 0, 1}, {0, 1, 0}};
  send(child, kMsgSetOrientation, &cr);
  // The child's local turn carries the parent's forward (x) onto z.
  vector f = map(child->local, {1, 0, 0});
  expect_vector(f, {0, 0, 1});

  object3d* plain = make();
  // Neither object is flagged, so the same orientation leaves the local matrix at identity.
  object3d* under_plain = make(nullptr, nullptr, nullptr, plain);
  send(under_plain, kMsgSetOrientation, &pr);
  matrix id;
  identity_matrix(id);
  expect_matrix(under_plain->local, id, 0);
}

TEST_F(Object3dTest, AngleFollowsUpAndSetsIt) {
  object3d* o = make();
  // The angle is atan2(-up.x, up.y): here atan2(-1, 0), which is -pi/2. The z part plays no role.
  orientation r = {{0, 0, 1}, {1, 0, 0.5f}};
  send(o, kMsgSetOrientation, &r);
  float a = 0;
  send(o, kMsgGetAngle, &a);
  EXPECT_FLOAT_EQ(a, -kPi / 2);
  float half = kPi / 2;
  matrix before;
  copy_matrix(o->local, before);
  send(o, kMsgSetAngle, &half);
  // Setting the angle writes up.x = -sin and up.y = cos and keeps up.z. The matrix is not rebuilt
  // by this message.
  expect_vector(o->up, {-1, 0, 0.5f});
  EXPECT_EQ(o->angle, half);
  expect_matrix(o->local, before, 0);
}

TEST_F(Object3dTest, SetScaleKeepsTranslationScaleByScalesIt) {
  vector p = {1, 2, 3};
  object3d* o = make(&p);
  vector s = {2, 2, 2};
  send(o, kMsgSetScale, &s);
  EXPECT_EQ(o->local[12], 1);
  EXPECT_EQ(o->local[13], 2);
  EXPECT_EQ(o->local[14], 3);
  EXPECT_EQ(o->local[0], 2);
  // Scaling by a factor acts on the whole matrix: the x translation goes from 1 to 3 and element 0
  // from 2 to 6. The factors of 1 leave y and z alone.
  vector f = {3, 1, 1};
  send(o, kMsgScaleBy, &f);
  EXPECT_EQ(o->local[12], 3);
  EXPECT_EQ(o->local[13], 2);
  EXPECT_EQ(o->local[0], 6);
  expect_vector(o->scale, {6, 2, 2}, 0);
}

TEST_F(Object3dTest, SetScaleFromZeroRebuildsInsteadOfDividing) {
  // The old x scale is 0, so adjusting the matrix by new / old would divide 2 by 0. The expected
  // matrix is the one built afresh from scale and position.
  vector p = {1, 2, 3}, zero = {0, 1, 1};
  object3d* o = make(&p, nullptr, &zero);
  EXPECT_EQ(o->local[0], 0);
  vector s = {2, 3, 1};
  send(o, kMsgSetScale, &s);
  matrix e;
  scale_matrix(e, 2, 3, 1);
  e[12] = 1, e[13] = 2, e[14] = 3;
  expect_matrix(o->local, e, 0);
  for (float v : o->local) EXPECT_TRUE(std::isfinite(v));
}

TEST_F(Object3dTest, WorldExtentBoxesAllEightCorners) {
  object3d* o = make();
  extent box = {-1, -1, 0, 1, 1, 0};
  send(o, kMsgSetExtent, &box);
  // A half turn about z: the two transformed corners alone would give min > max.
  matrix m;
  float half = kPi;
  rot_matrix_angle(&half, m);
  send(o, kMsgSetTransform, &m);
  extent out;
  send(o, kMsgGetExtent, &out);
  EXPECT_NEAR(out.min_x, -1, 1e-6f);
  EXPECT_NEAR(out.min_y, -1, 1e-6f);
  EXPECT_NEAR(out.max_x, 1, 1e-6f);
  EXPECT_NEAR(out.max_y, 1, 1e-6f);

  // An eighth turn: the box around the turned square.
  float eighth = kPi / 4;
  rot_matrix_angle(&eighth, m);
  m[12] = 10;
  send(o, kMsgSetTransform, &m);
  send(o, kMsgGetExtent, &out);
  // The corners lie sqrt(2) from the centre and an eighth turn puts them on the axes, so x spans
  // 10 - 1.414 to 10 + 1.414.
  float r = std::sqrt(2.0f);
  EXPECT_NEAR(out.min_x, 10 - r, 1e-5f);
  EXPECT_NEAR(out.max_x, 10 + r, 1e-5f);
  EXPECT_NEAR(out.min_y, -r, 1e-5f);
  EXPECT_NEAR(out.max_y, r, 1e-5f);
  EXPECT_EQ(out.min_z, 0);
  EXPECT_EQ(out.max_z, 0);
}

TEST_F(Object3dTest, LocalExtentIgnoresPlacementAndRestoresIt) {
  vector pp = {100, 0, 0};
  object3d* parent = make(&pp);
  vector p = {105, 0, 0};
  object3d* o = make(&p, nullptr, nullptr, parent);
  o->header.flags |= kFlagOriented;
  // In the world this box would start at x = 105. The local answer has to ignore that, and the
  // parent, flag and matrix must be as before once the call returns.
  extent box = {0, 0, 0, 1, 2, 3};
  send(o, kMsgSetExtent, &box);
  matrix before;
  copy_matrix(o->local, before);
  extent out;
  object3d_get_local_extent(o, nullptr, &out);
  EXPECT_EQ(out.min_x, 0);
  EXPECT_EQ(out.max_y, 2);
  EXPECT_EQ(out.max_z, 3);
  EXPECT_EQ(o->parent, parent);
  EXPECT_NE(o->header.flags & kFlagOriented, 0);
  expect_matrix(o->local, before, 0);
}

TEST_F(Object3dTest, AttributesComeFromTheNearestAncestor) {
  int mine = 1, theirs = 2;
  object3d* root = make();
  object3d* parent = make(nullptr, nullptr, nullptr, root, &theirs);
  object3d* child = make(nullptr, nullptr, nullptr, parent);
  void* got = &mine;
  send(child, kMsgGetAttributes, &got);
  EXPECT_EQ(got, &theirs);
  send(child, kMsgSetAttributes, &mine);
  send(child, kMsgGetAttributes, &got);
  EXPECT_EQ(got, &mine);
  // The root has no parent to ask, so the query must write null over the address left in got.
  send(root, kMsgGetAttributes, &got);
  EXPECT_EQ(got, nullptr);
}

TEST_F(Object3dTest, ParentChainTransformAndReparenting) {
  vector pp = {10, 0, 0}, p = {12, 3, 0};
  object3d* parent = make(&pp);
  object3d* child = make(&p, nullptr, nullptr, parent);
  // The position given was 12 in the world; under a parent at 10 that leaves 2 in the local
  // matrix.
  EXPECT_EQ(child->local[12], 2);
  EXPECT_EQ(child->local[13], 3);
  matrix m;
  world(child, m);
  expect_vector(map(m, {0, 0, 0}), {12, 3, 0});

  // Object transform undoes the world transform.
  matrix inv, prod, id;
  send(child, kMsgGetObjectTransform, inv);
  matrix_mult(m, inv, prod);
  identity_matrix(id);
  expect_matrix(prod, id);

  object3d* got = nullptr;
  send(child, kMsgGetParent, &got);
  EXPECT_EQ(got, parent);
  // 255 reports that the new parent was taken. Detaching keeps the world position, so the local x
  // goes from 2 back to 12.
  EXPECT_EQ(send(child, kMsgSetParent, nullptr), 255);
  EXPECT_EQ(child->parent, nullptr);
  EXPECT_EQ(child->local[12], 12);
  EXPECT_EQ(child->local[13], 3);
  expect_vector(child->position, {12, 3, 0}, 0);
}

TEST_F(Object3dTest, SetParentRefusesCycles) {
  object3d* a = make();
  object3d* b = make(nullptr, nullptr, nullptr, a);
  object3d* c = make(nullptr, nullptr, nullptr, b);
  // c is below a through b, so this would close a loop. The refusal returns 0 and must leave the
  // parent as it was.
  EXPECT_EQ(send(a, kMsgSetParent, c), 0);
  EXPECT_EQ(a->parent, nullptr);
  EXPECT_EQ(send(a, kMsgSetParent, a), 0);
  EXPECT_EQ(a->parent, nullptr);
  EXPECT_EQ(send(c, kMsgSetParent, a), 255);
  EXPECT_EQ(c->parent, a);
}

TEST_F(Object3dTest, SetTransformDerivesTheFrame) {
  vector pp = {1, 1, 1};
  object3d* parent = make(&pp);
  object3d* o = make(nullptr, nullptr, nullptr, parent);
  vector s = {3, 3, 3};
  send(o, kMsgSetScale, &s);
  o->angle = 0.25f;
  matrix m;
  float quarter = kPi / 2;
  rot_matrix_angle(&quarter, m);
  // This 5 also enters the expected position: the quarter turn takes the parent's (1, 1, 1) to
  // (-1, 1, 1), and adding 5 in x gives (4, 1, 1).
  m[12] = 5;
  send(o, kMsgSetTransform, &m);
  expect_matrix(o->local, m, 0);
  expect_vector(o->forward, {0, 0, 1});
  expect_vector(o->up, {-1, 0, 0});
  // The parent's position through the whole matrix.
  expect_vector(o->position, {4, 1, 1});
  expect_vector(o->scale, {1, 1, 1}, 0);
  EXPECT_EQ(o->angle, 0.25f);
}

TEST_F(Object3dTest, TranslateAndSelection) {
  vector p = {1, 0, 0};
  object3d* o = make(&p);
  vector d = {1, 2, 3};
  send(o, kMsgTranslateBy, &d);
  expect_vector(o->position, {2, 2, 3}, 0);
  EXPECT_EQ(o->local[12], 2);
  EXPECT_EQ(o->local[14], 3);
  // The selection value travels in the pointer argument itself, while the getter writes an int32_t
  // through its argument. A negative value checks that the sign survives.
  send(o, kMsgSetSelected, reinterpret_cast<void*>(intptr_t{-7}));
  int32_t sel = 0;
  send(o, kMsgGetSelected, &sel);
  EXPECT_EQ(sel, -7);
  vector got;
  send(o, kMsgGetPosition, &got);
  expect_vector(got, {2, 2, 3}, 0);
  orientation r;
  send(o, kMsgGetOrientation, &r);
  expect_vector(r.forward, {0, 0, 1}, 0);
  matrix t;
  send(o, kMsgGetTransform, t);
  expect_matrix(t, o->local, 0);
  vector sc;
  send(o, kMsgGetScale, &sc);
  expect_vector(sc, {1, 1, 1}, 0);
}

// A subclass whose setters log their order and orient the object first, as
// the camera's do.
std::string g_calls;
int logged_set_scale(object* self, void* sender, void* argument, void* extra) {
  g_calls += "scale ";
  // Scale is the first message the constructor sends, so setting the flag here makes the
  // orientation and position that follow build an oriented matrix.
  self->flags |= kFlagOriented;
  return object3d_set_scale(self, sender, argument, extra);
}
int logged_set_orientation(object* self, void* sender, void* argument, void* extra) {
  g_calls += "orientation ";
  return object3d_set_orientation(self, sender, argument, extra);
}
int logged_set_position(object* self, void* sender, void* argument, void* extra) {
  g_calls += "position ";
  return object3d_set_position(self, sender, argument, extra);
}

TEST(Object3dSubclass, ConstructorSendsScaleOrientationPositionThroughTheClass) {
  object_class* cls = create_object3d_class();
  // Slots are replaced before the set and its object are made, so the constructor's own messages
  // reach the logging versions.
  cls->slots[kMsgSetScale] = logged_set_scale;
  cls->slots[kMsgSetOrientation] = logged_set_orientation;
  cls->slots[kMsgSetPosition] = logged_set_position;
  set* s = create_set(sizeof(object3d), 2, 2, cls);
  g_calls.clear();
  vector p = {1, 2, 3}, sc = {2, 2, 2};
  orientation r = {{1, 0, 0}, {0, 1, 0}};
  object3d* o = create_object3d(s, nullptr, &p, &r, &sc, nullptr);
  // The orientation's own position send comes between.
  EXPECT_EQ(g_calls, "scale orientation position position ");
  // The orientation includes the scale: +z scaled by 2, turned onto +x, moved.
  matrix m;
  send_message(&o->header, kMsgGetWorldTransform, nullptr, m);
  vector out, z = {0, 0, 1};
  matrix_multiply_vector(m, &z, &out);
  // z becomes 2 long, turns to (2, 0, 0) and is moved by (1, 2, 3).
  expect_vector(out, {3, 2, 3});
  delete_set(s);
}

TEST_F(Object3dTest, GeometryResetKeepsLinks) {
  int attr = 0;
  object3d* parent = make();
  vector p = {3, 3, 3};
  object3d* o = make(&p, nullptr, nullptr, parent, &attr);
  o->selected = 4;
  // Only the placement goes back to its defaults; a caller that also wants the links or the
  // selection cleared has to do that itself.
  init_object3d_geometry(o);
  expect_vector(o->position, {0, 0, 0}, 0);
  EXPECT_EQ(o->parent, parent);
  EXPECT_EQ(o->attributes, &attr);
  EXPECT_EQ(o->selected, 4);
}

}  // namespace
}  // namespace orvane
