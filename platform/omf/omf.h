#pragma once
// A minimal media container with the sixteen operations the OMF reader and
// writer use: one video media object per file, its descriptor, and its
// frames as samples, raw RGB or baseline JPEG streams (libjpeg). Files of
// this container are the program's own; other OMF software cannot read them.
//
// File layout, big-endian:
//   OFFSET  SIZE  CONTENT
//   0       8     magic "ORVOMF1\n"
//   8       8     offset of the directory; 0 while the file is being written
//   16            samples, one after the other; each:
//                   4  part count P (1; 2 for JPEG frames of two fields)
//                   P times: 4 length L, L bytes (raw RGB rows, or one
//                   complete JPEG stream SOI ... EOI)
//   directory     4  media object count M (0 or 1)
//                 M times:
//                   4  media kind (2 video)
//                   4  pixel format   4  frame layout
//                   2  width          2  stored height (rows of one field
//                                        in layout 3)
//                   4  rate numerator 4  rate denominator
//                   2  bits per pixel 4  compression (1 JPEG, 0 none)
//                   4  JPEG table id  8  two reserved words
//                   2  name length, name bytes
//                   2  file name length, file name bytes
//                   4  sample count N, then N times 8 sample offset
// A raw sample holds width x rows x 3 bytes R, G, B, rows from the top.
// JPEG frames: quality 75 and libjpeg's standard tables unless quantisation
// tables were set; layout 3 codes each field as its own stream.
#include <cstddef>
#include <cstdint>

namespace orvane {

struct omf_file;
typedef omf_file* omfHdl_t;

enum omf_error : int {
  OMF_OK = 0,
  OMF_NO_SESSION = 1,
  OMF_CANT_OPEN = 2,
  OMF_BAD_FILE = 3,
  OMF_NO_MEDIA = 4,
  OMF_BAD_ARGUMENT = 5,
  OMF_WRITE_FAILED = 6,
  OMF_BAD_FRAME = 7,
  OMF_BAD_SAMPLE = 8,
  OMF_JPEG_FAILED = 9,
};

enum : int { OMF_MEDIA_VIDEO = 2 };

// The video media descriptor.
struct OmfVideoDesc {
  int32_t pixel_format;  // 1 or 2
  int32_t layout;        // 1 full frame, 2 one field, 3 two fields in turn
  int16_t width;
  int16_t height;        // stored rows (of one field in layout 3)
  int32_t rate_numerator;
  int32_t rate_denominator;
  int16_t bits_per_pixel;
  int32_t compression;   // 1 JPEG, 0 none
  int32_t jpeg_table_id;
  int32_t reserved[2];
  const char* name;       // kept by the caller while the file is open
  const char* file_name;  // likewise
};

// ITU-T T.81 K.1 (luminance) and K.2 (chrominance) quantisation tables in
// zig-zag order.
const uint8_t* omfStandardLuminanceQuant();
const uint8_t* omfStandardChrominanceQuant();
// The standard luminance Huffman tables as 16 code counts and the values;
// length in bytes through the argument.
const uint8_t* omfStandardACHuffman(int* length);
const uint8_t* omfStandardDCHuffman(int* length);
// Natural (row by row) index of zig-zag position k.
extern const int omfZigzagToNatural[64];

int omfiBeginSession();
omfHdl_t omfiCreateFile(const char* path);
omfHdl_t omfiOpenFile(const char* path);
int omfiCloseFile(omfHdl_t file);
// The code of the last operation, 0 when it succeeded.
int omfiGetErrorCode();
const char* omfiGetErrorString(int code);
int omfmCleanup(omfHdl_t file);
int omfmSetMediaDesc(omfHdl_t file, int kind, const OmfVideoDesc* desc, void* unused, int32_t record[3]);
int omfmSoftwareCodec(omfHdl_t file, int compressed);
// table: 64 bytes in zig-zag order.
int omfmSetJPEGComprTables(omfHdl_t file, int component, const uint8_t* table, const uint8_t* ac_huffman,
                           const uint8_t* dc_huffman, int table_length, int ac_length, int dc_length);
int omfmWriteSamples(omfHdl_t file, int count, const uint8_t* buffer, size_t bytes);
int omfmGetNumMediaObjects(omfHdl_t file);
int omfmGetNthMediaDesc(omfHdl_t file, int n, int* kind, OmfVideoDesc* desc, int32_t record[3]);
int omfmSetFrameNumber(omfHdl_t file, int n);
int omfmReadSamples(omfHdl_t file, int count, uint8_t* buffer, size_t bytes, size_t* read);
int omfmGetNumSamples(omfHdl_t file);

// ---- the JPEG codec (omf_jpeg.cc) ----
// quant: two 64-entry tables in natural order (luminance, chrominance), or
// null for the defaults at quality 75. 0 on failure, with a message.
int omf_jpeg_encode(const uint8_t* rgb, int width, int height, const uint16_t* quant, uint8_t** out,
                    size_t* out_size, char* message, size_t message_size);
// Decodes only a stream of exactly width x height; 0 on failure.
int omf_jpeg_decode(const uint8_t* data, size_t size, int width, int height, uint8_t* rgb, char* message,
                    size_t message_size);

}  // namespace orvane
