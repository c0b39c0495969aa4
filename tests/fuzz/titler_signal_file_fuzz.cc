// A fuzzed child's signal file read as the titler reads it (code, then the
// body of that code), every accepted character flattened, repaired and
// triangulated as the table does, and written back to the same bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "geometry/flatten.h"
#include "geometry/repair.h"
#include "text_readers_fuzz_support.h"
#include "titler/editor/external_input_files.h"

namespace {

using namespace orvane;

// Writes the character out after flattening, repair and triangulation and reads it back, so a step
// that altered the point count, the operations or the advance would show up against b, which stays
// as it was read.
void prepare_and_check(const external_character_body& b) {
  character c = {};
  external_body_to_character(b, &c);
  vectorize_character(&c, display_tolerance);
  self_intersect_character(&c, 1);
  tmesh_unloaded_character(&c);
  char* data = nullptr;
  size_t size = 0;
  std::FILE* out = open_memstream(&data, &size);
  write_external_body(out, c);
  // Closing the memory stream brings data and size up to date, so it has to come before fmemopen
  // uses them.
  std::fclose(out);
  std::FILE* in = fmemopen(data, size, "rb");
  external_character_body again;
  std::string why;
  if (read_external_body(in, &again, &why) || again.points.size() != b.points.size() ||
      again.ops != b.ops || again.advance_x != b.advance_x)
    std::abort();
  std::fclose(in);
  std::free(data);
  free_character_arrays(&c);
}

}  // namespace

// The leading code selects which reader gets the rest of the file. A short file or an unknown code
// is an ordinary input and just ends the run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > fuzztxt::kMaxInput) return 0;
  const std::string path = fuzztxt::write_input(data, size, "vey.signal");
  std::FILE* f = std::fopen(path.c_str(), "rb");
  int32_t code = 0;
  std::string why;
  if (read_external_int32(f, &code) == 0) {
    if (code == kExternalNewCharacters || code == kExternalReplaceCharacters) {
      external_character_block b;
      if (read_external_block(f, &b, &why) == 0) {
        // An id and its body share an index, so an accepted block must hold as many of one as of
        // the other.
        if (b.ids.size() != b.bodies.size()) std::abort();
        for (const auto& body : b.bodies) prepare_and_check(body);
      }
    } else if (code == kExternalFontChange) {
      char raw[kExternalNameSize], name[kExternalNameSize];
      // An accepted name must have its terminator within the array, at the latest in the last
      // byte.
      if (read_external_name(f, raw, name) == 0 && name[kExternalNameSize - 1] != '\0') std::abort();
    } else if (code == kExternalChildPid) {
      int32_t pid = 0;
      read_external_int32(f, &pid);
    }
  }
  std::fclose(f);
  return 0;
}
