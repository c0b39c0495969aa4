/*
 * Checks the generic machine: a frame position kept inside an interval, a few flags, and a method
 * table that other kinds can copy and change. Each test creates a machine, calls it through its
 * table and destroys it. A null machine is given to some entries of the generic table directly,
 * since it has no table of its own.
 */
#include "image/machine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace orvane {
namespace {

struct SeekCase {
  int start, length, n, expected;
};

TEST(Machine, SeekWrapsIntoTheIntervalWithTruncatingRemainder) {
  const SeekCase cases[] = {
      {0, 0, 7, 7},     // unbounded
      {5, 0, 7, 12},    // unbounded, from start
      {0, 10, 23, 3},   // wraps
      {0, 10, -3, -3},  // negative lands before start
      {100, 10, 23, 103},
      {100, 10, -13, 97},
  };
  // The position is start plus n % length, and the remainder takes the sign of n: 100 + (-13 % 10)
  // = 97, below the start. Length 0 means no wrapping: 5 + 7 = 12.
  for (const SeekCase& c : cases) {
    Machine* m = Create_GenericMachine(0, nullptr, nullptr);
    frame_interval interval{c.start, c.length};
    m->methods->SetInterval(m, &interval);
    EXPECT_EQ(m->methods->Seek(m, c.n), 1);
    EXPECT_EQ(m->methods->Where(m), c.expected) << c.start << " " << c.length << " " << c.n;
    destroyMachine(m);
  }
  EXPECT_EQ(gGenericMachineMethods.Seek(nullptr, 3), 0);
}

TEST(Machine, NewMachineDefaults) {
  Machine* m = Create_GenericMachine(5, nullptr, nullptr);
  ASSERT_NE(m, nullptr);
  EXPECT_STREQ(m->name, "Nameless machine");
  EXPECT_EQ(m->type, 5);
  EXPECT_EQ(m->methods, &gGenericMachineMethods);
  EXPECT_EQ(m->methods->IsWritable(m), 1);
  EXPECT_EQ(m->methods->IsFlagged(m), 0);
  EXPECT_EQ(m->methods->HasLineAccess(m), 1);
  EXPECT_EQ(m->methods->Where(m), 0);
  EXPECT_EQ(m->flags, kMachineWritable);
  destroyMachine(m);

  std::string long_name(400, 'x');
  m = Create_GenericMachine(1, nullptr, long_name.c_str());
  EXPECT_EQ(std::string(m->name), std::string(255, 'x'));
  destroyMachine(m);
}

TEST(Machine, IntervalAndStillness) {
  Machine* m = Create_GenericMachine(0, nullptr, "m");
  frame_interval in{3, -4};
  // A negative length is refused with 0, but the interval changes all the same: the start is taken
  // and the length becomes 0.
  EXPECT_EQ(m->methods->SetInterval(m, &in), 0);
  frame_interval out{};
  m->methods->GetInterval(m, &out);
  EXPECT_EQ(out.start, 3);
  EXPECT_EQ(out.length, 0);
  EXPECT_EQ(m->methods->IsStill(m), 0);

  for (int length : {0, 1, 2, 10}) {
    frame_interval i{0, length};
    EXPECT_EQ(m->methods->SetInterval(m, &i), 1);
    // Only a length of exactly 1 is still; 0 is unbounded and counts as moving.
    EXPECT_EQ(m->methods->IsStill(m), length == 1 ? 1 : 0) << length;
  }
  EXPECT_EQ(gGenericMachineMethods.IsStill(nullptr), 0);
  destroyMachine(m);
}

// A kind copies the generic table once and overrides some slots; the rest
// stay the generic entries.
int countingFlushes = 0;
// The comma counts the call and then returns 1.
int countingFlush(Machine*) { return ++countingFlushes, 1; }

TEST(Machine, KindTableCopiesTheGenericSlots) {
  static MachineMethods kind = gGenericMachineMethods;
  kind.Flush = countingFlush;
  Machine* m = Create_GenericMachine(2, &kind, "kind");
  // The block is handed over to the machine, so the test doesn't free it.
  m->private_data = std::malloc(16);
  EXPECT_EQ(m->methods->Where, gGenericMachineMethods.Where);
  EXPECT_EQ(m->methods->Seek(m, 4), 1);
  EXPECT_EQ(m->current, 4);
  destroyMachine(m);  // generic Destroy flushes through the kind's table and frees the private data
  EXPECT_EQ(countingFlushes, 1);
}

TEST(Machine, WritingGuardClearsOnEveryExit) {
  Machine* m = Create_GenericMachine(0, nullptr, nullptr);
  {
    MachineWritingGuard guard(m);
    EXPECT_TRUE(machineIsWriting(m));
  }
  EXPECT_FALSE(machineIsWriting(m));
  // The guard leaves the other flags as they were.
  EXPECT_EQ(m->flags, kMachineWritable);
  destroyMachine(m);
}

}  // namespace
}  // namespace orvane
