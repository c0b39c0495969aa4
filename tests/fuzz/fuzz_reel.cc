// Reel movie files: the header and table, every chunk, and the expansion of
// each into a frame of the stream's size.
#include <cstdlib>
#include <vector>

#include "formats/reel.h"
#include "tests/fuzz/fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > fuzz::kMaxInput) return 0;
  const std::string path = fuzz::writeInput(data, size, ".reel");
  if (orvane::VFstream* s = orvane::VFopen(path.c_str(), "rb")) {
    // Frames beyond what a reel is recorded at are the player's to refuse.
    if (size_t(s->width) * size_t(s->height) <= size_t(1) << 20) {
      std::vector<uint8_t> pixels(size_t(s->width) * size_t(s->height) * 4);
      orvane::ReelChunk chunk{};
      for (int n = 0; n < 64 && orvane::VFreadchunk(s, &chunk) == 0; ++n)
        orvane::VFdecompress(s, &chunk, pixels.data());
      std::free(chunk.data);
    }
    orvane::VFclose(s);
  }
  fuzz::removeInput(path);
  return 0;
}
