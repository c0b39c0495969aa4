#pragma once
// Softimage picture files (type 15) and the picture routines under them: a
// picture is four 8-bit planes read or written one scanline at a time, one
// packet per channel packet descriptor.
//
// Writing a file:
//   1. Picture* p = pictureAllocate(); set width, height, fields; give it planes;
//   2. ChannelPacket* list = nullptr;
//      FILE* f = pictureWriteFileHeader(path, p, &list);   // default list
//   3. for each line: point the cursors at the line, pictureWriteScanline(f, p, list);
//   4. fclose, channelPacketDispose(&list), pictureDispose(&p).
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "formats/rows.h"

namespace orvane {

struct ImageObject;

// The release written into file headers (also by the model prototype routines).
extern float RELEASE_NUMBER;

inline constexpr uint32_t kPictureMagic = 0x5380F634;
inline constexpr uint32_t kPictureId = 0x50494354;  // "PICT"

// Channel mask bits of a packet.
enum : uint8_t { kPicRed = 0x80, kPicGreen = 0x40, kPicBlue = 0x20, kPicAlpha = 0x10 };

struct Picture {
  int16_t width;
  int16_t height;
  float ratio;
  int16_t fields;
  uint8_t* planes[4];   // red, green, blue, alpha; owned, null when absent
  size_t plane_size[4]; // bytes in each plane
  uint8_t* cursors[4];  // where the next scanline of each plane goes
};

struct ChannelPacket {
  uint8_t size;
  uint8_t type;      // 0 raw, 1 pure runs, 2 mixed runs
  uint8_t channels;  // mask of kPic* bits
  ChannelPacket* next;
};

// 1 picture, -1 not, 0 cannot be opened or too short to tell.
int queryIsSoftImage(const char* path);
// Always reads the pixels, whatever the load flag.
ImageObject* readSoftImage(const char* path, int load);
// 1 once a line was written, 255 for an image without lines, 0 on failure.
int writeSoftImage(ImageObject* image, const char* path, ImageObject* unused = nullptr);

Picture* pictureAllocate();
// Frees the planes and the record: 1.
int pictureDispose(Picture** picture);
// Gives the picture a zeroed plane of bytes for each channel named in mask: false when memory runs out.
bool pictureAllocatePlanes(Picture* picture, uint8_t mask, size_t bytes);
// Points every cursor at the start of its plane.
void pictureRewind(Picture* picture);

// Open stream at the first scanline, or null. A list naming a channel twice,
// or a packet naming none, is refused.
std::FILE* pictureReadFileHeader(const char* path, Picture* picture, ChannelPacket** list);
// Open stream after the descriptors, or null. An empty list becomes the default.
std::FILE* pictureWriteFileHeader(const char* path, Picture* picture, ChannelPacket** list);
// 1; 0 when a packet names a plane the picture lacks or passes its end, or a write fails.
int pictureReadScanline(std::FILE* stream, Picture* picture, const ChannelPacket* list);
int pictureWriteScanline(std::FILE* stream, Picture* picture, const ChannelPacket* list);
// Whole pictures: the planes hold width x height bytes.
Picture* pictureReadFile(const char* path);
int pictureWriteFile(const char* path, Picture* picture, ChannelPacket* list);
void channelPacketDispose(ChannelPacket** list);

// 1, or 0 when the write fails.
int headerWriteBinary(std::FILE* stream, const char* comment);
// The identifier after the header, or 0 for a wrong magic number or a short file.
uint32_t headerReadBinary(std::FILE* stream, float* version, char* comment);

// The file name the picture routines open: path, or path with ".pic"; false
// when that does not fit in 256 bytes.
bool pictureFileName(const char* path, char out[256]);

// Pixel level. Reads the scanlines of an open file into the sink, one line of
// zeroed planes at a time: 1, or 0 when the frame is refused or a row cannot
// be had. Writes the source's rows with the default packets: as writeSoftImage.
int soft_read_rows(std::FILE* stream, const char* path, Picture* picture, const ChannelPacket* list, RowSink& sink);
int soft_write(const char* path, int width, int height, RowSource& source);

// Packet codecs over one line of width pixels; planes are the k cursors of
// the packet's channels. Readers stop at the end of the file (the rest of
// the line stays as it is); writers answer false when a write fails.
bool pictureReadRawPacket(std::FILE* stream, uint8_t** planes, int k, int width);
bool pictureReadPureRunPacket(std::FILE* stream, uint8_t** planes, int k, int width);
bool pictureReadMixedRunPacket(std::FILE* stream, uint8_t** planes, int k, int width);
bool pictureWriteRawPacket(std::FILE* stream, uint8_t** planes, int k, int width);
bool pictureWritePureRunPacket(std::FILE* stream, uint8_t** planes, int k, int width);
bool pictureWriteMixedRunPacket(std::FILE* stream, uint8_t** planes, int k, int width);

}  // namespace orvane
