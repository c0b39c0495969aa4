#pragma once
// Display lists of the edit window over the graphics layer: a block caches
// its drawing in one and drops it when what it shows changes (-1 is none).
namespace orvane {

// A new id, opened for recording.
int gl_make_obj();
void gl_close_obj();
void gl_call_obj(int id);
void gl_delete_obj(int id);

}  // namespace orvane
