/*
 * Reads and writes test files, and runs a program while collecting its exit status, output and
 * peak memory. run_program sends the child's two output streams to files in a scratch_dir of its
 * own and reads them back before that folder is removed.
 */
#include "converters/converter_test_util.h"
#include "support/temp_folder.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace orvane_test {

// A file that cannot be opened reads as an empty string, just like an empty one.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

bool file_exists(const std::string& path) { return std::filesystem::exists(path); }

// The environment variable wins over the path built in at compile time.
std::string data_path(const std::string& name) {
  const char* root = std::getenv("ORVANE_SOURCE_DIR");
  return std::string(root ? root : ORVANE_TEST_SOURCE_DIR) + "/tests/converters/data/" + name;
}

scratch_dir::scratch_dir() {
  path = orvane::support::make_temp_folder("conv-test");
}

scratch_dir::~scratch_dir() {
  std::error_code ec;
  // The error_code form reports failure without throwing, which a destructor must not do.
  if (!path.empty()) std::filesystem::remove_all(path, ec);
}

std::vector<std::string> scratch_dir::entries() const {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(path))
    names.push_back(e.path().filename().string());
  // Directory order is unspecified, so sorting lets tests compare the list directly.
  std::sort(names.begin(), names.end());
  return names;
}

std::string program_path(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* dir = std::getenv("ORVANE_BIN_DIR");
  return std::string(dir ? dir : ORVANE_TEST_BIN_DIR) + "/" + name;
}

// Files take the output instead of pipes, so a child that writes a lot cannot block on a full pipe
// while the parent waits.
run_result run_program(const std::string& name, const std::vector<std::string>& args,
                       const std::string& stdin_path) {
  run_result r;
  scratch_dir tmp;
  std::string err_path = tmp / "stderr", out_path = tmp / "stdout";
  std::string path = program_path(name);
  std::vector<std::string> strings{path};
  strings.insert(strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers lead into strings, which must not change until the spawn is done.
  for (std::string& s : strings) argv.push_back(s.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, stdin_path.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  pid_t pid;
  int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // A failed spawn returns the defaults: status -1 and empty texts.
  if (rc != 0) return r;
  int status = 0;
  struct rusage usage {};
  // A child ended by a signal keeps status -1, though its output is still collected.
  if (wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status)) r.status = WEXITSTATUS(status);
  r.max_rss_kb = usage.ru_maxrss;
  r.output = read_file(out_path);
  r.errors = read_file(err_path);
  return r;
}

}  // namespace orvane_test
