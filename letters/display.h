#pragma once
// A letter in the GL edit window: drop shadow, fill mesh and outline band
// through the drawing camera's device, with screen-door transparency, and
// the wire outline of sketch mode and of overlay highlighting.
//
// Every routine takes (letter, set-up camera or null, drawing camera,
// highlight 255 or 0). A set-up camera brings its own viewport and
// projection; the block's display list passes null.
#include <cstdint>

namespace orvane {

struct object;
struct letter;
struct camera;

// Opacity factors of fill and outline while a style-keyed block is shown.
extern float display_fill_alpha;
extern float display_outline_alpha;
// The part whose style colours the fill and the band take: 0 and 1, both 2
// while a style-keyed shadow is drawn. The band colour builder reads
// style_outline_part.
extern int style_fill_part;
extern int style_outline_part;

// Letter slots kMsgDraw and kMsgDehilite, and kMsgHilite: sender the
// set-up camera, argument the drawing camera.
int letter_draw_message(object* self, void* sender, void* argument, void* extra);
int letter_hilite_message(object* self, void* sender, void* argument, void* extra);

void letter_draw(letter* l, camera* setup, camera* cam);
void letter_hilite(letter* l, camera* setup, camera* cam);
void letter_display(letter* l, camera* setup, camera* cam, int16_t highlight);
void letter_dropshadow_display(letter* l, camera* setup, camera* cam, int16_t highlight);
void letter_style_keyframe_display(letter* l, camera* setup, camera* cam, int16_t highlight);
void letter_outline_draw(letter* l, camera* setup, camera* cam, int16_t highlight);

}  // namespace orvane
