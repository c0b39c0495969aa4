/*
 * Exercises a linked list of message entries that hold a sender, receiver, code and argument. The
 * fixture puts note in a class slot, so delivering an entry with that code appends to a shared
 * log, which receivers() reduces to receiver order. Tests of list structure walk the nodes instead
 * and deliver nothing.
 */
#include "core/ic.h"

#include <gtest/gtest.h>

#include <vector>

using namespace orvane;

namespace {

struct delivery {
  object* receiver;
  void* sender;
  void* argument;
};
std::vector<delivery> log;

int note(object* r, void* s, void* a, void*) {
  log.push_back({r, s, a});
  return 0;
}

class Ics : public testing::Test {
 protected:
  void SetUp() override {
    cls = create_object_class();
    cls->slots[19] = note;  // code by number
    s = create_set(sizeof(object), 4, 4, cls);
    for (object*& o : objs) o = create_object(s);
    // The log is a global that outlives each fixture, so deliveries from an earlier test must be
    // dropped here.
    log.clear();
  }
  void TearDown() override {
    destroy_iclist(&list);
    delete_class(cls);
  }
  std::vector<object*> receivers() {
    std::vector<object*> out;
    for (const delivery& d : log) out.push_back(d.receiver);
    return out;
  }
  std::vector<object*> entries() {
    std::vector<object*> out;
    for (ic* e = list; e; e = e->next) out.push_back(e->receiver);
    return out;
  }
  object_class* cls = nullptr;
  set* s = nullptr;
  object* objs[4] = {};
  ic* list = nullptr;
};

}  // namespace

TEST_F(Ics, DeliveryIsInOrderAddedWithTheEntryValues) {
  int arg = 0;
  for (object* o : {objs[0], objs[1], objs[2]}) add_ic(&list, objs[3], o, 19, &arg);  // code by number
  changes(&list);
  EXPECT_EQ(receivers(), (std::vector<object*>{objs[0], objs[1], objs[2]}));
  EXPECT_EQ(log[1].sender, objs[3]);
  EXPECT_EQ(log[1].argument, &arg);
  log.clear();
  // The object passed here is skipped as a receiver: of entries to 0, 1 and 2, only 0 and 2 are
  // logged.
  telegraph(&list, objs[1]);
  EXPECT_EQ(receivers(), (std::vector<object*>{objs[0], objs[2]}));
  add_ic(nullptr, nullptr, objs[0], 19, nullptr);  // code by number; no list: nothing
}

TEST_F(Ics, RemoveDropsEveryEntryToTheReceiver) {
  object *r = objs[0], *x = objs[1], *y = objs[2];
  // r sits both at the head and between other entries, so removal must relink both places.
  for (object* o : {r, x, r, y}) add_ic(&list, nullptr, o, 19, nullptr);  // code by number
  remove_ics_to(&list, r);
  EXPECT_EQ(entries(), (std::vector<object*>{x, y}));
  destroy_iclist(&list);
  for (int i = 0; i < 3; ++i) add_ic(&list, nullptr, r, 19, nullptr);  // code by number
  remove_ics_to(&list, r);
  EXPECT_EQ(list, nullptr);
}

TEST_F(Ics, CopyMakesFreshEntriesInTheSameOrder) {
  int a1, a2, a3;
  add_ic(&list, objs[3], objs[0], 19, &a1);  // code by number
  add_ic(&list, objs[2], objs[1], 20, &a2);  // code by number
  add_ic(&list, objs[1], objs[2], 21, &a3);  // code by number
  ic* copy = nullptr;
  copy_iclist(&copy, list);
  ic* e = list;
  // Both lists advance in step: the assertion inside stops a copy that is too long, and the null
  // check afterwards catches one too short.
  for (ic* c = copy; c; c = c->next, e = e->next) {
    ASSERT_NE(e, nullptr);
    EXPECT_NE(c, e);
    EXPECT_EQ(c->code, e->code);
    EXPECT_EQ(c->sender, e->sender);
    EXPECT_EQ(c->receiver, e->receiver);
    EXPECT_EQ(c->argument, e->argument);
  }
  EXPECT_EQ(e, nullptr);
  ic* keep = copy;
  // A null source leaves the destination's existing entries in place.
  copy_iclist(&copy, nullptr);
  EXPECT_EQ(copy, keep);
  destroy_iclist(&copy);
  EXPECT_EQ(copy, nullptr);
}
