/*
 * Checks the object, set and class layer by making small classes and sets, driving them through
 * messages and direct calls, then comparing list order, counts, flags, reference counts and
 * printed text. A set belongs to a class, and its objects are created, walked and deleted through
 * a cursor kept in the set, so one walk at a time is possible per set. Class_List, the default
 * Object_Class and Object_Set, and the edit hook are global: a case that changes them puts them
 * back or clears them before it ends. Cases in the fixture share one fresh class, which the
 * teardown deletes along with the sets still on it.
 */
#include "core/object.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace orvane;

namespace {

// An object with one field past the header. The casts from object* to thing* are valid only
// because the sets holding them are made with sizeof(thing).
struct thing : object {
  int value;
};

// Filled by record_destroy and emptied in the fixture's SetUp, so that counts don't carry over
// from one case to the next.
std::vector<object*> destroyed;

// Notes the pointer before handing on to delete_object, which does the real removal. Its result is
// passed back, so the caller sees the same answer as with the default method.
int record_destroy(object* o, void*, void*, void*) {
  destroyed.push_back(o);
  return delete_object(o);
}

// Leaves the object in its set and answers 0, which stands for a destroy that did not happen.
int refuse_destroy(object*, void*, void*, void*) { return 0; }

// Moves the set's own cursor to the end, so calling this inside another iteration over the same
// set would cut that iteration short.
std::vector<object*> walk(set* s) {
  std::vector<object*> out;
  for (object* o = get_first_object(s); o; o = get_next_object(s)) out.push_back(o);
  return out;
}

// Takes a plain function pointer, so the lambdas given to it can't capture. What they work on has
// to travel through arg.
std::string capture_stderr(void (*fn)(void*), void* arg) {
  testing::internal::CaptureStderr();
  fn(arg);
  return testing::internal::GetCapturedStderr();
}

}  // namespace

TEST(ObjectClass, DerivedClassOverridesOnlyItsOwnSlots) {
  object_class* parent = create_object_class();
  object_class* child = create_object_class();
  set_class_name(child, "child class");
  child->slots[19] = record_destroy;  // code by number
  EXPECT_EQ(Class_List, child);
  EXPECT_EQ(child->next_class, parent);
  // The default name ends in a space, which shows again where an ordinal is joined to it.
  EXPECT_STREQ(parent->name, "object class ");
  // The slot changed in the child stays empty in the parent: each class has a slot table of its
  // own.
  EXPECT_EQ(parent->slots[19], null_method);  // code by number
  EXPECT_EQ(child->slots[kMsgDestroy], delete_object);
  EXPECT_EQ(child->slots[kMsgEdit], edit_object);
  EXPECT_EQ(child->slots[kMsgGetName], get_name_object);
  // A sample of codes, from the first slot to the last, that have no method by default. The
  // failing code is printed with the message.
  for (int code : {0, 2, 3, 13, 20, 199}) EXPECT_EQ(child->slots[code], null_method) << code;
  delete_class(child);
  delete_class(parent);
}

TEST(ObjectClass, EditHookGetsAllFourValuesOnlyWhenSet) {
  object_class* cls = create_object_class();
  set* s = create_set(sizeof(thing), 4, 4, cls);
  object* o = create_object(s);
  // Static, because the hook below is a captureless lambda and can reach only variables that
  // outlive the call.
  static void* seen[4];
  // With no hook set, the edit message reaches edit_object and comes back as 0. The three
  // addresses are just values to pass.
  EXPECT_EQ(send_message(o, kMsgEdit, &seen, &seen[1], &seen[2]), 0);
  set_edit_object_fptr([](object* r, void* a, void* b, void* c) {
    seen[0] = r, seen[1] = a, seen[2] = b, seen[3] = c;
    return 7;
  });
  int sender, arg, extra;
  // The 7 is the hook's own result, so the value travels back through both edit_object and
  // send_message.
  EXPECT_EQ(send_message(o, kMsgEdit, &sender, &arg, &extra), 7);
  EXPECT_EQ(seen[0], o);
  EXPECT_EQ(seen[1], &sender);
  EXPECT_EQ(seen[2], &arg);
  EXPECT_EQ(seen[3], &extra);
  // The hook is global and would otherwise stay in force for the cases that run later.
  set_edit_object_fptr(nullptr);
  delete_class(cls);
}

TEST(ObjectClass, NameIsClassNameThenOrdinal) {
  object_class* cls = create_object_class();
  // Four objects are made and the third is asked for its name. Numbers count from the oldest, so
  // the fourth does not shift it: the answer ends in 3, although iteration would reach that object
  // second.
  set* s = create_set(sizeof(thing), 10, 10, cls);
  object* oldest = create_object(s);
  create_object(s);
  object* third = create_object(s);
  create_object(s);
  char name[kObjectNameSize];
  send_message(third, kMsgGetName, nullptr, name);
  // Two spaces: one ends the default class name, the other comes before the number.
  EXPECT_STREQ(name, "object class  3");
  send_message(oldest, kMsgGetName, nullptr, name);
  EXPECT_STREQ(name, "object class  1");
  delete_class(cls);
}

TEST(ObjectClass, CodesOutsideTheSlotTableCallNothing) {
  object_class* cls = create_object_class();
  // With a method answering 1 in each slot, a 0 from send_message can only mean that no slot was
  // called. Slot 199 is the last in the table and 200 the first code past it.
  for (method& m : cls->slots) m = [](object*, void*, void*, void*) { return 1; };
  set* s = create_set(sizeof(thing), 1, 1, cls);
  object* o = create_object(s);
  EXPECT_EQ(send_message(o, 199), 1);  // code by number
  for (int code : {-1, 200, 1 << 20}) EXPECT_EQ(send_message(o, code), 0) << code;
  EXPECT_EQ(send_message(nullptr, kMsgDestroy), 0);
  // The stub answers 1 without removing anything, so the real destroy goes back in before the
  // class and its set are taken down.
  cls->slots[kMsgDestroy] = delete_object;
  delete_class(cls);
}

TEST(ObjectClass, TabulateCountsLiveObjectsPerClassNewestFirst) {
  // A class list of its own: freeing the classes other cases made would
  // free objects that live objects of other classes still point to.
  object_class* const others = Class_List;
  Class_List = nullptr;
  object_class* a = create_object_class();
  set_class_name(a, "alpha");
  object_class* b = create_object_class();
  set_class_name(b, "beta");
  char* text = nullptr;
  size_t size = 0;
  // The stream sets text and size when it is flushed or closed, so the text is read after fclose.
  // The buffer then belongs to the caller, who frees it.
  FILE* f = open_memstream(&text, &size);
  tabulate_classes(f, "heading %d %d\n", 1, 2);
  std::fclose(f);
  EXPECT_STREQ(text,
               "heading 1 2\nClass [beta] has 0 instances\nClass [alpha] has 0 instances\n"
               "------------- 0 objects in all ---------------------\n");
  std::free(text);

  // Two sets on one class, holding one and two objects: the line for alpha must add them up to 3.
  set* sa1 = create_set(sizeof(thing), 2, 0, a);
  set* sa2 = create_set(sizeof(thing), 2, 0, a);
  create_object(sa1);
  create_object(sa2);
  create_object(sa2);
  f = open_memstream(&text, &size);
  // An empty heading prints nothing, not even a blank line.
  tabulate_classes(f, "", 0, 0);
  std::fclose(f);
  EXPECT_STREQ(text,
               "Class [beta] has 0 instances\nClass [alpha] has 3 instances\n"
               "------------- 3 objects in all ---------------------\n");
  std::free(text);
  free_all_classes();
  EXPECT_EQ(Class_List, nullptr);
  // Puts the saved list back, since the classes on it are still in use elsewhere.
  Class_List = others;
}

TEST(ObjectClass, DeletingAClassClearsTheGlobalsThatNamedIt) {
  // With no set given, the object goes into the default set, and both default globals are filled
  // in if they were empty.
  object* o = create_object(nullptr);
  ASSERT_NE(o, nullptr);
  ASSERT_NE(Object_Class, nullptr);
  // Both globals must become null here. If either kept its old pointer, the next
  // create_object(nullptr) would work on freed memory instead of building a new default class.
  delete_class(Object_Class);
  EXPECT_EQ(Object_Class, nullptr);
  EXPECT_EQ(Object_Set, nullptr);
  object* again = create_object(nullptr);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->cls, Object_Class);
  delete_class(Object_Class);
}

// Gives each case a fresh class and an empty destroyed list. The cases mostly leave their sets
// alone, because deleting the class in TearDown takes them with it.
class Sets : public testing::Test {
 protected:
  void SetUp() override {
    cls = create_object_class();
    destroyed.clear();
  }
  void TearDown() override { delete_class(cls); }
  object_class* cls = nullptr;
};

TEST_F(Sets, IterationIsNewestFirstAndNumbersCountFromTheOldest) {
  set* s = create_set(sizeof(thing), 10, 10, cls);
  object* a = create_object(s);
  object* b = create_object(s);
  object* c = create_object(s);
  // New objects go to the front of the live list, so a walk runs c, b, a while the ordinals run 3,
  // 2, 1.
  EXPECT_EQ(walk(s), (std::vector<object*>{c, b, a}));
  EXPECT_EQ(get_number_object(c), 3);
  EXPECT_EQ(get_number_object(b), 2);
  EXPECT_EQ(get_number_object(a), 1);
  EXPECT_EQ(num_objects_set(s), 3);
  EXPECT_EQ(num_objects_set(nullptr), 0);
  EXPECT_EQ(a->cls, cls);
  EXPECT_EQ(a->owner, s);
  EXPECT_EQ(a->refs, 1);
  EXPECT_EQ(a->flags, 0);
}

TEST_F(Sets, BlocksHandOutObjectsInAddressOrderAndGrowOnDemand) {
  set* s = create_set(sizeof(thing), 3, 0, cls);
  // Memory is taken at the first create_object, not when the set is made.
  EXPECT_EQ(s->blocks, nullptr);
  std::vector<thing*> made;
  // Seven objects with a first size of 3 and a growth of 0: a growth of 0 must still let the set
  // grow.
  for (int i = 0; i < 7; ++i) made.push_back(static_cast<thing*>(create_object(s)));
  for (thing* t : made) ASSERT_NE(t, nullptr);
  // Only the first three are compared, since they share a block. Addresses in separately allocated
  // blocks have no promised order.
  EXPECT_LT(made[0], made[1]);
  EXPECT_LT(made[1], made[2]);
  EXPECT_EQ(s->count, 7);
  for (thing* t : made) EXPECT_EQ(reinterpret_cast<uintptr_t>(t) % alignof(std::max_align_t), 0u);
  // Fresh objects are zero beyond the header.
  for (thing* t : made) EXPECT_EQ(t->value, 0);
}

TEST_F(Sets, DeletedObjectIsTheNextOneMade) {
  set* s = create_set(sizeof(thing), 4, 4, cls);
  create_object(s);
  object* b = create_object(s);
  static_cast<thing*>(b)->value = 42;
  delete_object(b);
  EXPECT_EQ(s->count, 1);
  object* again = create_object(s);
  // The freed slot is handed out before an unused one, with its flags and reference count set
  // afresh.
  EXPECT_EQ(again, b);
  EXPECT_EQ(again->flags, 0);
  EXPECT_EQ(again->refs, 1);
  EXPECT_EQ(static_cast<thing*>(again)->value, 42);  // a reused object keeps its old fields
}

TEST_F(Sets, DeletingDuringIterationContinuesWithTheNext) {
  set* s = create_set(sizeof(thing), 4, 4, cls);
  object* a = create_object(s);
  object* b = create_object(s);
  object* c = create_object(s);
  std::vector<object*> seen;
  // Works because deleting an object does not lose the cursor's way to the next one. The loop sees
  // c, b, a and leaves the set empty.
  for (object* o = get_first_object(s); o; o = get_next_object(s)) {
    seen.push_back(o);
    delete_object(o);
  }
  EXPECT_EQ(seen, (std::vector<object*>{c, b, a}));
  EXPECT_EQ(s->count, 0);
  EXPECT_EQ(s->live, nullptr);

  object* x = create_object(s);
  object* y = create_object(s);
  object* z = create_object(s);
  EXPECT_EQ(get_first_object(s), z);
  // After z is returned the cursor stands at y. Deleting y has to move it on to x, or the next
  // step would return a freed object.
  delete_object(y);  // the object at the cursor
  EXPECT_EQ(get_next_object(s), x);
}

TEST_F(Sets, RefusedAndRepeatedDeletesAreReportedAndChangeNothing) {
  set* s = create_set(sizeof(thing), 4, 4, cls);
  object* o = create_object(s);
  // With two references, one delete only brings the count down to 1. The object is flagged as
  // deleted but stays in the set, and the warning quotes the count after the decrement.
  o->refs = 2;
  std::string err = capture_stderr([](void* p) { delete_object(static_cast<object*>(p)); }, o);
  EXPECT_NE(err.find("Warning: delete_object cannot delete object"), std::string::npos) << err;
  EXPECT_NE(err.find("because its ref count is 1"), std::string::npos) << err;
  EXPECT_TRUE(o->flags & kFlagDeleted);
  EXPECT_EQ(s->count, 1);
  // The object already carries the deleted flag, so this second call is silent and the count stays
  // at 1.
  err = capture_stderr([](void* p) { delete_object(static_cast<object*>(p)); }, o);
  EXPECT_EQ(err, "");
  EXPECT_EQ(s->count, 1);

  object* p = create_object(s);
  // After the counts are cleared, a delete takes the other refusal: a different warning, no
  // deleted flag, and p still counted beside o.
  clear_refs(s);
  err = capture_stderr([](void* q) { delete_object(static_cast<object*>(q)); }, p);
  EXPECT_NE(err.find("Warning:  delete_object -- object"), std::string::npos) << err;
  EXPECT_NE(err.find("is trying to be deleted too many times, not deleted"), std::string::npos);
  EXPECT_EQ(p->flags & kFlagDeleted, 0);
  EXPECT_EQ(s->count, 2);

  err = capture_stderr([](void*) { delete_object(nullptr); }, nullptr);
  EXPECT_EQ(err, "delete_object: attempting to delete NULL object, fool!\n");
}

TEST_F(Sets, TagsNumberInIterationOrder) {
  set* s = create_set(sizeof(thing), 4, 4, cls);
  object* a = create_object(s);
  object* b = create_object(s);
  object* c = create_object(s);
  // The tags follow the walk, so c gets 0, b gets 1 and a gets 2; tag 3 belongs to nobody and
  // finds null.
  tag_objects_in_set(s);
  EXPECT_EQ(get_tagged_object(s, 0), c);
  EXPECT_EQ(get_tagged_object(s, 1), b);
  EXPECT_EQ(get_tagged_object(s, 2), a);
  EXPECT_EQ(get_tagged_object(s, 3), nullptr);
  EXPECT_EQ(get_tagged_object(nullptr, 0), nullptr);
  untag_objects_in_set(s);
  // Untagging has to leave each reference count at 1, the value a new object starts with, or later
  // deletes would be refused.
  for (object* o : {a, b, c}) EXPECT_EQ(o->refs, 1);
}

TEST_F(Sets, FlagQueryAndMovesInTheLiveList) {
  set* s = create_set(sizeof(thing), 4, 4, cls);
  object* a = create_object(s);
  object* b = create_object(s);
  object* c = create_object(s);
  EXPECT_EQ(inq_flag_set(s, kFlagVisible), 0);
  b->flags |= kFlagVisible;
  // One matching bit is enough: b is visible but not named, and the query for either flag answers
  // 255.
  EXPECT_EQ(inq_flag_set(s, kFlagVisible | kFlagNamed), 255);
  // From c, b, a this gives b, a, c, and moving a to the front then gives a, b, c.
  make_last_object(c);
  EXPECT_EQ(walk(s), (std::vector<object*>{b, a, c}));
  make_first_object(a);
  EXPECT_EQ(walk(s), (std::vector<object*>{a, b, c}));
  // Moving an object to the end where it already stands must change nothing. Unlinking and
  // relinking it carelessly could drop it or make a loop.
  make_first_object(a);
  make_last_object(c);
  EXPECT_EQ(walk(s), (std::vector<object*>{a, b, c}));
}

TEST_F(Sets, ClearingMarksReachesEveryMarkedObjectAndNothingElse) {
  set* s = create_set(sizeof(thing), 4, 4, cls);
  set* other = create_set(sizeof(thing), 4, 4, cls);
  std::vector<object*> made;
  for (int i = 0; i < 10; ++i) made.push_back(create_object(s));
  object* elsewhere = create_object(other);
  mark_object(elsewhere);
  for (object* o : made) o->flags |= kFlagVisible;
  for (int i : {1, 4, 7}) mark_object(made[i]);
  // Unmarked by hand and marked again many times over: far more notes than
  // the set has objects, which must not lose the other marks.
  for (int k = 0; k < 1000; ++k) {
    // Clears the flag behind the set's back, so the next mark_object sees an unmarked object and
    // notes it again.
    made[4]->flags &= static_cast<uint16_t>(~kFlagMarked);
    mark_object(made[4]);
    mark_object(made[1]);  // already marked: noted once
  }
  // A marked object deleted and its slot made again starts unmarked, and a
  // mark made after is cleared with the others.
  delete_object(made[7]);
  object* again = create_object(s);
  ASSERT_EQ(again, made[7]);
  EXPECT_EQ(again->flags & kFlagMarked, 0);
  again->flags |= kFlagVisible;
  mark_object(made[9]);
  clear_marks(s);
  for (object* o : made) {
    EXPECT_EQ(o->flags & kFlagMarked, 0);
    EXPECT_TRUE(o->flags & kFlagVisible) << "other flags stay";
  }
  EXPECT_TRUE(elsewhere->flags & kFlagMarked) << "another set's marks stay";
  mark_object(made[2]);
  clear_marks(s);
  EXPECT_EQ(made[2]->flags & kFlagMarked, 0) << "the set marks and clears again after a clear";
  // Both calls must accept null; returning at all is the whole check.
  clear_marks(nullptr);
  mark_object(nullptr);
}

TEST_F(Sets, DeleteSetDestroysEveryObjectThroughItsClass) {
  // The set is emptied through the class's destroy slot, so replacing the slot lets record_destroy
  // count the five calls.
  cls->slots[kMsgDestroy] = record_destroy;
  set* s = create_set(sizeof(thing), 2, 1, cls);
  std::vector<object*> made;
  for (int i = 0; i < 5; ++i) made.push_back(create_object(s));
  delete_set(s);
  EXPECT_EQ(destroyed.size(), 5u);
  EXPECT_EQ(cls->sets, nullptr);
}

TEST_F(Sets, DeleteSetEndsEvenWhenADestroyIsRefused) {
  // A loop that destroys the first live object until none is left would spin here, because the
  // list does not get shorter.
  cls->slots[kMsgDestroy] = refuse_destroy;
  set* s = create_set(sizeof(thing), 2, 2, cls);
  create_object(s);
  create_object(s);
  create_object(s);
  delete_set(s);  // must return
  EXPECT_EQ(cls->sets, nullptr);
}

// Creates, deletes from anywhere in the list (also during an iteration) and
// moves, checked after every step against a plain list of the same objects:
// the back links that make removal cheap must keep the live list, its count
// and the cursor exactly as a walk of the list would.
TEST_F(Sets, LiveListFollowsAPlainModelThroughMixedEdits) {
  set* s = create_set(sizeof(thing), 3, 2, cls);
  std::vector<object*> model;  // newest first, as iteration goes
  // A fixed seed makes each run the same, so a failing step number can be reproduced.
  unsigned seed = 12345;
  auto next_random = [&seed](unsigned n) {
    seed = seed * 1103515245u + 12345u;
    // The low bits of this kind of generator repeat with short periods, so they are shifted out
    // before the remainder is taken. Unsigned overflow wraps and is part of the sequence.
    return (seed >> 8) % n;
  };
  for (int step = 0; step < 2000; ++step) {
    // Of six equally likely values, 0 and 1 create, 2 and 3 delete, 4 moves to the front and 5 to
    // the back. An empty model can only create, as there is nothing to pick.
    const unsigned op = model.empty() ? 0 : next_random(6);
    if (op <= 1) {
      model.insert(model.begin(), create_object(s));
    } else {
      const size_t at = next_random(static_cast<unsigned>(model.size()));
      object* o = model[at];
      if (op == 2 || op == 3) {
        delete_object(o);
        model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
      } else if (op == 4) {
        make_first_object(o);
        model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
        model.insert(model.begin(), o);
      } else {
        make_last_object(o);
        model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
        model.push_back(o);
      }
    }
    ASSERT_EQ(walk(s), model) << "after step " << step;
    ASSERT_EQ(s->count, static_cast<int32_t>(model.size()));
  }
  // Deleting every other object during one iteration.
  std::vector<object*> kept;
  bool drop = true;
  // Drops the first, third, fifth and so on. The flag flips in the loop's step, after the body has
  // used it.
  for (object* o = get_first_object(s); o; o = get_next_object(s), drop = !drop) {
    if (drop) delete_object(o);
    else kept.push_back(o);
  }
  EXPECT_EQ(walk(s), kept);
  // A deleted object deleted again, and an object of another set, leave the
  // list as it is.
  set* other = create_set(sizeof(thing), 2, 2, cls);
  object* stranger = create_object(other);
  if (!kept.empty()) {
    object* gone = kept.front();
    delete_object(gone);
    kept.erase(kept.begin());
    // With a clean flag and a count of 1, neither the flag nor the count gives the object away.
    // The second delete must notice that it is no longer on the live list.
    gone->flags = 0;
    gone->refs = 1;  // as if someone revived the freed object
    delete_object(gone);
    EXPECT_EQ(walk(s), kept);
  }
  // The stranger now names s as its owner but is not linked into its list, so trusting owner alone
  // would corrupt both sets.
  stranger->owner = s;
  make_first_object(stranger);
  delete_object(stranger);
  EXPECT_EQ(walk(s), kept);
  EXPECT_EQ(s->count, static_cast<int32_t>(kept.size()));
  // Given back before teardown, so that the set which really holds the object deals with it.
  stranger->owner = other;
  // Neither reached the free list twice: the next objects made are distinct
  // and none of them is the stranger.
  object* m1 = create_object(s);
  object* m2 = create_object(s);
  object* m3 = create_object(s);
  EXPECT_NE(m1, m2);
  EXPECT_NE(m2, m3);
  EXPECT_NE(m1, m3);
  for (object* m : {m1, m2, m3}) EXPECT_NE(m, stranger);
}
