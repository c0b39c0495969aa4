#pragma once
// Fixed data of the renderer's pixel stage: the 8 x 8 subpixel coverage
// tables of edges crossing a pixel, the byte tables that give a mask's area
// and centroid, and the jittered sample sets of supersampled pixels.
//
// A mask is two words: word 0 holds subpixel rows 0-3, word 1 rows 4-7; row r
// is byte r mod 4 of its word, bit c of that byte column c. Row 0 is the row
// the scan meets first (smaller y), column 0 the one of smaller x.
//
// Table entry i + 8 j describes an edge entering the pixel at eighth i of the
// first-named side and leaving at eighth j of the second (Top and Bottom
// eighths count x, Left and Right eighths count y). A Left_ table covers the
// half-plane to the right of a span's left edge, a Right_ table that to the
// left of a right edge.
#include <cstdint>

namespace orvane {

struct coverage_entry {
  uint32_t mask[2];  // rows 0-3, rows 4-7
  float area;        // covered subpixels / 64
  float cx;          // mean offset of the covered subpixel centres from the pixel centre
  float cy;
};

inline constexpr int kCoverageEntries = 64;

extern const coverage_entry Left_Top_Bottom[kCoverageEntries];
extern const coverage_entry Left_Top_Right[kCoverageEntries];
extern const coverage_entry Left_Top_Left[kCoverageEntries];
extern const coverage_entry Left_Left_Right[kCoverageEntries];
extern const coverage_entry Left_Right_Left[kCoverageEntries];
extern const coverage_entry Left_Right_Bottom[kCoverageEntries];
extern const coverage_entry Left_Left_Bottom[kCoverageEntries];
extern const coverage_entry Right_Top_Bottom[kCoverageEntries];
extern const coverage_entry Right_Top_Right[kCoverageEntries];
extern const coverage_entry Right_Top_Left[kCoverageEntries];
extern const coverage_entry Right_Left_Right[kCoverageEntries];
extern const coverage_entry Right_Right_Left[kCoverageEntries];
extern const coverage_entry Right_Right_Bottom[kCoverageEntries];
extern const coverage_entry Right_Left_Bottom[kCoverageEntries];

// Mask all ones, area 1, centroid (0, 0): the interior of spans.
extern const coverage_entry Full_Coverage;

// Area of a mask byte: popcount(b) / 64.
extern const float Byte_Area[256];
// Mean of ((c + 0.5) / 8 - 0.5) over the set bits c of b (0 for b = 0), to 6 decimals.
extern const float cm_x[256];
// Entry k = 64 / k for k = 1 ... 64; entry 0 is 200 and never used. Look up at
// trunc(64 * area).
extern const float Inverse_Area[65];

// One sample of a supersampled pixel: position from the pixel corner, and the
// subpixel holding it as a mask word and bit.
struct jitter_sample {
  float x;
  float y;
  int32_t word;
  uint32_t bit;
};

inline constexpr int kJitterSets = 16;
inline constexpr int kJitterSamples = 16;
// Stratified: one sample in each cell of a 4 x 4 grid, on a 1/256 grid.
extern const jitter_sample Jitters[kJitterSets][kJitterSamples];

// Set bits of a 64-bit word. Written out because the build targets
// processors without a bit count instruction; GCC turns this very form into
// that instruction inside functions marked ORVANE_BIT_COUNTING.
inline int bit_count64(uint64_t x) {
  x = x - ((x >> 1) & 0x5555555555555555ull);
  x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
  x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0full;
  return static_cast<int>((x * 0x0101010101010101ull) >> 56);
}

// Marks a function that counts mask bits in its hot loop: it is built twice,
// with and without the bit count instruction, and the loader picks the build
// the processor runs. Calls between marked functions go straight to the same
// build. The counts, and so every pixel, are the same in both. Left out
// under ThreadSanitizer, whose programs crash resolving such functions.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__linux__) && \
    !defined(__SANITIZE_THREAD__)
#define ORVANE_BIT_COUNTING __attribute__((target_clones("popcnt", "default")))
#else
#define ORVANE_BIT_COUNTING
#endif

// The byte table's sum: multiples of 1/64 up to 1, so a count of bits gives
// exactly the same float.
inline float mask_area(const uint32_t mask[2]) {
  return static_cast<float>(bit_count64(static_cast<uint64_t>(mask[1]) << 32 | mask[0])) *
         (1.0f / 64);
}

}  // namespace orvane
