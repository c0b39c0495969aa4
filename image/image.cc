// Images: routing of requests to the channels, the stamp, the wrappers.
#include "image/image.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "image/pixel_math.h"

namespace orvane {

// Treats a set of channels as one image by passing each request on to the channels concerned. Line
// and normalised requests use the primary channel or else the RGBA one, direct line and cache
// access uses the primary channel alone, and frame, bounds, current line and flush go round the
// occupied slots. The stamp is sampled from the RGBA channel on demand and kept until a put, a new
// frame or new bounds clears its valid bit. The wrappers at the end test for null and then call
// through the image's method table.
int oxu_flag = 0;

void set_oxu_flag(int value) { oxu_flag = value; }

namespace {

// Keeps loops inside the channels array whatever channelCount says. Channels are added to the
// first free slot, so the occupied ones lie at the front and this count reaches them.
int slotCount(const ImageObject* image) {
  return image->channelCount < kImageChannelSlots ? image->channelCount : kImageChannelSlots;
}

// Lines and normalised values go to the primary channel, else to the RGBA one.
ChannelObject* pixelChannel(ImageObject* image) {
  if (image->primary_channel) return image->primary_channel;
  return image->methods->GetChannel(image, kSubtypeRGBA);
}

// Only the bit is dropped. The buffer stays allocated and imageGetStamp refills it in place.
void clearStampValid(ImageObject* image) { image->flags &= ~kImageStampValid; }

}  // namespace

ImageObject* CreateImageObject(const char* name, const ImageBounds* bounds) {
  auto* image = static_cast<ImageObject*>(std::calloc(1, sizeof(ImageObject)));
  if (!image) return nullptr;
  image->type = 0;
  image->bounds = bounds ? *bounds : kDefaultImageBounds;
  image->constants[0] = 1;
  image->constants[1] = 2;
  image->constants[2] = 2;
  image->flags = kImageReadable;
  // Copies at most 31 characters; calloc has zeroed byte 32, so a longer name is still terminated.
  std::strncpy(image->name, name ? name : "no_name", sizeof image->name - 1);
  image->float_word = 1.0f;
  image->stamp_width = 64;
  image->stamp_height = 48;
  // No frame has been set yet.
  image->time = -1;
  image->methods = &gImageMethods;
  return image;
}

void imageDestroy(ImageObject* image) {
  if (!image) return;
  std::free(image->stamp);
  std::free(image->auxiliary);
  std::free(image->auxiliary2);
  // The slots own the channels. primary_channel is just a second pointer to one of them and must
  // not be destroyed separately.
  for (int i = 0; i < slotCount(image); ++i) destroyChannelObject(image->channels[i]);
  std::free(image);
}

namespace {

int imageFlush(ImageObject* image) {
  if (!image) return 0;
  for (int i = 0; i < slotCount(image); ++i) {
    ChannelObject* c = image->channels[i];
    // Stops at the first failure, so channels in later slots are then left unflushed.
    if (c && !c->methods->Flush(c, 1)) return 0;
  }
  return 1;
}

int imageGetLine(ImageObject* image, int y, uint8_t* destination, ImageBounds span) {
  if (!image) return 0;
  ChannelObject* c = pixelChannel(image);
  if (!c) return 0;
  // Moves all channels to line y, not just the one being read, and a single refusal makes the read
  // fail.
  if (!image->methods->SetCurrentLine(image, y)) return 0;
  return c->methods->GetLine(c, y, destination, span);
}

int imagePutLine(ImageObject* image, int y, const uint8_t* source, ImageBounds span) {
  if (!image) return 0;
  ChannelObject* c = pixelChannel(image);
  if (!c) return 0;
  // The result is not used: a channel that refuses the move does not stop the write, and PutLine
  // alone decides the outcome.
  image->methods->SetCurrentLine(image, y);
  // A refused put, such as one to a gradient channel, returns before the stamp is marked stale.
  if (!c->methods->PutLine(c, y, source, span)) return 0;
  clearStampValid(image);
  return 1;
}

int imageGetNormalized(ImageObject* image, double x, double y, double values[4]) {
  if (!image) return 0;
  ChannelObject* c = pixelChannel(image);
  return c ? c->methods->GetNormalized(c, x, y, values) : 0;
}

int imagePutNormalized(ImageObject* image, double x, double y, const double values[4]) {
  if (!image) return 0;
  ChannelObject* c = pixelChannel(image);
  if (!c) return 0;
  int result = c->methods->PutNormalized(c, x, y, values);
  // Cleared whether or not the put succeeded; after a failure this costs no more than a new
  // sampling.
  clearStampValid(image);
  return result;
}

// There is no fallback to the RGBA channel here or in the next three functions: without a primary
// channel they return null or 0, or do nothing.
uint8_t* imageAccessLine(ImageObject* image, int y, ImageBounds span, int read) {
  ChannelObject* c = image ? image->primary_channel : nullptr;
  return c ? c->methods->AccessLine(c, y, span, read) : nullptr;
}

int imageCommitLine(ImageObject* image, int y, ImageBounds span, const uint8_t* source) {
  ChannelObject* c = image ? image->primary_channel : nullptr;
  return c ? c->methods->CommitLine(c, y, span, source) : 0;
}

uint8_t* imageGetCache(ImageObject* image, int read) {
  ChannelObject* c = image ? image->primary_channel : nullptr;
  return c ? c->methods->GetCache(c, read) : nullptr;
}

void imagePutCache(ImageObject* image, const uint8_t* source) {
  ChannelObject* c = image ? image->primary_channel : nullptr;
  if (c) c->methods->PutCache(c, source);
}

// The destination decides what is copied. Each of its channels looks for a source channel of the
// same subtype; one without a partner is skipped and does not count as a failure, and extra source
// channels are ignored.
int imageCopy(ImageObject* destination, ImageObject* source, int unused) {
  if (!destination || !source || !source->methods->IsReadable(source)) return 0;
  int result = 1;
  for (int i = 0; i < slotCount(destination); ++i) {
    ChannelObject* d = destination->channels[i];
    if (!d) continue;
    ChannelObject* s = source->methods->GetChannel(source, d->subtype);
    // A failed copy turns the result to 0 for good, but the remaining channels are still tried.
    if (s) result &= d->methods->Copy(d, s, unused) ? 1 : 0;
  }
  return result;
}

uint8_t* imageGetStamp(ImageObject* image) {
  if (!image) return nullptr;
  if (image->stamp && (image->flags & kImageStampValid)) return image->stamp;
  ChannelObject* c = image->methods->GetChannel(image, kSubtypeRGBA);
  if (!c) {
    std::fprintf(stderr, "getImageStamp : image has no RGBA channel,");
    std::fprintf(stderr, "general methods not implemented\n");
    return nullptr;
  }
  const int width = image->stamp_width, height = image->stamp_height;
  if (width <= 0 || height <= 0) return nullptr;
  if (!image->stamp) {
    // Sized once from stamp_width and stamp_height, by default 64 x 48 x 4 = 12288 bytes. Later
    // fills reuse the block, so those two fields must not grow once it exists.
    image->stamp = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(width) * height, 4));
    if (!image->stamp) return nullptr;
  }
  if (!c->methods || !c->methods->GetNormalized) {
    std::fprintf(stderr, "getImageStamp : RGBA channel has no");
    std::fprintf(stderr, " normalized get method.\n");
    return nullptr;
  }
  int errors = 0;
  double y = 0.0;
  // Takes one sample per stamp pixel at fractions of the frame: with 64 x 48, column 32 of row 12
  // reads x = 0.5, y = 0.25. The image's size plays no part.
  for (int j = 0; j < height && errors < 10; ++j, y += 1.0 / height) {
    double x = 0.0;
    for (int i = 0; i < width; ++i, x += 1.0 / width) {
      double v[4] = {0, 0, 0, 0};
      if (!c->methods->GetNormalized(c, x, y, v)) {
        std::fprintf(stderr, "WARNING: Couldn't get image data in image.GetStamp.\n");
        // The count runs over the whole stamp, not per row. The break leaves the row and the outer
        // loop condition then ends the sampling.
        if (++errors >= 10) {
          std::fprintf(stderr, "WARNING: Gave up in image.GetStamp.\n");
          break;
        }
        // The pixel keeps its earlier bytes, which are zero in a fresh buffer.
        continue;
      }
      uint8_t* pixel = image->stamp + (static_cast<size_t>(j) * width + i) * 4;
      // Stored without reordering, so GetNormalized has to deliver values in the stamp's byte
      // order, alpha first.
      for (int k = 0; k < 4; ++k) pixel[k] = truncatedByte(v[k] * 255);
    }
  }
  image->flags |= kImageStampValid;
  return image->stamp;
}

int imageGetCurrentLine(ImageObject* image) { return image ? image->current_line : 0; }

int imageSetCurrentLine(ImageObject* image, int y) {
  if (!image) return 0;
  int result = 1;
  for (int i = 0; i < slotCount(image) && result; ++i) {
    ChannelObject* c = image->channels[i];
    if (c) result = c->methods->SetCurrentLine(c, y) ? 1 : 0;
  }
  // Recorded even when a channel refused. Channels before that one have moved and later ones have
  // not, so go by the return value and not by current_line.
  image->current_line = y;
  return result;
}

int imageIsReadable(ImageObject* image) { return image && (image->flags & kImageReadable) ? 1 : 0; }

int imageIsFlagged(ImageObject* image) {
  if (!image) return 0;
  for (int i = 0; i < slotCount(image); ++i) {
    ChannelObject* c = image->channels[i];
    if (c && c->methods->IsFlagged(c)) return 1;
  }
  return 0;
}

// One still channel is enough for 1; the others need not agree.
int imageIsStill(ImageObject* image) {
  if (!image) return 0;
  for (ChannelObject* c : image->channels)
    if (c && c->methods->IsStill(c)) return 1;
  return 0;
}

}  // namespace

int imageAddChannel(ImageObject* image, ChannelObject* channel) {
  if (!image || !channel) return 0;
  for (int i = 0; i < kImageChannelSlots; ++i) {
    ChannelObject* occupant = image->channels[i];
    if (occupant) {
      // Slots fill from the front, so all occupied ones are compared before a free one is reached.
      // Subtypes are unique except kSubtypeUser, which may occur several times.
      if (occupant->subtype == channel->subtype && channel->subtype != kSubtypeUser) {
        std::fprintf(stderr, "ERROR:Channel type already exists.\n");
        return 0;
      }
      continue;
    }
    image->channels[i] = channel;
    // The newest channel takes over line and cache requests: after adding RGBA and then a second
    // channel, imageGetLine reads the second.
    image->primary_channel = channel;
    channel->image = image;
    ++image->channelCount;
    return 1;
  }
  // On either failure the image has not taken the channel, and it remains the caller's to destroy.
  std::fprintf(stderr, "ERROR: Can't add channel: image's channel table is full.\n");
  return 0;
}

ChannelObject* imageGetChannel(ImageObject* image, int subtype) {
  if (!image) return nullptr;
  for (int i = 0; i < slotCount(image); ++i) {
    ChannelObject* c = image->channels[i];
    // The earliest match wins, which matters for kSubtypeUser, where several channels can share
    // the subtype.
    if (c && c->subtype == subtype) return c;
  }
  return nullptr;
}

int imageGetTime(ImageObject* image) { return image ? image->time : -1; }

int imageSetTime(ImageObject* image, int frame) {
  if (!image) return 0;
  int result = 1;
  for (int i = 0; i < slotCount(image) && result; ++i) {
    ChannelObject* c = image->channels[i];
    if (c) result = c->methods->SetTime(c, frame) ? 1 : 0;
  }
  image->time = frame;
  // Another frame may show other pixels, so the stamp is stale even if a channel refused the
  // change.
  clearStampValid(image);
  return result;
}

void imageGetBounds(ImageObject* image, ImageBounds* out) {
  if (image && out) *out = image->bounds;
}

void imageSetBounds(ImageObject* image, const ImageBounds* bounds) {
  if (!image || !bounds) return;
  for (int i = 0; i < slotCount(image); ++i) {
    ChannelObject* c = image->channels[i];
    // Each channel reacts in its own way; a gradient drops its buffers if the size changed, so
    // pointers from AccessLine or GetCache must not be kept across this call.
    if (c) c->methods->SetBounds(c, bounds);
  }
  image->bounds = *bounds;
  clearStampValid(image);
}

// Filled by position, so the order must match ImageMethods exactly. Swapping entries of the same
// signature, such as imageGetTime and imageGetCurrentLine, would compile without complaint and
// call the wrong function.
const ImageMethods gImageMethods = {
    CreateImageObject,   imageDestroy,        imageFlush,          imageAddChannel,
    imageGetLine,        imagePutLine,        imageGetNormalized,  imagePutNormalized,
    imageAccessLine,     imageCommitLine,     imageGetCache,       imagePutCache,
    imageGetChannel,     imageCopy,           imageGetStamp,       imageGetCurrentLine,
    imageSetCurrentLine, imageGetTime,        imageSetTime,        imageGetBounds,
    imageSetBounds,      imageIsReadable,     imageIsFlagged,      imageIsStill,
    imageReadLines,      imageReadStamp,      imageWrite,          imageWriteLines,
    imageWriteStamp,
};

// Measures by seeking to the end and back, so it needs a seekable stream; a pipe gives -1.
long fileSize(std::FILE* file) {
  if (!file) return -1;
  long here = std::ftell(file);
  if (here < 0 || std::fseek(file, 0, SEEK_END) != 0) return -1;
  long size = std::ftell(file);
  std::fseek(file, here, SEEK_SET);
  return size;
}

void printImage(const ImageObject* image) {
  if (!image) return;
  std::printf("image: %s %lx\n", image->name,
              static_cast<unsigned long>(reinterpret_cast<uintptr_t>(image)));
  std::printf("image is type %d\n", image->type);
  std::printf("channelCount = %d\n", image->channelCount);
  for (int i = 0; i < slotCount(image); ++i) printChannel(image->channels[i]);
  // Printed in the order of the struct: x0, width, y0, height.
  std::printf("img bounds = %d, %d, %d, %d\n", image->bounds.x0, image->bounds.width,
              image->bounds.y0, image->bounds.height);
}

// --- wrappers ---------------------------------------------------------------

ChannelObject* getImageChannel(ImageObject* image, int subtype) {
  // Wrappers that return a value give null or 0 for a missing image or table, so such a call looks
  // the same as a failed one.
  return image && image->methods ? image->methods->GetChannel(image, subtype) : nullptr;
}

void getImageBounds(ImageObject* image, ImageBounds* out) {
  if (image && image->methods) image->methods->GetBounds(image, out);
}

void setImageBounds(ImageObject* image, const ImageBounds* bounds) {
  if (image && image->methods) image->methods->SetBounds(image, bounds);
}

uint8_t* getImageStamp(ImageObject* image) {
  return image && image->methods ? image->methods->GetStamp(image) : nullptr;
}

void destroyImageObject(ImageObject* image) {
  if (image && image->methods) image->methods->Destroy(image);
}

// Source comes first here, but the Copy slot takes the destination first, so the arguments are
// swapped on the way. The destination's table does the work.
int copyImage(ImageObject* source, ImageObject* destination) {
  if (!source || !destination || !destination->methods) return 0;
  return destination->methods->Copy(destination, source, 0);
}

int getRgbaLine(ImageObject* image, int y, uint8_t* destination, ImageBounds span) {
  return image && image->methods ? image->methods->GetLine(image, y, destination, span) : 0;
}

int putRgbaLine(ImageObject* image, int y, const uint8_t* source, ImageBounds span) {
  return image && image->methods ? image->methods->PutLine(image, y, source, span) : 0;
}

}  // namespace orvane
