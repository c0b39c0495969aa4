// The event pump: the device queue, the polled mouse and the timers become
// one input event at a time (kind, code, position), with the key table,
// modifiers, caps lock and double clicks; playback and recording hook in.

#include <cstdio>
#include <cstdlib>

#include "core/event_loop.h"
#include "core/gl.h"
#include "core/key_codes.h"
#include "core/playback.h"
#include "platform/gfx/gfx.h"
#include "platform/screen/keys.h"
#include "platform/gfx/termination.h"

namespace orvane {

// Turns playback entries, the polled pointer and the device queue into one kind, code and position
// per call of gl_event_get. Played motion returns at once; other played entries are put in the
// queue and read like live ones. A resting pointer is polled for a while and then left to the
// queue, until a motion entry brings polling back. Queue entries go to act, which tries the key
// tables first, then buttons, timers and window messages. gl_input carries the cursor, modifiers
// and click state between calls. The refresh checks empty the same queue, so what they read never
// reaches gl_event_get.
int64_t (*pump_clock)() = gl_read_event_timer;

namespace {

constexpr int kIdleLimitUs = 500000;

struct letter_key {
  int device;
  char letter;
};
constexpr letter_key kLetters[] = {
    {11, 'a'}, {36, 'b'}, {28, 'c'}, {18, 'd'}, {17, 'e'}, {19, 'f'}, {26, 'g'}, {27, 'h'}, {40, 'i'},
    {34, 'j'}, {35, 'k'}, {42, 'l'}, {44, 'm'}, {37, 'n'}, {41, 'o'}, {48, 'p'}, {10, 'q'}, {24, 'r'},
    {12, 's'}, {25, 't'}, {33, 'u'}, {29, 'v'}, {16, 'w'}, {21, 'x'}, {32, 'y'}, {20, 'z'}};

struct shifted_key {
  int device;
  int plain, shifted;
};
// Only Shift picks the third column; caps lock has no effect here, so device 8 still gives '1'
// with caps lock on.
constexpr shifted_key kShifted[] = {
    {8, '1', '!'},  {14, '2', '@'}, {15, '3', '#'},  {22, '4', '$'}, {23, '5', '%'},  {30, '6', '^'},
    {31, '7', '&'}, {38, '8', '*'}, {39, '9', '('},  {46, '0', ')'}, {47, '-', '_'},  {54, '=', '+'},
    {49, '[', '{'}, {56, ']', '}'}, {43, ';', ':'},  {50, '\'', '"'}, {55, '`', '~'}, {45, ',', '<'},
    {52, '.', '>'}, {57, '\\', '|'}, {53, '/', '?'}};

struct fixed_key {
  int device;
  int code;
};
// These codes ignore Shift and caps lock. Devices may share a code, as 51, 60 and 82 all give 13.
constexpr fixed_key kFixed[] = {{9, 9},   {51, 13},  {60, 13},  {82, 13},  {61, 8},
                                {83, 32}, {59, '0'}, {58, '1'}, {64, '2'}, {65, '3'}, {63, '4'},
                                {69, '5'}, {70, '6'}, {67, '7'}, {68, '8'}, {75, '9'}, {66, 46},
                                {76, 45}, {167, 47}, {168, 42}, {169, 43}};

// Keys past the characters; Delete is the workstation's key 62.
constexpr fixed_key kScrollKeys[] = {{screen::kHomeDevice, kKeyHome},         {screen::kEndDevice, kKeyEnd},
                                     {screen::kPageUpDevice, kKeyPageUp},     {screen::kPageDownDevice, kKeyPageDown},
                                     {screen::kWheelUpDevice, kKeyWheelUp}, {screen::kWheelDownDevice, kKeyWheelDown},
                                     {62, kKeyDelete}};

struct modifier_key {
  int device;
  int press, release, bit;
};
constexpr modifier_key kModifiers[] = {{143, 1000, 1001, 1}, {144, 1002, 1003, 1}, {3, 1004, 1005, 2},
                                       {145, 1006, 1007, 2}, {6, 1008, 1009, 4},   {5, 1010, 1011, 4}};

// Returns true as soon as a table knows the device, even when a release leaves kind and code
// untouched, so act looks no further. Only the modifier keys report their releases.
bool key_event(int device, int value, int16_t* kind, int16_t* code) {
  for (const auto& k : kLetters) {
    if (k.device != device) continue;
    if (value) {
      // Shift and caps lock do not cancel out: device 11 gives 'A' with either one or both.
      const bool upper = (gl_input.modifiers & 4) || gl_input.caps_lock;
      *kind = 2;
      *code = static_cast<int16_t>(upper ? k.letter - 'a' + 'A' : k.letter);
    }
    return true;
  }
  for (const auto& k : kShifted) {
    if (k.device != device) continue;
    if (value) {
      *kind = 2;
      *code = static_cast<int16_t>((gl_input.modifiers & 4) ? k.shifted : k.plain);
    }
    return true;
  }
  if (device == 7) {
    // A release would count as a second Escape.
    if (value) {
      *kind = 2;
      *code = 27;
    }
    return true;
  }
  for (const auto& k : kFixed) {
    if (k.device != device) continue;
    if (value) {
      *kind = 2;
      *code = static_cast<int16_t>(k.code);
    }
    return true;
  }
  for (const auto& k : kScrollKeys) {
    if (k.device != device) continue;
    if (value) {
      *kind = 2;
      *code = static_cast<int16_t>(k.code);
    }
    return true;
  }
  for (const auto& k : kModifiers) {
    if (k.device != device) continue;
    *kind = 2;
    *code = static_cast<int16_t>(value ? k.press : k.release);
    if (value)
      gl_input.modifiers |= k.bit;
    else
      gl_input.modifiers &= ~k.bit;
    return true;
  }
  return false;
}

// The device must be 101 to 103, since its offset from 101 indexes the code tables and the click
// state.
void button_event(int device, int value, int16_t* kind, int16_t* code) {
  static const int16_t press[3] = {'c', 'b', 'a'};
  static const int16_t release[3] = {'C', 'B', 'A'};
  static const int16_t twice[3] = {'F', 'E', 'D'};
  const int b = device - 101;  // 0 right, 1 middle, 2 left
  *kind = 4;
  *code = value ? press[b] : release[b];
  // The double-click period starts at the first button event, press or release, and later clicks
  // do not restart it. The TIMER1 case in act ends it and zeroes the counts.
  if (!gl_input.double_click_running) {
    gfx::qdevice(gfx::TIMER1);
    gfx::noise(gfx::TIMER1, 18);
    gl_input.double_click_running = 1;
  }
  if (!value) return;
  // A second press within 4 pixels on both axes becomes a double click: left presses at (100, 100)
  // and (103, 98) give 'a' and then 'D'. At (105, 100) the second stays 'a'. Either way the count
  // is back at 0, so a third press starts a new pair.
  if (++gl_input.clicks[b] == 2) {
    gl_input.clicks[b] = 0;
    if (std::abs(gl_input.click_pos[b][0] - gl_input.cursor[0]) <= 4 &&
        std::abs(gl_input.click_pos[b][1] - gl_input.cursor[1]) <= 4)
      *code = twice[b];
  } else {
    gl_input.click_pos[b][0] = gl_input.cursor[0];
    gl_input.click_pos[b][1] = gl_input.cursor[1];
  }
}

void queue_mouse() {
  gfx::qdevice(gfx::MOUSEX);
  gfx::qdevice(gfx::MOUSEY);
  gl_input.mouse_queued = 1;
}

void act(int device, int value, int16_t* kind, int16_t* code) {
  if (key_event(device, value, kind, code)) return;
  switch (device) {
    case 4:
      gl_input.caps_lock = static_cast<int16_t>(value);
      return;
    case 73:
    case 74:
    case 80:
    case 81:
      // A press moves the pointer by one pixel instead of giving a key code; the release does
      // nothing.
      if (value) {
        const int x = gl_input.cursor[0], y = gl_input.cursor[1];
        if (device == 73) gl_set_valuator(x - 1, y);
        if (device == 74) gl_set_valuator(x, y - 1);
        if (device == 80) gl_set_valuator(x + 1, y);
        if (device == 81) gl_set_valuator(x, y + 1);
      }
      return;
    case 101:
    case 102:
    case 103:
      button_event(device, value, kind, code);
      return;
    case gfx::MOUSEX:
    case gfx::MOUSEY:
      // One motion entry is enough to return to polling, so both axes leave the queue. The entry
      // holds a single axis; a change in the other one is found by the next poll.
      gfx::unqdevice(gfx::MOUSEX);
      gfx::unqdevice(gfx::MOUSEY);
      gl_input.mouse_queued = 0;
      gl_input.last_motion_time = pump_clock();
      *kind = 1;
      gl_input.cursor[device == gfx::MOUSEX ? 0 : 1] = static_cast<int16_t>(value);
      return;
    case gfx::TIMER0:
      if (gl_input.null_events) {
        *kind = 8;
        *code = 0;
      }
      return;
    case gfx::TIMER1:
      // The second tick ends the double-click period and stops the timer, so presses on either
      // side of it never pair up.
      if (++gl_input.double_click_ticks >= 2) {
        gfx::unqdevice(gfx::TIMER1);
        gl_input.double_click_ticks = 0;
        gl_input.double_click_running = 0;
        gl_input.clicks[0] = gl_input.clicks[1] = gl_input.clicks[2] = 0;
      }
      return;
    case gfx::TIMER2:
      if (timer2_function) timer2_function();
      return;
    case gfx::TIMER3:
      if (timer3_function) timer3_function();
      return;
    case gfx::REDRAW:
      gl_refresh(value);
      return;
    case gfx::WINFREEZE:
      gl_win_freeze(value);
      return;
    case gfx::WINTHAW:
      gl_win_thaw(value);
      return;
    case gfx::INPUTCHANGE:
      if (value == 0 && !gl_input.mouse_queued) {
        queue_mouse();
        // The move that took the pointer off every window came while the
        // mouse was polled, so no queued entry holds it: it is reported
        // here, or what the pointer left would think it still there.
        const int x = gfx::getvaluator(gfx::MOUSEX), y = gfx::getvaluator(gfx::MOUSEY);
        // During playback the live pointer must not mix with the recorded motion, so the move is
        // not reported then.
        if (!get_play_on() && (x != gl_input.cursor[0] || y != gl_input.cursor[1])) {
          *kind = 1;
          gl_input.cursor[0] = static_cast<int16_t>(x);
          gl_input.cursor[1] = static_cast<int16_t>(y);
          gl_input.last_motion_time = pump_clock();
        }
      }
      return;
    case gfx::QFULL:
      std::printf("Warning: Input Queue Overflow.\n");
      std::printf("         Events have been lost. \n");
      return;
    case gfx::WINQUIT:
    case gfx::WINSHUT:
      gl_close_iris_wid(value);
      *kind = 0;
      *code = 0;
      return;
    default:
      return;
  }
}

// Stores the position in gl_input.cursor as well, so that the next poll does not take the same
// place for a new move.
void set_position(int16_t* position, int x, int y) {
  position[0] = gl_input.cursor[0] = static_cast<int16_t>(x);
  position[1] = gl_input.cursor[1] = static_cast<int16_t>(y);
}

}  // namespace

namespace {
start_up_function playback_end_call = nullptr;
void* playback_end_argument = nullptr;
}  // namespace

void set_playback_end_call(start_up_function function, void* argument) {
  playback_end_call = function;
  playback_end_argument = argument;
}

int gl_event_get(int16_t* kind, int16_t* code, int16_t* position, int wait, FILE** play, FILE* record) {
  *kind = 0;
  *code = 0;
  if (get_play_on()) {
    if (play && *play) {
      int device = 0, x = 0, y = 0, value = 0;
      if (read_playback_event(play, &device, &x, &y, &value)) {
        // Live entries are dropped first, so the played entry is the one that qread below finds.
        gfx::qreset();
        if (device == gfx::MOUSEX || device == gfx::MOUSEY) {
          *kind = 1;
          set_position(position, x, y);
          if (record) record_event(record, device, x, y, value);
          return 1;
        }
        gfx::qenter(device, static_cast<int16_t>(value));
      }
    }
    // read_playback_event gets the address of the file pointer, so the pointer is tested again
    // after the read. A failed read with the file still open leaves playback on.
    if (!play || !*play) {
      set_play_on(0);
      if (playback_end_call) {
        // Once: a later playback registers again.
        start_up_function call = playback_end_call;
        // Cleared before the call, so that a function registered from inside it is kept.
        playback_end_call = nullptr;
        call(playback_end_argument);
      }
    }
  }
  // Polling waits until the queue is empty; otherwise the current pointer place would overtake
  // entries still waiting there.
  if (!gl_input.mouse_queued && !gfx::qtest()) {
    const int x = gfx::getvaluator(gfx::MOUSEX), y = gfx::getvaluator(gfx::MOUSEY);
    const int64_t now = pump_clock();
    *kind = 1;
    if (x != gl_input.cursor[0] || y != gl_input.cursor[1]) {
      set_position(position, x, y);
      gl_input.last_motion_time = now;
      if (record) record_event(record, gfx::MOUSEX, x, y, 0);
      return 1;
    }
    // The clock counts down, hence the absolute difference: from 9000000 to 8400000 is 600000,
    // above the limit of 500000, so the mouse goes to the queue. Below the limit each such call
    // reports a motion event at the unchanged place.
    if (std::abs(gl_input.last_motion_time - now) > kIdleLimitUs) {
      queue_mouse();
    } else {
      set_position(position, x, y);
      if (record) record_event(record, gfx::MOUSEX, x, y, 0);
      return 1;
    }
  }
  // Only the low 16 bits of wait count, so 65536 means no waiting. With wait set, qread is called
  // even on an empty queue.
  if (!(wait & 0xFFFF) && !gfx::qtest()) return 0;
  // A press that came while the program was busy is taken where the pointer
  // was then, not where it has gone since: the move there comes first.
  int at_x = 0, at_y = 0;
  if (gfx::qtake_position(&at_x, &at_y) && (at_x != gl_input.cursor[0] || at_y != gl_input.cursor[1])) {
    *kind = 1;
    set_position(position, at_x, at_y);
    if (record) record_event(record, gfx::MOUSEX, at_x, at_y, 0);
    return 1;
  }
  int16_t value = 0;
  const int device = gfx::qread(&value);
  const bool mouse = device == gfx::MOUSEX || device == gfx::MOUSEY;
  // Other entries are recorded before act, with the cursor as it was when they were read. Motion
  // is recorded after act, which is what stores the new cursor.
  if (record && !mouse) record_event(record, device, gl_input.cursor[0], gl_input.cursor[1], value);
  act(device, value, kind, code);
  position[0] = gl_input.cursor[0];
  position[1] = gl_input.cursor[1];
  // A move found on INPUTCHANGE gets a record of its own as MOUSEX, after that of the INPUTCHANGE
  // itself. Playback takes both axes from x and y, so MOUSEX can stand for either axis.
  if (record && (mouse || (device == gfx::INPUTCHANGE && *kind == 1)))
    record_event(record, gfx::MOUSEX, position[0], position[1], value);
  return 1;
}

namespace {

// Reads the queue dry; redraw, freeze and thaw are acted on. Answers the
// last of: 1 Escape, 2 left press (when those count).
int drain(bool escape, bool left) {
  // A long operation stops as on Escape when the program is asked to end.
  int result = escape && gfx::termination_requested() ? 1 : 0;
  // Other entries are read and thrown away, key and button releases included. A later match
  // replaces an earlier one: Escape followed by a left press answers 2, and a left press likewise
  // replaces the 1 set by a termination request.
  while (gfx::qtest()) {
    int16_t value = 0;
    const int device = gfx::qread(&value);
    switch (device) {
      case gfx::REDRAW: gl_refresh(value); break;
      case gfx::WINFREEZE: gl_win_freeze(value); break;
      case gfx::WINTHAW: gl_win_thaw(value); break;
      case gfx::ESCKEY:
        if (escape && value) result = 1;
        break;
      case gfx::LEFTMOUSE:
        if (left && value) result = 2;
        break;
      default: break;
    }
  }
  return result;
}

}  // namespace

// Serves window messages during long work; the answer is 0 whatever was read, and pending keys and
// clicks are lost.
int gl_refresh_check() {
  drain(false, false);
  return 0;
}

int gl_refresh_escape_check() { return drain(true, false); }

int gl_refresh_escape_left_mouse_check() { return drain(true, true); }

}  // namespace orvane
