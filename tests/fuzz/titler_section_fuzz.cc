// A fuzzed external-character section of a title file read as the title
// loader reads it; an accepted one is flattened like the table's records
// and must write back to the bytes it was read from.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "geometry/flatten.h"
#include "geometry/repair.h"
#include "text_readers_fuzz_support.h"
#include "titler/editor/external_input_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orvane;
  if (size > fuzztxt::kMaxInput) return 0;
  const std::string path = fuzztxt::write_input(data, size, "section");
  std::FILE* f = std::fopen(path.c_str(), "rb");
  external_section s;
  std::string why;
  const int r = read_external_section(f, &s, &why);
  const long used = std::ftell(f);
  std::fclose(f);
  if (r != 0 || s.ids.empty()) return 0;
  if (s.ids.size() != s.font_indices.size() || s.ids.size() != s.bodies.size()) std::abort();
  char* out = nullptr;
  size_t out_size = 0;
  std::FILE* w = open_memstream(&out, &out_size);
  write_external_int32(w, static_cast<int32_t>(s.ids.size()));
  write_external_int32(w, static_cast<int32_t>(s.fonts.size()));
  for (const std::string& name : s.fonts) write_external_name(w, name.c_str());
  for (int32_t id : s.ids) write_external_int32(w, id);
  for (int32_t i : s.font_indices) {
    if (i < 0 || static_cast<size_t>(i) >= s.fonts.size()) std::abort();
    write_external_int32(w, i);
  }
  for (const external_character_body& b : s.bodies) {
    character c = {};
    external_body_to_character(b, &c);
    write_external_body(w, c);
    vectorize_character(&c, display_tolerance);
    self_intersect_character(&c, 1);
    tmesh_unloaded_character(&c);
    free_character_arrays(&c);
  }
  std::fclose(w);
  // Names keep what precedes their terminator only; the rest must match.
  const size_t names_end = 8 + 256 * s.fonts.size();
  if (out_size != static_cast<size_t>(used) ||
      std::memcmp(out + names_end, data + names_end, out_size - names_end) != 0)
    std::abort();
  std::free(out);
  return 0;
}
