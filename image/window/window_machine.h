#pragma once
// Images shown in a window of the graphics layer: reading one reads the
// window's pixels, writing a line or a frame puts it on the screen at once.
// The image has one RGBA channel whose machine is the window machine; the
// channel always keeps a whole-frame cache.
#include <cstdint>

#include "image/channel.h"
#include "image/image.h"
#include "image/machine.h"

namespace orvane {

struct IrisMachineData {
  uint8_t owns_window;  // opened here; closed at Destroy
  int32_t window;       // graphics-layer window id; -1 none
};

struct IrisMachineMethods : MachineMethods {
  int (*Clear)(Machine*, int r, int g, int b, int a);         // 15
  int (*DrawPolygons)(Machine*, int count, const int* list);  // 16
  int (*SetColor)(Machine*, int r, int g, int b, int a);      // 17
};

struct IrisChannelMethods : ChannelMethods {
  int (*Clear)(ChannelObject*, int r, int g, int b, int a);         // 27
  int (*DrawPolygons)(ChannelObject*, int count, const int* list);  // 28
  int (*SetColor)(ChannelObject*, int r, int g, int b, int a);      // 29
};

// window -1 opens a window of the bounds' size and place (closed again at
// Destroy); any other id is used as it is and left open.
Machine* CreateIRISMACHINE(const char* title, const ImageBounds* bounds, int window);
ImageObject* CreateIRISImageObject(const char* name, const ImageBounds* bounds, int window, void* unused);
ImageObject* createIrisImageObject(const char* name, const ImageBounds* bounds, int window, void* unused);
ChannelObject* CreateIRISChannelObject(const char* name, const ImageBounds* bounds, int window, Machine* machine);

// Drawing on the image's window. The polygon list is, per polygon, an int n
// and n vertices of two ints x, y; outlines are closed.
void iris_clear(ImageObject* image, int r, int g, int b, int a);
void iris_poly(ImageObject* image, int count, const int* list);
// The values are taken as signed 16-bit numbers.
void iris_set_color(ImageObject* image, int r, int g, int b, int a);

}  // namespace orvane
