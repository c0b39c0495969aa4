// orvane_player: plays a preview reel or a numbered set of image files in a
// window at a given rate, over and over, until Escape or the window's close;
// Space pauses and goes on.
//
//   orvane_player [-rate N] [-frames N] [-snapshot FILE] FILE
//
// -rate: frames per second (else what the reel keeps, else 30); -frames: end
// after showing that many; -snapshot: write the last screen shown as a PNG.
// Without a display (or with ORVANE_DISPLAY=headless) the frames are played
// once through unless -frames says how many.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/screen/screen.h"
#include "program/player/frames.h"

namespace {

constexpr int kEscape = 7, kSpace = 83;

int usage() {
  std::fputs("usage: orvane_player [-rate N] [-frames N] [-snapshot FILE] FILE\n", stderr);
  return 2;
}

bool number(const char* text, long low, long high, long* out) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (!*text || *end || v < low || v > high) return false;
  *out = v;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  long rate = 0, limit = -1;
  std::string path, snapshot;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "-rate" && i + 1 < argc) {
      if (!number(argv[++i], 1, 1000, &rate)) return usage();
    } else if (a == "-frames" && i + 1 < argc) {
      if (!number(argv[++i], 0, 100000000, &limit)) return usage();
    } else if (a == "-snapshot" && i + 1 < argc) {
      snapshot = argv[++i];
    } else if (path.empty() && !a.empty() && a[0] != '-') {
      path = a;
    } else {
      return usage();
    }
  }
  if (path.empty()) return usage();
  std::string error;
  auto frames = orvane::player::open_frames(path, &error);
  if (!frames) {
    std::fprintf(stderr, "orvane_player: %s\n", error.c_str());
    return 1;
  }
  if (rate == 0) rate = frames->rate() >= 1 && frames->rate() <= 1000 ? frames->rate() : 30;
  const int w = frames->width(), h = frames->height();
  if (w < 1 || h < 1 || w > 8192 || h > 8192) {
    std::fprintf(stderr, "orvane_player: frames of %d x %d cannot be shown\n", w, h);
    return 1;
  }

  const screen::backend_kind kind = screen::open(w, h, screen::choose_backend());
  const bool live = kind == screen::backend_kind::window;
  if (!live && limit < 0) limit = frames->count();
  orvane::player::frame shown;
  shown.width = w;
  shown.height = h;
  shown.pixels.assign(static_cast<std::size_t>(w) * h * 4, 0);
  const int id = screen::create_window(0, 0, w, h, "orvane_player", false);
  screen::set_plane_source([&](int window) {
    screen::planes p;
    if (window == id) p.colour = shown.pixels.data();
    return p;
  });
  bool quit = false, paused = false;
  screen::set_event_sink([&](const screen::event& e) {
    if (e.kind == screen::event_kind::shut || e.kind == screen::event_kind::quit) quit = true;
    if (e.kind == screen::event_kind::key && e.value == 1) {
      if (e.device == kEscape) quit = true;
      if (e.device == kSpace) paused = !paused;
    }
  });

  using clock = std::chrono::steady_clock;
  const auto interval = std::chrono::microseconds(1000000 / rate);
  auto due = clock::now();
  long played = 0;
  int n = 0;
  orvane::player::frame next;
  while (!quit && (limit < 0 || played < limit)) {
    if (!paused) {
      // A frame of another size is shown from its bottom left corner.
      if (frames->read(n, &next)) {
        const int cw = std::min(w, next.width), ch = std::min(h, next.height);
        for (int y = 0; y < ch; ++y)
          std::memcpy(&shown.pixels[static_cast<std::size_t>(y) * w * 4],
                      &next.pixels[static_cast<std::size_t>(y) * next.width * 4], static_cast<std::size_t>(cw) * 4);
      }
      screen::present();
      ++played;
      n = (n + 1) % frames->count();
      due += interval;
    } else {
      due = clock::now() + interval;
    }
    // Input is read while waiting for the next frame's time, and once a
    // frame when showing frames takes longer than their interval (a slow
    // display, a high rate): else Escape and Space would never be seen.
    auto now = clock::now();
    if (now > due + interval) due = now;  // late frames are not caught up in a burst
    do {
      const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(due - now).count();
      const int ms = static_cast<int>(std::max<long long>(wait, 0));
      if (live) screen::poll(ms);
      else std::this_thread::sleep_until(due);
      now = clock::now();
    } while (!quit && now < due);
  }
  int status = 0;
  // The frame as shown, without the pointer that happens to lie over it.
  if (!snapshot.empty() && screen::write_png(snapshot.c_str(), false) != 255) {
    std::fprintf(stderr, "orvane_player: cannot write %s\n", snapshot.c_str());
    status = 1;
  }
  std::printf("played %ld frames\n", played);
  screen::close();
  return status;
}
