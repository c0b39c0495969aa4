/*
 * Drives the doubly linked list through its messages and checks element order, cursor, count and
 * change reports. The fixture puts a listener object on the list's change list, and the listener's
 * class answers by counting, so notified tells how often the list reported a change. The contents
 * are read from the nodes without moving the cursor, while requests for the first, next or
 * previous element do move it, so the order of requests within a test matters. The last test
 * checks the base class, which holds no elements.
 */
#include "core/collection.h"

#include <gtest/gtest.h>

#include <vector>

using namespace orvane;

namespace {

int notified = 0;
int count_change(object*, void*, void*, void*) {
  ++notified;
  return 0;
}

// The listener's own slot for change reports.
constexpr int kMsgHeard = 71;

// The addresses of these members serve as elements; their values are never read.
struct Elements {
  int a = 0, b = 0, c = 0, x = 0;
};

std::vector<void*> contents(list_double* l) {
  std::vector<void*> out;
  for (list_node* n = l->first; n; n = n->next) out.push_back(n->element);
  return out;
}

// The reply starts as a non-null marker, so a null result shows that the list wrote null and did
// not merely leave the request unanswered.
void* answer(list_double* l, int code) {
  void* out = reinterpret_cast<void*>(1);
  send_message(l, code, nullptr, &out);
  return out;
}

class Lists : public testing::Test {
 protected:
  void SetUp() override {
    listener_class = create_object_class();
    listener_class->slots[kMsgHeard] = count_change;
    listener_set = create_set(sizeof(object), 1, 1, listener_class);
    listener = create_object(listener_set);
    ic* change_list = nullptr;
    // The change list has to exist before the list does, because it is handed over at creation.
    add_ic(&change_list, nullptr, listener, kMsgHeard, nullptr);
    list = create_list_double(nullptr, change_list);
    notified = 0;
  }
  void TearDown() override {
    // The list goes first, since its change list still names the listener, whose class is deleted
    // next.
    send_message(list, kMsgDestroy);
    delete_class(listener_class);
  }
  object_class* listener_class = nullptr;
  set* listener_set = nullptr;
  object* listener = nullptr;
  list_double* list = nullptr;
  Elements e;
};

}  // namespace

TEST_F(Lists, AddPutsElementsInFrontAndNextRepeatsTheLast) {
  for (void* el : {&e.a, &e.b, &e.c}) send_message(list, kMsgAddElement, nullptr, el);
  EXPECT_EQ(notified, 3);
  EXPECT_EQ(contents(list), (std::vector<void*>{&e.c, &e.b, &e.a}));
  // Code 22 asks for the first element, 23 for the next and 26 for the previous. The cursor walks
  // c, b, a, stays on a at the end, then returns over b to c and stays there.
  EXPECT_EQ(answer(list, 22), &e.c);
  EXPECT_EQ(answer(list, 23), &e.b);
  EXPECT_EQ(answer(list, 23), &e.a);
  EXPECT_EQ(answer(list, 23), &e.a);
  EXPECT_EQ(answer(list, 26), &e.b);
  EXPECT_EQ(answer(list, 26), &e.c);
  EXPECT_EQ(answer(list, 26), &e.c);
  int32_t n = -1;
  send_message(list, kMsgCountElements, nullptr, &n);
  EXPECT_EQ(n, 3);
  EXPECT_STREQ(list->cls->name, "list_double_class");
  EXPECT_EQ(list->cls->superclass, Collection_Class);
}

TEST_F(Lists, DeleteMovesTheCursorOffTheRemovedNodeAndAlwaysNotifies) {
  for (void* el : {&e.a, &e.b, &e.c}) send_message(list, kMsgAddElement, nullptr, el);
  notified = 0;
  send_message(list, kMsgFirstElement, nullptr, nullptr);
  send_message(list, kMsgDeleteElement, nullptr, &e.c);
  EXPECT_EQ(list->cursor, list->first);
  EXPECT_EQ(answer(list, 23), &e.a);  // cursor stood on b, the new first node
  // e.x is not in the list, so the count stays at 2, yet this deletion is reported as well and
  // notified reaches 2.
  send_message(list, kMsgDeleteElement, nullptr, &e.x);
  EXPECT_EQ(notified, 2);
  EXPECT_EQ(list->count, 2);
  // The cursor on a middle or last node that goes must not stay on it.
  send_message(list, kMsgDeleteElement, nullptr, &e.a);
  // The last request left the cursor on a, which is now gone. It must have moved to b, the one
  // node left, which the next request then repeats.
  EXPECT_EQ(answer(list, 23), &e.b);
  send_message(list, kMsgDeleteElement, nullptr, nullptr);  // null does nothing
  EXPECT_EQ(notified, 3);
}

TEST_F(Lists, InsertGoesBehindTheNamedElement) {
  for (void* el : {&e.a, &e.b, &e.c}) send_message(list, kMsgAddElement, nullptr, el);
  send_message(list, kMsgInsertElement, &e.b, &e.x);
  EXPECT_EQ(contents(list), (std::vector<void*>{&e.c, &e.b, &e.x, &e.a}));
  EXPECT_EQ(list->count, 4);
  int before = notified;
  // On a list with elements, a null or unknown neighbour means the insertion is dropped, with no
  // change to the count and no report.
  send_message(list, kMsgInsertElement, nullptr, &e.x);
  send_message(list, kMsgInsertElement, &e.x + 100, &e.x);
  EXPECT_EQ(list->count, 4);
  EXPECT_EQ(notified, before);
  // Backward links stay right.
  send_message(list, kMsgFirstElement, nullptr, nullptr);
  // Three steps from c pass b and x and end on a. Going back from there must give x, which proves
  // that a's backward link was changed by the insertion.
  for (int i = 0; i < 3; ++i) send_message(list, kMsgNextElement, nullptr, nullptr);
  EXPECT_EQ(answer(list, 26), &e.x);
}

TEST_F(Lists, InsertIntoAnEmptyListAdds) {
  send_message(list, kMsgInsertElement, nullptr, &e.a);
  EXPECT_EQ(contents(list), (std::vector<void*>{&e.a}));
}

TEST_F(Lists, EmptyingRecyclesNodesWithoutNotifying) {
  for (void* el : {&e.a, &e.b}) send_message(list, kMsgAddElement, nullptr, el);
  // Kept for its address: the node of b must come back as the node of the next element added,
  // which shows that emptying stores nodes for reuse.
  list_node* old_first = list->first;
  notified = 0;
  send_message(list, kMsgDestroyElements);
  EXPECT_EQ(list->count, 0);
  EXPECT_EQ(list->first, nullptr);
  EXPECT_EQ(notified, 0);
  send_message(list, kMsgAddElement, nullptr, &e.c);
  EXPECT_EQ(list->first, old_first);
}

TEST_F(Lists, RequestsOnAnEmptyListAnswerNull) {
  EXPECT_EQ(answer(list, 22), nullptr);
  EXPECT_EQ(answer(list, 23), nullptr);
  EXPECT_EQ(answer(list, 26), nullptr);
}

TEST(Collection, BaseClassCountsAndIgnoresElementMessages) {
  collection* c = create_collection(nullptr, nullptr);
  ASSERT_NE(c, nullptr);
  int32_t n = -1;
  // The base class ignores the added element, so the count is still 0. Starting n at -1 shows that
  // the count request was really answered.
  send_message(c, kMsgAddElement, nullptr, &n);
  send_message(c, kMsgCountElements, nullptr, &n);
  EXPECT_EQ(n, 0);
  EXPECT_STREQ(c->cls->name, "collection_class");
  send_message(c, kMsgDestroy);
  send_message(c, kMsgDestroy);  // already deleted: ignored
}
