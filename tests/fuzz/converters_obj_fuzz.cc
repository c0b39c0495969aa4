// The geometry stream through the OBJ converter and its line parsers.
#include <cstdint>
#include <sstream>
#include <string>

#include "converters/geometry_stream.h"
#include "converters/obj_converter.h"
#include "text_readers_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > fuzztxt::kMaxInput) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::istringstream in(text);
  std::ostringstream out, messages;
  orvane::obj_converter c;
  c.messages = &messages;
  orvane::convert_geometry_to_obj(c, in, out);

  // Each parser on each line by itself.
  std::istringstream lines(text);
  std::string line;
  while (orvane::read_stream_line(lines, line)) {
    orvane::stream_vertex_record v;
    long long n, face[3];
    orvane::parse_vertex_record(line, &v);
    orvane::parse_count_record(line, &n);
    orvane::parse_face_record(line, face);
    orvane::parse_index_line(line, &n);
  }
  return 0;
}
