// Gradient channels: pixels blended from four corner colours through edge
// tables, computed a line (or the whole frame) at a time when first asked for.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "image/pixel_math.h"
#include "image/synthetic_channels.h"

namespace orvane {

// Draws a four-corner colour blend as a channel whose pixels are computed only when asked for and
// cannot be written. Corner and shaping values become four edge tables, a line is blended from
// those tables, and finished lines land in a one-line buffer or in a cache of the whole frame.
// Setting new corners marks tables and pixels stale for the next request to recompute, while a
// change of size replaces the tables and drops the pixels. The method table below is filled before
// a gradient channel is made, and its address also serves to recognise such channels.
GradientChannelMethods gGradientChannelMethods;

namespace {

bool gGradientTableBuilt = false;

GradientData* data(ChannelObject* c) { return static_cast<GradientData*>(c->private_data); }

// Type, method table and private data must all agree before data() is used, so that a channel of
// another kind is turned away and its private block is not misread.
bool isGradient(const ChannelObject* c) {
  return c && c->type == kChannelGradient && c->methods == &gGradientChannelMethods &&
         c->private_data;
}

double shape(double t, double s) {
  if (s == 0) return 1;
  if (s < 0.5) return std::pow(1 - t, s * 0.5);
  return 1 - std::pow(t, 2 - 2 * s);
}

// free accepts null, so allocEdges can call this after a partial failure. All four pointers are
// reset together, which lets computeEdges test left_edge alone.
void freeEdges(GradientData* g) {
  std::free(g->left_edge);
  std::free(g->right_edge);
  std::free(g->top_edge);
  std::free(g->bottom_edge);
  g->left_edge = g->right_edge = g->top_edge = g->bottom_edge = nullptr;
  g->tables_valid = 0;
}

// Left and right get one entry per line, top and bottom one per column. Afterwards either all four
// tables exist or none does. Earlier tables are not released here, so call freeEdges first or they
// leak.
bool allocEdges(GradientData* g, int width, int height) {
  if (width < 1 || height < 1) return false;
  using Entry = double[4];
  g->left_edge = static_cast<Entry*>(std::calloc(static_cast<size_t>(height), sizeof(Entry)));
  g->right_edge = static_cast<Entry*>(std::calloc(static_cast<size_t>(height), sizeof(Entry)));
  g->top_edge = static_cast<Entry*>(std::calloc(static_cast<size_t>(width), sizeof(Entry)));
  g->bottom_edge = static_cast<Entry*>(std::calloc(static_cast<size_t>(width), sizeof(Entry)));
  if (g->left_edge && g->right_edge && g->top_edge && g->bottom_edge) return true;
  freeEdges(g);
  return false;
}

bool computeEdges(ChannelObject* c) {
  GradientData* g = data(c);
  if (!g->left_edge) return false;  // lost at a resize without memory
  const int width = c->bounds.width, height = c->bounds.height;
  for (int k = 0; k < 4; ++k) {
    for (int i = 0; i < height; ++i) {
      double t = static_cast<double>(i) / height;
      g->left_edge[i][k] =
          g->corner_a[k] + (g->corner_b[k] - g->corner_a[k]) * shape(t, g->shaping_0[k]);
      g->right_edge[i][k] =
          g->corner_d[k] + (g->corner_c[k] - g->corner_d[k]) * shape(t, g->shaping_1[k]);
    }
    for (int j = 0; j < width; ++j) {
      double t = static_cast<double>(j) / width;
      g->top_edge[j][k] =
          g->corner_d[k] + (g->corner_a[k] - g->corner_d[k]) * shape(t, g->shaping_2[k]);
      g->bottom_edge[j][k] =
          g->corner_c[k] + (g->corner_b[k] - g->corner_c[k]) * shape(t, g->shaping_3[k]);
    }
  }
  g->tables_valid = 1;
  return true;
}

// Line y into target (the line buffer or a line of the cache).
bool computeLine(ChannelObject* c, int y, uint8_t* target) {
  GradientData* g = data(c);
  const int width = c->bounds.width, height = c->bounds.height;
  // A valid cache already holds the line, so the edge tables are not needed. While
  // gradientGetCache fills the cache this flag is still off, which sends its calls to the
  // computing branch.
  if (c->channel_cache && (c->flags & kChannelCacheValid)) {
    const uint8_t* from = c->channel_cache + static_cast<size_t>(y) * width * 4;
    // The target may be this very line of the cache, and memcpy must not be given overlapping
    // ranges.
    if (from != target) std::memcpy(target, from, static_cast<size_t>(width) * 4);
  } else {
    if (!g->tables_valid && !computeEdges(c)) return false;
    double u = static_cast<double>(y) / height;
    for (int x = 0; x < width; ++x) {
      double s = static_cast<double>(x) / width;
      uint8_t* pixel = target + static_cast<size_t>(x) * 4;
      for (int k = 0; k < 4; ++k) {
        // h runs from left to right along this line, v from bottom to top along this column, and
        // the pixel is their mean. With h = 1 and v = 0.5 that is 0.25 + 0.5 = 0.75, so 191.25
        // goes to truncatedByte.
        double h = g->left_edge[y][k] + (g->right_edge[y][k] - g->left_edge[y][k]) * s;
        double v = g->bottom_edge[x][k] + (g->top_edge[x][k] - g->bottom_edge[x][k]) * u;
        pixel[3 - k] = truncatedByte(((h - v) * 0.5 + v) * 255);  // R to byte 3, A to byte 0
      }
    }
  }
  // current_line and the line flag describe the channel's own line buffer, so a line written into
  // the cache must not touch them.
  if (target == c->line && !c->channel_cache) {
    c->current_line = y;
    c->flags |= kChannelLineValid;
  }
  return true;
}

uint8_t* gradientGetCache(ChannelObject* c, int) {
  if (!c) return nullptr;
  if (!c->channel_cache && !genericChannelAllocCache(c)) return nullptr;
  if (!(c->flags & kChannelCacheValid)) {
    for (int y = 0; y < c->bounds.height; ++y)
      if (!computeLine(c, y, c->channel_cache + static_cast<size_t>(y) * c->bounds.width * 4))
        return nullptr;
    c->flags |= kChannelCacheValid;
  }
  int y = channelLineInRange(c, c->current_line) ? c->current_line : 0;
  c->line = c->channel_cache + static_cast<size_t>(y) * c->bounds.width * 4;
  return c->channel_cache;
}

// Returns the address of column span.x0 in memory the channel owns, so the caller must not free
// it. Of the span only x0 matters: a line is computed at full width.
uint8_t* gradientAccessLine(ChannelObject* c, int y, ImageBounds span, int) {
  if (!c || !channelLineInRange(c, y) || span.x0 < 0 || span.x0 >= c->bounds.width) return nullptr;
  if (!c->methods->SetCurrentLine(c, y)) return nullptr;
  if (!c->channel_cache) {
    if (!c->line && !c->methods->AllocLine(c)) return nullptr;
    // y is not compared with the line the buffer holds. Reuse rests on the valid flag as
    // SetCurrentLine leaves it, so that call has to come first.
    if (!(c->flags & kChannelLineValid) && !computeLine(c, y, c->line)) return nullptr;
    return c->line + static_cast<size_t>(span.x0) * 4;
  }
  if (!c->methods->GetCache(c, 1)) return nullptr;
  c->line = c->channel_cache + static_cast<size_t>(y) * c->bounds.width * 4;
  return c->line + static_cast<size_t>(span.x0) * 4;
}

// The put slots report 0 for failure, as the pixels follow from the corners alone.
// kChannelWritable is set all the same, because gradientCopy demands it of its destination.
int refusePutLine(ChannelObject*, int, const uint8_t*, ImageBounds) { return 0; }
int refusePutNormalized(ChannelObject*, double, double, const double*) { return 0; }
int refuseCommitLine(ChannelObject*, int, ImageBounds, const uint8_t*) { return 0; }
void ignorePutCache(ChannelObject*, const uint8_t*) {}

void markChanged(ChannelObject* c) {
  c->flags &= ~(kChannelLineValid | kChannelCacheValid);
  c->flags |= kChannelLineDirty | kChannelCacheDirty;
}

// A null on either side skips the block: a getter's caller can leave out values it does not want,
// and a setter's caller keeps the old ones.
void copyBlock(double* to, const double* from) {
  if (to && from) std::memcpy(to, from, 4 * sizeof(double));
}

void gradientGetCorners(ChannelObject* c, double* a, double* b, double* cc, double* d, double* s0,
                        double* s1, double* s2, double* s3) {
  if (!isGradient(c)) return;
  GradientData* g = data(c);
  copyBlock(a, g->corner_a);
  copyBlock(b, g->corner_b);
  copyBlock(cc, g->corner_c);
  copyBlock(d, g->corner_d);
  copyBlock(s0, g->shaping_0);
  copyBlock(s1, g->shaping_1);
  copyBlock(s2, g->shaping_2);
  copyBlock(s3, g->shaping_3);
}

void gradientSetCorners(ChannelObject* c, const double* a, const double* b, const double* cc,
                        const double* d, const double* s0, const double* s1, const double* s2,
                        const double* s3) {
  if (!isGradient(c)) return;
  GradientData* g = data(c);
  copyBlock(g->corner_a, a);
  copyBlock(g->corner_b, b);
  copyBlock(g->corner_c, cc);
  copyBlock(g->corner_d, d);
  copyBlock(g->shaping_0, s0);
  copyBlock(g->shaping_1, s1);
  copyBlock(g->shaping_2, s2);
  copyBlock(g->shaping_3, s3);
  // The tables are not recomputed here, so several calls in a row cost one rebuild, at the next
  // computeLine that needs them.
  g->tables_valid = 0;
  markChanged(c);
  c->current_line = 0;
}

// Copies the recipe and not the pixels. The sizes may differ, since the destination computes its
// edges for its own bounds.
int gradientCopy(ChannelObject* d, ChannelObject* s, int) {
  if (!isGradient(d) || !isGradient(s) || !(d->flags & kChannelWritable)) return 0;
  if (s->type != d->type || s->subtype != d->subtype) return 0;
  // Going through a local copy keeps memcpy ranges apart even when source and destination are the
  // same channel.
  double blocks[8][4];
  gradientGetCorners(s, blocks[0], blocks[1], blocks[2], blocks[3], blocks[4], blocks[5],
                     blocks[6], blocks[7]);
  gradientSetCorners(d, blocks[0], blocks[1], blocks[2], blocks[3], blocks[4], blocks[5],
                     blocks[6], blocks[7]);
  markChanged(d);
  computeEdges(d);
  return 1;
}

// With a cache present, line points into it, and freeing line as well would hand free an address
// it never gave out.
void releaseBuffers(ChannelObject* c) {
  if (c->channel_cache)
    std::free(c->channel_cache);
  else
    std::free(c->line);
  c->channel_cache = nullptr;
  c->line = nullptr;
}

void gradientSetBounds(ChannelObject* c, const ImageBounds* bounds) {
  if (!isGradient(c) || !bounds) return;
  // The blend depends on width and height alone, so moving x0 or y0 keeps tables and pixels.
  bool resized = bounds->width != c->bounds.width || bounds->height != c->bounds.height;
  c->bounds = *bounds;
  if (!resized) return;
  releaseBuffers(c);
  c->current_line = 0;
  // The dirty bits go too, because the buffers they spoke of have just been freed.
  c->flags &= ~(kChannelLineValid | kChannelLineDirty | kChannelCacheValid | kChannelCacheDirty);
  freeEdges(data(c));
  // Without memory for the new tables the channel yields no lines.
  if (allocEdges(data(c), bounds->width, bounds->height)) computeEdges(c);
}

void gradientDestroy(ChannelObject* c) {
  if (!c) return;
  // Flush has to run while the buffers and the machine still exist.
  if (c->flags & kChannelCacheDirty) c->methods->Flush(c, 0);
  releaseBuffers(c);
  std::free(c->jump_table);
  std::free(c->auxiliary);
  destroyMachine(c->machine);
  // Private data is freed last, and may be null.
  if (GradientData* g = data(c)) {
    freeEdges(g);
    std::free(g);
  }
  std::free(c);
}

// Fits the Create slot, which has no room for colours. Null corners stay zero until SetCorners is
// called, and shaping defaults to 0.5.
ChannelObject* gradientCreateSlot(int32_t subtype, const ImageBounds* bounds, const ChannelMethods*) {
  return CreateGradientChannelObject(subtype, bounds, nullptr, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, nullptr);
}

void buildGradientTable() {
  if (gGradientTableBuilt) return;
  gGradientTableBuilt = true;
  GradientChannelMethods& t = gGradientChannelMethods;
  // Starts from the generic table, so slots not replaced below, such as GetLine and
  // SetCurrentLine, keep their generic behaviour. This assignment must come before the others or
  // it would overwrite them.
  static_cast<ChannelMethods&>(t) = gGenericChannelMethods;
  t.Create = gradientCreateSlot;
  t.Destroy = gradientDestroy;
  t.PutLine = refusePutLine;
  t.PutNormalized = refusePutNormalized;
  t.AccessLine = gradientAccessLine;
  t.CommitLine = refuseCommitLine;
  t.GetCache = gradientGetCache;
  t.PutCache = ignorePutCache;
  t.Copy = gradientCopy;
  t.SetBounds = gradientSetBounds;
  t.ReadLine = nullptr;
  t.WriteHeader = nullptr;
  t.WriteLine = nullptr;
  t.GetCorners = gradientGetCorners;
  t.SetCorners = gradientSetCorners;
}

}  // namespace

ChannelObject* CreateGradientChannelObject(int32_t subtype, const ImageBounds* bounds,
                                           const double* a, const double* b, const double* cc,
                                           const double* d, const double* s0, const double* s1,
                                           const double* s2, const double* s3) {
  buildGradientTable();
  // The range test guards the array index. Depth must be 4 because computeLine writes four bytes
  // per pixel.
  if (subtype < 0 || subtype >= kChannelSubTypeCount || channelSubTypes[subtype].depth != 4)
    return nullptr;
  ChannelObject* c = CreateGenericChannelObject(subtype, bounds, &gGradientChannelMethods);
  if (!c) return nullptr;
  auto* g = static_cast<GradientData*>(std::calloc(1, sizeof(GradientData)));
  if (!g) {
    // Private data is not attached yet, so the generic destroy is enough here.
    genericChannelDestroy(c);
    return nullptr;
  }
  // Attached before the tables are allocated, so that gradientDestroy can release it if that
  // fails.
  c->private_data = g;
  c->private_size = static_cast<int32_t>(sizeof(GradientData));
  c->type = kChannelGradient;
  c->flags |= kChannelWritable;
  static const double kHalf[4] = {0.5, 0.5, 0.5, 0.5};
  copyBlock(g->corner_a, a);
  copyBlock(g->corner_b, b);
  copyBlock(g->corner_c, cc);
  copyBlock(g->corner_d, d);
  copyBlock(g->shaping_0, s0 ? s0 : kHalf);
  copyBlock(g->shaping_1, s1 ? s1 : kHalf);
  copyBlock(g->shaping_2, s2 ? s2 : kHalf);
  copyBlock(g->shaping_3, s3 ? s3 : kHalf);
  // Also fails for a width or height below 1, so no channel with an empty frame is handed out.
  if (!allocEdges(g, c->bounds.width, c->bounds.height)) {
    gradientDestroy(c);
    return nullptr;
  }
  computeEdges(c);
  return c;
}

ImageObject* CreateGradientImageObject(const char* name, const ImageBounds* bounds, int32_t subtype,
                                       const double* a, const double* b, const double* cc,
                                       const double* d, const double* s0, const double* s1,
                                       const double* s2, const double* s3) {
  buildGradientTable();
  ImageObject* image = CreateImageObject(name, bounds);
  if (!image) return nullptr;
  // Takes the image's own bounds, so null bounds have already become the default rectangle.
  ChannelObject* c =
      CreateGradientChannelObject(subtype, &image->bounds, a, b, cc, d, s0, s1, s2, s3);
  if (!c) {
    image->methods->Destroy(image);
    return nullptr;
  }
  // The image owns the channel from here and destroys it with itself. SetTime then moves the image
  // from its initial frame -1 to 0.
  image->methods->AddChannel(image, c);
  image->methods->SetTime(image, 0);
  return image;
}

ImageObject* createGradImageObject(const char* name, const ImageBounds* bounds, int32_t subtype,
                                   const double* a, const double* b, const double* cc,
                                   const double* d, const double* s0, const double* s1,
                                   const double* s2, const double* s3) {
  return CreateGradientImageObject(name, bounds, subtype, a, b, cc, d, s0, s1, s2, s3);
}

}  // namespace orvane
