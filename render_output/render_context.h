#pragma once
// A render context: everything the rendering of one frame writes, so that
// frames can render at once on threads of their own. It holds the frame's
// render bag, the scanline renderer's stop flag, escape test and staging
// rows, the frame's channel views, the soft shadow's working images and
// first-field handles and the passes' shared state (escape flag, shadow
// size, background channel). A render_context_scope binds all of them on the
// thread working on the frame: the program thread while it fills the bag,
// the worker while it renders; one thread at a time.
#include "image/channel_views.h"
#include "render_output/render_preproc.h"
#include "render_output/soft_shadow.h"
#include "scene/render_bag.h"
#include "scene/scanline_renderer.h"

namespace orvane::rendering {

struct render_context {
  r_bag bag;
  scanline_context scanline;
  shared_channel_frame channels;
  soft_shadow_state shadows;
  preproc_state preproc;
};

class render_context_scope {
 public:
  explicit render_context_scope(render_context& context)
      : bag_(context.bag),
        scanline_(&context.scanline),
        channels_(&context.channels),
        shadows_(&context.shadows),
        preproc_(&context.preproc) {}

 private:
  r_bag_scope bag_;
  scanline_context_scope scanline_;
  shared_channel_frame_scope channels_;
  soft_shadow_scope shadows_;
  preproc_scope preproc_;
};

}  // namespace orvane::rendering
