/*
 * Checks that output reaches its target only at a successful commit, by writing into a scratch
 * folder and then comparing the target's text, its mode and the folder's listing. An output_file
 * is opened on a path, written through its stream or write_output_file, and committed; dropping it
 * uncommitted must leave the old file and no temporary.
 */
#include "core/output_file.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace orvane {
namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
void write_file(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A folder that lives as long as the variable. An output_file opened in it is kept in an inner
// block, so it is finished before the folder is listed.
struct scratch_dir {
  std::string path;
  scratch_dir() {
    path = orvane::support::make_temp_folder("orvane-output-file");
  }
  ~scratch_dir() { std::filesystem::remove_all(path); }
  std::string operator/(const std::string& name) const { return path + "/" + name; }
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(path)) names.push_back(e.path().filename());
    // Directory order is unspecified, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    return names;
  }
};

mode_t mode_of(const std::string& path) {
  struct stat st;
  // Keeps the permission and set-id bits only; a file that can't be read by stat gives 0.
  return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

TEST(OutputFile, ReplacesTheTargetOnlyOnCommit) {
  scratch_dir dir;
  std::string target = dir / "out.obj";
  write_file(target, "good\n");
  // An unusual mode, so that a new file's default would not pass for the kept one.
  chmod(target.c_str(), 0640);
  {
    output_file f;
    ASSERT_TRUE(open_output_file(f, target));
    f.stream << "new\n";
    EXPECT_EQ(read_file(target), "good\n") << "nothing shows before the commit";
    ASSERT_TRUE(commit_output_file(f));
  }
  EXPECT_EQ(read_file(target), "new\n");
  EXPECT_EQ(mode_of(target), 0640u) << "the replaced file keeps its mode";
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.obj"});
}

TEST(OutputFile, FailureLeavesTheOldFileAndNoTemporary) {
  scratch_dir dir;
  std::string target = dir / "out.obj";
  write_file(target, "good\n");
  {
    output_file f;  // dropped without a commit, as on bad input
    ASSERT_TRUE(open_output_file(f, target));
    f.stream << "half";
  }
  {
    output_file f;  // a write that failed
    ASSERT_TRUE(open_output_file(f, target));
    f.stream << "half";
    // Puts the stream into the state a failed write leaves, without needing a full disk. The
    // commit must look at that state before replacing anything.
    f.stream.setstate(std::ios::badbit);
    EXPECT_FALSE(commit_output_file(f));
  }
  {
    // A rename refused at the last step.
    output_file_calls refuse{};
    // Only rename is replaced, so opening and writing succeed and the failure comes at the last
    // step.
    refuse.rename = [](const char*, const char*) { return -1; };
    const output_file_calls previous = set_output_file_calls(refuse);
    output_file f;
    ASSERT_TRUE(open_output_file(f, target));
    EXPECT_TRUE(write_output_file(f, "whole\n"));
    EXPECT_FALSE(commit_output_file(f));
    // The calls are shared by later output files, so the earlier ones are put back.
    set_output_file_calls(previous);
  }
  EXPECT_EQ(read_file(target), "good\n");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.obj"});
}

TEST(OutputFile, WritesThroughLinksAndIntoNonRegularFiles) {
  scratch_dir dir;
  std::string real = dir / "real.obj", link = dir / "link.obj";
  write_file(real, "old\n");
  // Renaming a temporary onto the link's own path would replace the link, so the target behind it
  // has to be found first.
  ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
  {
    output_file f;
    ASSERT_TRUE(open_output_file(f, link));
    f.stream << "new\n";
    ASSERT_TRUE(commit_output_file(f));
  }
  struct stat st;
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
  EXPECT_EQ(read_file(real), "new\n");

  output_file null_file;  // no temporary can live beside a device
  ASSERT_TRUE(open_output_file(null_file, "/dev/null"));
  null_file.stream << "gone\n";
  EXPECT_TRUE(commit_output_file(null_file));

  output_file nowhere;
  // The parent folder is absent, so opening already fails.
  EXPECT_FALSE(open_output_file(nowhere, dir / "missing/out.obj"));
}

}  // namespace
}  // namespace orvane
