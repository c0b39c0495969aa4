/*
 * Exercises callbacks through messages and references: which argument the function receives, when
 * a shared callback disappears with the objects that refer to it, and which graphics services run
 * around a call. The function under call records itself in file-wide variables, which the fixture
 * clears before each test. The fixture also supplies plain objects to act as referrers, and the
 * live list of Callback_Set tells whether a callback still exists.
 */
#include "core/callback.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/dynamic_array.h"
#include "core/widget_services.h"

using namespace orvane;

namespace {

std::vector<std::string> calls;
void* last_argument = nullptr;

void remember(void* argument) {
  calls.push_back("function");
  last_argument = argument;
}

// Compares addresses without reading through o, so it may be asked about a callback that has
// already been deleted.
bool is_live(object* o) {
  for (object* it = Callback_Set->live; it; it = it->next)
    if (it == o) return true;
  return false;
}

class Callbacks : public testing::Test {
 protected:
  void SetUp() override {
    calls.clear();
    last_argument = nullptr;
    cls = create_object_class();
    widgets = create_set(sizeof(object), 4, 4, cls);
  }
  void TearDown() override { delete_class(cls); }
  object_class* cls = nullptr;
  set* widgets = nullptr;
  int stored = 0, given = 0;
};

}  // namespace

TEST_F(Callbacks, InvokeUsesTheMessageArgumentElseTheStoredOne) {
  callback* cb = create_callback(nullptr, remember, &stored);
  send_message(cb, kMsgInvoke, nullptr, nullptr);
  EXPECT_EQ(last_argument, &stored);
  send_message(cb, kMsgInvoke, nullptr, &given);
  EXPECT_EQ(last_argument, &given);
  send_message(cb, kMsgSetArgument, nullptr, &given);
  send_message(cb, kMsgInvoke, nullptr, nullptr);
  EXPECT_EQ(last_argument, &given);
  callback* inert = create_callback(nullptr, nullptr, nullptr);
  send_message(inert, kMsgInvoke, nullptr, &given);
  // The argument was &given already, so it could not reveal a call by the callback without a
  // function. The count does: three calls from cb and none from inert.
  EXPECT_EQ(calls.size(), 3u);
  send_message(cb, kMsgDestroy);
  send_message(inert, kMsgDestroy);
}

TEST_F(Callbacks, SharedCallbackGoesWithItsLastReferrer) {
  object* first = create_object(widgets);
  object* second = create_object(widgets);
  callback* cb = create_callback(nullptr, remember, nullptr);
  callback* unreferenced = create_callback(nullptr, remember, nullptr);
  reference_callback(cb, first);
  reference_callback(cb, second);
  reference_callback(cb, first);  // listed twice: both entries go at once
  dereference_object_callbacks(first);
  EXPECT_TRUE(is_live(cb));
  EXPECT_EQ(cb->reference_count, 1);
  // The entries were first, second, first. With both outer ones gone the count falls from 3 to 1
  // and the survivor has moved down to index 0.
  EXPECT_EQ(read_dynamic_array(cb->referring, 0), second);
  dereference_object_callbacks(second);
  EXPECT_FALSE(is_live(cb));
  EXPECT_TRUE(is_live(unreferenced));
  send_message(unreferenced, kMsgDestroy);
}

TEST_F(Callbacks, ManyReferrersGrowTheArray) {
  callback* cb = create_callback(nullptr, remember, nullptr);
  std::vector<object*> many;
  for (int i = 0; i < 25; ++i) {
    many.push_back(create_object(widgets));
    reference_callback(cb, many.back());
  }
  EXPECT_EQ(cb->reference_count, 25);
  // Each object gives up its one reference, and the callback goes when the last of the 25 does.
  for (object* o : many) dereference_object_callbacks(o);
  EXPECT_FALSE(is_live(cb));
}

TEST_F(Callbacks, GraphicsBracketRestoresBeforeAndSavesAfter) {
  widget_services fake{};
  fake.get_graphics = [] {
    calls.push_back("get");
    return 0;
  };
  fake.put_graphics = [] {
    calls.push_back("put");
    return 0;
  };
  widget_services previous = install_widget_services(fake);
  callback* cb = create_callback(nullptr, remember, nullptr);
  send_message(cb, kMsgInvoke);
  EXPECT_EQ(calls, (std::vector<std::string>{"function"}));
  calls.clear();
  // The visible flag switches the bracket on: without it the same message ran the function alone.
  cb->flags |= kFlagVisible;
  send_message(cb, kMsgInvoke);
  EXPECT_EQ(calls, (std::vector<std::string>{"put", "function", "get"}));
  // The services are shared by the whole process, so the earlier ones go back before another test
  // can call the fakes.
  install_widget_services(previous);
  send_message(cb, kMsgDestroy);
}
