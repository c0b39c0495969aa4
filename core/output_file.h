#pragma once
// An output file that replaces its target only once it is complete.
//
// The data goes into a temporary file beside the target; the commit syncs
// it, renames it over the target and syncs the folder, so that bad input, a
// full disk or a crash never leaves a broken file where a good one was. A
// target that is no regular file (a pipe, a terminal, /dev/null) is written
// directly.
//
// Use:
//   1. output_file f;  open_output_file(f, name) (false: cannot be created);
//   2. write to f.stream, or write_output_file(f, bytes) for one write each;
//   3. commit_output_file(f) (false: a step failed; the target is untouched).
// Destroying an uncommitted output_file removes the temporary file.

#include <sys/types.h>

#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

namespace orvane {

// The system calls the file goes through; tests replace them to make a
// chosen step fail.
struct output_file_calls {
  ssize_t (*write)(int fd, const void* data, size_t size);
  int (*fsync)(int fd);
  int (*close)(int fd);
  int (*rename)(const char* from, const char* to);
};
// Null slots take the system's own; answers the previous table.
output_file_calls set_output_file_calls(const output_file_calls& calls);

class output_file_buffer : public std::streambuf {
 public:
  int fd = -1;
  bool failed = false;
  output_file_buffer() { setp(data_, data_ + sizeof data_); }

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  bool drain();
  char data_[16384];
};

struct output_file {
  std::string destination;  // the target, symbolic links resolved
  std::string temporary;    // empty when writing straight into the target
  output_file_buffer buffer;
  std::ostream stream{&buffer};

  output_file() = default;
  output_file(const output_file&) = delete;
  output_file& operator=(const output_file&) = delete;
  ~output_file();
};

bool open_output_file(output_file& f, const std::string& name);
// The bytes in one write of their own; false once any write has failed.
bool write_output_file(output_file& f, std::string_view bytes);
bool commit_output_file(output_file& f);

}  // namespace orvane
