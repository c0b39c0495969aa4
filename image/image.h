#pragma once
// Images: a rectangle, a name, a thumbnail (the stamp), a frame number and up
// to ten channels. The channels hold the pixels; an image routes requests to
// them (lines and frames to the primary channel, the one added last).
//
// Using an image:
//   1. ImageObject* image = CreateImageObject("name", &bounds);
//   2. ChannelObject* rgba = CreateGenericChannelObject(kSubtypeRGBA, &bounds, nullptr);
//      image->methods->AddChannel(image, rgba);    // the image now owns it
//   3. putRgbaLine / getRgbaLine, or AccessLine + CommitLine for no copies;
//   4. destroyImageObject(image): writes dirty data back, frees the channels
//      and their machines.
// Pixels are 4 bytes A, B, G, R (byte 0 alpha, byte 3 red); line 0 is the
// bottom line. Never read a pixel through a host-endian 32-bit integer.
#include <cstdint>
#include <cstdio>

#include "image/bounds.h"
#include "image/channel.h"

namespace orvane {

struct ImageMethods;

inline constexpr int kImageChannelSlots = 10;
inline constexpr ImageBounds kDefaultImageBounds = {0, 720, 0, 486};

// ImageObject::flags bits.
enum : uint32_t {
  kImageStampValid = 0x80000000u,
  kImageReadable = 0x40000000u,
};

struct ImageObject {
  int32_t type;  // 0 for every image built here
  int32_t reserved0;
  ImageBounds bounds;
  int32_t constants[3];  // 1, 2, 2; stored in the native file only
  uint32_t flags;
  int32_t reserved1;
  char name[32];  // at most 31 characters
  int32_t channelCount;
  float float_word;  // 1.0; stored in the native file only
  int32_t reserved2;
  int32_t current_line;
  ChannelObject* primary_channel;  // the channel added last
  int32_t reserved3;
  uint8_t* stamp;  // stamp_width x stamp_height x 4 bytes (A, B, G, R), or null
  int32_t stamp_width;
  int32_t stamp_height;
  void* auxiliary;  // owned; nothing in this library fills it
  int32_t reserved4;
  ChannelObject* channels[kImageChannelSlots];
  void* auxiliary2;  // owned
  int32_t reserved5[2];
  int32_t time;  // current frame; -1 at creation
  const ImageMethods* methods;
};

struct ImageMethods {
  ImageObject* (*Create)(const char* name, const ImageBounds* bounds);      // 0
  void (*Destroy)(ImageObject*);                                             // 1
  int (*Flush)(ImageObject*);                                                // 2: every channel, forced
  int (*AddChannel)(ImageObject*, ChannelObject*);                           // 3
  int (*GetLine)(ImageObject*, int y, uint8_t* destination, ImageBounds span);   // 4
  int (*PutLine)(ImageObject*, int y, const uint8_t* source, ImageBounds span);  // 5
  int (*GetNormalized)(ImageObject*, double x, double y, double values[4]);        // 6
  int (*PutNormalized)(ImageObject*, double x, double y, const double values[4]);  // 7
  uint8_t* (*AccessLine)(ImageObject*, int y, ImageBounds span, int read);         // 8
  int (*CommitLine)(ImageObject*, int y, ImageBounds span, const uint8_t* source); // 9
  uint8_t* (*GetCache)(ImageObject*, int read);                                    // 10
  void (*PutCache)(ImageObject*, const uint8_t* source);                           // 11
  ChannelObject* (*GetChannel)(ImageObject*, int subtype);                         // 12
  int (*Copy)(ImageObject* destination, ImageObject* source, int unused);          // 13
  uint8_t* (*GetStamp)(ImageObject*);                                              // 14
  int (*GetCurrentLine)(ImageObject*);                                             // 15
  int (*SetCurrentLine)(ImageObject*, int y);                                      // 16
  int (*GetTime)(ImageObject*);                                                    // 17
  int (*SetTime)(ImageObject*, int frame);                                         // 18
  void (*GetBounds)(ImageObject*, ImageBounds* out);                               // 19
  void (*SetBounds)(ImageObject*, const ImageBounds* bounds);                      // 20
  int (*IsReadable)(ImageObject*);                                                 // 21
  int (*IsFlagged)(ImageObject*);                                                  // 22
  int (*IsStill)(ImageObject*);                                                    // 23
  int (*ReadLines)(ImageObject*, int y, std::FILE* file);   // 24: native file
  int (*ReadStamp)(ImageObject*, std::FILE* file);          // 25: native file
  int (*Write)(ImageObject*, std::FILE* file);              // 26: native file headers
  int (*WriteLines)(ImageObject*, int y, std::FILE* file);  // 27: native file
  int (*WriteStamp)(ImageObject*, std::FILE* file);         // 28: native file
};

// The one table of every image in this system.
extern const ImageMethods gImageMethods;

// A new image without channels: name (null "no_name", cut to 31 characters),
// bounds (null {0, 720, 0, 486}), time -1. Null when memory runs out.
ImageObject* CreateImageObject(const char* name, const ImageBounds* bounds);

// Total size of an open file in bytes (-1 when it cannot be told); the file
// position is restored.
long fileSize(std::FILE* file);

// The converter flag: 0 at start; read by the native image reader.
extern int oxu_flag;
void set_oxu_flag(int value);

void printImage(const ImageObject* image);

// Public wrappers: null-tolerant, through the image's table.
ChannelObject* getImageChannel(ImageObject* image, int subtype);
void getImageBounds(ImageObject* image, ImageBounds* out);
void setImageBounds(ImageObject* image, const ImageBounds* bounds);
uint8_t* getImageStamp(ImageObject* image);
void destroyImageObject(ImageObject* image);
int copyImage(ImageObject* source, ImageObject* destination);
int getRgbaLine(ImageObject* image, int y, uint8_t* destination, ImageBounds span);
int putRgbaLine(ImageObject* image, int y, const uint8_t* source, ImageBounds span);

// The image slots, for code that builds on them.
void imageDestroy(ImageObject*);
int imageAddChannel(ImageObject*, ChannelObject*);
ChannelObject* imageGetChannel(ImageObject*, int subtype);
int imageSetTime(ImageObject*, int frame);
int imageGetTime(ImageObject*);
void imageGetBounds(ImageObject*, ImageBounds* out);
void imageSetBounds(ImageObject*, const ImageBounds* bounds);
// Native file slots (native_file.cc).
int imageReadLines(ImageObject*, int y, std::FILE* file);
int imageReadStamp(ImageObject*, std::FILE* file);
int imageWrite(ImageObject*, std::FILE* file);
int imageWriteLines(ImageObject*, int y, std::FILE* file);
int imageWriteStamp(ImageObject*, std::FILE* file);

}  // namespace orvane
