#pragma once
// A seam: a table of functions a lower layer calls and a higher one fills.
// Each seam is declared once, as a list of its slots; its record, stand-ins
// table, installer, forwarders and completeness check all come from it.
//
// Use:
//  1. In the consumer's header, list the slots, each as
//       X(T, return type, slot, forwarder, (parameters), (arguments), stand-in)
//     with T passed through untouched:
//       #define ORVANE_FOO_SLOTS(X, T) (a backslash)
//         X(T, int, foo_ready, foo_ready, (), (), answer_0)
//     then ORVANE_SEAM_RECORD(foo_services, ORVANE_FOO_SLOTS) for the record
//     and ORVANE_FOO_SLOTS(ORVANE_SEAM_DECLARE, _) for the forwarders.
//  2. In its source, define the stand-ins (each answers the least: a
//     constant, null or nothing) and ORVANE_SEAM_DEFINE(foo_services,
//     ORVANE_FOO_SLOTS, install_foo_services, current_foo_services).
//  3. The provider installs a table once at start-up; null slots keep the
//     stand-ins. Tests install fakes the same way and put back the previous.

#include <string>
#include <vector>

#define ORVANE_SEAM_FIELD(T, R, slot, fn, P, A, S) R(*slot) P;
#define ORVANE_SEAM_DECLARE(T, R, slot, fn, P, A, S) R fn P;
#define ORVANE_SEAM_STAND_IN(T, R, slot, fn, P, A, S) .slot = S,
#define ORVANE_SEAM_TAKE(T, R, slot, fn, P, A, S) T.slot = given.slot ? given.slot : S;
#define ORVANE_SEAM_FORWARD(T, R, slot, fn, P, A, S) \
  R fn P { return T().slot A; }
#define ORVANE_SEAM_CHECK(T, R, slot, fn, P, A, S) \
  ::orvane::seam_check_slot(#slot, T.slot, static_cast<R(*) P>(&fn), S, gaps);
#define ORVANE_SEAM_CHECK_TABLE(T, R, slot, fn, P, A, S) \
  ::orvane::seam_check_slot(#slot, T.slot, static_cast<R(*) P>(nullptr), S, gaps);
#define ORVANE_SEAM_COUNT(T, R, slot, fn, P, A, S) +1

#define ORVANE_SEAM_RECORD(record, LIST) \
  struct record {                        \
    LIST(ORVANE_SEAM_FIELD, _)           \
  };                                     \
  std::vector<std::string> record##_gaps(const record& table);

// The stand-ins' table, the table in force, the installer (returning the
// previous table), the current table and the completeness check; with
// forwarders, one function per slot that calls the table in force.
#define ORVANE_SEAM_DEFINE(record, LIST, install, current) \
  ORVANE_SEAM_DEFINE_TABLE(record, LIST, install, current, ORVANE_SEAM_CHECK) \
  LIST(ORVANE_SEAM_FORWARD, record##_table)
// A seam whose callers go through current() (its providers' functions carry
// the slots' names, so there are no forwarders to call itself through).
#define ORVANE_SEAM_DEFINE_WITHOUT_FORWARDERS(record, LIST, install, current) \
  ORVANE_SEAM_DEFINE_TABLE(record, LIST, install, current, ORVANE_SEAM_CHECK_TABLE)

#define ORVANE_SEAM_DEFINE_TABLE(record, LIST, install, current, CHECK)                          \
  namespace {                                                                                    \
  constexpr record record##_stand_ins = {LIST(ORVANE_SEAM_STAND_IN, _)};                        \
  static_assert(sizeof(record) == (0 LIST(ORVANE_SEAM_COUNT, _)) * sizeof(void (*)()),          \
                "every slot of " #record " is in its list");                                     \
  record& record##_table() {                                                                     \
    static record table = record##_stand_ins;                                                    \
    return table;                                                                                \
  }                                                                                              \
  }                                                                                              \
  record install(const record& given) {                                                          \
    record previous = record##_table();                                                          \
    record& table = record##_table();                                                            \
    LIST(ORVANE_SEAM_TAKE, table)                                                                \
    return previous;                                                                             \
  }                                                                                              \
  const record& current() { return record##_table(); }                                           \
  std::vector<std::string> record##_gaps(const record& table) {                                  \
    std::vector<std::string> gaps;                                                               \
    LIST(CHECK, table)                                                                           \
    return gaps;                                                                                 \
  }

namespace orvane {

// What is wrong with one slot of an installed table: null, the forwarder
// itself (a provider that named the forwarder would call itself for ever),
// or still the stand-in (no provider filled it).
template <typename F>
void seam_check_slot(const char* slot, F given, F forwarder, F stand_in, std::vector<std::string>& gaps) {
  if (!given)
    gaps.push_back(std::string(slot) + " is null");
  else if (forwarder && given == forwarder)
    gaps.push_back(std::string(slot) + " calls itself");
  else if (given == stand_in)
    gaps.push_back(std::string(slot) + " is the stand-in");
}

}  // namespace orvane
