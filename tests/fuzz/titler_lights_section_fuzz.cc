// A fuzzed lights section of a title file read as the title loader reads
// it (the first byte chooses the layout), then its lists interpolated at
// cells and times far apart: whatever a file holds, reading and walking it
// must stay defined, the lists well linked, and a refused section must
// leave the lights as they were.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "titler/tools/light_keys.h"
#include "titler/tools/lights_section.h"

namespace {

template <class K>
void check_links(const K* head) {
  const K* before = nullptr;
  for (const K* k = head; k; before = k, k = k->next)
    if (k->previous != before) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orvane;
  if (size < 1 || size > 1 << 16) return 0;
  lights_forget();
  const lights_section_kind kind = data[0] & 1 ? kLightsKeyed : kLightsColoursOnly;
  std::FILE* f = fmemopen(const_cast<uint8_t*>(data + 1), size - 1, "rb");
  if (!f) return 0;
  const current_lights before = the_lights.current;
  const int r = read_lights_section(f, kind);
  std::fclose(f);
  if (r == 0 && std::memcmp(&before, &the_lights.current, sizeof before) != 0) std::abort();
  for (const light_keyframe* head : the_lights.state.light_keys) check_links(head);
  check_links(the_lights.state.ambient_keys);
  check_links(the_lights.state.shadow_keys);
  for (int cell : {-2147483647 - 1, -1, 0, 7, 1000, 2147483647}) titler_interpolate_lights(cell);
  for (float time : {-3e9f, -0.5f, 19.5f, 2.2e9f, __builtin_nanf("")}) renderer_interpolate_lights(&time);
  titler_lights_animated();
  titler_softness_animated();
  const float scale = 1e6f;
  const int origin = -5;
  change_duration_light_keyframes(&scale, &origin);
  lights_forget();
  return 0;
}
