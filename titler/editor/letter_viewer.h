#pragma once
// The 3D letter viewer: the edit window as a lit, perspective preview of
// the current block, the letters with extruded side walls. The block turns
// to face the cursor; a held button 1 (about its up axis) or 2 (about its
// forward axis) spins it instead, by 10 degrees times the x of the cursor
// direction at each idle tick.
//
// Use: titler_set_3d_viewer puts the viewer's procedures into the event
// demon; titler_unset_3d_viewer gives the edit window its own back. Nothing
// in the program calls either.
#include <cstdint>

#include "core/vector.h"

namespace orvane {

struct titler;
struct letter;
struct object;

void titler_set_3d_viewer(titler* t);
void titler_unset_3d_viewer(titler* t);

// Event-demon procedures (the titler is the demon's user word).
int titler_text_follow_cursor(object* event_demon, void* sender, void* record, void* extra = nullptr);
int titler_3d_window_draw(object* event_demon, void* sender, void* record, void* extra = nullptr);
int titler_glitz_b1_dn(object* event_demon, void* sender, void* record, void* extra = nullptr);
int titler_glitz_b1_up(object* event_demon, void* sender, void* record, void* extra = nullptr);
int titler_glitz_b2_dn(object* event_demon, void* sender, void* record, void* extra = nullptr);
int titler_glitz_b2_up(object* event_demon, void* sender, void* record, void* extra = nullptr);
int titler_glitz_boxin(object* event_demon, void* sender, void* record, void* extra = nullptr);
int titler_glitz_boxout(object* event_demon, void* sender, void* record, void* extra = nullptr);

void titler_draw_extruded_letter(titler* t, letter* l);

// The viewer's program-wide state, for tests.
struct letter_viewer_state {
  int16_t spin1;  // 255 while button 1 is held
  int16_t spin2;
  vector spin_forward;
  vector spin_up;
};
letter_viewer_state& letter_viewer();

}  // namespace orvane
