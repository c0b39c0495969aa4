#pragma once
// The editor started headless with the real preferences, HOME in a folder
// of its own; messages go to standard error, where the test reads them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "database/install_prefs.h"
#include "database/prefs_file.h"
#include "support/golden_files.h"
#include "support/temp_folder.h"
#include "titler/startup_fixture.h"
#include "widgets/api/widget_api.h"

namespace prefs_test {

using namespace orvane;
using namespace orvane::preferences;

class PrefsFixture : public testing::Test {
 protected:
  void SetUp() override {
    home = orvane::support::make_temp_folder("orvane-prefs");
    ASSERT_FALSE(home.empty());
    if (before_start) before_start(home);
    startup_test::start_home = home;
    const int status = startup_test::start_titler();
    startup_test::start_home.clear();
    ASSERT_EQ(status, 0);
    // HOME stays here for "set default" and the start-up load.
    const char* own = std::getenv("HOME");
    own_home = own ? own : "";
    setenv("HOME", home.c_str(), 1);
    setQuibBatchMode();
  }
  void TearDown() override {
    setenv("HOME", own_home.c_str(), 1);
    std::filesystem::remove_all(home);
  }

  std::string path(const std::string& name) const { return home + "/" + name; }
  void write(const std::string& name, const std::string& bytes) const { golden::spit(path(name), bytes); }
  std::string read(const std::string& name) const { return golden::slurp(path(name)); }

  // Runs the call and answers what it said on standard error.
  template <class F>
  static std::string said(F call) {
    testing::internal::CaptureStderr();
    call();
    return testing::internal::GetCapturedStderr();
  }

  std::string home, own_home;
  void (*before_start)(const std::string& home) = nullptr;
};

}  // namespace prefs_test
