// The orvane program started as a Linux user starts it: the usage and
// version options, an unknown option, a title named without "--", a run
// with no settings at all (fonts and icons found beside the program, a
// private working folder made and removed, SIGTERM ending it without a
// question), and the installed program run from elsewhere.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/golden_files.h"
#include "support/temp_folder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using golden::slurp;

struct outcome {
  int status = -1;
  std::string out, err;
};

// The environment holds only what is given, and what the sanitizers and
// the search path need: no setting of the program's own reaches it.
std::vector<std::string> bare_environment(const std::vector<std::string>& given) {
  std::vector<std::string> env = given;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    for (const char* keep : {"PATH=", "ASAN_OPTIONS=", "UBSAN_OPTIONS=", "LSAN_OPTIONS="})
      if (entry.rfind(keep, 0) == 0) env.push_back(entry);
  }
  return env;
}

pid_t start(const std::vector<std::string>& words, const std::vector<std::string>& settings, const std::string& cwd,
            const std::string& out, const std::string& err) {
  std::vector<char*> argv;
  for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> env = bare_environment(settings);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  return pid;
}

int wait_status(pid_t pid) {
  int status = 0;
  if (pid <= 0 || waitpid(pid, &status, 0) != pid) return -1;
  if (WIFSIGNALED(status)) return 1000 + WTERMSIG(status);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class Startup : public testing::Test {
 protected:
  std::string dir, home, tmp;
  void SetUp() override {
    dir = orvane::support::make_temp_folder("orvane-startup");
    ASSERT_FALSE(dir.empty());
    home = dir + "/home";
    tmp = dir + "/tmp";
    fs::create_directory(home);
    fs::create_directory(tmp);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  // A headless run in dir with HOME and TMPDIR of the test and the settings.
  std::vector<std::string> settings(std::vector<std::string> more = {}) const {
    more.push_back("ORVANE_DISPLAY=headless");
    more.push_back("HOME=" + home);
    more.push_back("TMPDIR=" + tmp);
    return more;
  }
  outcome run(const std::vector<std::string>& words, const std::vector<std::string>& more = {},
              std::string cwd = "") {
    outcome o;
    const std::string out = dir + "/out.txt", err = dir + "/err.txt";
    o.status = wait_status(start(words, settings(more), cwd.empty() ? dir : cwd, out, err));
    o.out = slurp(out);
    o.err = slurp(err);
    return o;
  }
  std::vector<fs::path> working_folders() const {
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(tmp)) found.push_back(e.path());
    return found;
  }
};

const std::string kProgram = ORVANE_BIN_DIR "/orvane";

TEST_F(Startup, OptionsPrintAndEndWithTheirStatus) {
  const struct {
    std::vector<std::string> words;
    int status;
    const char* out;  // text the standard output holds
    const char* err;  // text standard error holds
  } cases[] = {
      {{"--help"}, 0, "usage: orvane [-d] [-p events]", ""},
      {{"-h"}, 0, "usage: orvane [-d] [-p events]", ""},
      {{"--version"}, 0, "ORVANE version 2.5", ""},
      {{"-x"}, 2, "", "usage: orvane [-d] [-p events]"},
      {{"--verbose", "show.tle"}, 2, "", "unknown option --verbose"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> words = {kProgram};
    words.insert(words.end(), c.words.begin(), c.words.end());
    const outcome o = run(words);
    const std::string what = testing::PrintToString(c.words);
    EXPECT_EQ(o.status, c.status) << what << "\n" << o.err;
    EXPECT_NE(o.out.find(c.out), std::string::npos) << what << " printed " << o.out;
    EXPECT_NE(o.err.find(c.err), std::string::npos) << what << " said " << o.err;
    if (!*c.out) {
      EXPECT_EQ(o.out, "") << what;
    }
    if (c.status == 0) {
      EXPECT_EQ(o.err, "") << what;
      // The settings the program reads are listed with the usage.
      if (c.words[0] != "--version") {
        for (const char* setting :
             {"ORVANE_FONT_DIR", "ORVANE_DEFAULT_FONT", "ICON_DIR", "ORVANE_TEMP_DIR", "ORVANE_RENDER_THREADS"})
          EXPECT_NE(o.out.find(setting), std::string::npos) << what << " lacks " << setting;
      }
    }
  }
  // Nothing was started: no working folder was made.
  EXPECT_TRUE(working_folders().empty());
}

// A title named alone is loaded as one named after "--": the same status
// and the same screen (its "Could not open" message); without it the
// loader is never asked.
TEST_F(Startup, ABareTitleIsLoadedAsAfterTheSeparator) {
  const std::string shot = dir + "/shot.png";
  const std::vector<std::string> snapshot = {"ORVANE_IDLE_TIMEOUT_MS=300", "ORVANE_SNAPSHOT=" + shot};
  const outcome bare = run({kProgram, "no-such-title.tle"}, snapshot);
  const std::string bare_screen = slurp(shot);
  const outcome after = run({kProgram, "--", "no-such-title.tle"}, snapshot);
  const std::string after_screen = slurp(shot);
  const outcome none = run({kProgram}, snapshot);
  const std::string none_screen = slurp(shot);
  EXPECT_EQ(none.status, 0) << none.err;
  EXPECT_EQ(bare.status, after.status);
  ASSERT_FALSE(bare_screen.empty());
  EXPECT_TRUE(bare_screen == after_screen) << "the bare title was not loaded as after --";
  EXPECT_FALSE(bare_screen == none_screen) << "the title's load left no trace on the screen";
}

// No setting at all: the fonts and icons beside the program are found, the
// working files go to a private folder of mode 0700, and SIGTERM ends the
// run at once with 0 and the folder removed.
TEST_F(Startup, WithoutSettingsItRunsAndEndsCleanOnSigterm) {
  const std::string out = dir + "/out.txt", err = dir + "/err.txt";
  const pid_t pid = start({kProgram}, settings({"ORVANE_IDLE_TIMEOUT_MS=60000"}), dir, out, err);
  ASSERT_GT(pid, 0);
  fs::path clear_db;
  for (int waited = 0; waited < 60000 && clear_db.empty(); waited += 50) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (const fs::path& folder : working_folders()) {
      const fs::path candidate = folder / ("orvane-" + std::to_string(getuid())) / "clear_db.tle";
      std::error_code ec;
      if (fs::exists(candidate, ec)) clear_db = candidate;
    }
    if (waitpid(pid, nullptr, WNOHANG) == pid) break;
  }
  ASSERT_FALSE(clear_db.empty()) << "no clear database in a private folder; " << slurp(err);
  struct stat st;
  ASSERT_EQ(stat(clear_db.parent_path().parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // The clear database is written last at start-up: the program is waiting.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  const auto asked = std::chrono::steady_clock::now();
  EXPECT_EQ(wait_status(pid), 0) << slurp(err);
  EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(10));
  EXPECT_TRUE(working_folders().empty()) << "the private folder was left behind";
  EXPECT_EQ(slurp(err).find("Could not find default font"), std::string::npos) << slurp(err);
}

// A killed run cannot remove its private folder; the next start removes
// it, and keeps the folders of live runs and anything else in TMPDIR.
TEST_F(Startup, TheNextStartRemovesTheFolderOfAKilledRun) {
  const std::string err = dir + "/err.txt";
  const pid_t pid = start({kProgram}, settings({"ORVANE_IDLE_TIMEOUT_MS=60000"}), dir, dir + "/out.txt", err);
  ASSERT_GT(pid, 0);
  fs::path killed;
  for (int waited = 0; waited < 60000 && killed.empty(); waited += 50) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (const fs::path& folder : working_folders()) {
      std::error_code ec;
      if (fs::exists(folder / ("orvane-" + std::to_string(getuid())) / "clear_db.tle", ec)) killed = folder;
    }
    if (waitpid(pid, nullptr, WNOHANG) == pid) break;
  }
  ASSERT_FALSE(killed.empty()) << "no clear database in a private folder; " << slurp(err);
  EXPECT_EQ(killed.filename().string().rfind("orvane." + std::to_string(pid) + ".", 0), 0u) << killed;
  ASSERT_EQ(kill(pid, SIGKILL), 0);
  EXPECT_EQ(wait_status(pid), 1000 + SIGKILL);
  ASSERT_TRUE(fs::exists(killed));
  // A live run's folder (this test's own pid) and others that are not
  // private folders of a run.
  const std::vector<fs::path> kept = {tmp + "/orvane." + std::to_string(getpid()) + ".abcdef",
                                      tmp + "/orvane.notapid.abcdef", tmp + "/orvane.XyZ123", tmp + "/other"};
  for (const fs::path& folder : kept) fs::create_directory(folder);
  const outcome next = run({kProgram, "-p", ORVANE_SOURCE_DIR "/tests/titler/fixtures/demo_title.play"},
                           {"ORVANE_IDLE_TIMEOUT_MS=300"});
  EXPECT_EQ(next.status, 0) << next.err;
  EXPECT_FALSE(fs::exists(killed)) << "the killed run's folder is still there";
  for (const fs::path& folder : kept) EXPECT_TRUE(fs::exists(folder)) << folder;
  for (const fs::path& folder : kept) fs::remove(folder);
  EXPECT_TRUE(working_folders().empty());
}

// A headless run whose played input runs out ends with 0, without a
// snapshot asked for; the private folder goes with it.
TEST_F(Startup, AHeadlessRunWhoseInputRanOutEndsWithZero) {
  const outcome o = run({kProgram, "-p", ORVANE_SOURCE_DIR "/tests/titler/fixtures/demo_title.play"},
                        {"ORVANE_IDLE_TIMEOUT_MS=300"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.err.find("input closed"), std::string::npos) << o.err;
  EXPECT_TRUE(working_folders().empty());
}

// cmake --install to a prefix of the test; the installed program, started
// from another folder with no setting, plays the installed demo to its end.
TEST_F(Startup, TheInstalledProgramRunsTheDemoFromAnywhere) {
  const std::string prefix = dir + "/prefix";
  const outcome installed = run({ORVANE_CMAKE_COMMAND, "--install", ORVANE_BUILD_DIR, "--prefix", prefix});
  ASSERT_EQ(installed.status, 0) << installed.err;
  // Each file is installed once ("-- Installing: P/bin/orvane_player").
  std::vector<std::string> written;
  for (std::size_t at = 0; (at = installed.out.find(": " + prefix + "/", at)) != std::string::npos;) {
    const std::size_t end = installed.out.find('\n', at);
    written.push_back(installed.out.substr(at + 2, end - at - 2));
    at = end;
  }
  EXPECT_NE(std::find(written.begin(), written.end(), prefix + "/bin/orvane_player"), written.end()) << installed.out;
  std::sort(written.begin(), written.end());
  EXPECT_EQ(std::adjacent_find(written.begin(), written.end()), written.end()) << installed.out;
  for (const char* file : {"bin/orvane", "bin/geometry_to_obj", "bin/geometry_to_icon", "bin/oxu",
                           "bin/convert_to_wavefront", "bin/convert_to_ascii", "share/orvane/demo/demo.play",
                           "share/orvane/fonts/NimbusRoman-Regular.kfnt", "share/orvane/icons/quit.icn"})
    EXPECT_TRUE(fs::exists(prefix + "/" + file)) << file << " was not installed";
  EXPECT_EQ(access((prefix + "/bin/convert_to_wavefront").c_str(), X_OK), 0);
  const std::string elsewhere = dir + "/elsewhere";
  fs::create_directory(elsewhere);
  const outcome demo = run({prefix + "/bin/orvane", "-p", prefix + "/share/orvane/demo/demo.play"},
                           {"ORVANE_IDLE_TIMEOUT_MS=300"}, elsewhere);
  EXPECT_EQ(demo.status, 0) << demo.err;
  EXPECT_NE(demo.out.find("playing from"), std::string::npos) << demo.out;
  EXPECT_EQ(demo.err.find("Could not find default font"), std::string::npos) << demo.err;
  EXPECT_TRUE(working_folders().empty());
}

}  // namespace
