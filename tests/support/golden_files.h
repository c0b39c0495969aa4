#pragma once
// Golden files: what a test made against the copy kept in the source tree.
// With ORVANE_UPDATE_GOLDENS set the kept copy is rewritten from what was
// made first, so one run of the golden tests remakes them all:
//   ORVANE_UPDATE_GOLDENS=1 ctest --test-dir build-asan -L golden
// (look at every rewritten image before committing it). Under ctest a
// suite that compares goldens must carry the golden label (GOLDEN_SUITES
// of orvane_test), or the comparison fails, so that command misses none.
//
//   EXPECT_TRUE(golden::file_matches(shot, golden_path, diff_path));
//
// A difference names the golden and leaves ImageMagick's compare image at
// the diff path, when one is given.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

extern char** environ;

namespace golden {

inline std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void spit(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

inline void compare_image(const std::string& made, const std::string& golden, const std::string& diff) {
  char* argv[] = {const_cast<char*>("compare"), const_cast<char*>(made.c_str()), const_cast<char*>(golden.c_str()),
                  const_cast<char*>(diff.c_str()), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "compare", nullptr, nullptr, argv, environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
  }
}

// Whether this run rewrites the goldens.
inline bool updating() { return std::getenv("ORVANE_UPDATE_GOLDENS") != nullptr; }

// Whether two files hold the same image; the default is the same bytes.
using same_fn = ::testing::AssertionResult (*)(const std::string& made_path, const std::string& golden_path);

// ctest sets ORVANE_GOLDEN_LABEL for every suite: 1 where the suite carries
// the golden label. A comparison of its own (within a tolerance) asks this
// first.
inline ::testing::AssertionResult labelled(const std::string& golden) {
  const char* label = std::getenv("ORVANE_GOLDEN_LABEL");
  if (label && std::strcmp(label, "0") == 0)
    return ::testing::AssertionFailure() << "this suite compares with " << golden
                                         << " but is not among its binary's GOLDEN_SUITES";
  return ::testing::AssertionSuccess();
}

namespace detail {

inline ::testing::AssertionResult differs(const std::string& made_path, const std::string& golden,
                                          const std::string& diff, const ::testing::AssertionResult& why) {
  if (!diff.empty()) compare_image(made_path, golden, diff);
  ::testing::AssertionResult out = ::testing::AssertionFailure();
  out << golden << " differs";
  if (why.message()[0]) out << " (" << why.message() << ")";
  out << "; made " << made_path;
  if (!diff.empty()) out << ", see " << diff;
  return out;
}

}  // namespace detail

inline ::testing::AssertionResult same_bytes(const std::string& made_path, const std::string& golden_path) {
  if (slurp(made_path) == slurp(golden_path)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure();
}

// The file made at made_path against its golden. An empty or missing made
// file never matches and never becomes a golden.
inline ::testing::AssertionResult file_matches(const std::string& made_path, const std::string& golden,
                                               const std::string& diff = {}, same_fn same = same_bytes) {
  if (::testing::AssertionResult l = labelled(golden); !l) return l;
  const std::string made = slurp(made_path);
  if (made.empty()) return ::testing::AssertionFailure() << "nothing made at " << made_path << " for " << golden;
  if (updating()) spit(golden, made);
  if (::testing::AssertionResult r = same(made_path, golden); !r) return detail::differs(made_path, golden, diff, r);
  return ::testing::AssertionSuccess();
}

// Bytes made in memory against their golden; on a difference they are kept
// at made_path (when given) for the reader and for the compare image.
inline ::testing::AssertionResult bytes_match(const std::string& made, const std::string& golden,
                                              const std::string& made_path = {}, const std::string& diff = {}) {
  if (::testing::AssertionResult l = labelled(golden); !l) return l;
  if (made.empty()) return ::testing::AssertionFailure() << "nothing made for " << golden;
  if (updating()) spit(golden, made);
  const std::string kept = slurp(golden);
  if (made == kept) return ::testing::AssertionSuccess();
  if (made_path.empty()) {
    ::testing::AssertionResult out = ::testing::AssertionFailure();
    out << golden << " differs";
    // Text is shown whole, as an equality assertion would.
    if (made.find('\0') == std::string::npos && kept.find('\0') == std::string::npos)
      out << "\nmade:\n" << made << "\nkept:\n" << kept;
    return out;
  }
  spit(made_path, made);
  return detail::differs(made_path, golden, diff, ::testing::AssertionSuccess());
}

}  // namespace golden
