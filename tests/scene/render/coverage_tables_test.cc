// The fixed data of the pixel stage: coverage tables, byte tables, jitters.
#include "scene/coverage_tables.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "scene/scanline_internal.h"

namespace orvane {
namespace {

// A mask keeps rows 0 to 3 in word 0 and rows 4 to 7 in word 1, one byte per row with column 0 in
// the lowest bit. Column 2 of row 5 is therefore bit 8 * 1 + 2 = 10 of word 1.
bool covered(const coverage_entry& e, int c, int r) {
  return (e.mask[r >> 2] >> (8 * (r & 3) + c)) & 1u;
}

int count(const coverage_entry& e) { return std::popcount(e.mask[0]) + std::popcount(e.mask[1]); }

// Moves the row's byte down to bits 0 to 7 before counting, so row 6 is read from bits 16 to 23 of
// word 1.
int row_count(const coverage_entry& e, int r) {
  return std::popcount((e.mask[r >> 2] >> (8 * (r & 3))) & 0xffu);
}

// The columns of row r as a string, column 0 first: "..######".
std::string row(const coverage_entry& e, int r) {
  // Columns are appended from 0 up, so the string reads left to right as the pixel does, which is
  // the reverse of the byte written in binary.
  std::string s;
  for (int c = 0; c < 8; c++) s += covered(e, c, r) ? '#' : '.';
  return s;
}

// Tables are indexed by entry eighth + 8 * exit eighth, so 9 * k is the edge that enters and
// leaves in the same eighth k. For k = 3 the left table gives "...#####" and the right one
// "####....": both hold column 3, where the edge runs. The horizontal pair instead splits at row
// k, which belongs to the part below.
TEST(CoverageTables, VerticalAndHorizontalEdgesCoverWholeColumnsAndRows) {
  for (int k = 0; k < 8; k++) {
    const coverage_entry& left = Left_Top_Bottom[9 * k];
    const coverage_entry& right = Right_Top_Bottom[9 * k];
    const coverage_entry& above = Left_Left_Right[9 * k];
    const coverage_entry& below = Left_Right_Left[9 * k];
    for (int r = 0; r < 8; r++) {
      EXPECT_EQ(row(left, r), std::string(k, '.') + std::string(8 - k, '#')) << k;
      EXPECT_EQ(row(right, r), std::string(k + 1, '#') + std::string(7 - k, '.')) << k;
      EXPECT_EQ(row(above, r), std::string(8, r < k ? '#' : '.')) << k;
      EXPECT_EQ(row(below, r), std::string(8, r >= k ? '#' : '.')) << k;
    }
    EXPECT_FLOAT_EQ(left.area, (8 - k) / 8.0f);
    EXPECT_FLOAT_EQ(right.area, (k + 1) / 8.0f);
  }
  // The ends of the range: an edge in the outermost eighth leaves the pixel full, while the part
  // above an edge in row 0 is empty. An entry with area 0 is therefore legal.
  EXPECT_EQ(count(Left_Top_Bottom[0]), 64);
  EXPECT_EQ(count(Right_Top_Bottom[63]), 64);
  EXPECT_EQ(count(Left_Left_Right[0]), 0);
}

TEST(CoverageTables, SlopedEdgesReproduceTheirTellingEntries) {
  // Enters the top in eighth 7, leaves the bottom in eighth 0.
  const coverage_entry& e = Left_Top_Bottom[7];
  // These counts add up to 38, the area checked below in 64ths.
  const int expected_rows[8] = {2, 3, 3, 4, 5, 6, 7, 8};
  for (int r = 0; r < 8; r++) {
    EXPECT_EQ(row_count(e, r), expected_rows[r]) << r;
    EXPECT_TRUE(covered(e, 7, r));  // counted from the right
    // Together with the count this proves an unbroken run: 3 covered columns that start at column
    // 5 can only be 5, 6 and 7.
    EXPECT_EQ(row(e, r).find('#'), static_cast<size_t>(8 - expected_rows[r]));
  }
  EXPECT_FLOAT_EQ(e.area, 38 / 64.0f);
  // Enters the right side in eighth 0, leaves the bottom in eighth 0.
  const coverage_entry& f = Left_Right_Bottom[0];
  // The covered part is a staircase along the diagonal: column 7 alone in row 0, the whole of row
  // 7, so 1 + 2 + ... + 8 = 36 subpixels.
  for (int r = 0; r < 8; r++)
    for (int c = 0; c < 8; c++) EXPECT_EQ(covered(f, c, r), c + r >= 7) << c << "," << r;
  EXPECT_FLOAT_EQ(f.area, 36 / 64.0f);
}

// Two tables that should be left-right images of each other. The flags say whether the entry and
// the exit are measured along x, because a mirror reverses positions on the top and bottom sides
// but leaves heights on the left and right sides as they are.
struct mirror_pair {
  const char* name;
  const coverage_entry* right;
  const coverage_entry* left;
  bool entry_top_or_bottom;
  bool exit_top_or_bottom;
};

// Mirroring swaps left and right in the sides an edge crosses as well as in the covered side, so
// Right_Top_Right pairs with Left_Top_Left.
const mirror_pair kMirrors[] = {
    {"Right_Top_Bottom", Right_Top_Bottom, Left_Top_Bottom, true, true},
    {"Right_Top_Right", Right_Top_Right, Left_Top_Left, true, false},
    {"Right_Top_Left", Right_Top_Left, Left_Top_Right, true, false},
    {"Right_Left_Right", Right_Left_Right, Left_Right_Left, false, false},
    {"Right_Right_Left", Right_Right_Left, Left_Left_Right, false, false},
    {"Right_Right_Bottom", Right_Right_Bottom, Left_Left_Bottom, false, true},
    {"Right_Left_Bottom", Right_Left_Bottom, Left_Right_Bottom, false, true},
};

TEST(CoverageTables, RightTablesMirrorTheirLeftPartners) {
  for (const mirror_pair& m : kMirrors) {
    for (int j = 0; j < 8; j++) {
      for (int i = 0; i < 8; i++) {
        // Right_Top_Bottom entry 0 has i = 0 and j = 0, which become 7 and 7, so it is compared
        // with Left_Top_Bottom[63]: column 0 against column 7.
        int i2 = m.entry_top_or_bottom ? 7 - i : i;
        int j2 = m.exit_top_or_bottom ? 7 - j : j;
        const coverage_entry& r = m.right[i + 8 * j];
        const coverage_entry& l = m.left[i2 + 8 * j2];
        for (int y = 0; y < 8; y++)
          for (int c = 0; c < 8; c++)
            ASSERT_EQ(covered(r, c, y), covered(l, 7 - c, y)) << m.name << " entry " << i + 8 * j;
        EXPECT_FLOAT_EQ(r.area, l.area);
        // Centroids are measured from the pixel centre, so the mirror only changes the sign of x.
        EXPECT_FLOAT_EQ(r.cx, -l.cx);
        EXPECT_FLOAT_EQ(r.cy, l.cy);
      }
    }
  }
}

// Two tables for the same entry and exit sides, so that equal indices describe the same edge seen
// from its two sides.
struct table_pair {
  const char* name;
  const coverage_entry* left;
  const coverage_entry* right;
};

const table_pair kSameEdge[] = {
    {"Top_Bottom", Left_Top_Bottom, Right_Top_Bottom},
    {"Top_Right", Left_Top_Right, Right_Top_Right},
    {"Top_Left", Left_Top_Left, Right_Top_Left},
    {"Left_Right", Left_Left_Right, Right_Left_Right},
    {"Right_Left", Left_Right_Left, Right_Right_Left},
    {"Right_Bottom", Left_Right_Bottom, Right_Right_Bottom},
    {"Left_Bottom", Left_Left_Bottom, Right_Left_Bottom},
};

// The left side of an edge and the right side of the same edge leave no
// subpixel out (no seam between neighbouring spans) and share only the
// subpixels the edge passes through.
TEST(CoverageTables, BothSidesOfOneEdgeCoverThePixelWithoutGaps) {
  for (const table_pair& p : kSameEdge) {
    for (int n = 0; n < 64; n++) {
      const coverage_entry& l = p.left[n];
      const coverage_entry& r = p.right[n];
      EXPECT_EQ(l.mask[0] | r.mask[0], 0xffffffffu) << p.name << " " << n;
      EXPECT_EQ(l.mask[1] | r.mask[1], 0xffffffffu) << p.name << " " << n;
      // A straight line through an 8 x 8 grid enters at most 8 + 8 - 1 = 15 cells, which bounds
      // what the two sides may both claim.
      int shared = std::popcount(l.mask[0] & r.mask[0]) + std::popcount(l.mask[1] & r.mask[1]);
      EXPECT_LE(shared, 15) << p.name << " " << n;
    }
  }
}

const coverage_entry* const kAllTables[] = {
    Left_Top_Bottom,   Left_Top_Right,   Left_Top_Left,      Left_Left_Right,  Left_Right_Left,
    Left_Right_Bottom, Left_Left_Bottom, Right_Top_Bottom,   Right_Top_Right,  Right_Top_Left,
    Right_Left_Right,  Right_Right_Left, Right_Right_Bottom, Right_Left_Bottom};

// Recomputes area and centroid from the mask bits, so a mask changed without its derived fields
// fails here. Subpixel centres lie at (c + 0.5) / 8 - 0.5, from -0.4375 for column 0 to 0.4375 for
// column 7. An empty mask must give a centroid of 0, not a division by zero.
TEST(CoverageTables, AreaAndCentroidFollowTheMask) {
  for (const coverage_entry* t : kAllTables) {
    for (int n = 0; n < 64; n++) {
      const coverage_entry& e = t[n];
      int k = 0;
      double sx = 0, sy = 0;
      for (int r = 0; r < 8; r++)
        for (int c = 0; c < 8; c++)
          if (covered(e, c, r)) k++, sx += (c + 0.5) / 8 - 0.5, sy += (r + 0.5) / 8 - 0.5;
      EXPECT_FLOAT_EQ(e.area, k / 64.0f);
      EXPECT_NEAR(e.cx, k ? sx / k : 0, 1e-6);
      EXPECT_NEAR(e.cy, k ? sy / k : 0, 1e-6);
      EXPECT_FLOAT_EQ(mask_area(e.mask), e.area);
    }
  }
  EXPECT_EQ(Full_Coverage.mask[0], 0xffffffffu);
  EXPECT_EQ(Full_Coverage.mask[1], 0xffffffffu);
  EXPECT_EQ(Full_Coverage.area, 1.0f);
  EXPECT_EQ(Full_Coverage.cx, 0.0f);
}

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define BIT_COUNT_INSTRUCTION 1
// The renderer's counting functions are also built with the bit count
// instruction, which GCC puts in for bit_count64's form: the same count
// built that way.
__attribute__((target("popcnt"))) int bit_count64_instruction(uint64_t x) { return bit_count64(x); }
#endif

// Every mask the tables hold, and the ands, and-nots and ors the merging
// counts, give the same count from the written-out form, from the
// instruction build (where the processor has one) and from the library.
TEST(CoverageTables, BitCountsAgreeOnEveryTableMaskAndTheirMerges) {
  // Hand-picked extremes: no bits, all bits, either end, both ends, alternating bits and each
  // 32-bit half.
  std::vector<uint64_t> masks = {0, ~0ull, 1, 1ull << 63, 0x8000000000000001ull, 0x5555555555555555ull,
                                 0xaaaaaaaaaaaaaaaaull, 0x00000000ffffffffull, 0xffffffff00000000ull};
  // Kept apart from masks because the loops below index it while they append to masks.
  std::vector<uint64_t> table;
  for (const coverage_entry* t : kAllTables)
    for (int n = 0; n < 64; n++) table.push_back(static_cast<uint64_t>(t[n].mask[1]) << 32 | t[n].mask[0]);
  masks.insert(masks.end(), table.begin(), table.end());
  // The strides thin out the pairs: 896 table masks give 128 * 180 = 23040 pairs, with three
  // merged masks from each.
  for (size_t i = 0; i < table.size(); i += 7)
    for (size_t j = 0; j < table.size(); j += 5) {
      masks.push_back(table[i] & table[j]);
      masks.push_back(table[i] & ~table[j]);
      masks.push_back(table[i] | table[j]);
    }
#ifdef BIT_COUNT_INSTRUCTION
  // Building for the instruction does not mean the processor running the test has it, and
  // executing it without support would fault.
  const bool instruction = __builtin_cpu_supports("popcnt");
#endif
  for (uint64_t m : masks) {
    const int expected = std::popcount(m);
    ASSERT_EQ(bit_count64(m), expected) << std::hex << m;
#ifdef BIT_COUNT_INSTRUCTION
    if (instruction) {
      ASSERT_EQ(bit_count64_instruction(m), expected) << std::hex << m;
    }
#endif
    // Splits the mask back into the two-word form, rows 0 to 3 first. Counts over 64 are exact in
    // a float, so the areas can be compared for equality.
    const uint32_t words[2] = {static_cast<uint32_t>(m), static_cast<uint32_t>(m >> 32)};
    ASSERT_EQ(mask_area(words), static_cast<float>(expected) / 64) << std::hex << m;
  }
}

// Byte tables are indexed by one row of a mask. Byte_Area is that row's share of the whole pixel,
// so a full row is 8/64, and cm_x is the mean x offset of its set columns: 0x07 gives (-0.4375 -
// 0.3125 - 0.1875) / 3 = -0.3125. Inverse_Area is indexed by a subpixel count n and holds 64 / n,
// with a finite entry for n = 0.
TEST(CoverageTables, ByteTables) {
  EXPECT_EQ(Byte_Area[0], 0.0f);
  EXPECT_EQ(Byte_Area[0xff], 8 / 64.0f);
  EXPECT_EQ(Byte_Area[0x81], 2 / 64.0f);
  EXPECT_EQ(cm_x[0], 0.0f);
  EXPECT_FLOAT_EQ(cm_x[0x01], -0.4375f);
  EXPECT_FLOAT_EQ(cm_x[0x80], 0.4375f);
  EXPECT_FLOAT_EQ(cm_x[0xff], 0.0f);
  EXPECT_FLOAT_EQ(cm_x[0x07], -0.3125f);
  // Stored to six decimals: (0.0625 + 0.1875 + 0.4375) / 3 = 0.229167.
  EXPECT_FLOAT_EQ(cm_x[0xb0], 0.229167f);
  EXPECT_EQ(Inverse_Area[0], 200.0f);
  EXPECT_EQ(Inverse_Area[1], 64.0f);
  EXPECT_EQ(Inverse_Area[64], 1.0f);
  EXPECT_FLOAT_EQ(Inverse_Area[3], 64 / 3.0f);
}

TEST(Jitters, SetsAreStratifiedOnA256GridAndNameTheirSubpixel) {
  // Coordinates are 256ths stored to six decimals, here 19/256 and 36/256. Times 8 they fall in
  // column 0 and row 1, hence word 0 and bit 8, 0x100.
  EXPECT_FLOAT_EQ(Jitters[0][0].x, 0.074219f);
  EXPECT_FLOAT_EQ(Jitters[0][0].y, 0.140625f);
  EXPECT_EQ(Jitters[0][0].word, 0);
  EXPECT_EQ(Jitters[0][0].bit, 0x100u);
  EXPECT_FLOAT_EQ(Jitters[0][1].x, 0.378906f);
  EXPECT_FLOAT_EQ(Jitters[0][1].y, 0.070312f);
  EXPECT_EQ(Jitters[0][1].bit, 0x8u);
  EXPECT_FLOAT_EQ(Jitters[0][2].x, 0.5625f);
  EXPECT_FLOAT_EQ(Jitters[0][2].y, 0.015625f);
  EXPECT_EQ(Jitters[0][2].bit, 0x10u);
  for (int s = 0; s < kJitterSets; s++) {
    // Marks which of the 4 x 4 quarter-pixel cells the set has reached. It starts afresh for each
    // set, as every set must fill all sixteen by itself.
    bool cell[4][4] = {};
    for (int n = 0; n < kJitterSamples; n++) {
      const jitter_sample& j = Jitters[s][n];
      ASSERT_GE(j.x, 0);
      ASSERT_LT(j.x, 1);
      ASSERT_GE(j.y, 0);
      ASSERT_LT(j.y, 1);
      // Six decimals can be off by 5e-7, which the factor 256 enlarges, so the tolerance is scaled
      // in the same way.
      EXPECT_NEAR(j.x * 256, std::round(j.x * 256), 256 * 6e-7);
      EXPECT_NEAR(j.y * 256, std::round(j.y * 256), 256 * 6e-7);
      cell[static_cast<int>(j.y * 4)][static_cast<int>(j.x * 4)] = true;
      int c = static_cast<int>(j.x * 8), r = static_cast<int>(j.y * 8);
      // The word and bit must use the layout of the coverage masks, or testing a sample against a
      // mask would look at another subpixel.
      EXPECT_EQ(j.word, r / 4);
      EXPECT_EQ(j.bit, 1u << (8 * (r % 4) + c));
    }
    for (auto& line : cell)
      for (bool b : line) EXPECT_TRUE(b) << "set " << s;
  }
}

// With 4096 draws over 16 values each is expected about 256 times, so a value that does not turn
// up points to a broken range. A range of 1 leaves 0 as the sole result.
TEST(Jitters, KwprandStaysInRange) {
  int seen[16] = {};
  for (int i = 0; i < 4096; i++) {
    int v = kwprand(16);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 16);
    seen[v]++;
  }
  for (int n : seen) EXPECT_GT(n, 0);
  EXPECT_EQ(kwprand(1), 0);
}

}  // namespace
}  // namespace orvane
