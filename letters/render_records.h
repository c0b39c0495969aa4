#pragma once
// The records the render pipeline's services pass to the layers below it:
// the render setup's background and the Image Tool's calls.
#include "text_style/surface.h"

namespace orvane {

struct ImageObject;
struct demon;
struct titler;

// The render setup's background: the surface the renderer paints behind the
// title, its image, the background dialog's colour panel, the status
// function (called with its argument and the mode's name, "off",
// "constant", ...) and the titler.
typedef void (*background_status_function)(void* argument, const char* text);
struct background_state {
  surface_color color;
  ImageObject* image;
  demon* color_panel;
  background_status_function status;
  void* status_argument;
  titler* t;
};

// The image tool's close and accept (Y) calls.
typedef void (*image_tool_close_function)(void* argument);
typedef void (*image_tool_accept_function)(void* argument, void* sender, const char* text);

}  // namespace orvane
