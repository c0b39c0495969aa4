// Writes small valid files of every fuzzed format with the library's own
// writers, as seeds: make_seeds <folder> (subfolders per target must exist).
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "formats/dispatch.h"
#include "formats/reel.h"
#include "image/channel.h"
#include "image/disk_machine.h"
#include "image/image.h"

using namespace orvane;

static ImageObject* makeImage(int16_t w, int16_t h, bool alpha, bool raw) {
  ImageBounds b{0, w, 0, h};
  ImageObject* image = CreateImageObject("seed", &b);
  ChannelObject* rgba = CreateGenericChannelObject(kSubtypeRGBA, &b, nullptr);
  image->methods->AddChannel(image, rgba);
  ChannelObject* a = nullptr;
  if (alpha) {
    a = CreateGenericChannelObject(kSubtypeAlpha, &b, nullptr);
    image->methods->AddChannel(image, a);
  }
  for (int y = 0; y < h; ++y) {
    std::vector<uint8_t> line(static_cast<size_t>(w) * 4), al(static_cast<size_t>(w));
    for (int x = 0; x < w; ++x) {
      line[x * 4 + 0] = 255;
      line[x * 4 + 1] = static_cast<uint8_t>(x * 9);
      line[x * 4 + 2] = static_cast<uint8_t>(y * 20);
      line[x * 4 + 3] = static_cast<uint8_t>(x < 3 ? 0 : 200);
      al[x] = static_cast<uint8_t>(30 * x + y);
    }
    rgba->methods->PutLine(rgba, y, line.data(), ImageBounds{0, w, 0, 1});
    if (a) a->methods->PutLine(a, y, al.data(), ImageBounds{0, w, 0, 1});
  }
  if (raw) {
    rgba->raw_lines |= kChannelRawLines;
    if (a) a->raw_lines |= kChannelRawLines;
  }
  return image;
}

// Three frames of 8 x 8, the middle one not recorded.
static void writeReel(const std::string& path) {
  VFstream* s = VFnewstream(3, 8, 8);
  if (!s || VFopenWrite(s, path.c_str()) != 0) return;
  ReelChunk chunk{};
  for (int f : {0, 2}) {
    std::vector<uint8_t> px(8 * 8 * 4), out(4 + 18 * 4);
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i * 37 + f);
    chunk.length = static_cast<uint32_t>(IR1_compress(px.data(), 8, 8, out.data(), f ? 0 : 200));
    chunk.data = out.data();
    VFwritechunk(s, &chunk, f);
    chunk.previous_length = chunk.length;
    advance_reel_timecode(s, &chunk, 1);
  }
  write_reel_header(s);
  VFclose(s);
}

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::string dir = argv[1];
  ImageObject* coded = makeImage(7, 5, true, false);
  ImageObject* raw = makeImage(5, 3, false, true);
  writeImageObject(coded, (dir + "/native_file/coded.im2").c_str());
  writeImageObject(raw, (dir + "/native_file/raw.im2").c_str());
  writeAlienImage((dir + "/sgi/own.sgi").c_str(), kImageSgiAlt, coded);
  writeAlienImage((dir + "/tiff/own.tif").c_str(), kImageTiff, coded);
  writeAlienImage((dir + "/targa/own.tga").c_str(), kImageTga, coded);
  destroyImageObject(coded);
  destroyImageObject(raw);
  writeReel(dir + "/reel/own.reel");
  return 0;
}
