// Run-length and delta coding of one channel line, plane by plane.
#include "image/line_codec.h"

namespace orvane {

namespace {

// Turns one interleaved pixel line into runs on a stdio stream and back, one component plane after
// another. compressBuffer feeds codePlane through a Writer; uncompressBuffer mirrors it with
// decodePlane and a Reader. Planes follow each other with no separator, so both sides must be
// given the same n and step.
constexpr int kMaxLiteral = 64;
constexpr int kMaxRepeat = 64;
constexpr int kMaxDelta = 128;

// The first failure is sticky: later puts do nothing, so codePlane needs only one check per round.
struct Writer {
  std::FILE* file;
  bool failed = false;

  void put(int byte) {
    if (failed) return;
    if (std::feof(file)) {
      std::fprintf(stderr, "ucompress_buffer: unexpected EOF in compressed file.\n");
      failed = true;
      return;
    }
    if (std::putc(byte & 0xFF, file) == EOF) {
      std::fprintf(stderr, "ERROR: Write error in compressed line.\n");
      failed = true;
    }
  }
};

// Sample i of plane k.
inline int sample(const uint8_t* line, int step, int k, int i) { return line[k + i * step]; }

// Each round splits the samples from p into a literal [p, r), a delta run [r, e) and a repeat [e,
// q), some of them possibly empty, written in that order. With step 3, samples 10 12 11 11 11
// become 01 0A 0C 42 0B.
bool codePlane(Writer& out, const uint8_t* line, int n, int step, int k) {
  const int T = step;  // shortest repeat or delta run worth a run of its own
  int p = 0;
  while (p < n) {
    int r = p, e = p, q = p;
    for (;;) {
      if (r - p == kMaxLiteral || r == n) {
        e = q = r;
        break;
      }
      bool repeat_found = false;
      for (e = r; e < n; ++e) {
        if (e > r) {
          int d = sample(line, step, k, e) - sample(line, step, k, e - 1);
          if (d < -7 || d > 8) break;
        }
        if (e - r == kMaxDelta) break;
        q = e + 1;
        while (q < n && sample(line, step, k, q) == sample(line, step, k, e) && q - e < kMaxRepeat) ++q;
        if (q - e >= T) {
          repeat_found = true;
          break;
        }
      }
      if (repeat_found) break;
      if (e - r >= T) {
        q = e;
        break;
      }
      ++r;
    }
    // The length test keeps the literal header below 0x40: 63 literals plus a delta run of 2 would
    // make 65, so that run stays separate.
    if (e - r < T && e - p <= kMaxLiteral) r = e;  // a short delta run joins the literal
    if (r > p) {
      out.put(r - p - 1);
      for (int i = p; i < r; ++i) out.put(sample(line, step, k, i));
    }
    if (e > r) {
      out.put(0x80 | (e - r - 1));
      out.put(sample(line, step, k, r));
      for (int i = r + 1; i < e; i += 2) {
        // Samples 100, 103, 101 give nibbles 10 and 5, so 0xA5. An even run length leaves the last
        // low nibble as padding, which the decoder's count skips.
        int high = sample(line, step, k, i) - sample(line, step, k, i - 1) + 7;
        int low = i + 1 < e ? sample(line, step, k, i + 1) - sample(line, step, k, i) + 7 : 0;
        out.put((high << 4) | low);
      }
    }
    if (q > e) {
      out.put(0x40 | (q - e - 1));
      out.put(sample(line, step, k, e));
    }
    if (out.failed) return false;
    p = q;
  }
  return true;
}

struct Reader {
  std::FILE* file;
  bool quiet_end;

  // The next byte, or -1 at the end of the file: a read that reaches the end
  // is an error at once, so that a cut line never decodes as success.
  int get() {
    int c = std::feof(file) ? EOF : std::getc(file);
    if (c == EOF) {
      if (!quiet_end) std::fprintf(stderr, "uncompress_buffer: unexpected EOF in compressed file.\n");
      return -1;
    }
    return c;
  }
};

bool decodePlane(Reader& in, uint8_t* line, int n, int step, int k) {
  int i = 0;
  auto store = [&](int value) { line[k + i++ * step] = static_cast<uint8_t>(value); };
  while (i < n) {
    int h = in.get();
    if (h < 0) return false;
    int count = h >= 0x80 ? (h & 0x7F) + 1 : h >= 0x40 ? (h & 0x3F) + 1 : h + 1;
    // Checked before the run stores anything, so it cannot pass the plane's end: with n 10 and i
    // 8, header 0x02 asks for 3 samples and fails.
    if (count > n - i) {
      if (!in.quiet_end) std::fprintf(stderr, "uncompress : error in compressed file\n");
      return false;
    }
    if (h >= 0x80) {
      int value = in.get();
      if (value < 0) return false;
      store(value);
      for (int left = count - 1; left > 0; left -= 2) {
        int pair = in.get();
        if (pair < 0) return false;
        value = (value + (pair >> 4) - 7) & 0xFF;
        store(value);
        if (left > 1) {
          value = (value + (pair & 0x0F) - 7) & 0xFF;
          store(value);
        }
      }
    } else if (h >= 0x40) {
      int value = in.get();
      if (value < 0) return false;
      while (count-- > 0) store(value);
    } else {
      while (count-- > 0) {
        int value = in.get();
        if (value < 0) return false;
        store(value);
      }
    }
  }
  return true;
}

}  // namespace

int compressBuffer(std::FILE* file, const uint8_t* line, int n, int step) {
  if (!file || !line || n < 0 || step < 1) return 0;
  Writer out{file};
  for (int k = 0; k < step; ++k)
    if (!codePlane(out, line, n, step, k)) return 0;
  return 1;
}

// Samples are stored as they are decoded, so a failure can leave line partly overwritten. An n of
// 0 succeeds without reading.
int uncompressBuffer(std::FILE* file, uint8_t* line, int n, int step, bool quiet_end) {
  if (!file || !line || n < 0 || step < 1) return 0;
  Reader in{file, quiet_end};
  for (int k = 0; k < step; ++k)
    if (!decodePlane(in, line, n, step, k)) return 0;
  return 1;
}

}  // namespace orvane
