// The window backend: shows the screen in an SDL2 window and turns SDL's
// mouse and keyboard events into window-manager input.

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>

#include "platform/screen/keys.h"
#include "platform/screen/screen.h"
#include "platform/screen/screen_internal.h"

// Last: Xlib's macros would reach the headers above.
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace screen::backend_ops {
namespace {

SDL_Window* sdl_window = nullptr;
SDL_Renderer* renderer = nullptr;
SDL_Texture* texture = nullptr;
int screen_w = 0, screen_h = 0;

// The X display and window behind the SDL window, when SDL runs on X.
bool x_window(Display** display, Window* window) {
  SDL_SysWMinfo wm;
  SDL_VERSION(&wm.version);
  if (!sdl_window || !SDL_GetWindowWMInfo(sdl_window, &wm) || wm.subsystem != SDL_SYSWM_X11) return false;
  *display = wm.info.x11.display;
  *window = wm.info.x11.window;
  return *display != nullptr;
}

int ignore_x_error(Display*, XErrorEvent*) { return 0; }

// A window that closes while it has the keyboard hands it to the window
// that started it (WINDOWID, as a terminal or the titler names it): without
// a window manager X would revert the focus to no window, and the other
// program would get no key again.
void give_focus_back() {
  Display* display = nullptr;
  Window self = 0;
  if (!x_window(&display, &self)) return;
  const char* id = std::getenv("WINDOWID");
  char* end = nullptr;
  const unsigned long target = id ? std::strtoul(id, &end, 0) : 0;
  if (!target || !end || *end || target == self) return;
  Window focused = 0;
  int revert = 0;
  XGetInputFocus(display, &focused, &revert);
  if (focused != self) return;
  // A window that is gone (the program that named it ended) is no error.
  XSync(display, False);
  auto* const before = XSetErrorHandler(ignore_x_error);
  XSetInputFocus(display, static_cast<Window>(target), RevertToPointerRoot, CurrentTime);
  XSync(display, False);
  XSetErrorHandler(before);
}

// The keyboard comes back with the pointer or a click, whoever took it
// meanwhile (a window that closed without giving it back).
void take_focus() {
  if (sdl_window && !(SDL_GetWindowFlags(sdl_window) & SDL_WINDOW_INPUT_FOCUS)) SDL_SetWindowInputFocus(sdl_window);
}

int device_for_key(SDL_Keycode k) {
  if (k >= SDLK_a && k <= SDLK_z) {
    static const int letters[26] = {11, 36, 28, 18, 17, 19, 26, 27, 40, 34, 35, 42, 44,
                                    37, 41, 48, 10, 24, 12, 25, 33, 29, 16, 21, 32, 20};
    return letters[k - SDLK_a];
  }
  if (k >= SDLK_F1 && k <= SDLK_F12) return 146 + (k - SDLK_F1);
  switch (k) {
    case SDLK_1: return 8;
    case SDLK_2: return 14;
    case SDLK_3: return 15;
    case SDLK_4: return 22;
    case SDLK_5: return 23;
    case SDLK_6: return 30;
    case SDLK_7: return 31;
    case SDLK_8: return 38;
    case SDLK_9: return 39;
    case SDLK_0: return 46;
    case SDLK_MINUS: return 47;
    case SDLK_EQUALS: return 54;
    case SDLK_LEFTBRACKET: return 49;
    case SDLK_RIGHTBRACKET: return 56;
    case SDLK_SEMICOLON: return 43;
    case SDLK_QUOTE: return 50;
    case SDLK_BACKQUOTE: return 55;
    case SDLK_COMMA: return 45;
    case SDLK_PERIOD: return 52;
    case SDLK_BACKSLASH: return 57;
    case SDLK_SLASH: return 53;
    case SDLK_TAB: return 9;
    case SDLK_RETURN: return 51;
    case SDLK_BACKSPACE: return 61;
    case SDLK_DELETE: return 62;
    case SDLK_SPACE: return 83;
    case SDLK_ESCAPE: return 7;
    case SDLK_CAPSLOCK: return 4;
    case SDLK_LSHIFT: return 6;
    case SDLK_RSHIFT: return 5;
    case SDLK_LCTRL: return 3;
    case SDLK_RCTRL: return 145;
    case SDLK_LALT: return 143;
    case SDLK_RALT: return 144;
    case SDLK_LEFT: return 73;
    case SDLK_DOWN: return 74;
    case SDLK_RIGHT: return 80;
    case SDLK_UP: return 81;
    case SDLK_KP_0: return 59;
    case SDLK_KP_1: return 58;
    case SDLK_KP_2: return 64;
    case SDLK_KP_3: return 65;
    case SDLK_KP_4: return 63;
    case SDLK_KP_5: return 69;
    case SDLK_KP_6: return 70;
    case SDLK_KP_7: return 67;
    case SDLK_KP_8: return 68;
    case SDLK_KP_9: return 75;
    case SDLK_KP_PERIOD: return 66;
    case SDLK_KP_MINUS: return 76;
    case SDLK_KP_DIVIDE: return 167;
    case SDLK_KP_MULTIPLY: return 168;
    case SDLK_KP_PLUS: return 169;
    case SDLK_KP_ENTER: return 82;
    case SDLK_HOME: return kHomeDevice;
    case SDLK_PAGEUP: return kPageUpDevice;
    case SDLK_END: return kEndDevice;
    case SDLK_PAGEDOWN: return kPageDownDevice;
    default: return 0;
  }
}

bool is_modifier(int dev) { return dev == 3 || dev == 4 || dev == 5 || dev == 6 || dev == 143 || dev == 144 || dev == 145; }

// SDL reports positions in the logical size with y downwards.
void to_screen(int x, int y, int* sx, int* sy) {
  *sx = x;
  *sy = screen_h - 1 - y;
}

void handle(const SDL_Event& e) {
  int x, y;
  switch (e.type) {
    case SDL_MOUSEMOTION:
      take_focus();
      to_screen(e.motion.x, e.motion.y, &x, &y);
      pointer_moved(x, y);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.type == SDL_MOUSEBUTTONDOWN) take_focus();
      to_screen(e.button.x, e.button.y, &x, &y);
      pointer_moved(x, y);
      int dev = e.button.button == SDL_BUTTON_LEFT ? 103 : e.button.button == SDL_BUTTON_MIDDLE ? 102
                : e.button.button == SDL_BUTTON_RIGHT ? 101 : 0;
      if (dev) button(dev, e.type == SDL_MOUSEBUTTONDOWN);
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const int dev = device_for_key(e.key.keysym.sym);
      if (!dev) break;
      // A held key repeats as further presses, as the workstation's
      // keyboard gave them; Shift, Ctrl, Alt and Caps Lock do not.
      if (e.key.repeat && (e.type != SDL_KEYDOWN || is_modifier(dev))) break;
      key(dev, e.type == SDL_KEYDOWN);
      break;
    }
    case SDL_MOUSEWHEEL: {
      int steps = e.wheel.y;
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) steps = -steps;
      const int dev = steps > 0 ? kWheelUpDevice : kWheelDownDevice;
      for (int i = 0; i < std::min(std::abs(steps), 10); ++i) {
        key(dev, true);
        key(dev, false);
      }
      break;
    }
    case SDL_QUIT:
      close_display();
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED) present();
      if (e.window.event == SDL_WINDOWEVENT_ENTER) take_focus();
      break;
    default:
      break;
  }
}

}  // namespace

bool display_reachable() {
  const char* x = std::getenv("DISPLAY");
  const char* wl = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wl && *wl);
}

bool start(int w, int h) {
  // SIGTERM and SIGINT are the program's own (gfx::catch_termination_signals):
  // SDL would turn them into a window close, which asks first.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "screen: no window backend (%s); running headless\n", SDL_GetError());
    return false;
  }
  screen_w = w;
  screen_h = h;
  // A desktop smaller than the screen gets a scaled-down window.
  int ww = w, wh = h;
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && (mode.w < w || mode.h < h)) {
    double s = std::min(0.9 * mode.w / w, 0.9 * mode.h / h);
    ww = static_cast<int>(w * s);
    wh = static_cast<int>(h * s);
  }
  sdl_window = SDL_CreateWindow("orvane", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, ww, wh,
                                SDL_WINDOW_RESIZABLE);
  if (sdl_window) renderer = SDL_CreateRenderer(sdl_window, -1, 0);
  if (renderer) {
    SDL_RenderSetLogicalSize(renderer, w, h);
    // A, B, G, R bytes in memory are this packed format on either byte order.
    Uint32 format = SDL_BYTEORDER == SDL_LIL_ENDIAN ? SDL_PIXELFORMAT_RGBA8888 : SDL_PIXELFORMAT_ABGR8888;
    texture = SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_STREAMING, w, h);
  }
  if (!texture) {
    std::fprintf(stderr, "screen: no window backend (%s); running headless\n", SDL_GetError());
    stop();
    return false;
  }
  SDL_ShowCursor(SDL_DISABLE);  // the compositor draws the program's cursors
  return true;
}

void stop() {
  give_focus_back();
  if (texture) SDL_DestroyTexture(texture);
  if (renderer) SDL_DestroyRenderer(renderer);
  if (sdl_window) SDL_DestroyWindow(sdl_window);
  texture = nullptr;
  renderer = nullptr;
  sdl_window = nullptr;
  // The video subsystem stays up: quitting it unloads the X libraries and
  // would lose the few blocks they still hold.
}

void show(const std::uint8_t* pixels, int w, int h) {
  if (!texture) return;
  SDL_UpdateTexture(texture, nullptr, pixels, w * 4);
  SDL_RenderClear(renderer);
  SDL_Rect dst = {0, 0, w, h};
  // Rows are bottom-up in memory.
  SDL_RenderCopyEx(renderer, texture, nullptr, &dst, 0.0, nullptr, SDL_FLIP_VERTICAL);
  SDL_RenderPresent(renderer);
}

bool pump(int timeout_ms) {
  SDL_Event e;
  bool any = false;
  if (timeout_ms > 0 ? SDL_WaitEventTimeout(&e, timeout_ms) : SDL_PollEvent(&e)) {
    handle(e);
    any = true;
    while (SDL_PollEvent(&e)) handle(e);
  }
  return any;
}

unsigned long native_window() {
  Display* display = nullptr;
  Window window = 0;
  return x_window(&display, &window) ? static_cast<unsigned long>(window) : 0;
}

void warp(int x, int y) {
  if (sdl_window) {
    // Map the logical screen position to window pixels.
    int ww, wh;
    SDL_GetWindowSize(sdl_window, &ww, &wh);
    float sx = static_cast<float>(ww) / screen_w, sy = static_cast<float>(wh) / screen_h;
    float s = sx < sy ? sx : sy;
    int ox = static_cast<int>((ww - screen_w * s) / 2), oy = static_cast<int>((wh - screen_h * s) / 2);
    SDL_WarpMouseInWindow(sdl_window, ox + static_cast<int>(x * s), oy + static_cast<int>((screen_h - 1 - y) * s));
  }
}

}  // namespace screen::backend_ops
