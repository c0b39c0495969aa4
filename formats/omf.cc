/*
 * Moves video frames between images and OMF files, turning the container's three-byte pixels into
 * four-byte lines and back, last image row first. One input and one output file stay open in
 * shared state between calls, so successive frames of a path need no new opening. A read finds the
 * first video object once per opened file and then fetches the wanted frame. A write creates the
 * file and its descriptor when path, size or compression changes, and otherwise appends. Container
 * errors are fetched by omfiGetErrorCode after the call concerned. close_OMF has to follow the
 * last write.
 */
#include "formats/omf.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/truth.h"
#include "image/channel.h"
#include "formats/file_io.h"
#include "image/disk_machine.h"
#include "platform/omf/omf.h"

namespace orvane {

namespace {

// The container session is begun once, before the first container call of a query, read or write.
bool session_started = false;
// Looked at on each write. Switching it changes the stored height of an image taller than one row,
// and so starts a new output file.
bool field_mode = false;
int timing = 0;  // 0 NTSC, 1 PAL

// What the open output file was made with. Height is the stored one, half the image's in field
// mode, and all of these must match for a frame to be appended.
struct output_state {
  omfHdl_t file = nullptr;
  bool open = false;
  std::string path;
  int width = -1, height = -1;
  int compress = 0;
  // Kept here and not in the writer's locals, so that the pointers in the descriptor outlive the
  // call that passes them.
  std::string name, file_name;  // handed to the container with the descriptor
} out;

// The seen member is the file's status at opening, and desc means something only while video_found
// is set.
struct input_state {
  omfHdl_t file = nullptr;
  bool open = false;
  std::string path;
  struct stat seen {};
  bool video_found = false;
  int media_count = 0;
  OmfVideoDesc desc{};
} in;

void start_session() {
  if (session_started) return;
  omfiBeginSession();
  session_started = true;
}

const char* error_text() { return omfiGetErrorString(omfiGetErrorCode()); }

// A file replaced under the same name shows by its inode, and one rewritten in place by its size
// or modification time.
bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// Clearing video_found makes the old descriptor unusable; media_count is counted again by whoever
// opens the next file.
void close_input() {
  if (in.open) omfiCloseFile(in.file);
  in.file = nullptr;
  in.open = false;
  in.path.clear();
  in.video_found = false;
}

// The kept input file serves a path only while it is still the same file.
bool kept_input_serves(const char* path) {
  // Paths are compared as text, so another spelling of the same file leads to a new opening.
  if (!in.open || in.path != path) return false;
  struct stat now;
  return stat(path, &now) == 0 && same_file(now, in.seen);
}

// Opens the path as the kept input file; false with the container's error.
bool open_input(const char* path) {
  // The earlier input is given up first, so after a failed opening no input is kept at all.
  close_input();
  omfHdl_t f = omfiOpenFile(path);
  if (omfiGetErrorCode() != 0 || !f) return false;
  in.file = f;
  in.open = true;
  in.path = path;
  stat(path, &in.seen);
  return true;
}

std::string base_name(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Quantisation entries scaled by f / 50, rounded half down.
void scaled_table(const uint8_t* standard, int f, uint8_t* out) {
  // With f = 15, an entry of 16 gives 240 / 50 = 4 remainder 40, rounded up to 5, while an entry
  // of 5 gives 75 / 50 = 1 remainder 25 and stays 1. The factors used, 15 and 18, keep any byte
  // entry within a byte.
  for (int k = 0; k < 64; ++k) {
    const int product = f * standard[k];
    out[k] = static_cast<uint8_t>(product / 50 + (product % 50 > 25 ? 1 : 0));
  }
}

// Makes a new output file the current one and finishes the one before it. An earlier file at
// another path is closed only after the creation, and also when that creation fails.
bool new_output(const char* path, int w, int h, int compress) {
  const bool same_path = out.open && out.path == path;
  omfHdl_t previous = out.open ? out.file : nullptr;
  // The old file at the same path is finished before the new one replaces it.
  if (same_path) {
    omfmCleanup(previous);
    omfiCloseFile(previous);
    previous = nullptr;
    out.open = false;
  }
  out.path = path;
  out.width = w;
  out.height = h;
  out.compress = compress;
  out.file = omfiCreateFile(path);
  // Taken at once, because the cleanup calls below may change the container's error code before it
  // is tested.
  const int created = omfiGetErrorCode();
  if (previous) {
    omfmCleanup(previous);
    omfiCloseFile(previous);
  }
  out.open = created == 0 && out.file;
  if (!out.open) {
    std::fprintf(stderr, "Can't create OMF file %s:\n%s\n", path, omfiGetErrorString(created));
    out.file = nullptr;
    out.path.clear();
    return false;
  }
  return true;
}

}  // namespace

void setOMFFields(int flag) { field_mode = flag != 0; }
void setOMFntsc() { timing = 0; }
void setOMFpal() { timing = 1; }
int inqOMFpal() { return timing ? 1 : 0; }

// A file that opens stays open as the kept input, so a read right after the probe goes on with it.
// The answer 1 does not promise video: the file may hold other media or none.
int queryIsOMFImage(const char* path) {
  if (!path) return 0;
  start_session();
  if (kept_input_serves(path)) return 1;
  if (!open_input(path)) return 0;
  in.media_count = omfmGetNumMediaObjects(in.file);
  if (omfiGetErrorCode() != 0) {
    close_input();
    return -1;
  }
  return 1;
}

// From a successful opening on, each failure also closes the kept input, so the next call starts
// from a fresh opening. The returned image belongs to the caller.
ImageObject* readOMFImage(const char* path, int load, int* frame) {
  if (!path || !frame) return nullptr;
  start_session();
  if (!kept_input_serves(path)) {
    if (!open_input(path)) {
      std::fprintf(stderr, "Unable to open file '%s'.\n", path);
      return nullptr;
    }
    in.media_count = omfmGetNumMediaObjects(in.file);
    if (omfiGetErrorCode() != 0 || in.media_count < 1) {
      std::fputs("Sorry, can't find any media objects in OMF file\n", stderr);
      close_input();
      return nullptr;
    }
  }
  // The search runs once for each opened file; later frames reuse the descriptor. Objects that
  // cannot be read are skipped, and the first video object wins.
  if (!in.video_found) {
    for (int n = 1; n <= in.media_count; ++n) {
      int kind = 0;
      OmfVideoDesc d{};
      int32_t record[3];
      omfmGetNthMediaDesc(in.file, n, &kind, &d, record);
      if (omfiGetErrorCode() != 0) {
        std::fprintf(stderr, "%s Skipping invalid media object:\n\n", error_text());
        continue;
      }
      if (kind != OMF_MEDIA_VIDEO) continue;
      in.video_found = true;
      in.desc = d;
      // A codec error is only reported here; reading goes on, and a real failure shows when the
      // sample is read.
      omfmSoftwareCodec(in.file, d.compression == 1 ? 1 : 0);
      if (omfiGetErrorCode() != 0) std::fprintf(stderr, "%s Skipping invalid media object:\n\n", error_text());
      break;
    }
    // Without video there is no descriptor of this file to go on with.
    if (!in.video_found) {
      std::fputs("Sorry, can't find any media objects in OMF file\n", stderr);
      close_input();
      return nullptr;
    }
  }
  const OmfVideoDesc& d = in.desc;
  const int h = d.height, layout = d.layout;
  // Layouts 2 and 3 both give an image twice the descriptor's height, but only 3 stores that many
  // rows. With height 240, layout 3 has 480 sample rows, while layout 2 has 240 and each is used
  // twice.
  const int image_rows = (layout == 2 || layout == 3) ? 2 * h : h;
  const int sample_rows = layout == 3 ? 2 * h : h;
  // A frame the file could not hold, raw or as JPEG at its best (a byte
  // for 64 pixels), is refused before anything is made for it.
  struct stat file{};
  stat(path, &file);
  const uint64_t pixels = uint64_t(d.width > 0 ? d.width : 0) * uint64_t(image_rows > 0 ? image_rows : 0);
  // A 640x480 frame needs 921600 bytes raw, but only 4800 as JPEG.
  const uint64_t needed = d.compression == 1 ? pixels / 64 : uint64_t(d.width) * uint64_t(sample_rows) * 3;
  // The side tests come first, so a negative width, which would turn into a huge unsigned number
  // above, never reaches frameBacked.
  if (!frameSideFits(d.width) || !frameSideFits(h) || !frameSideFits(image_rows) ||
      !frameBacked(pixels, needed, uint64_t(file.st_size))) {
    std::fputs("Couldn't create image -- Out of Core.\n", stderr);
    close_input();
    return nullptr;
  }
  const ImageBounds b{0, d.width, 0, static_cast<int16_t>(image_rows)};
  ImageObject* image = createStoredImageObject(path, &b);
  if (!image) {
    std::fputs("Couldn't create image -- Out of Core.\n", stderr);
    close_input();
    return nullptr;
  }
  ChannelObject* channel = image->methods->GetChannel(image, kSubtypeRGBA);
  if (!channel) {
    std::fputs("Unable to get image channel.\n", stderr);
    destroyImageObject(image);
    close_input();
    return nullptr;
  }
  // Stored before the load test, so that a call that wants only the size also gets the count.
  if (*frame == -1) *frame = omfmGetNumSamples(in.file);
  if (!load) return image;
  const size_t row_bytes = static_cast<size_t>(d.width) * 3;
  // Sized by the image's rows, which are never fewer than the sample's rows.
  std::vector<uint8_t> sample(row_bytes * static_cast<size_t>(image_rows));
  // Frames count from 0 for the caller and from 1 in the container.
  omfmSetFrameNumber(in.file, *frame + 1);
  size_t got = 0;
  if (omfiGetErrorCode() == 0) omfmReadSamples(in.file, 1, sample.data(), row_bytes * static_cast<size_t>(sample_rows), &got);
  if (omfiGetErrorCode() != 0) {
    std::fprintf(stderr, "Bad sample read from OMF File:%s\n", error_text());
    destroyImageObject(image);
    close_input();
    return nullptr;
  }
  std::vector<uint8_t> line(static_cast<size_t>(d.width) * 4);
  // Stores sample row j as image row y, reversing the three colour bytes and setting the first
  // byte to 0.
  auto put = [&](int j, int y) {
    const uint8_t* s = &sample[row_bytes * static_cast<size_t>(j)];
    for (int x = 0; x < d.width; ++x) {
      line[4 * x] = 0;
      line[4 * x + 1] = s[3 * x + 2];
      line[4 * x + 2] = s[3 * x + 1];
      line[4 * x + 3] = s[3 * x];
    }
    return channel->methods->PutLine(channel, y, line.data(), lineSpan(d.width)) != 0;
  };
  bool ok = true;
  // Sample rows fill the image from its highest row down. In layout 3 with h = 240, rows 0 to 239
  // go to 479, 477 and so on to 1, and rows 240 to 479 go to 478 down to 0. Layout 2 puts row 0 on
  // both 479 and 478.
  for (int j = 0; ok && j < sample_rows; ++j) {
    if (layout == 2)
      ok = put(j, 2 * h - 1 - 2 * j) && put(j, 2 * h - 2 - 2 * j);
    else if (layout == 3)
      ok = j < h ? put(j, 2 * h - 1 - 2 * j) : put(j, 2 * h - 2 - 2 * (j - h));
    else
      ok = put(j, image_rows - 1 - j);
  }
  if (!ok) {
    std::fputs("Unable to get scan line.\n", stderr);
    destroyImageObject(image);
    close_input();
    return nullptr;
  }
  return image;
}

// Appends the image as one frame, first making the file if needed. The file stays open on success,
// and its contents are finished only by close_OMF or by a later change of output.
int writeOMFImage(ImageObject* image, const char* path, int compress) {
  if (!image || !path) return 0;
  start_session();
  ImageBounds b;
  image->methods->GetBounds(image, &b);
  const int w = b.width, height = b.height;
  // Rounded up, so an odd height still has room for all its rows: 5 rows give fields of 3.
  const int h = field_mode ? (height + 1) / 2 : height;
  compress = compress ? 1 : 0;
  bool created = false;
  // Compression is reduced to 0 or 1 above, so different non-zero values do not count as a change
  // here.
  if (!out.open || out.path != path || out.compress != compress || out.width != w || out.height != h) {
    if (!new_output(path, w, h, compress)) return 0;
    created = true;
  }
  if (created) {
    out.file_name = base_name(path);
    // For shot.omf the name is shot. Without a dot rfind gives npos, and the whole file name is
    // kept.
    out.name = out.file_name.substr(0, out.file_name.rfind('.'));
    OmfVideoDesc d{};
    d.pixel_format = 1;
    d.layout = field_mode ? 3 : 1;
    d.width = static_cast<int16_t>(w);
    d.height = static_cast<int16_t>(h);
    // The rate is a fraction, 2997/100 = 29.97 or 25/1 frames a second. It is set only with a new
    // file, so changing the standard between frames leaves an open file's rate alone.
    d.rate_numerator = timing ? 25 : 2997;
    d.rate_denominator = timing ? 1 : 100;
    d.bits_per_pixel = 24;
    d.compression = compress;
    // The height compared is the stored one, so a 640x480 image matches in field mode.
    const bool ntsc_size = timing == 0 && w == 640 && h == 240;
    const bool pal_size = timing == 1 && w == 768 && h == 288;
    d.jpeg_table_id = ntsc_size ? 26 : (pal_size ? 18 : 0);
    d.name = out.name.c_str();
    d.file_name = out.file_name.c_str();
    int32_t record[3];
    omfmSetMediaDesc(out.file, OMF_MEDIA_VIDEO, &d, nullptr, record);
    if (omfiGetErrorCode() != 0) {
      std::fprintf(stderr, "Can't create OMF media desc:\n%s\n", error_text());
      return 0;
    }
    if (compress) {
      omfmSoftwareCodec(out.file, 1);
      if (omfiGetErrorCode() != 0) {
        std::fprintf(stderr, "Can't set OMF software compression:\n%s\n", error_text());
        return 0;
      }
      if (ntsc_size || pal_size) {
        // These two sizes get their own quantisation, the standard tables scaled to 15/50 or
        // 18/50. Other sizes keep the codec's setting.
        const int f = ntsc_size ? 15 : 18;
        int ac_length = 0, dc_length = 0;
        const uint8_t* ac = omfStandardACHuffman(&ac_length);
        const uint8_t* dc = omfStandardDCHuffman(&dc_length);
        uint8_t table[64];
        const uint8_t* standard[2] = {omfStandardLuminanceQuant(), omfStandardChrominanceQuant()};
        for (int component = 0; component < 2; ++component) {
          scaled_table(standard[component], f, table);
          omfmSetJPEGComprTables(out.file, component, table, ac, dc, 64, ac_length, dc_length);
          if (omfiGetErrorCode() != 0) {
            std::fprintf(stderr, "%s\n", error_text());
            return 0;
          }
        }
      }
    }
  }
  ChannelObject* channel = image->methods->GetChannel(image, kSubtypeRGBA);
  if (!channel) {
    std::fputs("Unable to get image channels.\n", stderr);
    return 0;
  }
  const int rows = field_mode ? 2 * h : height;
  const size_t row_bytes = static_cast<size_t>(w) * 3;
  std::vector<uint8_t> sample;
  try {
    sample.assign(row_bytes * static_cast<size_t>(rows), 0);
  } catch (const std::bad_alloc&) {
    std::fputs("Cannot allocate scan line buffer in writeOMFImage\n", stderr);
    return 0;
  }
  std::vector<uint8_t> line(static_cast<size_t>(w) * 4);
  size_t at = 0;
  // Appends one image row at the running position, so the order of the calls decides the order of
  // rows in the sample.
  auto take = [&](int y) {
    if (!getRgbaLine(image, y, line.data(), lineSpan(w))) return false;
    for (int x = 0; x < w; ++x) {
      sample[at++] = line[4 * x + 3];
      sample[at++] = line[4 * x + 2];
      sample[at++] = line[4 * x + 1];
    }
    return true;
  };
  bool ok = true;
  if (!field_mode) {
    for (int y = height - 1; ok && y >= 0; --y) ok = take(y);
  } else {
    for (int y = height - 2; ok && y >= 0; y -= 2) ok = take(y);
    for (int y = height - 1; ok && y >= 0; y -= 2) ok = take(y);
  }
  if (!ok) {
    std::fputs("Couldn't get image data.\n", stderr);
    return 0;
  }
  omfmWriteSamples(out.file, 1, sample.data(), sample.size());
  if (omfiGetErrorCode() != 0) {
    std::fprintf(stderr, "Can't write data into OMF file:\n%s\n", error_text());
    return 0;
  }
  return kTrue;
}

// With the open flag cleared, a second call does nothing and the next write creates its file anew.
void close_OMF() {
  if (!out.open) return;
  omfmCleanup(out.file);
  omfiCloseFile(out.file);
  out.file = nullptr;
  out.open = false;
  out.path.clear();
}

}  // namespace orvane
