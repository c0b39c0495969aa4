// Writes small valid files of every fuzzed format with the library's own
// writers, as seeds: make_seeds <folder> (subfolders per target must exist).
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "formats/dispatch.h"
#include "image/byte_order.h"
#include "formats/omf.h"
#include "formats/reel.h"
#include "image/channel.h"
#include "image/disk_machine.h"
#include "image/image.h"
#include "image/line_codec.h"

using namespace orvane;

// Builds two small synthetic images and hands them to the library's writers, one file per format,
// then adds line-coded files and a reel made directly from codec calls. The pixel values are
// computed from position, so repeated runs start from the same pictures. The images are shared by
// many writers and are destroyed only after the last of them.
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
      // At the sizes main asks for, the products stay within a byte: the largest is 30 * 6 + 4 =
      // 184.
      line[x * 4 + 0] = 255;
      line[x * 4 + 1] = static_cast<uint8_t>(x * 9);
      line[x * 4 + 2] = static_cast<uint8_t>(y * 20);
      line[x * 4 + 3] = static_cast<uint8_t>(x < 3 ? 0 : 200);
      al[x] = static_cast<uint8_t>(30 * x + y);
    }
    // The bounds describe the one-line buffer, not the image, so they run from 0 to 1 vertically
    // for every y.
    rgba->methods->PutLine(rgba, y, line.data(), ImageBounds{0, w, 0, 1});
    if (a) a->methods->PutLine(a, y, al.data(), ImageBounds{0, w, 0, 1});
  }
  if (raw) {
    rgba->raw_lines |= kChannelRawLines;
    if (a) a->raw_lines |= kChannelRawLines;
  }
  return image;
}

// Tessik files of kinds 3 (with alpha) and 11, coded by the line codec.
static void writeTessikSeeds(const std::string& dir) {
  for (int kind : {3, 11}) {
    std::vector<uint8_t> header(156, 0);
    putBigInt32(header.data(), kind);
    putBigInt32(header.data() + 4, 5);
    putBig16(header.data() + 78, 6);
    putBig16(header.data() + 82, 4);
    std::FILE* f = std::fopen((dir + "/kind" + std::to_string(kind) + ".image").c_str(), "wb");
    if (!f) return;
    std::fwrite(header.data(), 1, header.size(), f);
    const int planes = kind == 3 ? 4 : 3;
    // Seven pixels a line: 28 bytes for kind 3 and 21 for kind 11.
    std::vector<uint8_t> line(7 * size_t(planes));
    for (int y = 0; y < 5; ++y) {
      // Nine equal bytes followed by steadily rising ones give the codec both a run and changing
      // data in each line.
      for (size_t i = 0; i < line.size(); ++i) line[i] = static_cast<uint8_t>(i < 9 ? 40 : i * 3 + y);
      compressBuffer(f, line.data(), 7, planes);
    }
    std::fclose(f);
  }
}

// Three frames of 8 x 8, the middle one not recorded.
static void writeReel(const std::string& path) {
  VFstream* s = VFnewstream(3, 8, 8);
  if (!s || VFopenWrite(s, path.c_str()) != 0) return;
  ReelChunk chunk{};
  for (int f : {0, 2}) {
    std::vector<uint8_t> px(8 * 8 * 4), out(4 + 18 * 4);
    // The cast wraps the values: in frame 0, i = 7 gives 259, stored as 3.
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i * 37 + f);
    chunk.length = static_cast<uint32_t>(IR1_compress(px.data(), 8, 8, out.data(), f ? 0 : 200));
    // out lives for one turn of the loop, so the chunk has to be written before the turn ends.
    chunk.data = out.data();
    VFwritechunk(s, &chunk, f);
    // Set after the write, so that the next chunk carries this one's length; the first carries 0
    // from the initialiser.
    chunk.previous_length = chunk.length;
    advance_reel_timecode(s, &chunk, 1);
  }
  // Comes after both frames and before the close, while the stream is still open.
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
  writeAlienImage((dir + "/rla/own.rla").c_str(), kImageRla, coded);
  writeAlienImage((dir + "/alias/own.alias").c_str(), kImageAlias, coded);
  writeAlienImage((dir + "/softimage/own.pic").c_str(), kImageSoft, coded);
  writeAlienImage((dir + "/ct2t/own.ct").c_str(), kImageCt2t, coded);
  writeAlienImage((dir + "/ct2t/odd.ct").c_str(), kImageCt2t, raw);
  writeTessikSeeds(dir + "/tessik");
  // OMF: raw frames, then JPEG frames of two fields.
  writeAlienImage((dir + "/omf/raw.omf").c_str(), kImageOmf, coded);
  // The same path again with no close_OMF() between, which makes this a second frame.
  writeAlienImage((dir + "/omf/raw.omf").c_str(), kImageOmf, coded);
  close_OMF();
  // Set only once the raw file is closed, so it applies to the JPEG file alone.
  setOMFFields(1);
  writeAlienImage((dir + "/omf/jpeg.omf").c_str(), kImageOmfJpeg, coded);
  close_OMF();
  destroyImageObject(coded);
  destroyImageObject(raw);
  writeReel(dir + "/reel/own.reel");
  return 0;
}
