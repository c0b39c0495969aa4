// Constant channels: every pixel is the one stored value.
#include <cstdlib>
#include <cstring>

#include "image/synthetic_channels.h"

namespace orvane {

// Keeps one pixel value of depth bytes in private_data and paints it into buffers on demand. The
// line buffer and the frame cache are only copies of that value: constantAccessLine and
// constantGetCache allocate them when asked and fill them while the valid flag is down. Setting a
// value therefore stores it and drops the flags, and the next access refills.
// CreateConstantChannelObject builds the method table before it makes a channel, because
// isConstant compares against that table's address.
ConstantChannelMethods gConstantChannelMethods;

namespace {

bool gConstantTableBuilt = false;

// The table's address is checked as well as the type, since getColorConstantImage and
// setColorConstantImage cast methods to the longer table and call its extra slots.
bool isConstant(const ChannelObject* c) {
  return c && c->type == kChannelConstant && c->methods == &gConstantChannelMethods;
}

// Pixels are packed: with depth 4, pixel 3 takes bytes 12 to 15. Without a stored value the pixels
// become zero.
void fill(uint8_t* to, size_t pixels, const ChannelObject* c) {
  const auto* value = static_cast<const uint8_t*>(c->private_data);
  const size_t depth = static_cast<size_t>(c->depth);
  for (size_t i = 0; i < pixels; ++i) {
    if (value)
      std::memcpy(to + i * depth, value, depth);
    else
      std::memset(to + i * depth, 0, depth);
  }
}

// Frees one block only: when a frame cache exists, line is not treated as a buffer of its own.
// Both pointers are cleared, so the next access allocates again.
void releaseBuffers(ChannelObject* c) {
  if (c->channel_cache)
    std::free(c->channel_cache);
  else
    std::free(c->line);
  c->channel_cache = nullptr;
  c->line = nullptr;
}

uint8_t* constantGetCache(ChannelObject* c, int) {
  if (!c) return nullptr;
  // A separate line buffer is released first, because from here on lines are addressed inside the
  // cache.
  if (channelHasLineBuffer(c)) {
    std::free(c->line);
    c->line = nullptr;
  }
  c->flags &= ~(kChannelLineValid | kChannelLineDirty);
  if (!c->channel_cache && !genericChannelAllocCache(c)) return nullptr;
  if (!(c->flags & kChannelCacheValid)) {
    fill(c->channel_cache,
         static_cast<size_t>(c->bounds.width) * static_cast<size_t>(c->bounds.height), c);
    c->flags |= kChannelCacheValid;
  }
  return c->channel_cache;
}

// Every pixel is equal, so the span start is not applied.
uint8_t* constantAccessLine(ChannelObject* c, int y, ImageBounds, int read) {
  if (!c || !channelLineInRange(c, y)) return nullptr;
  if (c->channel_cache) {
    uint8_t* cache = c->methods->GetCache(c, read);
    return cache ? cache + static_cast<size_t>(y) * channelLineBytes(c) : nullptr;
  }
  if (!c->line && !c->methods->AllocLine(c)) return nullptr;
  // The one line buffer serves every y, so its valid flag needs no line number. A caller that
  // wrote into it would change all lines at once.
  if (!(c->flags & kChannelLineValid)) {
    fill(c->line, static_cast<size_t>(c->bounds.width), c);
    c->flags |= kChannelLineValid;
    c->flags &= ~kChannelLineDirty;
  }
  return c->line;
}

// Zero tells the caller that nothing was stored: one line or pixel cannot differ from the rest
// here.
int refusePutLine(ChannelObject*, int, const uint8_t*, ImageBounds) { return 0; }
int refusePutNormalized(ChannelObject*, double, double, const double*) { return 0; }
int refuseCommitLine(ChannelObject*, int, ImageBounds, const uint8_t*) { return 0; }
void ignorePutCache(ChannelObject*, const uint8_t*) {}

// The buffers stay allocated; only their contents count as stale, which makes the next access fill
// them again.
void markChanged(ChannelObject* c) {
  c->flags &= ~(kChannelLineValid | kChannelCacheValid);
  c->flags |= kChannelLineDirty | kChannelCacheDirty;
}

void constantGetConstant(ChannelObject* c, int32_t subtype, uint8_t* out) {
  if (!isConstant(c) || !out || !c->private_data || subtype < 0 || subtype >= kChannelSubTypeCount)
    return;
  // Copies the smaller of the two depths: 3 bytes asked of a 4-byte value give 3, and 4 asked of a
  // 3-byte value leave out[3] untouched.
  int n = channelSubTypes[subtype].depth < c->depth ? channelSubTypes[subtype].depth : c->depth;
  std::memcpy(out, c->private_data, static_cast<size_t>(n));
}

void constantSetConstant(ChannelObject* c, int32_t subtype, const uint8_t* value) {
  if (!isConstant(c) || subtype < 0 || subtype >= kChannelSubTypeCount) return;
  // With a null value the stored bytes stay when the depth is the same and become zero when it
  // differs. A given value must hold as many bytes as the new depth.
  if (subtype != c->subtype) {
    const ChannelSubType& s = channelSubTypes[subtype];
    std::memcpy(c->name, s.name, sizeof c->name);
    c->subtype = subtype;
    c->field = s.field;
    // The buffers and the stored value are all sized by the depth, so a new depth needs new blocks
    // for each of them.
    if (s.depth != c->depth) {
      c->depth = s.depth;
      releaseBuffers(c);
      std::free(c->private_data);
      c->private_data = std::calloc(1, static_cast<size_t>(s.depth));  // private_size keeps its figure
    }
  }
  if (c->private_data && value) std::memcpy(c->private_data, value, static_cast<size_t>(c->depth));
  markChanged(c);
}

int constantCopy(ChannelObject* d, ChannelObject* s, int) {
  if (!isConstant(d) || !isConstant(s) || !(d->flags & kChannelWritable)) return 0;
  if (s->type != d->type || s->subtype != d->subtype || s->depth != d->depth) return 0;
  auto* value = static_cast<uint8_t*>(std::calloc(1, static_cast<size_t>(d->depth)));
  if (!value) return 0;
  // The subtypes are equal here, so constantSetConstant keeps the layout and the buffers of d and
  // only replaces the value.
  constantGetConstant(s, d->subtype, value);
  constantSetConstant(d, d->subtype, value);
  std::free(value);
  markChanged(d);
  return 1;
}

void constantSetBounds(ChannelObject* c, const ImageBounds* bounds) {
  if (!c || !bounds) return;
  c->bounds = *bounds;
  c->current_line = kNoLine;
  c->flags &= ~(kChannelLineValid | kChannelLineDirty | kChannelCacheValid | kChannelCacheDirty);
  // The buffers were sized by the old bounds. The value does not depend on them and survives.
  releaseBuffers(c);
}

ChannelObject* constantCreateSlot(int32_t subtype, const ImageBounds* bounds, const ChannelMethods*) {
  return CreateConstantChannelObject(subtype, bounds, nullptr);
}

void buildConstantTable() {
  if (gConstantTableBuilt) return;
  gConstantTableBuilt = true;
  ConstantChannelMethods& t = gConstantChannelMethods;
  // Assigning through the base reference copies just the generic slots. It has to come first, or
  // it would overwrite the slots set below.
  static_cast<ChannelMethods&>(t) = gGenericChannelMethods;
  t.Create = constantCreateSlot;
  t.PutLine = refusePutLine;
  t.PutNormalized = refusePutNormalized;
  t.AccessLine = constantAccessLine;
  t.CommitLine = refuseCommitLine;
  t.GetCache = constantGetCache;
  t.PutCache = ignorePutCache;
  t.Copy = constantCopy;
  t.SetBounds = constantSetBounds;
  t.ReadLine = nullptr;
  t.WriteHeader = nullptr;
  t.WriteLine = nullptr;
  t.GetConstant = constantGetConstant;
  t.SetConstant = constantSetConstant;
}

}  // namespace

ChannelObject* CreateConstantChannelObject(int32_t subtype, const ImageBounds* bounds,
                                           const uint8_t* value) {
  buildConstantTable();
  ChannelObject* c = CreateGenericChannelObject(subtype, bounds, &gConstantChannelMethods);
  if (!c) return nullptr;
  c->type = kChannelConstant;
  c->private_data = std::calloc(1, static_cast<size_t>(c->depth));
  if (!c->private_data) {
    genericChannelDestroy(c);
    return nullptr;
  }
  c->flags |= kChannelWritable;
  c->private_size = c->depth;
  if (value) std::memcpy(c->private_data, value, static_cast<size_t>(c->depth));
  return c;
}

ImageObject* CreateConstantImageObject(const char* name, const ImageBounds* bounds, int32_t subtype,
                                       const uint8_t* value) {
  buildConstantTable();
  ImageObject* image = CreateImageObject(name, bounds);
  if (!image) return nullptr;
  ChannelObject* c = CreateConstantChannelObject(subtype, &image->bounds, value);
  if (!c) {
    image->methods->Destroy(image);
    return nullptr;
  }
  image->methods->AddChannel(image, c);
  image->methods->SetTime(image, 0);
  return image;
}

ImageObject* createConstantImageObject(const char* name, const ImageBounds* bounds,
                                       int32_t subtype, const uint8_t* value) {
  return CreateConstantImageObject(name, bounds, subtype, value);
}

void getColorConstantImage(ChannelObject* c, int n, uint8_t* out) {
  if (!isConstant(c)) return;
  // The first subtype of n bytes stands for n; when none has that depth, out is left as it was.
  for (int s = 0; s < kChannelSubTypeCount; ++s) {
    if (channelSubTypes[s].depth == n) {
      static_cast<const ConstantChannelMethods*>(c->methods)->GetConstant(c, s, out);
      return;
    }
  }
}

void setColorConstantImage(ChannelObject* c, int32_t subtype, const uint8_t* value) {
  if (isConstant(c)) static_cast<const ConstantChannelMethods*>(c->methods)->SetConstant(c, subtype, value);
}

}  // namespace orvane
