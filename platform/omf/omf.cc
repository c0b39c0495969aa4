// The media container (layout in platform/omf/omf.h).

#include "platform/omf/omf.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace orvane {

// Maps a zigzag position to its row-by-row index in an 8x8 block: position 2 gives 8, which is row
// 1, column 0. Reading through it turns natural order into zigzag, and writing through it turns
// zigzag back into natural.
const int omfZigzagToNatural[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                    12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                    35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                    58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

namespace {

// Fills the first 8 of the 16 header bytes. The other 8 hold the big-endian file offset of the
// directory.
constexpr char kMagic[8] = {'O', 'R', 'V', 'O', 'M', 'F', '1', '\n'};
constexpr int kMaxSide = 32767;

// K.1 and K.2, row by row.
constexpr uint8_t kLuminance[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                                    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                                    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                                    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr uint8_t kChrominance[64] = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
                                      24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
                                      99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                                      99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// One value for the whole process, not one per handle, so a call on one file replaces the error
// left by a call on another.
int last_error = OMF_OK;
bool session = false;

// Also used with OMF_OK, which clears the previous error. Functions that return a pointer or a
// count call it through the comma operator and then give their own null or 0.
int fail(int code) {
  last_error = code;
  return code;
}

// Most significant byte first, whatever the host order: 258 in 2 bytes is appended as 1, 2. Bits
// above the requested width are dropped.
void put_be(std::vector<uint8_t>& out, uint64_t v, int bytes) {
  for (int k = bytes - 1; k >= 0; --k) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
}

uint64_t get_be(const uint8_t* p, int bytes) {
  uint64_t v = 0;
  for (int k = 0; k < bytes; ++k) v = v << 8 | p[k];
  return v;
}

// A reader over the directory bytes that refuses to run past them.
struct cursor {
  const uint8_t* p;
  const uint8_t* end;
  // Once false it stays false, and later reads give 0 or an empty string. A parser can therefore
  // read a whole run of fields and test this once at the end.
  bool ok = true;
  uint64_t take(int bytes) {
    // Compares the remaining distance instead of advancing first, so p never moves beyond end.
    if (!ok || end - p < bytes) {
      ok = false;
      return 0;
    }
    const uint64_t v = get_be(p, bytes);
    p += bytes;
    return v;
  }
  // Strings are stored as a two-byte length followed by that many bytes, with no terminator.
  std::string text() {
    const size_t n = static_cast<size_t>(take(2));
    if (!ok || static_cast<size_t>(end - p) < n) {
      ok = false;
      return {};
    }
    std::string s(reinterpret_cast<const char*>(p), n);
    p += n;
    return s;
  }
};

const uint8_t* zigzag_of(const uint8_t* natural, uint8_t* out) {
  for (int k = 0; k < 64; ++k) out[k] = natural[omfZigzagToNatural[k]];
  return out;
}

}  // namespace

// The state behind a handle. When writing, samples are appended and their offsets gathered here
// until omfmCleanup stores them as the directory. When reading, omfiOpenFile fills the same fields
// from that directory and omfmReadSamples follows the offsets.
struct omf_file {
  std::FILE* file = nullptr;
  bool writing = false;
  bool finished = false;
  bool has_media = false;  // the media object is video
  // Either 0 or 1. In a file opened for reading it can be 1 while has_media is false, when the
  // object is of another kind.
  int media_count = 0;
  // Its name and file_name point into the two strings below, so a copied or moved omf_file would
  // still point at the old one.
  OmfVideoDesc desc{};
  std::string name, file_name;
  std::vector<uint64_t> samples;  // offsets
  // Counts from 1, so frame n is samples[n - 1].
  int next_frame = 1;
  bool compressed_codec = false;
  // Index 0 is luminance and 1 is chrominance. The tables in quant are used only when both flags
  // are set.
  bool custom_tables[2] = {false, false};
  uint16_t quant[128] = {};  // natural order, luminance then chrominance
  long size = 0;             // of a file open for reading
};

// The result is in zigzag order, the order omfmSetJPEGComprTables expects. It lives in static
// storage, so the caller must not free it.
const uint8_t* omfStandardLuminanceQuant() {
  static uint8_t table[64];
  return zigzag_of(kLuminance, table);
}

const uint8_t* omfStandardChrominanceQuant() {
  static uint8_t table[64];
  return zigzag_of(kChrominance, table);
}

namespace {

// libjpeg's default tables are the standard ones.
const std::vector<uint8_t>& standard_huffman(bool dc) {
  static std::vector<uint8_t> tables[2];
  std::vector<uint8_t>& t = tables[dc ? 1 : 0];
  // Built on first use and kept afterwards, so the pointers handed out by the two functions below
  // stay valid.
  if (t.empty()) {
    jpeg_compress_struct c;
    jpeg_error_mgr e;
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    // jpeg_set_defaults looks at the input colour space, so this has to be set before it. No
    // destination is needed because no compression is started.
    c.in_color_space = JCS_RGB;
    c.input_components = 3;
    jpeg_set_defaults(&c);
    const JHUFF_TBL* h = dc ? c.dc_huff_tbl_ptrs[0] : c.ac_huff_tbl_ptrs[0];
    int values = 0;
    // The result is 16 counts, one for each code length from 1 to 16, followed by the symbols.
    // bits[0] is unused, hence the start at 1. The DC table has 12 symbols, giving 16 + 12 = 28
    // bytes.
    for (int i = 1; i <= 16; ++i) {
      t.push_back(h->bits[i]);
      values += h->bits[i];
    }
    for (int i = 0; i < values; ++i) t.push_back(h->huffval[i]);
    // Frees the tables h points to, so the copying must be done by now.
    jpeg_destroy_compress(&c);
  }
  return t;
}

}  // namespace

const uint8_t* omfStandardACHuffman(int* length) {
  const auto& t = standard_huffman(false);
  if (length) *length = static_cast<int>(t.size());
  return t.data();
}

const uint8_t* omfStandardDCHuffman(int* length) {
  const auto& t = standard_huffman(true);
  if (length) *length = static_cast<int>(t.size());
  return t.data();
}

// Only omfiCreateFile and omfiOpenFile test this flag; the other calls rely on having a handle.
int omfiBeginSession() {
  session = true;
  return fail(OMF_OK);
}

int omfiGetErrorCode() { return last_error; }

const char* omfiGetErrorString(int code) {
  switch (code) {
    case OMF_OK: return "no error";
    case OMF_NO_SESSION: return "the session has not been started";
    case OMF_CANT_OPEN: return "the file cannot be opened";
    case OMF_BAD_FILE: return "not a media file of this program, or a damaged one";
    case OMF_NO_MEDIA: return "no such media object";
    case OMF_BAD_ARGUMENT: return "bad argument";
    case OMF_WRITE_FAILED: return "the file cannot be written";
    case OMF_BAD_FRAME: return "no such frame";
    case OMF_BAD_SAMPLE: return "a damaged sample";
    case OMF_JPEG_FAILED: return "the JPEG codec failed";
    default: return "unknown error";
  }
}

omfHdl_t omfiCreateFile(const char* path) {
  if (!session) return fail(OMF_NO_SESSION), nullptr;
  std::FILE* f = path ? std::fopen(path, "w+b") : nullptr;
  if (!f) return fail(OMF_CANT_OPEN), nullptr;
  // The directory offset stays zero until omfmCleanup fills it in. omfiOpenFile rejects offsets
  // below 16, so a file that was never finished is refused.
  uint8_t head[16] = {};
  std::memcpy(head, kMagic, 8);
  if (std::fwrite(head, 1, 16, f) != 16) {
    std::fclose(f);
    return fail(OMF_WRITE_FAILED), nullptr;
  }
  auto* h = new omf_file;
  h->file = f;
  h->writing = true;
  fail(OMF_OK);
  return h;
}

omfHdl_t omfiOpenFile(const char* path) {
  if (!session) return fail(OMF_NO_SESSION), nullptr;
  std::FILE* f = path ? std::fopen(path, "rb") : nullptr;
  if (!f) return fail(OMF_CANT_OPEN), nullptr;
  struct stat st;
  uint8_t head[16];
  if (fstat(fileno(f), &st) != 0 || std::fread(head, 1, 16, f) != 16 || std::memcmp(head, kMagic, 8) != 0) {
    std::fclose(f);
    return fail(OMF_BAD_FILE), nullptr;
  }
  const long size = static_cast<long>(st.st_size);
  const uint64_t directory = get_be(head + 8, 8);
  // The directory must lie after the 16-byte header and hold at least one byte.
  if (directory < 16 || directory >= static_cast<uint64_t>(size)) {
    std::fclose(f);
    return fail(OMF_BAD_FILE), nullptr;
  }
  // The directory runs from its offset to the end of the file.
  std::vector<uint8_t> bytes(static_cast<size_t>(size - static_cast<long>(directory)));
  if (std::fseek(f, static_cast<long>(directory), SEEK_SET) != 0 || std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
    std::fclose(f);
    return fail(OMF_BAD_FILE), nullptr;
  }
  auto* h = new omf_file;
  h->file = f;
  h->size = size;
  cursor c{bytes.data(), bytes.data() + bytes.size()};
  const uint64_t count = c.take(4);
  // The format allows at most one media object.
  if (count > 1) c.ok = false;
  h->media_count = static_cast<int>(count);
  if (count == 1) {
    h->has_media = c.take(4) == OMF_MEDIA_VIDEO;
    OmfVideoDesc& d = h->desc;
    // From here the order and widths of the fields must match those written by omfmCleanup.
    d.pixel_format = static_cast<int32_t>(c.take(4));
    d.layout = static_cast<int32_t>(c.take(4));
    // The cast restores the sign, so stored bytes 255, 255 become -1. Sides are not checked here
    // but in omfmReadSamples, before any size is computed from them.
    d.width = static_cast<int16_t>(c.take(2));
    d.height = static_cast<int16_t>(c.take(2));
    d.rate_numerator = static_cast<int32_t>(c.take(4));
    d.rate_denominator = static_cast<int32_t>(c.take(4));
    d.bits_per_pixel = static_cast<int16_t>(c.take(2));
    d.compression = static_cast<int32_t>(c.take(4));
    d.jpeg_table_id = static_cast<int32_t>(c.take(4));
    d.reserved[0] = static_cast<int32_t>(c.take(4));
    d.reserved[1] = static_cast<int32_t>(c.take(4));
    h->name = c.text();
    h->file_name = c.text();
    const uint64_t samples = c.take(4);
    // Every sample needs at least its part count and one length.
    if (samples > static_cast<uint64_t>(size) / 8) c.ok = false;
    for (uint64_t i = 0; c.ok && i < samples; ++i) {
      const uint64_t at = c.take(8);
      // Samples sit between the header and the directory, so an offset outside that range marks
      // the file as damaged.
      if (at < 16 || at >= directory) c.ok = false;
      h->samples.push_back(at);
    }
    d.name = h->name.c_str();
    d.file_name = h->file_name.c_str();
  }
  if (!c.ok) {
    // Closes the file and frees the handle. It also records its own result, so OMF_BAD_FILE has to
    // be set after it.
    omfiCloseFile(h);
    return fail(OMF_BAD_FILE), nullptr;
  }
  fail(OMF_OK);
  return h;
}

// Writes the directory and makes the file readable by omfiOpenFile. For a handle opened for
// reading, or one already finished, it does nothing and succeeds.
int omfmCleanup(omfHdl_t h) {
  if (!h) return fail(OMF_BAD_ARGUMENT);
  if (!h->writing || h->finished) return fail(OMF_OK);
  // Set before any writing, so a failed attempt is not repeated by a second call or by
  // omfiCloseFile, and no more samples are accepted.
  h->finished = true;
  std::vector<uint8_t> dir;
  put_be(dir, h->has_media ? 1 : 0, 4);
  if (h->has_media) {
    const OmfVideoDesc& d = h->desc;
    put_be(dir, OMF_MEDIA_VIDEO, 4);
    put_be(dir, static_cast<uint32_t>(d.pixel_format), 4);
    put_be(dir, static_cast<uint32_t>(d.layout), 4);
    put_be(dir, static_cast<uint16_t>(d.width), 2);
    put_be(dir, static_cast<uint16_t>(d.height), 2);
    put_be(dir, static_cast<uint32_t>(d.rate_numerator), 4);
    put_be(dir, static_cast<uint32_t>(d.rate_denominator), 4);
    put_be(dir, static_cast<uint16_t>(d.bits_per_pixel), 2);
    put_be(dir, static_cast<uint32_t>(d.compression), 4);
    put_be(dir, static_cast<uint32_t>(d.jpeg_table_id), 4);
    put_be(dir, static_cast<uint32_t>(d.reserved[0]), 4);
    put_be(dir, static_cast<uint32_t>(d.reserved[1]), 4);
    for (const std::string* s : {&h->name, &h->file_name}) {
      // The length field has two bytes, so longer names are cut to 65535 bytes.
      const size_t n = s->size() < 65535 ? s->size() : 65535;
      put_be(dir, n, 2);
      dir.insert(dir.end(), s->begin(), s->begin() + static_cast<long>(n));
    }
    put_be(dir, h->samples.size(), 4);
    for (uint64_t at : h->samples) put_be(dir, at, 8);
  }
  if (std::fseek(h->file, 0, SEEK_END) != 0) return fail(OMF_WRITE_FAILED);
  const long at = std::ftell(h->file);
  std::vector<uint8_t> offset;
  put_be(offset, static_cast<uint64_t>(at), 8);
  // The header gets the offset only after the directory has been written in full. A directory at
  // 1000 gives header bytes 0, 0, 0, 0, 0, 0, 3, 232.
  if (at < 0 || std::fwrite(dir.data(), 1, dir.size(), h->file) != dir.size() || std::fseek(h->file, 8, SEEK_SET) != 0 ||
      std::fwrite(offset.data(), 1, 8, h->file) != 8 || std::fflush(h->file) != 0)
    return fail(OMF_WRITE_FAILED);
  return fail(OMF_OK);
}

// Finishes a written file if omfmCleanup has not been called yet. The handle is freed even when an
// error is returned, so it must not be used again.
int omfiCloseFile(omfHdl_t h) {
  if (!h) return fail(OMF_BAD_ARGUMENT);
  int code = OMF_OK;
  if (h->writing && !h->finished) code = omfmCleanup(h);
  // Closing flushes buffered output, so a failure here can mean lost data when writing. When
  // reading it is ignored.
  if (h->file && std::fclose(h->file) != 0 && h->writing) code = OMF_WRITE_FAILED;
  delete h;
  return fail(code);
}

int omfmSetMediaDesc(omfHdl_t h, int kind, const OmfVideoDesc* desc, void*, int32_t record[3]) {
  // The description can be set once per file, and omfmWriteSamples refuses to work before that.
  if (!h || !h->writing || h->has_media || kind != OMF_MEDIA_VIDEO || !desc) return fail(OMF_BAD_ARGUMENT);
  if ((desc->pixel_format != 1 && desc->pixel_format != 2) || desc->width < 1 || desc->height < 1 ||
      desc->layout < 1 || desc->layout > 3)
    return fail(OMF_BAD_ARGUMENT);
  h->desc = *desc;
  // The strings are copied and the pointers redirected to the copies, because the struct
  // assignment above brought over the caller's pointers.
  h->name = desc->name ? desc->name : "";
  h->file_name = desc->file_name ? desc->file_name : "";
  h->desc.name = h->name.c_str();
  h->desc.file_name = h->file_name.c_str();
  h->has_media = true;
  h->media_count = 1;
  if (record) record[0] = record[1] = record[2] = 0;
  return fail(OMF_OK);
}

int omfmSoftwareCodec(omfHdl_t h, int compressed) {
  if (!h) return fail(OMF_BAD_ARGUMENT);
  h->compressed_codec = compressed != 0;
  return fail(OMF_OK);
}

int omfmSetJPEGComprTables(omfHdl_t h, int component, const uint8_t* table, const uint8_t*, const uint8_t*,
                           int table_length, int, int) {
  if (!h || !h->writing || !table || table_length != 64 || component < 0 || component > 1)
    return fail(OMF_BAD_ARGUMENT);
  // The table arrives in zigzag order and is stored in natural order: for component 1, table[2]
  // goes to quant[64 + 8]. A zero becomes 1, since quantization divides by these values.
  for (int k = 0; k < 64; ++k) h->quant[64 * component + omfZigzagToNatural[k]] = table[k] ? table[k] : 1;
  h->custom_tables[component] = true;
  return fail(OMF_OK);
}

namespace {

// In layout 3 the height covers only half of the stored rows: a height of 243 means 486 rows.
int rows_of(const OmfVideoDesc& d) { return d.layout == 3 ? 2 * d.height : d.height; }

// A part is a four-byte length followed by its data; omfmReadSamples relies on the length to find
// the next part.
bool write_part(std::FILE* f, const uint8_t* data, size_t size) {
  std::vector<uint8_t> length;
  put_be(length, size, 4);
  return std::fwrite(length.data(), 1, 4, f) == 4 && std::fwrite(data, 1, size, f) == size;
}

}  // namespace

// Appends one sample: a four-byte part count, then the parts. The buffer holds three bytes per
// pixel without row padding, and its size must match exactly.
int omfmWriteSamples(omfHdl_t h, int count, const uint8_t* buffer, size_t bytes) {
  if (!h || !h->writing || h->finished || !h->has_media || count != 1 || !buffer) return fail(OMF_BAD_ARGUMENT);
  const OmfVideoDesc& d = h->desc;
  const size_t row = static_cast<size_t>(d.width) * 3;
  if (bytes != row * static_cast<size_t>(rows_of(d))) return fail(OMF_BAD_ARGUMENT);
  if (std::fseek(h->file, 0, SEEK_END) != 0) return fail(OMF_WRITE_FAILED);
  const long at = std::ftell(h->file);
  const bool jpeg = d.compression == 1;
  // With JPEG, layout 3 is coded as two separate images, one for each half of the buffer.
  // Uncompressed samples are a single part in every layout.
  const int parts = jpeg && d.layout == 3 ? 2 : 1;
  std::vector<uint8_t> head;
  put_be(head, static_cast<uint32_t>(parts), 4);
  if (at < 0 || std::fwrite(head.data(), 1, 4, h->file) != 4) return fail(OMF_WRITE_FAILED);
  if (!jpeg) {
    if (!write_part(h->file, buffer, bytes)) return fail(OMF_WRITE_FAILED);
  } else {
    const bool custom = h->custom_tables[0] && h->custom_tables[1];
    // With layout 3 and a height of 243, each JPEG part has 243 rows and the second starts at row
    // 243 of the buffer.
    const int part_rows = rows_of(d) / parts;
    for (int p = 0; p < parts; ++p) {
      uint8_t* coded = nullptr;
      size_t size = 0;
      char message[200] = "";
      if (!omf_jpeg_encode(buffer + row * static_cast<size_t>(part_rows) * p, d.width, part_rows,
                           custom ? h->quant : nullptr, &coded, &size, message, sizeof message))
        return fail(OMF_JPEG_FAILED);
      const bool ok = write_part(h->file, coded, size);
      // Freed before the result is tested, so both outcomes release the coded data.
      std::free(coded);
      if (!ok) return fail(OMF_WRITE_FAILED);
    }
  }
  // Recorded only after all parts are written. A sample that failed midway may leave bytes in the
  // file, but the directory never refers to them.
  h->samples.push_back(static_cast<uint64_t>(at));
  return fail(OMF_OK);
}

int omfmGetNumMediaObjects(omfHdl_t h) {
  // A null handle also gives 0, so only the error code tells it from a file without media.
  if (!h) return fail(OMF_BAD_ARGUMENT), 0;
  fail(OMF_OK);
  return h->media_count;
}

int omfmGetNthMediaDesc(omfHdl_t h, int n, int* kind, OmfVideoDesc* desc, int32_t record[3]) {
  if (!h || n != 1 || omfmGetNumMediaObjects(h) < 1) return fail(OMF_NO_MEDIA);
  if (kind) *kind = h->has_media ? OMF_MEDIA_VIDEO : 0;
  // The name pointers in the copy still refer to the handle's strings and last only until
  // omfiCloseFile.
  if (desc) *desc = h->desc;
  if (record) record[0] = record[1] = record[2] = 0;
  return fail(OMF_OK);
}

// Only moves the position; omfmReadSamples does the seeking. Frames count from 1.
int omfmSetFrameNumber(omfHdl_t h, int n) {
  if (!h || n < 1 || static_cast<size_t>(n) > h->samples.size()) return fail(OMF_BAD_FRAME);
  h->next_frame = n;
  return fail(OMF_OK);
}

int omfmGetNumSamples(omfHdl_t h) {
  if (!h) return fail(OMF_BAD_ARGUMENT), 0;
  fail(OMF_OK);
  return static_cast<int>(h->samples.size());
}

// Decodes the current frame into the buffer and moves on to the next, so repeated calls walk
// through the file. On failure the position stays where it was and *read is 0, though the buffer
// may be partly filled.
int omfmReadSamples(omfHdl_t h, int count, uint8_t* buffer, size_t bytes, size_t* read) {
  if (read) *read = 0;
  if (!h || h->writing || count != 1 || !buffer || !h->has_media) return fail(OMF_BAD_ARGUMENT);
  // After the last frame next_frame is one past the count, so reading on ends with OMF_BAD_FRAME.
  if (h->next_frame < 1 || static_cast<size_t>(h->next_frame) > h->samples.size()) return fail(OMF_BAD_FRAME);
  const OmfVideoDesc& d = h->desc;
  if (d.width < 1 || d.height < 1 || d.width > kMaxSide || d.height > kMaxSide) return fail(OMF_BAD_SAMPLE);
  const size_t row = static_cast<size_t>(d.width) * 3;
  const size_t want = row * static_cast<size_t>(rows_of(d));
  if (bytes < want) return fail(OMF_BAD_ARGUMENT);
  const uint64_t at = h->samples[static_cast<size_t>(h->next_frame - 1)];
  uint8_t head[4];
  if (std::fseek(h->file, static_cast<long>(at), SEEK_SET) != 0 || std::fread(head, 1, 4, h->file) != 4)
    return fail(OMF_BAD_SAMPLE);
  const uint32_t parts = static_cast<uint32_t>(get_be(head, 4));
  const bool jpeg = d.compression == 1;
  // The count must be what omfmWriteSamples produces for this compression and layout. It is then 1
  // or 2, so the division below is never by zero.
  if (parts != (jpeg && d.layout == 3 ? 2u : 1u)) return fail(OMF_BAD_SAMPLE);
  const int part_rows = rows_of(d) / static_cast<int>(parts);
  for (uint32_t p = 0; p < parts; ++p) {
    if (std::fread(head, 1, 4, h->file) != 4) return fail(OMF_BAD_SAMPLE);
    const uint64_t length = get_be(head, 4);
    const long here = std::ftell(h->file);
    // No part is longer than what is left of the file.
    if (here < 0 || length > static_cast<uint64_t>(h->size - here)) return fail(OMF_BAD_SAMPLE);
    uint8_t* target = buffer + row * static_cast<size_t>(part_rows) * p;
    if (!jpeg) {
      // Uncompressed data is one part, so its length must equal the whole picture.
      if (length != want || std::fread(target, 1, want, h->file) != want) return fail(OMF_BAD_SAMPLE);
      continue;
    }
    // The length was checked against the rest of the file above, so a damaged one cannot ask for
    // more memory than the file's size.
    std::vector<uint8_t> coded(static_cast<size_t>(length));
    if (std::fread(coded.data(), 1, coded.size(), h->file) != coded.size()) return fail(OMF_BAD_SAMPLE);
    char message[200] = "";
    if (!omf_jpeg_decode(coded.data(), coded.size(), d.width, part_rows, target, message, sizeof message))
      return fail(OMF_JPEG_FAILED);
  }
  h->next_frame++;
  if (read) *read = want;
  return fail(OMF_OK);
}

}  // namespace orvane
