// Views of channels for a frame's pieces: one lock guards the list of views
// and every call into a channel; a thread remembers the views it found, so a
// pixel's look-up takes no lock after the first.
#include "image/channel_views.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "image/channel.h"

namespace orvane {

struct channel_view {
  ChannelObject* channel = nullptr;
  ImageBounds bounds = {};  // what GetBounds answered
  // Lines as AccessLine(read 1) gave them: pointers into the channel's frame
  // cache where it has one (it stays put while nothing else calls the
  // channel), else into copies; null where the channel refused the line.
  bool rows_made = false;
  std::vector<const uint8_t*> rows;
  std::vector<uint8_t> copies;
  // Writing: in the channel's frame cache, the rows written noted for
  // CommitLine when the frame closes.
  bool write_made = false;
  uint8_t* cache = nullptr;
  size_t line_bytes = 0;
  std::vector<uint8_t> written;
};

shared_channel_frame::shared_channel_frame() = default;
shared_channel_frame::~shared_channel_frame() = default;

namespace {

using view = channel_view;

// Every frame's views list and every call into a channel while a frame is
// open: frames in flight read the same channels.
std::mutex lock;
std::atomic<uint64_t> generations{0};
std::atomic<long> views_made{0};

// The program thread's frame, read by the pieces of its runs.
shared_channel_frame program_frame;
constinit thread_local shared_channel_frame* bound_frame = nullptr;

shared_channel_frame& this_frame() { return bound_frame ? *bound_frame : program_frame; }

struct remembered {
  uint64_t generation = 0;
  int count = 0, next = 0;
  static constexpr int kSlots = 8;
  view* views[kSlots] = {};
  bool read_ready[kSlots] = {};
  bool write_ready[kSlots] = {};
};
thread_local remembered mine;

// With the lock held.
view* find_or_make(ChannelObject* c) {
  std::vector<std::unique_ptr<view>>& views = this_frame().views;
  for (const std::unique_ptr<view>& v : views)
    if (v->channel == c) return v.get();
  views.push_back(std::make_unique<view>());
  view* v = views.back().get();
  v->channel = c;
  c->methods->GetBounds(c, &v->bounds);
  views_made++;
  return v;
}

// With the lock held.
void make_rows(view* v) {
  if (v->rows_made) return;
  v->rows_made = true;
  ChannelObject* c = v->channel;
  const int height = c->bounds.height > 0 ? c->bounds.height : 0;
  const size_t bytes = channelLineBytes(c);
  v->rows.assign(static_cast<size_t>(height), nullptr);
  std::vector<size_t> copied(static_cast<size_t>(height), SIZE_MAX);
  const ImageBounds span = lineSpan(c->bounds.width);
  for (int y = 0; y < height; y++) {
    const uint8_t* p = c->methods->AccessLine(c, y, span, 1);
    if (!p) continue;
    if (c->channel_cache && p == c->channel_cache + static_cast<size_t>(y) * bytes) {
      v->rows[static_cast<size_t>(y)] = p;
    } else {
      copied[static_cast<size_t>(y)] = v->copies.size();
      v->copies.insert(v->copies.end(), p, p + bytes);
    }
  }
  // The copies' block moved while it grew: point at it only now.
  for (int y = 0; y < height; y++)
    if (copied[static_cast<size_t>(y)] != SIZE_MAX)
      v->rows[static_cast<size_t>(y)] = v->copies.data() + copied[static_cast<size_t>(y)];
}

bool generic_slots(const ChannelObject* c) {
  return c->methods->AccessLine == genericChannelAccessLine && c->methods->CommitLine == genericChannelCommitLine;
}

// With the lock held: the frame cache taken as AccessLine(read 0) leaves it.
void make_write(view* v) {
  if (v->write_made) return;
  v->write_made = true;
  ChannelObject* c = v->channel;
  if (!generic_slots(c) || c->bounds.width <= 0 || c->bounds.height <= 0) return;
  if (!c->methods->AccessLine(c, 0, lineSpan(c->bounds.width), 0) || !c->channel_cache) return;
  v->cache = c->channel_cache;
  v->line_bytes = channelLineBytes(c);
  v->written.assign(static_cast<size_t>(c->bounds.height), 0);
}

enum class use { bounds, read, write };

// The frame's view of c, ready for the use; made under the lock when this
// thread has not met it yet.
view* view_of(ChannelObject* c, use u) {
  remembered& r = mine;
  const uint64_t generation = this_frame().generation;
  if (r.generation != generation) {
    r = remembered{};
    r.generation = generation;
  }
  for (int i = 0; i < r.count; i++) {
    if (r.views[i]->channel != c) continue;
    if (u == use::bounds) return r.views[i];
    bool& ready = u == use::read ? r.read_ready[i] : r.write_ready[i];
    if (!ready) {
      std::lock_guard<std::mutex> held(lock);
      u == use::read ? make_rows(r.views[i]) : make_write(r.views[i]);
      ready = true;
    }
    return r.views[i];
  }
  view* v;
  {
    std::lock_guard<std::mutex> held(lock);
    v = find_or_make(c);
    if (u == use::read) make_rows(v);
    if (u == use::write) make_write(v);
  }
  const int slot = r.count < remembered::kSlots ? r.count++ : r.next++ % remembered::kSlots;
  r.views[slot] = v;
  r.read_ready[slot] = u == use::read;
  r.write_ready[slot] = u == use::write;
  return v;
}

const uint8_t* view_line(const view* v, int y) {
  if (y < 0 || static_cast<size_t>(y) >= v->rows.size()) return nullptr;
  return v->rows[static_cast<size_t>(y)];
}

}  // namespace

shared_channel_frame_scope::shared_channel_frame_scope(shared_channel_frame* frame) : saved_(bound_frame) {
  bound_frame = frame;
}
shared_channel_frame_scope::~shared_channel_frame_scope() { bound_frame = saved_; }
shared_channel_frame* bound_shared_channel_frame() { return bound_frame; }

void open_shared_channel_frame() {
  shared_channel_frame& f = this_frame();
  if (f.depth++ > 0) return;
  f.generation = ++generations;
  f.open = true;
}

void close_shared_channel_frame() {
  shared_channel_frame& f = this_frame();
  if (f.depth == 0 || --f.depth > 0) return;
  f.open = false;
  std::lock_guard<std::mutex> held(lock);
  for (const std::unique_ptr<view>& v : f.views) {
    ChannelObject* c = v->channel;
    for (size_t y = 0; y < v->written.size(); y++) {
      if (!v->written[y]) continue;
      const ImageBounds span = lineSpan(v->bounds.width);
      uint8_t* p = c->methods->AccessLine(c, static_cast<int>(y), span, 0);
      if (p) c->methods->CommitLine(c, static_cast<int>(y), span, p);
    }
  }
  f.views.clear();
  f.generation = ++generations;
}

bool shared_channel_frame_open() { return this_frame().open; }

int shared_channel_normalized(ChannelObject* c, double x, double y, double values[4]) {
  if (!c->methods->GetNormalized) return 0;
  if (!this_frame().open) return c->methods->GetNormalized(c, x, y, values);
  if (c->methods->GetNormalized != genericChannelGetNormalized) {
    std::lock_guard<std::mutex> held(lock);
    return c->methods->GetNormalized(c, x, y, values);
  }
  // genericChannelGetNormalized over the view's lines.
  if (!values || c->bounds.width <= 0 || c->bounds.height <= 0) return 0;
  const view* v = view_of(c, use::read);
  const int width = c->bounds.width, height = c->bounds.height;
  if (!(x >= 0)) x = 0;
  if (!(y >= 0)) y = 0;
  const double cx = x * width, cy = y * height;
  const int column = cx >= width - 1 ? width - 1 : static_cast<int>(cx);
  const int row = cy >= height - 1 ? height - 1 : static_cast<int>(cy);
  const uint8_t* p = view_line(v, row);
  if (!p) return 0;
  const uint8_t* pixel = p + static_cast<size_t>(column) * static_cast<size_t>(c->depth);
  const int n = c->depth < 4 ? c->depth : 4;
  for (int k = 0; k < n; ++k) values[k] = pixel[k] / 255.0;
  return 1;
}

void shared_channel_bounds(ChannelObject* c, ImageBounds* out) {
  if (!this_frame().open) {
    c->methods->GetBounds(c, out);
    return;
  }
  if (out) *out = view_of(c, use::bounds)->bounds;
}

const uint8_t* shared_channel_line(ChannelObject* c, int y) {
  if (!this_frame().open) return c->methods->AccessLine(c, y, lineSpan(c->bounds.width), 1);
  return view_line(view_of(c, use::read), y);
}

bool shared_channel_put_pixel(ChannelObject* c, int y, int column, const uint8_t* bytes, int count) {
  auto direct = [&] {
    ImageBounds b;
    c->methods->GetBounds(c, &b);
    const ImageBounds span = lineSpan(b.width);
    uint8_t* p = c->methods->AccessLine(c, y, span, 0);
    if (!p) return false;
    std::memcpy(p + static_cast<size_t>(column) * c->depth, bytes, static_cast<size_t>(count));
    c->methods->CommitLine(c, y, span, p);
    return true;
  };
  if (!this_frame().open) return direct();
  view* v = view_of(c, use::write);
  if (!v->cache) {
    std::lock_guard<std::mutex> held(lock);
    return direct();
  }
  if (y < 0 || static_cast<size_t>(y) >= v->written.size()) return false;
  std::memcpy(v->cache + static_cast<size_t>(y) * v->line_bytes + static_cast<size_t>(column) * c->depth, bytes,
              static_cast<size_t>(count));
  v->written[static_cast<size_t>(y)] = 1;
  return true;
}

bool shared_channel_writes_in_place(ChannelObject* c) {
  if (!c || !c->methods || !generic_slots(c)) return false;
  if (c->channel_cache) return true;
  // A channel whose machine cannot move single lines goes to its frame cache
  // on its first access.
  Machine* m = c->machine;
  return !(m && m->methods && m->methods->HasLineAccess && m->methods->HasLineAccess(m));
}

long shared_channel_views_made() { return views_made.load(); }

}  // namespace orvane
