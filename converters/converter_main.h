#pragma once
// The shared body of the two converter programs: open the input (or standard
// input) and the output, convert, and replace the target only on success.

#include <istream>
#include <ostream>

namespace orvane {

// Converts the whole stream; false stops with the target left as it was
// (the converter has printed its own message).
typedef bool (*stream_converter)(std::istream& in, std::ostream& out);

// A null input name means standard input. Returns the program's exit status.
int run_converter(const char* input_name, const char* output_name, stream_converter convert);

}  // namespace orvane
