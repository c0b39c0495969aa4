// The geometry stream read into the icon converter's workspace and drawn.
#include <cstdint>
#include <sstream>
#include <string>

#include "converters/geometry_workspace.h"
#include "text_readers_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > fuzztxt::kMaxInput) return 0;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::ostringstream out, messages;
  orvane::geometry_workspace w;
  w.messages = &messages;
  // Reading and drawing need an initialised workspace, so a failed init ends the run quietly. The
  // drawing goes to a string stream and is dropped; only the run itself matters.
  if (!orvane::init_geometry_workspace(w)) return 0;
  orvane::read_geometry_workspace(w, in);
  orvane::WriteWorkSpace(w, out);
  return 0;
}
