// SMPTE timecode conversions, formatting and parsing.
#include "core/smpte.h"

#include <cctype>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace orvane {

namespace {

double frame_rate = 30.0;
int display_mode = kSmpteDisplaySmpte;

// Truncation toward zero that saturates instead of overflowing; NaN (from a
// zero rate) gives 0.
int truncate_to_int(double v) {
  if (std::isnan(v)) return 0;
  if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(v);
}

int clamp_to_int(int64_t v) {
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

// The standard string-to-integer conversion, saturated to the int range.
int parse_int(const char* text, const char** end) {
  char* stop = nullptr;
  const long v = std::strtol(text, &stop, 10);
  if (end != nullptr) *end = stop;
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

bool is_separator(char c) { return c == ' ' || c == ':'; }

}  // namespace

void set_smpte_frame_rate(double rate) { frame_rate = rate; }

double get_smpte_frame_rate() { return frame_rate; }

void set_smpte_display_smpte() { display_mode = kSmpteDisplaySmpte; }

void set_smpte_display_cells() { display_mode = kSmpteDisplayCells; }

int inq_smpte_display() { return display_mode == kSmpteDisplaySmpte ? 1 : 0; }

void clear_smpte(smpte* t) { *t = smpte{0, 0, 0, 0}; }

void smpte_copy(smpte* dst, const smpte* src) { *dst = *src; }

int smpte_compare(const smpte* a, const smpte* b) {
  return (a->hours == b->hours && a->minutes == b->minutes && a->seconds == b->seconds &&
          a->frames == b->frames)
             ? 1
             : 0;
}

int smpte_to_frame(const smpte* t) {
  const double seconds = t->seconds + 60.0 * (t->minutes + 60.0 * t->hours);
  return truncate_to_int(t->frames + frame_rate * seconds);
}

void frame_to_smpte(smpte* out, int frames) {
  const double n = frames;
  const double per_hour = frame_rate * 60.0 * 60.0;
  const double per_minute = frame_rate * 60.0;
  out->hours = truncate_to_int(n / per_hour);
  double r = std::fmod(n, per_hour);
  out->minutes = truncate_to_int(r / per_minute);
  r = std::fmod(r, per_minute);
  out->seconds = truncate_to_int(r / frame_rate);
  out->frames = truncate_to_int(std::fmod(r, frame_rate));
}

void smpte_add(smpte* out, const smpte* a, const smpte* b) {
  const int64_t sum = static_cast<int64_t>(smpte_to_frame(a)) + smpte_to_frame(b);
  frame_to_smpte(out, clamp_to_int(sum));
}

void smpte_sub(smpte* out, const smpte* a, const smpte* b) {
  const int64_t difference = static_cast<int64_t>(smpte_to_frame(a)) - smpte_to_frame(b);
  frame_to_smpte(out, clamp_to_int(difference));
}

void smpte_jog(smpte* out, const smpte* a, int frames) {
  const int64_t sum = static_cast<int64_t>(smpte_to_frame(a)) + frames;
  frame_to_smpte(out, clamp_to_int(sum));
}

int smpte_sprintf(char* buffer, size_t size, const smpte* t) {
  if (buffer == nullptr) size = 0;
  return std::snprintf(buffer, size, "%02d:%02d:%02d:%02d", t->hours, t->minutes, t->seconds,
                       t->frames);
}

void smpte_prt(const smpte* t) {
  std::printf("%2d:%02d:%02d:%02d", t->hours, t->minutes, t->seconds, t->frames);
}

int get_smpte(smpte* t) {
  return std::scanf(" %d %d %d %d", &t->hours, &t->minutes, &t->seconds, &t->frames);
}

int f_to_s(double value, char* buffer, size_t size) {
  // Rounded to single precision first, as the time fields hold floats.
  double v = value;
  if (std::isfinite(v) && std::fabs(v) <= FLT_MAX) v = static_cast<float>(v);
  // Round half away from zero: adding 0.5 and truncating would show -45 as -44.
  const int frames = truncate_to_int(v < 0 ? v - 0.5 : v + 0.5);
  if (buffer == nullptr) size = 0;
  if (display_mode == kSmpteDisplayCells) return std::snprintf(buffer, size, "%d", frames);
  smpte t;
  frame_to_smpte(&t, frames);
  return smpte_sprintf(buffer, size, &t);
}

int s_to_f(const char* text, float* out) {
  if (text == nullptr) text = "";
  if (display_mode == kSmpteDisplayCells) {
    // As "%d" reads: blanks skipped, end of text before a number is -1.
    const char* p = text;
    while (*p != '\0' && std::isspace(static_cast<unsigned char>(*p))) ++p;
    if (*p == '\0') return -1;
    const char* end = nullptr;
    const int v = parse_int(p, &end);
    if (end == p) return 0;
    *out = static_cast<float>(v);
    return 1;
  }

  // Up to four fields; each is converted on its own copy, so the caller's
  // text is never written and a field cannot run into the next.
  int fields[4] = {0, 0, 0, 0};
  int count = 0;
  const char* p = text;
  while (count < 4) {
    while (*p != '\0' && is_separator(*p)) ++p;
    if (*p == '\0') break;
    const char* start = p;
    while (*p != '\0' && !is_separator(*p)) ++p;
    const std::string field(start, p);
    fields[count++] = parse_int(field.c_str(), nullptr);
  }
  // Aligned from the right: the last field read is the frames.
  int aligned[4] = {0, 0, 0, 0};
  for (int i = 0; i < count; ++i) aligned[4 - count + i] = fields[i];
  const smpte t = {aligned[0], aligned[1], aligned[2], aligned[3]};
  *out = static_cast<float>(smpte_to_frame(&t));
  return 1;
}

}  // namespace orvane
