#pragma once
// Text block agents: in moves mode every block is shown through a generic
// agent that picks, selects, moves and rotates it, shows its nine handles
// when selected, lets its motion path be picked and dragged, and answers the
// keyframer's geometry, keyframe and motion-path messages (82 to 90).
#include <cstdint>

#include "core/vector.h"
#include "scene/generic_agent.h"

namespace orvane {

struct text_block;
struct event;
struct set;
struct view_demon;

struct block_agent_data {
  void** handles;  // dynamic array of handle agents; null while none
  generic_agent* pushpin;  // the first handle
  int32_t handle_count;
  vector pivot;  // block coordinates; extent fractions while moves mode is off
  vector drag_anchor;
  int32_t rotate_mode;
  float geometry[16];  // transform_state, then the local origin
  float* geometry_copy;  // owned, 16 floats, or null
  int32_t path_on;
  int32_t path_visible;
  int32_t path_picked;
  int32_t body_picked;
  int32_t on_path;
  float path_geometry[16];  // its position is the contact point
  float* path_geometry_copy;  // owned, 16 floats, or null
  text_block* block;
};

// The private record of a block agent; null for any other demon.
block_agent_data* block_agent_data_of(const demon* d);

generic_agent* create_text_block_agent(set* s, text_block* block, object** selection, view_demon* view, int type,
                                       int enabled, ic* changes);
void text_block_agent_set_motion_path_contact(generic_agent* a);
// 255 when it took an Alt key of a running drag, else 0.
int dragging_alt_key_toggle(generic_agent* a, event* record);
int16_t titler_selecting_moves_block();
void set_titler_selecting_moves_block(int16_t value);

int text_block_agent_destroy(object* self, void* sender, void* argument, void* extra);
int text_block_agent_draw(object* self, void* sender, void* argument, void* extra);
int text_block_agent_pick(object* self, void* sender, void* argument, void* extra);
int text_block_agent_b1_down_unconstrained(object* self, void* sender, void* argument, void* extra);
int text_block_agent_b1_down_constrained(object* self, void* sender, void* argument, void* extra);
int text_block_agent_unconstrained_drag(object* self, void* sender, void* argument, void* extra);
int text_block_agent_release_unconstrained_drag(object* self, void* sender, void* argument, void* extra);
int text_block_agent_rotate_z(object* self, void* sender, void* argument, void* extra);
int text_block_agent_release_rotate_z(object* self, void* sender, void* argument, void* extra);
int text_block_agent_box_in(object* self, void* sender, void* argument, void* extra);
int text_block_agent_box_out(object* self, void* sender, void* argument, void* extra);
int text_block_agent_keystroke(object* self, void* sender, void* argument, void* extra);
int text_block_agent_select(object* self, void* sender, void* argument, void* extra);
int text_block_agent_deselect(object* self, void* sender, void* argument, void* extra);
// 82-85: 16 floats; 86-90: the message record (its value).
int text_block_agent_set_geometry(object* self, void* sender, void* argument, void* extra);
int text_block_agent_get_geometry(object* self, void* sender, void* argument, void* extra);
int text_block_agent_copy_geometry(object* self, void* sender, void* argument, void* extra);
int text_block_agent_paste_geometry(object* self, void* sender, void* argument, void* extra);
int text_block_agent_add_keyframe(object* self, void* sender, void* argument, void* extra);
int text_block_agent_del_keyframe(object* self, void* sender, void* argument, void* extra);
int text_block_agent_int_keyframe(object* self, void* sender, void* argument, void* extra);
int text_block_agent_set_motion_path_visibility(object* self, void* sender, void* argument, void* extra);
int text_block_agent_set_motion_path_on_off(object* self, void* sender, void* argument, void* extra);

// ---- moves mode ----
void add_block_agent(set* agents, text_block* block, view_demon* view, object** selection);
void sort_block_agents(demon** head);
int block_agent_area_compare(const void* a, const void* b);
void quicksort(void** array, int lo, int hi, int (*compare)(const void*, const void*));
void text_block_agent_parametrize_center(generic_agent* a);
void add_pending_moves_mode_data(const block_agent_data* record);
void destroy_pending_moves_mode_data();
int pending_moves_mode_count();
void update_text_block_agent(generic_agent* a);
void text_block_agent_get_scale(demon* first, text_block* block, float out[3]);
void text_block_agent_off_motion_path(generic_agent* a);

}  // namespace orvane
