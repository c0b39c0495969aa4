/*
 * Writes and reads the lights part of a title file, either as five bare colours or as lights with
 * angles, soft shadow and keyframe lists. Numbers are stored high byte first, reals as 8-byte
 * doubles and integers in 4 bytes, whatever the machine's own order. Readers must take fields in
 * exactly the order the writers put them, since nothing in the stream marks a field. Each step
 * reports failure upwards, and the first failure stops the rest.
 */
#include "titler/tools/lights_section.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "titler/tools/light_keys.h"

namespace orvane {

namespace {

// Sends the highest of the n bytes first: 0x01020304 with n = 4 goes out as 01 02 03 04. n may be
// at most 8, the size of the buffer.
bool put_bytes(std::FILE* f, uint64_t v, int n) {
  unsigned char b[8];
  for (int i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(v >> (8 * (n - 1 - i)));
  return std::fwrite(b, 1, n, f) == static_cast<size_t>(n);
}

bool put_double(std::FILE* f, double d) {
  uint64_t bits = 0;
  std::memcpy(&bits, &d, sizeof bits);
  return put_bytes(f, bits, 8);
}

bool put_int32(std::FILE* f, int32_t v) { return put_bytes(f, static_cast<uint32_t>(v), 4); }

// On a short read v keeps its old value; otherwise the bytes are shifted in, highest first,
// undoing put_bytes.
bool get_bytes(std::FILE* f, uint64_t* v, int n) {
  unsigned char b[8];
  if (std::fread(b, 1, n, f) != static_cast<size_t>(n)) return false;
  *v = 0;
  for (int i = 0; i < n; ++i) *v = *v << 8 | b[i];
  return true;
}

bool get_double(std::FILE* f, double* d) {
  uint64_t bits = 0;
  if (!get_bytes(f, &bits, 8)) return false;
  std::memcpy(d, &bits, sizeof bits);
  return true;
}

// The value was a float before it was widened for the file, so narrowing it gives back the same
// number.
bool get_float(std::FILE* f, float* v) {
  double d = 0;
  if (!get_double(f, &d)) return false;
  *v = static_cast<float>(d);
  return true;
}

bool get_int32(std::FILE* f, int32_t* v) {
  uint64_t u = 0;
  if (!get_bytes(f, &u, 4)) return false;
  *v = static_cast<int32_t>(static_cast<uint32_t>(u));
  return true;
}

// Reads the 4 bytes written as zero after each key's cell and ignores their value. They round a
// light key up to 40 bytes and a shadow key to 24.
bool skip_padding(std::FILE* f) {
  uint64_t unused = 0;
  return get_bytes(f, &unused, 4);
}

bool get_colour(std::FILE* f, float rgb[3]) {
  return get_float(f, &rgb[0]) && get_float(f, &rgb[1]) && get_float(f, &rgb[2]);
}

bool put_colour(std::FILE* f, const float rgb[3]) {
  return put_double(f, rgb[0]) && put_double(f, rgb[1]) && put_double(f, rgb[2]);
}

// The count goes first, so the list is walked twice. An empty list is just a count of 0.
bool put_light_list(std::FILE* f, const light_keyframe* head) {
  int32_t n = 0;
  for (const light_keyframe* k = head; k; k = k->next) ++n;
  bool ok = put_int32(f, n);
  for (const light_keyframe* k = head; k && ok; k = k->next)
    ok = put_double(f, k->red) && put_double(f, k->green) && put_double(f, k->blue) && put_double(f, k->angle) &&
         put_int32(f, k->cell) && put_int32(f, 0);
  return ok;
}

// Refuses a negative count. Nothing is allocated from the count, so one that is too large simply
// ends in a failed read; keys loaded before that stay in the list.
bool get_light_list(std::FILE* f, int index) {
  int32_t n = 0;
  if (!get_int32(f, &n) || n < 0) return false;
  for (int32_t i = 0; i < n; ++i) {
    light_keyframe k{};
    if (!get_float(f, &k.red) || !get_float(f, &k.green) || !get_float(f, &k.blue) || !get_float(f, &k.angle) ||
        !get_int32(f, &k.cell) || !skip_padding(f))
      return false;
    load_in_light_keyframe(index, &k);
  }
  return true;
}

bool get_shadow_list(std::FILE* f) {
  int32_t n = 0;
  if (!get_int32(f, &n) || n < 0) return false;
  for (int32_t i = 0; i < n; ++i) {
    shadow_keyframe k{};
    if (!get_float(f, &k.size) || !get_float(f, &k.intensity) || !get_int32(f, &k.cell) || !skip_padding(f))
      return false;
    load_in_shadow_keyframe(&k);
  }
  return true;
}

// Reads all 120 bytes before loading, so a short file changes nothing. The first colour belongs to
// light index 2, matching the writer's order 2, 3, 0, 1.
int read_colours_only(std::FILE* f) {
  float c[5][3];
  for (float* rgb : c)
    if (!get_colour(f, rgb)) return 0;
  titler_load_in_lights(c[0], c[1], c[2], c[3], c[4]);
  return 1;
}

int read_keyed(std::FILE* f) {
  float colours[4][3], angles[4], ambient[3];
  double size = 0, intensity = 0;
  for (int i = 0; i < 4; ++i)
    if (!get_colour(f, colours[i]) || !get_float(f, &angles[i])) return 0;
  if (!get_colour(f, ambient) || !get_double(f, &size) || !get_double(f, &intensity)) return 0;
  // The old keys go only once the fixed 168-byte head has been read, so a file that ends earlier
  // leaves them alone. A failure after this point leaves the keys read so far, and the colours and
  // shadow values are not loaded.
  clear_light_keyframes();
  for (int i = 0; i < 4; ++i)
    if (!get_light_list(f, i)) return 0;
  if (!get_light_list(f, -1) || !get_shadow_list(f)) return 0;
  V15_titler_load_in_lights(colours, angles, ambient, size, intensity);
  return 1;
}

}  // namespace

// Order is light lists 0 to 3, ambient, then shadow, the same as read_keyed expects.
int save_light_keyframes(std::FILE* f) {
  if (!f) return 0;
  const light_state& s = the_lights.state;
  bool ok = true;
  for (const light_keyframe* head : s.light_keys) ok = ok && put_light_list(f, head);
  ok = ok && put_light_list(f, s.ambient_keys);
  int32_t n = 0;
  for (const shadow_keyframe* k = s.shadow_keys; k; k = k->next) ++n;
  ok = ok && put_int32(f, n);
  for (const shadow_keyframe* k = s.shadow_keys; k && ok; k = k->next)
    ok = put_double(f, k->size) && put_double(f, k->intensity) && put_int32(f, k->cell) && put_int32(f, 0);
  return ok ? 1 : 0;
}

int write_lights_section(std::FILE* f, lights_section_kind kind) {
  if (!f) return 0;
  const current_lights& c = the_lights.current;
  bool ok = true;
  if (kind == kLightsColoursOnly) {
    for (int index : {2, 3, 0, 1}) ok = ok && put_colour(f, c.colour[index]);
    return ok && put_colour(f, c.ambient) ? 1 : 0;
  }
  // Colours and angles come from the current lights, but soft shadow and keys from the state being
  // edited.
  for (int i = 0; i < 4; ++i) ok = ok && put_colour(f, c.colour[i]) && put_double(f, c.angle[i]);
  ok = ok && put_colour(f, c.ambient) && put_double(f, the_lights.state.soft_shadow_size) &&
       put_double(f, the_lights.state.soft_shadow_intensity);
  return ok && save_light_keyframes(f) ? 1 : 0;
}

// Any kind other than colours only is read as the keyed form, as in the writer.
int read_lights_section(std::FILE* f, lights_section_kind kind) {
  if (!f) return 0;
  return kind == kLightsColoursOnly ? read_colours_only(f) : read_keyed(f);
}

}  // namespace orvane
