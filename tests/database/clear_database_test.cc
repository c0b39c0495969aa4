// The clear database's file: the private directory it lives in, what is
// reused, what is refused, and that nothing in the file's place is followed
// or left behind.
#include "database/clear_database.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace orvane {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so on its own an empty result does not
// tell a missing file from an empty one.
std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Opens with truncation and follows a link in the way, unlike the create under test, so it serves
// here for setting things up.
void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Uses lstat, so a link is reported as a link and not as what it points to; 0 means there is
// nothing to look at. The type bits are kept, and callers mask with 07777 for permissions or
// S_IFMT for the type.
mode_t mode_of(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

// Sorted because a directory iterator gives names in no fixed order. Hidden names are listed too,
// so a temporary file left behind shows up in the comparison.
std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string open_failure(const std::string& path) { return "Could not open temporary file " + path + ", exit.\n"; }

// Each test in a temporary directory of its own as ORVANE_TEMP_DIR.
class ClearDatabase : public ::testing::Test {
 protected:
  // Only the names of the private directory and the file are worked out here; making the directory
  // is left to the module. For user 1000 the file is orvane-1000/clear_db.tle below the temporary
  // directory.
  void SetUp() override {
    if (const char* old = std::getenv("ORVANE_TEMP_DIR")) saved_ = old;
    temp_ = orvane::support::make_temp_folder("clear_db_test");
    ASSERT_FALSE(temp_.empty());
    setenv("ORVANE_TEMP_DIR", temp_.c_str(), 1);
    private_dir_ = temp_ + "/orvane-" + std::to_string(geteuid());
    file_ = private_dir_ + "/clear_db.tle";
  }
  // The owner override and the variable outlast a test, so both go back to what they were. Owner
  // permissions are put back first because a test that stopped while the directory was 0500 would
  // otherwise keep a plain user from emptying it.
  void TearDown() override {
    set_clear_database_owner_for_test(-1);
    if (saved_) setenv("ORVANE_TEMP_DIR", saved_->c_str(), 1);
    else unsetenv("ORVANE_TEMP_DIR");
    std::error_code ignored;
    fs::permissions(private_dir_, fs::perms::owner_all, ignored);
    fs::remove_all(temp_, ignored);
  }
  // The path the module answers; fails the test when it refuses.
  std::string path() {
    // EXPECT and not ASSERT, since gtest's ASSERT macros cannot be used in a function that returns
    // a value.
    std::string path, message;
    EXPECT_EQ(clear_database_path(&path, &message), 0) << message;
    return path;
  }

  // Empty when the variable was not set, which differs from its being set to an empty string.
  std::optional<std::string> saved_;
  std::string temp_, private_dir_, file_;
};

TEST_F(ClearDatabase, MakesAPrivateDirectoryAndKeepsItOnTheNextCall) {
  EXPECT_EQ(path(), file_);
  EXPECT_TRUE(S_ISDIR(mode_of(private_dir_)));
  // The mask 07777 takes in the setuid, setgid and sticky bits, so these have to be clear as well.
  EXPECT_EQ(mode_of(private_dir_) & 07777, 0700u);
  write_file(private_dir_ + "/other", "x");
  EXPECT_EQ(path(), file_);
  // The file made between the two calls is still there, so the directory was kept and not made
  // anew. The list also shows that asking for the path does not create the database.
  EXPECT_EQ(names_in(private_dir_), std::vector<std::string>{"other"});
}

TEST_F(ClearDatabase, CreatedFileIsPrivateReusableAndReplacedWhole) {
  const std::string p = path();
  EXPECT_FALSE(clear_database_reusable(p));
  std::string message;
  // The length is given because the title holds a zero byte: 5 + 1 + 5 = 11. Without it the string
  // would end after "title".
  ASSERT_TRUE(create_clear_database(p, std::string("title\0bytes", 11), &message)) << message;
  EXPECT_TRUE(clear_database_reusable(p));
  EXPECT_EQ(read_all(p), std::string("title\0bytes", 11));
  EXPECT_EQ(mode_of(p) & 07777, 0600u);
  // A shorter second title leaves nothing of the first.
  ASSERT_TRUE(create_clear_database(p, "new", &message)) << message;
  EXPECT_EQ(read_all(p), "new");
  EXPECT_EQ(names_in(private_dir_), std::vector<std::string>{"clear_db.tle"});
}

// Whatever is in the file's place and is not our own regular file is not
// reused; create replaces the name itself (never writing through a link) or,
// for a directory, fails leaving it as it was.
TEST_F(ClearDatabase, ForeignThingsInTheFilesPlace) {
  const std::string outside = temp_ + "/outside";
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
    bool create_succeeds;
  };
  const Case cases[] = {
      {"link to a file outside", [&](const std::string& p) { ASSERT_EQ(symlink(outside.c_str(), p.c_str()), 0); },
       true},
      {"dangling link",
       [&](const std::string& p) { ASSERT_EQ(symlink((temp_ + "/nowhere").c_str(), p.c_str()), 0); }, true},
      {"fifo", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, true},
      {"another owner's file",
       [](const std::string& p) {
         // The file really belongs to the user running the test. Making the module expect the next
         // user number gives a foreign file without needing root.
         write_file(p, "theirs");
         set_clear_database_owner_for_test(static_cast<int>(geteuid()) + 1);
       },
       true},
      {"directory", [](const std::string& p) { ASSERT_TRUE(fs::create_directory(p)); }, false},
  };
  const std::string p = path();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Written again in each round, so the check at the end speaks of this round's create alone.
    write_file(outside, "keep");
    c.make(p);
    // For the fifo this also shows that the check does not wait: a plain blocking open for reading
    // would hang, as nothing writes to it.
    EXPECT_FALSE(clear_database_reusable(p));
    // Dropped before the path is asked for again, because the directory's name follows the
    // expected owner and would otherwise be another one.
    set_clear_database_owner_for_test(-1);
    std::string path_again, message;
    EXPECT_EQ(clear_database_path(&path_again, &message), 0) << message;
    EXPECT_EQ(path_again, p);

    EXPECT_EQ(create_clear_database(p, "empty title", &message), c.create_succeeds);
    if (c.create_succeeds) {
      EXPECT_TRUE(S_ISREG(mode_of(p)));
      EXPECT_EQ(read_all(p), "empty title");
      EXPECT_TRUE(clear_database_reusable(p));
    } else {
      EXPECT_EQ(message, open_failure(p));
      EXPECT_TRUE(S_ISDIR(mode_of(p)));
    }
    EXPECT_EQ(read_all(outside), "keep");
    EXPECT_EQ(names_in(private_dir_), std::vector<std::string>{"clear_db.tle"});
    // Frees the name for the next case, whose symlink, mkfifo or create_directory would fail on an
    // existing entry. A link is removed itself, not its target.
    fs::remove_all(p);
  }
}

// A private directory that someone else could have made or can write into
// is refused, and left as it is.
TEST_F(ClearDatabase, RefusesUnsafePrivateDirectories) {
  const std::string elsewhere = temp_ + "/elsewhere";
  struct Case {
    const char* name;
    std::function<void()> make;
    int owner;  // -1: ours
    // Type and permission bits expected afterwards; 0 skips the check. Permissions are compared
    // for directories alone.
    mode_t left_as;
  };
  const Case cases[] = {
      {"link to a directory",
       [&] {
         ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
         ASSERT_EQ(symlink(elsewhere.c_str(), private_dir_.c_str()), 0);
       },
       -1, S_IFLNK},
      {"group-writable",
       [&] {
         ASSERT_EQ(mkdir(private_dir_.c_str(), 0700), 0);
         // A separate chmod, because mkdir's mode is cut by the umask: with 022, asking for 0770
         // would give 0750 and the group could not write.
         ASSERT_EQ(chmod(private_dir_.c_str(), 0770), 0);
       },
       -1, S_IFDIR | 0770},
      {"other-writable",
       [&] {
         ASSERT_EQ(mkdir(private_dir_.c_str(), 0700), 0);
         ASSERT_EQ(chmod(private_dir_.c_str(), 0703), 0);
       },
       -1, S_IFDIR | 0703},
      {"a plain file", [&] { write_file(private_dir_, "x"); }, -1, S_IFREG},
      {"owned by another", [] {}, static_cast<int>(geteuid()) + 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.make();
    set_clear_database_owner_for_test(c.owner);
    // The refusal names the directory of the expected owner: for user 1000 and the last case that
    // is orvane-1001, which nothing here made beforehand.
    const std::string tried = temp_ + "/orvane-" + std::to_string(c.owner < 0 ? geteuid() : c.owner) + "/clear_db.tle";
    std::string path = "untouched", message;
    EXPECT_EQ(clear_database_path(&path, &message), -1);
    EXPECT_EQ(message, open_failure(tried));
    // A refusal leaves the caller's path string as it was.
    EXPECT_EQ(path, "untouched");
    if (c.left_as) {
      const mode_t kept = mode_of(private_dir_);
      EXPECT_EQ(kept & S_IFMT, c.left_as & S_IFMT);
      if (S_ISDIR(c.left_as)) {
        EXPECT_EQ(kept & 07777, c.left_as & 07777);
      }
    }
    set_clear_database_owner_for_test(-1);
    // In the link case remove_all takes away just the link, so its target is listed too. Names
    // that do not exist are no error.
    for (const std::string& d : {private_dir_, elsewhere, temp_ + "/orvane-" + std::to_string(geteuid() + 1)})
      fs::remove_all(d);
  }
}

TEST_F(ClearDatabase, WithoutTheTemporaryDirectoryVariable) {
  // The cast gives both list entries one type. An empty value counts the same as none.
  for (const char* value : {static_cast<const char*>(nullptr), ""}) {
    SCOPED_TRACE(value ? "empty" : "unset");
    if (value) setenv("ORVANE_TEMP_DIR", value, 1);
    else unsetenv("ORVANE_TEMP_DIR");
    std::string path, message;
    EXPECT_EQ(clear_database_path(&path, &message), -1);
    EXPECT_EQ(message, "environment variable ORVANE_TEMP_DIR not set, exit.");
  }
  EXPECT_TRUE(names_in(temp_).empty());
}

// A create that fails keeps the old file and leaves no temporary behind.
TEST_F(ClearDatabase, FailedCreateLeavesTheOldFileAndNoTemporary) {
  const std::string p = path();
  std::string message;
  ASSERT_TRUE(create_clear_database(p, "old", &message));

  // A file-size limit makes a write fail half-way, root or not.
  signal(SIGXFSZ, SIG_IGN);
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct rlimit small = saved;
  // Only the soft limit drops, so the old value can be set again without root. At 100 bytes, the
  // 1000-byte title cannot be written whole.
  small.rlim_cur = 100;
  // Past the limit the system sends SIGXFSZ, which would end the process by default; ignored as it
  // is now, the write reports an error instead.
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool written = create_clear_database(p, std::string(1000, 't'), &message);
  // Put back before the checks, as the limit holds for whatever file this process writes, test
  // output included.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, SIG_DFL);
  EXPECT_FALSE(written);
  EXPECT_EQ(message, open_failure(p));
  EXPECT_EQ(read_all(p), "old");
  EXPECT_EQ(names_in(private_dir_), std::vector<std::string>{"clear_db.tle"});
}

TEST_F(ClearDatabase, ReadOnlyDirectoryFailsCreate) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only directories";
  const std::string p = path();
  std::string message;
  ASSERT_TRUE(create_clear_database(p, "old", &message));
  // With 0500 no name can be added or replaced, yet the old file itself stays writable. A create
  // that wrote into it in place would be caught by the check for "old".
  ASSERT_EQ(chmod(private_dir_.c_str(), 0500), 0);
  EXPECT_FALSE(create_clear_database(p, "title", &message));
  EXPECT_EQ(message, open_failure(p));
  ASSERT_EQ(chmod(private_dir_.c_str(), 0700), 0);
  EXPECT_EQ(read_all(p), "old");
  EXPECT_EQ(names_in(private_dir_), std::vector<std::string>{"clear_db.tle"});
}

}  // namespace
}  // namespace orvane
