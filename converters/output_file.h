#pragma once
// An output file that replaces its target only once it is complete.
//
// The converters write into a temporary file beside the target and rename it
// over the target when everything was written, so that bad input or a full
// disk never leaves a broken file where a good one was. A target that is no
// regular file (a pipe, a terminal, /dev/null) is written directly.
//
// Use:
//   1. output_file f;  open_output_file(f, name) (false: cannot be created);
//   2. write to f.stream;
//   3. commit_output_file(f) (false: a write failed; the target is untouched).
// Destroying an uncommitted output_file removes the temporary file.

#include <fstream>
#include <string>

namespace orvane {

struct output_file {
  std::string destination;  // the target, symbolic links resolved
  std::string temporary;    // empty when writing straight into the target
  std::ofstream stream;

  output_file() = default;
  output_file(const output_file&) = delete;
  output_file& operator=(const output_file&) = delete;
  ~output_file();
};

bool open_output_file(output_file& f, const std::string& name);
bool commit_output_file(output_file& f);

}  // namespace orvane
