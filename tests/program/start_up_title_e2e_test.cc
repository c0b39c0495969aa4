// The title named on the command line, headless: a good one ends the run
// with status 0, a refused one says why on standard error and ends it with
// status 3.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/golden_files.h"
#include "support/outside_run.h"
#include "support/temp_folder.h"

namespace {

using golden::slurp;
using golden::spit;
using outside::run_with;

class StartUpTitle : public testing::Test {
 protected:
  std::string dir;
  void SetUp() override {
    dir = orvane::support::make_temp_folder("orvane-start-up-title");
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  // Runs the program on the title; its exit status, standard error in *err.
  int run(const std::string& title, std::string* err) {
    std::vector<std::string> words = {ORVANE_BIN_DIR "/orvane"};
    if (!title.empty()) words.insert(words.end(), {"--", title});
    const std::string err_file = dir + "/err.txt";
    const int status = run_with(words,
                                {"ORVANE_DISPLAY=headless", "ORVANE_IDLE_TIMEOUT_MS=300",
                                 "ORVANE_FONT_DIR=" ORVANE_TEST_FONT_DIR, "ORVANE_DEFAULT_FONT=NimbusRoman-Regular",
                                 "ORVANE_TEMP_DIR=" + dir, "ORVANE_SNAPSHOT=" + dir + "/shot.png"},
                                dir.c_str(), err_file.c_str());
    *err = slurp(err_file);
    return status;
  }
};

TEST_F(StartUpTitle, AGoodTitleEndsWithZeroAndARefusedOneWithThreeAndItsMessage) {
  if (!ORVANE_TEST_HAVE_FONTS) GTEST_SKIP() << "no built fonts";
  std::string err;
  ASSERT_EQ(run("", &err), 0) << err;
  // The clear database the first run kept is a good title.
  const std::string clear = dir + "/orvane-" + std::to_string(geteuid()) + "/clear_db.tle";
  ASSERT_FALSE(slurp(clear).empty());
  spit(dir + "/good.tle", slurp(clear));
  EXPECT_EQ(run("good.tle", &err), 0) << err;

  spit(dir + "/empty.tle", "");
  spit(dir + "/other.tle", std::string(300, 'x'));
  std::string damaged = slurp(clear);
  damaged.resize(damaged.size() / 2);
  spit(dir + "/damaged.tle", damaged);
  const struct {
    const char* title;
    std::string message;
  } refused[] = {
      {"missing", "Could not open missing.tle\n"},
      {"empty.tle", "Empty titler file empty.tle. \n"},
      {"other", "Incorrect database file other.tle. \n"},
      {"damaged", "Damaged title file damaged.tle: the "},
  };
  for (const auto& r : refused) {
    EXPECT_EQ(run(r.title, &err), 3) << r.title << ": " << err;
    EXPECT_NE(err.find(r.message), std::string::npos) << r.title << ": " << err;
  }
}

}  // namespace
