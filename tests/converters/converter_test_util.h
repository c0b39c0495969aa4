#pragma once
// Small helpers shared by the converter tests: files, scratch folders and
// running the built programs.

#include <string>
#include <vector>

namespace orvane_test {

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& text);
bool file_exists(const std::string& path);
// A file of tests/converters/data in the source tree.
std::string data_path(const std::string& name);

// A fresh folder, removed with everything in it when the object goes.
struct scratch_dir {
  std::string path;
  scratch_dir();
  ~scratch_dir();
  std::string operator/(const std::string& name) const { return path + "/" + name; }
  std::vector<std::string> entries() const;
};

struct run_result {
  int status = -1;         // exit status, or -1 when it did not exit normally
  std::string output;      // its standard output
  std::string errors;      // its standard error
  long max_rss_kb = 0;     // its peak resident size
};

// Runs a program of ORVANE_BIN_DIR (or the path given, when name holds a
// slash) with an argument vector, no shell, standard input from stdin_path;
// argv[0] is the program's full path.
run_result run_program(const std::string& name, const std::vector<std::string>& args,
                       const std::string& stdin_path = "/dev/null");
std::string program_path(const std::string& name);

}  // namespace orvane_test
