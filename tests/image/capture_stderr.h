#pragma once
// Runs a call and returns what it wrote to standard error.
#include <gtest/gtest.h>

#include <string>

namespace orvane::test {

template <typename F>
std::string stderrOf(F&& f) {
  testing::internal::CaptureStderr();
  f();
  return testing::internal::GetCapturedStderr();
}

}  // namespace orvane::test
