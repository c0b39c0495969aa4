#pragma once
// Channels used by a frame's pieces on several threads at once: texture and
// background reads, style-key transitions, the warp's uv image. A channel
// keeps one line buffer and its own bookkeeping, so two threads may never call
// its methods together. While a shared frame is open, the calls below go
// through a view of each channel: made on the channel's first use, under a
// lock, by asking the channel for every line once; then read (and, for the
// warp's uv image, written) without one. The views hold the bytes the channel
// gives, so the pixels are those of a render on one thread.
//
// Use:
//   1. open_shared_channel_frame() on the thread that starts the pieces,
//      before they start;
//   2. in the pieces, the shared_channel_* calls in place of the channel's
//      methods; every channel a piece touches goes through them;
//   3. close_shared_channel_frame() on the same thread after every piece has
//      ended: rows written go back to their channels, the views are freed.
// With no shared frame open each call is the channel's own method, as before.
#include <cstdint>
#include <memory>
#include <vector>

#include "image/bounds.h"

namespace orvane {

struct ChannelObject;
struct channel_view;

// The views of one frame. A frame in flight holds its own (in its render
// context) and binds it on the threads that render it; other renders use
// the program's frame, opened by the program thread for the pieces it runs.
struct shared_channel_frame {
  std::vector<std::unique_ptr<channel_view>> views;
  bool open = false;  // written only while no piece of the frame runs
  int depth = 0;
  uint64_t generation = 0;  // the threads' remembered views of other frames expire
  shared_channel_frame();
  ~shared_channel_frame();
  shared_channel_frame(const shared_channel_frame&) = delete;
  shared_channel_frame& operator=(const shared_channel_frame&) = delete;
};

// Binds a frame on the calling thread for the scope's lifetime (null: the
// program's frame).
class shared_channel_frame_scope {
 public:
  explicit shared_channel_frame_scope(shared_channel_frame* frame);
  ~shared_channel_frame_scope();
  shared_channel_frame_scope(const shared_channel_frame_scope&) = delete;
  shared_channel_frame_scope& operator=(const shared_channel_frame_scope&) = delete;

 private:
  shared_channel_frame* saved_;
};
// The frame bound to the calling thread (null: the program's).
shared_channel_frame* bound_shared_channel_frame();

// Of the calling thread's frame.
void open_shared_channel_frame();
void close_shared_channel_frame();
bool shared_channel_frame_open();

// c->methods->GetNormalized (0 without the slot).
int shared_channel_normalized(ChannelObject* c, double x, double y, double values[4]);
// c->methods->GetBounds.
void shared_channel_bounds(ChannelObject* c, ImageBounds* out);
// The first pixel of line y, as AccessLine(c, y, lineSpan(width), 1) gives it;
// null when the channel refuses the line. Read-only while a frame is open.
const uint8_t* shared_channel_line(ChannelObject* c, int y);
// Writes `count` bytes at pixel `column` of line y, as AccessLine(c, y,
// lineSpan(width), 0), a copy and CommitLine do; false when the line is
// refused. Pieces write only lines of their own.
bool shared_channel_put_pixel(ChannelObject* c, int y, int column, const uint8_t* bytes, int count);
// Whether the pixels put above go straight into the channel's frame cache, so
// that pieces writing lines of their own give the bytes one thread would.
// A channel that moves single lines through its machine writes back a whole
// line each time the line changes: its writes must stay on one thread.
bool shared_channel_writes_in_place(ChannelObject* c);

// Views made since the program started (for tests: a frame on several
// threads that reads a channel makes one).
long shared_channel_views_made();

}  // namespace orvane
