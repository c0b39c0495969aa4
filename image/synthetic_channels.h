#pragma once
// Synthetic channels that compute their pixels instead of storing them: a
// four-corner gradient and a single constant value. Both are read-only for
// pixel writes, have no machine and no native file form. Their tables are
// gGenericChannelMethods with some slots replaced, built once on the first
// call of any of the class's constructors.
#include <cstdint>

#include "image/channel.h"
#include "image/image.h"

namespace orvane {

// --- gradient ---------------------------------------------------------------
// Corner A is top-left, B bottom-left, C bottom-right, D top-right (line 0 is
// the bottom line). Corner colours are R, G, B, A in 0..1; pixels come out as
// 4 bytes A, B, G, R. A shaping value per component bends each edge: 0.5 (the
// default) is a linear ramp.

struct GradientData {
  uint8_t tables_valid;  // edge tables match the corners and the size
  double corner_a[4], corner_b[4], corner_c[4], corner_d[4];
  double shaping_0[4], shaping_1[4], shaping_2[4], shaping_3[4];
  double (*left_edge)[4];    // height entries
  double (*right_edge)[4];   // height entries
  double (*top_edge)[4];     // width entries
  double (*bottom_edge)[4];  // width entries
};

struct GradientChannelMethods : ChannelMethods {
  // 27: copies each block of four doubles to the pointers that are not null.
  void (*GetCorners)(ChannelObject*, double* a, double* b, double* c, double* d, double* s0,
                     double* s1, double* s2, double* s3);
  // 28: copies from the pointers that are not null.
  void (*SetCorners)(ChannelObject*, const double* a, const double* b, const double* c,
                     const double* d, const double* s0, const double* s1, const double* s2,
                     const double* s3);
};

extern GradientChannelMethods gGradientChannelMethods;

// Null corners are black with alpha 0; null shaping vectors are 0.5 each.
// The subtype's depth must be 4.
ChannelObject* CreateGradientChannelObject(int32_t subtype, const ImageBounds* bounds,
                                           const double* a, const double* b, const double* c,
                                           const double* d, const double* s0, const double* s1,
                                           const double* s2, const double* s3);
ImageObject* CreateGradientImageObject(const char* name, const ImageBounds* bounds, int32_t subtype,
                                       const double* a, const double* b, const double* c,
                                       const double* d, const double* s0, const double* s1,
                                       const double* s2, const double* s3);
ImageObject* createGradImageObject(const char* name, const ImageBounds* bounds, int32_t subtype,
                                   const double* a, const double* b, const double* c,
                                   const double* d, const double* s0, const double* s1,
                                   const double* s2, const double* s3);

// --- constant ---------------------------------------------------------------

struct ConstantChannelMethods : ChannelMethods {
  // 27: copies min(depth of subtype, channel depth) bytes of the value.
  void (*GetConstant)(ChannelObject*, int32_t subtype, uint8_t* out);
  // 28: takes over the subtype (name, field, depth) and the value.
  void (*SetConstant)(ChannelObject*, int32_t subtype, const uint8_t* value);
};

extern ConstantChannelMethods gConstantChannelMethods;

// value: `depth` bytes, or null for zeros.
ChannelObject* CreateConstantChannelObject(int32_t subtype, const ImageBounds* bounds,
                                           const uint8_t* value);
ImageObject* CreateConstantImageObject(const char* name, const ImageBounds* bounds, int32_t subtype,
                                       const uint8_t* value);
ImageObject* createConstantImageObject(const char* name, const ImageBounds* bounds,
                                       int32_t subtype, const uint8_t* value);

// For constant channels only: the value as n bytes, for the first subtype
// whose depth is n (nothing when none has), and setting it.
void getColorConstantImage(ChannelObject* channel, int n, uint8_t* out);
void setColorConstantImage(ChannelObject* channel, int32_t subtype, const uint8_t* value);

}  // namespace orvane
