// The IR1 cell coder of reel files (layout in formats/reel.h).

#include <cstdlib>
#include <cstring>

#include "formats/reel.h"

namespace orvane {

namespace {

// Cell positions grouped by 2x2 quadrant. Position i is bit i of a cell's mask, so coder and
// decoder have to share this numbering.
constexpr int kQuadrant[4][4] = {{0, 1, 4, 5}, {2, 3, 6, 7}, {8, 9, 12, 13}, {10, 11, 14, 15}};

void put16(uint8_t*& out, unsigned v) {
  *out++ = static_cast<uint8_t>(v >> 8);
  *out++ = static_cast<uint8_t>(v);
}

unsigned get16(const uint8_t* p) { return static_cast<unsigned>(p[0] << 8 | p[1]); }

// The pixels of one cell in cell order, split by channel.
struct cell {
  // The colour arrays hold bytes, so a sum over 16 pixels is at most 4080 and stays inside the
  // range of kReciprocal.
  int r[16], g[16], b[16], y[16];
};

// floor(s / n) for the sums of up to 16 bytes, by multiplication: 2^18 / n
// rounded up is exact for s < 4096.
constexpr uint32_t kReciprocal[17] = {0,     262144, 131072, 87382, 65536, 52429, 43691, 37450, 32768,
                                      29128, 26215,  23832,  21846, 20165, 18725, 17477, 16384};

// Averages n summed pixels and packs the top five bits of each mean, the r sum highest. Bit 15
// stays clear, which leaves it free as the cell flag. A sum of 300 over 3 pixels gives 300 * 87382
// >> 18 = 100, stored as 12. An empty group gives word 0.
unsigned mean_word(int r, int g, int b, int n) {
  if (!n) return 0;
  const uint32_t k = kReciprocal[n];
  const unsigned mr = (uint32_t(r) * k) >> 18, mg = (uint32_t(g) * k) >> 18, mb = (uint32_t(b) * k) >> 18;
  return (mr >> 3) << 10 | (mg >> 3) << 5 | (mb >> 3);
}

// Colour words of the set and clear pixels among `members` (n of them).
void group_words(const cell& c, const int* members, int n, unsigned mask, unsigned* high, unsigned* low) {
  // Only the set pixels are summed apart; the clear group is what remains of the whole, so one
  // pass serves both means.
  int set[3] = {}, all[3] = {}, count = 0;
  for (int k = 0; k < n; ++k) {
    const int i = members[k];
    all[0] += c.r[i];
    all[1] += c.g[i];
    all[2] += c.b[i];
    if ((mask >> i) & 1) {
      set[0] += c.r[i];
      set[1] += c.g[i];
      set[2] += c.b[i];
      ++count;
    }
  }
  *high = mean_word(set[0], set[1], set[2], count);
  *low = mean_word(all[0] - set[0], all[1] - set[1], all[2] - set[2], n - count);
}

}  // namespace

// Codes whole 4x4 cells and returns the bytes written, size words included. The caller's buffer
// needs room for 4 bytes plus 18 for each cell, since nothing here checks its end.
int IR1_compress(const uint8_t* pixels, int width, int height, uint8_t* out, int threshold) {
  const int w4 = width / 4, h4 = height / 4;
  uint8_t* o = out;
  put16(o, static_cast<unsigned>(w4 * 4));
  put16(o, static_cast<unsigned>(h4 * 4));
  // The step between rows uses the full width even when columns are cut off: a 10x6 image is
  // stored as 8x4 but still advances 40 bytes a row.
  const size_t stride = static_cast<size_t>(width) * 4;
  cell c;
  // Cells run from the highest buffer rows down, and row 0 inside a cell is its highest row too.
  // IR1_decompress undoes exactly this order.
  for (int cy = h4 - 1; cy >= 0; --cy) {
    for (int cx = 0; cx < w4; ++cx) {
      int lo = 1 << 30, hi = -1, total = 0, sr = 0, sg = 0, sb = 0;
      for (int row = 0; row < 4; ++row) {
        const uint8_t* p = pixels + static_cast<size_t>(cy * 4 + 3 - row) * stride + static_cast<size_t>(cx) * 16;
        for (int col = 0; col < 4; ++col, p += 4) {
          const int i = row * 4 + col;
          const int r = p[3], g = p[2], b = p[1];
          c.r[i] = r;
          c.g[i] = g;
          c.b[i] = b;
          sr += r;
          sg += g;
          sb += b;
          // The weights add up to 256, so the result stays within 0..255.
          const int y = (79 * r + 156 * g + 21 * b) >> 8;
          c.y[i] = y;
          total += y;
          lo = y < lo ? y : lo;
          hi = y > hi ? y : hi;
        }
      }
      unsigned mask = 0;
      // A cell whose brightness spread exceeds the threshold gets a colour pair for each quadrant
      // (18 bytes); a flatter one shares a single pair (6 bytes). With a threshold of 200, a
      // spread of 201 is the first to take the long form.
      if (hi - lo > threshold) {
        for (const auto& q : kQuadrant) {
          // Each quadrant is split at its own mean: values 10, 10, 200, 200 give 105, so the two
          // bright pixels get their bits set.
          const int m = (c.y[q[0]] + c.y[q[1]] + c.y[q[2]] + c.y[q[3]]) >> 2;
          for (int i : q)
            if (c.y[i] >= m) mask |= 1u << i;
        }
        put16(o, mask);
        for (int k = 0; k < 4; ++k) {
          unsigned high, low;
          group_words(c, kQuadrant[k], 4, mask, &high, &low);
          // The flag goes into the first colour word only. The decoder reads it there to learn the
          // cell's length.
          put16(o, high | (k == 0 ? 0x8000u : 0u));
          put16(o, low);
        }
      } else {
        const int m = total >> 4;
        int hr = 0, hg = 0, hb = 0, count = 0;
        for (int i = 0; i < 16; ++i)
          if (c.y[i] >= m) {
            mask |= 1u << i;
            hr += c.r[i];
            hg += c.g[i];
            hb += c.b[i];
            ++count;
          }
        put16(o, mask);
        put16(o, mean_word(hr, hg, hb, count));
        // When all 16 pixels reach the mean this group is empty and its word is 0, which no mask
        // bit then selects.
        put16(o, mean_word(sr - hr, sg - hg, sb - hb, 16 - count));
      }
    }
  }
  return static_cast<int>(o - out);
}

// Expands each 15-bit colour word to a four-byte pixel with byte 0 zero: word 0x7C00 becomes 0, 0,
// 0, 248. The caller frees the table; null means no memory.
uint8_t* IR1_init_tables() {
  auto* table = static_cast<uint8_t*>(std::malloc(32768 * 4));
  if (!table) return nullptr;
  for (unsigned c = 0; c < 32768; ++c) {
    uint8_t* e = table + 4 * c;
    e[0] = 0;
    e[1] = static_cast<uint8_t>((c & 31) * 8);
    e[2] = static_cast<uint8_t>(((c >> 5) & 31) * 8);
    e[3] = static_cast<uint8_t>(((c >> 10) & 31) * 8);
  }
  return table;
}

// Returns 1 when the whole frame is decoded, else 0. Data that ends early is noticed cell by cell,
// so the pixels may already be partly written.
int IR1_decompress(const uint8_t* table, const uint8_t* data, size_t data_length, uint8_t* pixels, int width,
                   int height) {
  if (!table || !data || !pixels || data_length < 4) return 0;
  const int w = static_cast<int>(get16(data)), h = static_cast<int>(get16(data + 2));
  // A frame of another size would write outside the caller's buffer.
  if (w != width || h != height || w % 4 || h % 4) return 0;
  const uint8_t* p = data + 4;
  const uint8_t* end = data + data_length;
  const int w4 = w / 4, h4 = h / 4;
  for (int cy = h4 - 1; cy >= 0; --cy) {
    for (int cx = 0; cx < w4; ++cx) {
      // Six bytes are the shortest cell and cover the word with the flag; only then can the longer
      // form be tested for its 18 bytes.
      if (end - p < 6) return 0;
      const unsigned mask = get16(p);
      const bool quadrants = get16(p + 2) & 0x8000u;
      if (quadrants && end - p < 18) return 0;
      unsigned colour[16];
      if (quadrants) {
        for (int k = 0; k < 4; ++k) {
          // Dropping bit 15 keeps each colour word below 32768, the number of table entries.
          const unsigned high = get16(p + 2 + 4 * k) & 0x7FFFu, low = get16(p + 4 + 4 * k) & 0x7FFFu;
          for (int i : kQuadrant[k]) colour[i] = (mask >> i) & 1 ? high : low;
        }
        p += 18;
      } else {
        const unsigned high = get16(p + 2) & 0x7FFFu, low = get16(p + 4) & 0x7FFFu;
        for (int i = 0; i < 16; ++i) colour[i] = (mask >> i) & 1 ? high : low;
        p += 6;
      }
      for (int i = 0; i < 16; ++i) {
        const int row = cy * 4 + 3 - i / 4, col = cx * 4 + i % 4;
        std::memcpy(pixels + (static_cast<size_t>(row) * w + col) * 4, table + 4 * colour[i], 4);
      }
    }
  }
  return 1;
}

}  // namespace orvane
