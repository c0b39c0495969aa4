#pragma once
// Debug aids: the test controls of debug runs, the database dumps and
// check, and debugging and export routines no control reaches. Everything
// prints to standard output.
#include <cstdint>

namespace orvane {

struct titler;
struct object;
struct text_block;
struct object_keyframe;
struct camera;
struct virtual_device;
struct vector;

// The debug value field's callback: reads the field.
void titler_test_value(titler* t);
// The "test" button: one thing chosen by Debug_level (2 to 7).
void titler_test_function(titler* t);
void titler_test_function2();

// The view window's button-3 procedure in debug runs: the titler is the
// window's user data. An event outside the edit area gets the default
// demon handling instead of the dump.
int print_dbase(object* window, void* sender, void* record, void* extra = nullptr);
void titler_print_dbase(titler* t);
// 255 when a check failed (its message and the dump printed), else 0.
int16_t titler_check_dbase(titler* t);
void print_block(text_block* b);
void print_key(object_keyframe* key);

void print_fills();
// The letters and the text attributes that carry the assign flag.
void print_flagged_letters(titler* t);
void print_flagged_text_attributes(titler* t);

void extent_draw(object* o, camera* c, virtual_device* device);
void titler_draw_cross(titler* t, const vector* point, int viewport);
void titler_show_font(titler* t);
void titler_export_font(titler* t);
int call_mirt();
int16_t inq_do_bevelling();

}  // namespace orvane
