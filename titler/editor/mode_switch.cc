/*
 * Switches the titler between typing text and moving whole blocks, and redraws the edit window
 * while blocks are moved. toggle_keyboard_mode runs the switch: it saves or restores the camera,
 * swaps the window's kids for block agents, exchanges the window's procedures and applies or
 * undoes the blocks' drag offsets. The redraw procedures of moves mode share agent_redraw, which
 * can draw blocks under temporary matrices and then puts their own back. The order of steps in the
 * switch matters, because text kids and agents use the same child list in turn.
 */
#include "titler/editor/mode_switch.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include "core/event_loop.h"
#include "core/generic_demon.h"
#include "core/gl.h"
#include "letters/letter.h"
#include "letters/services.h"
#include "scene/agent.h"
#include "scene/camera.h"
#include "scene/generic_agent.h"
#include "scene/view_demon.h"
#include "text/block_agent.h"
#include "text/line.h"
#include "text_style/text_attribute.h"
#include "text/text_block.h"
#include "titler/editor/edit_draw.h"
#include "titler/editor/edit_mouse.h"
#include "titler/editor/line_layout.h"
#include "titler/editor/snap.h"
#include "titler/editor/titler.h"
#include "titler/editor/titler_services.h"
#include "titler/tools/light_keys.h"
#include "titler/tools/title_safe.h"

namespace orvane {

namespace {

// Floor for the two diagonal elements that a scale drag could bring to zero, which would flatten
// the block.
constexpr float kSmallestScale = 1.5e-4f;

// Unlike layout::obj this makes no null test, so the caller must hold a real block.
object* obj(text_block* b) { return &b->base.base.header; }
object3d& geometry(text_block* b) { return b->base.base; }

// o->next is read after f has run, so f may change a block but must not destroy it or take it off
// the live list.
template <typename F>
void each_block(titler* t, F f) {
  if (!t->block_set) return;
  for (object* o = t->block_set->live; o; o = o->next) f(reinterpret_cast<text_block*>(o));
}

generic_demon* area(titler* t) { return static_cast<generic_demon*>(t->event_demon); }

// Walks up the superclasses, so that agents of a derived class match too.
generic_agent* as_generic_agent(demon* d) {
  for (const object_class* c = d ? d->cls : nullptr; c; c = c->superclass)
    if (c == Generic_Agent_Class) return static_cast<generic_agent*>(d);
  return nullptr;
}

void set_agents_enabled(titler* t, int16_t enabled) {
  if (!t->event_demon) return;
  for (demon* k = t->event_demon->first_kid; k; k = k->next_sibling)
    if (generic_agent* a = as_generic_agent(k)) a->enabled = enabled;
}

// The value travels in the pointer itself, whereas selected() passes the address of an int32_t for
// the answer.
void set_selected(text_block* b, int on) {
  send_message(obj(b), kMsgSetSelected, nullptr, reinterpret_cast<void*>(static_cast<intptr_t>(on)));
}

int selected(text_block* b) {
  int32_t on = 0;
  send_message(obj(b), kMsgGetSelected, nullptr, &on);
  return on;
}

// Nonzero marks a block with a global surface: moves mode sets it to 1, and leaving that mode sets
// it to -1, so the next entry can recognise the block and set 1 again. A 0 is left alone by both.
int32_t block_surface_mode(text_block* b) {
  int32_t mode = 0;
  send_message(obj(b), kMsgBlockGetGlobalSurface, nullptr, &mode);
  return mode;
}

void set_block_surface_mode(text_block* b, int32_t mode) { send_message(obj(b), kMsgBlockSetGlobalSurface, nullptr, &mode); }

letter* first_letter(text_block* b) {
  letter* l = nullptr;
  send_message(obj(b), kMsgBlockFirstLetter, nullptr, &l);
  return l;
}

// A message record that travels from the first kid along its siblings.
event broadcast(int code) {
  event e = {};
  e.code = code;
  e.propagate = 255;
  return e;
}

// Lines, margins and the stored extent move by the offset; letters ride
// along with their lines.
void shift_text_layout(text_block* b, const vector& d) {
  for (link* l = b->base.children; l; l = l->next) {
    if (!l->object) continue;
    vector p = {};
    send_message(l->object, kMsgGetPosition, nullptr, &p);
    p.x += d.x;
    p.y += d.y;
    send_message(l->object, kMsgSetPosition, nullptr, &p);
  }
  for (object3d* m : {b->left_margin, b->right_margin}) {
    if (!m) continue;
    vector p = m->position;
    p.x += d.x;
    p.y += d.y;
    send_message(&m->header, kMsgSetPosition, nullptr, &p);
  }
  // The stored extent takes the z offset as well, whereas lines and margins move in x and y only.
  extent& e = geometry(b).bounds;
  e.min_x += d.x;
  e.min_y += d.y;
  e.min_z += d.z;
  e.max_x += d.x;
  e.max_y += d.y;
  e.max_z += d.z;
  text_block_destroy_display_list(b);
}

// ---- the agents' redraws ----

// A block drawn under a preview transform; the block keeps its own.
struct preview {
  text_block* block;
  matrix saved;
  uint16_t flags;
};

// The flags are kept with the matrix, since kFlagOriented is turned on here and the block may not
// have had it. end_previews must follow, or the preview would stay as the block's real transform.
void begin_preview(std::vector<preview>& kept, text_block* b, const float* transform) {
  object3d& o = geometry(b);
  preview p = {b, {}, o.header.flags};
  std::memcpy(p.saved, o.local, sizeof(matrix));
  kept.push_back(p);
  std::memcpy(o.local, transform, sizeof(matrix));
  o.header.flags |= kFlagOriented;
}

// The current block's transform goes back last, after its highlight.
void end_previews(std::vector<preview>& kept, text_block* current) {
  preview* last = nullptr;
  for (preview& p : kept) {
    if (p.block == current) {
      last = &p;
      continue;
    }
    std::memcpy(geometry(p.block).local, p.saved, sizeof(matrix));
    geometry(p.block).header.flags = p.flags;
  }
  if (last) {
    std::memcpy(geometry(last->block).local, last->saved, sizeof(matrix));
    geometry(last->block).header.flags = last->flags;
  }
}

// with_outline_off clears the outline flag during the draw and highlights the current block
// afterwards; plain leaves the flag alone and sends no highlight.
enum class block_drawing { with_outline_off, plain };

// The redraw all five share: the blocks go into the back buffer, the agents
// draw, the buffers flip, and the title-safe frame comes over them.
template <typename Previews>
int agent_redraw(object* o, block_drawing how, Previews set_previews) {
  auto* ed = static_cast<demon*>(o);
  titler* t = titler_of_event_demon(o);
  if (!t || !t->edit_camera || !t->edit_camera->view.device) return 0;
  const bool no_letters = !t->letter_set || !t->letter_set->live;
  if (no_letters && t->current_line) t->insertion_point = t->current_line->base.base.position;
  if (!gl_full_color() && t->edit_view_demon) {
    if (titler_double_buffer_conditions(t)) view_demon_border_double_buffer(t->edit_view_demon);
    else view_demon_border_single_buffer(t->edit_view_demon);
  }
  camera* c = t->edit_camera;
  begin_camera_view(c, false);
  gl_set_the_planes(8);
  c->view.device->clear_viewport();
  std::vector<preview> kept;
  set_previews(t, kept);
  each_block(t, [&](text_block* b) {
    object3d& g = geometry(b);
    const uint16_t flags = g.header.flags;
    if (how == block_drawing::with_outline_off) g.header.flags &= static_cast<uint16_t>(~kFlagBlockOutline);
    send_message(obj(b), kMsgDraw, nullptr, c);
    // Puts back just the outline bit; the other flags stay as the draw left them.
    g.header.flags = static_cast<uint16_t>((g.header.flags & ~kFlagBlockOutline) | (flags & kFlagBlockOutline));
  });
  // Sent before end_previews, so that the highlight gets the same preview matrix as the block
  // itself.
  if (how == block_drawing::with_outline_off && t->current_block) send_message(obj(t->current_block), kMsgHilite, nullptr, c);
  end_previews(kept, t->current_block);
  if (ed->first_kid) {
    event e = broadcast(kMsgDraw);
    send_message(ed->first_kid, kMsgDraw, ed, &e);
  }
  gl_flip_buffers();
  gl_set_the_planes(4);
  end_camera_view(c);
  titler_draw_title_safe(t->edit_view_demon);
  return 0;
}

template <typename F>
void each_selected_block(titler* t, F f) {
  each_block(t, [&](text_block* b) {
    if (selected(b)) f(b);
  });
}

void no_previews(titler*, std::vector<preview>&) {}

}  // namespace

// ---- the switch ----

void toggle_keyboard_mode(titler* t) {
  if (!t) return;
  // Flipped first: from here on it tells the new mode, and the enable or disable message is chosen
  // by it.
  t->keyboard_mode = !t->keyboard_mode;
  demon* ed = t->event_demon;
  event enable = broadcast(t->keyboard_mode ? kMsgAgentEnable : kMsgAgentDisable);
  if (t->keyboard_mode) {
    keyframer_get_camera();
    titler_restore_camera(t);
    // Deletes all kids of the edit window, which are the agents at this point, so the saved text
    // kids may go back into the list only afterwards. It keeps the blocks' extents, which
    // titler_apply_drag_history then shifts.
    titler_unset_block_moves(t);
    titler_apply_drag_history(t);
    if (t->saved_event_kids && ed) {
      ed->first_kid = t->saved_event_kids;
      ed->kid_under_cursor = nullptr;
      t->saved_event_kids = nullptr;
      note_kid_change(ed);
    }
    if (ed && ed->first_kid) send_message(ed->first_kid, enable.code, ed, &enable);
  } else {
    titler_save_camera(t);
    keyframer_put_camera();
    // Must run before titler_set_block_moves creates moves_positions, whose absence tells the undo
    // that moves mode has not been entered yet.
    titler_undo_drag_history(t);
    for (demon* tool : {t->font_tool, t->read_text_tool, t->write_text_tool, t->load_titles_tool, t->save_titles_tool})
      if (tool && tool->parent && tool->parent->popped) send_message(tool->parent, kMsgPush);
    if (t->editors_menu) send_message(t->editors_menu, kMsgPush);
    // The kids are told before they are unhooked, since the message reaches them through
    // first_kid.
    if (ed && ed->first_kid) send_message(ed->first_kid, enable.code, ed, &enable);
    if (ed) {
      t->saved_event_kids = ed->first_kid;
      ed->first_kid = nullptr;
      ed->kid_under_cursor = nullptr;
      note_kid_change(ed);
    }
    // Comes after the text kids have left the list; titler_unset_block_moves later deletes
    // whatever it finds there.
    titler_set_block_moves(t);
  }
  each_block(t, [&](text_block* b) {
    if (t->keyboard_mode) geometry(b).header.flags &= static_cast<uint16_t>(~kFlagMarginsHidden);
    else geometry(b).header.flags |= kFlagMarginsHidden;
  });
  // The agents are given the address of current_block, so it is derived again from the letter
  // before the insertion point, else the letter after it, else the current line. If none leads to
  // a block, it stays as it is.
  text_line* line = t->prev_letter ? layout::line_of(t->prev_letter)
                    : t->next_letter ? layout::line_of(t->next_letter)
                                     : t->current_line;
  if (text_block* b = layout::block_of(line)) t->current_block = b;
}

void titler_save_camera(titler* t) {
  if (!t || !t->edit_camera) return;
  if (!t->saved_camera) t->saved_camera = static_cast<camera*>(std::calloc(1, sizeof(camera)));
  // A bitwise snapshot in memory that is allocated once and reused. Its pointers are those of the
  // live camera, so it serves as a source for copy_camera_placement and must not be destroyed like
  // a camera of its own.
  if (t->saved_camera) std::memcpy(static_cast<void*>(t->saved_camera), t->edit_camera, sizeof(camera));
}

void titler_restore_camera(titler* t) {
  if (!t || !t->saved_camera || !t->edit_camera) return;
  copy_camera_placement(t->saved_camera, t->edit_camera);
  if (t->edit_view_demon) send_message(t->edit_view_demon, kMsgViewResetSliders);
}

// ---- entering and leaving moves mode ----

void titler_set_block_moves(titler* t) {
  if (!t) return;
  const int cell = anim_get_curr_time();
  if (generic_demon* ed = area(t)) {
    // titler_unset_block_moves replaces these same three procedures, so a change to the set
    // belongs in both.
    ed->procedures[kGenKeystroke] = titler_pushpin_keystroke;
    ed->procedures[kGenBoxIn] = titler_check_alt_key_boxin;
    ed->procedures[kGenDraw] = titler_moves_draw_edit_window;
    ed->user_data = t;
  }
  if (!t->moves_positions) {
    // The class pointer can still be null before a first agent has been made, and create_set below
    // needs it, so one agent is created and destroyed at once.
    if (!Generic_Agent_Class) send_message(create_generic_agent(nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr), kMsgDestroy);
    t->moves_positions = create_set(sizeof(generic_agent), 10, 10, Generic_Agent_Class);
  }
  each_block(t, [&](text_block* b) {
    text_block_destroy_display_list(b);
    uint16_t& flags = geometry(b).header.flags;
    flags = static_cast<uint16_t>((flags & ~kFlagBlockOutline) | kFlagMarginsHidden | kFlagOriented);
    add_block_agent(t->moves_positions, b, t->edit_view_demon, reinterpret_cast<object**>(&t->current_block));
  });
  destroy_pending_moves_mode_data();
  each_block(t, [&](text_block* b) {
    auto* own = static_cast<text_attribute*>(geometry(b).attributes);
    letter* first = first_letter(b);
    auto* from = first ? static_cast<text_attribute*>(first->base.attributes) : own;
    // If a letter uses the very attribute object the block holds, a surface set on the block would
    // change the letter too. The block then gets an attribute of its own, built from the first
    // letter's size, font and surface, or from its old attribute if it has no letters.
    bool shared = false;
    if (t->letter_set)
      for (object* o = t->letter_set->live; o && !shared; o = o->next)
        shared = own && reinterpret_cast<letter*>(o)->base.attributes == own;
    if (shared && from) {
      own = create_text_attribute(t->attribute_set, nullptr, from->point_size, from->font, &from->surface);
      if (own) send_message(obj(b), kMsgSetAttributes, nullptr, own);
    }
    if (block_surface_mode(b)) set_block_surface_mode(b, 1);
    else if (first && own && from) own->surface = from->surface;
    // Blocks, lights and camera are all brought to the same cell, so the scene opens at one moment
    // of the animation.
    double at = cell;
    send_message(obj(b), kMsgInterpolateKeyframe, nullptr, &at);
  });
  titler_interpolate_lights(cell);
  if (t->edit_camera) {
    double at = cell;
    send_message(&t->edit_camera->base.header, kMsgInterpolateKeyframe, nullptr, &at);
  }
}

void titler_unset_block_moves(titler* t) {
  if (!t) return;
  if (generic_demon* ed = area(t)) {
    ed->procedures[kGenKeystroke] = nullptr;
    ed->procedures[kGenBoxIn] = titler_set_agents_boxin;
    ed->procedures[kGenDraw] = titler_draw_edit_window;
    ed->user_data = nullptr;
  }
  gl_clear_over();
  each_block(t, [&](text_block* b) {
    object3d& g = geometry(b);
    g.header.flags &= static_cast<uint16_t>(~kFlagBlockOutline);
    // The extent belongs to the laid-out text and not to the moves, so it is carried across the
    // reset of the block's geometry.
    const extent kept = g.bounds;
    init_object3d_geometry(&g);
    g.bounds = kept;
  });
  if (demon* ed = t->event_demon) {
    // Every agent is deselected and has its centre handled before the first one is deleted, so the
    // list is still whole during this pass. The loop after it ends only because delete_demon takes
    // the kid off the list.
    for (demon* k = ed->first_kid; k; k = k->next_sibling) {
      send_message(k, kMsgAgentDeselect);
      if (generic_agent* a = as_generic_agent(k)) text_block_agent_parametrize_center(a);
    }
    while (ed->first_kid) delete_demon(ed->first_kid);
    // It may point to an agent that has just been deleted.
    ed->kid_under_cursor = nullptr;
  }
  each_block(t, [&](text_block* b) {
    if (block_surface_mode(b)) set_block_surface_mode(b, -1);
  });
}

// ---- drag history ----

void titler_apply_drag_history(titler* t) {
  if (!t || !t->moves_positions) return;
  each_block(t, [&](text_block* b) {
    // The offset is kept after use, because titler_undo_drag_history subtracts the same value: an
    // offset of 20 takes a line from x 100 to 120 here and back to 100 there.
    const vector d = b->drag_offset;
    if (d.x != 0 || d.y != 0 || d.z != 0) shift_text_layout(b, d);
  });
}

void titler_undo_drag_history(titler* t) {
  if (!t) return;
  each_block(t, [&](text_block* b) {
    // Without keyframes and before moves mode was first entered, no offset has been applied to the
    // layout, so it is cleared and not subtracted.
    if (!geometry(b).keyframes && !t->moves_positions) {
      b->drag_offset = {0, 0, 0};
      return;
    }
    const vector d = b->drag_offset;
    if (d.x != 0 || d.y != 0 || d.z != 0) shift_text_layout(b, {-d.x, -d.y, -d.z});
  });
}

// ---- Alt in moves mode ----

namespace {

// The filters the Alt presses pushed, newest last: a release takes out only
// one of these, never a dialog's filter (Alt pressed elsewhere and released
// here).
std::vector<event_filter*> alt_filters;

// Compares addresses and does not look into f, which may no longer exist. A caller needs a yes
// from here before it reads the fields of f.
bool in_filter_stack(const event_filter* f) {
  for (const event_filter* e = static_cast<const event_filter*>(inq_demon_god()->user_data); e; e = e->next)
    if (e == f) return true;
  return false;
}

}  // namespace

int titler_pushpin_keystroke(object* o, void* sender, void* record, void* extra) {
  auto* ed = static_cast<demon*>(o);
  auto* e = static_cast<event*>(record);
  if (!ed || !e || !ed->first_kid) return 0;
  const int key = e->keystroke;
  // 1000 and 1002 are handled as presses of Alt, 1001 and 1003 as releases; other keys get the
  // generic handling.
  if (key < 1000 || key > 1003) return demon_generic(o, sender, record, extra);
  event m = *e;
  m.code = kMsgKeystroke;
  m.propagate = 255;
  send_message(ed->first_kid, kMsgKeystroke, ed, &m);
  if (key == 1000 || key == 1002) {
    if (event_filter* f = push_event_filter(ed, 2)) alt_filters.push_back(f);
    return 0;
  }
  // Entries that are no longer valid are dropped until one live filter of this window is removed.
  // Stopping there lets a release undo at most one press.
  while (!alt_filters.empty()) {
    event_filter* f = alt_filters.back();
    alt_filters.pop_back();
    // A dialog may have cleared the stack since.
    if (in_filter_stack(f) && f->d == ed && f->kinds == 2) {
      remove_event_filter(f);
      break;
    }
  }
  return 0;
}

int titler_check_alt_key_boxin(object* o, void*, void*, void*) {
  auto* d = static_cast<demon*>(o);
  if (!d) return 0;
  const bool down = is_alt_key_down() != 0;
  // Alt may have changed while the cursor was elsewhere. Only a difference from the last known
  // state is passed on, as a made-up press or release for each kid.
  if (down == (inq_last_alt_key_state() != 0)) return 0;
  for (demon* k = d->first_kid; k; k = k->next_sibling) {
    event m = {};
    m.code = kMsgKeystroke;
    m.keystroke = static_cast<int16_t>(down ? 1000 : 1001);
    send_message(k, kMsgKeystroke, d, &m);
  }
  return 0;
}

// ---- redraws while a block agent drags ----

int titler_rotate_draw_edit_window(object* o, void* sender, void* record, void*) {
  titler* t = titler_of_event_demon(o);
  // sender and record carry matrices here, not a demon and an event.
  const auto* after = static_cast<const float*>(sender);
  const auto* turn = static_cast<const float*>(record);
  if (!t || !after || !turn) return 0;
  struct turned {
    text_block* block;
    matrix m;
  };
  std::vector<turned> blocks;
  int new_angle = 0;
  each_selected_block(t, [&](text_block* b) {
    turned x = {b, {}};
    matrix_mult(geometry(b).local, turn, x.m);
    // The snap gets the turned matrix before `after` is applied. The |= sends every selected block
    // through it, and one new angle is enough for a redraw.
    new_angle |= titler_rotate_snap(t, x.m);
    blocks.push_back(x);
  });
  // With snapping on and no block at a new angle, the picture would not change, so the redraw is
  // skipped.
  if (titler_rotate_snap_on(t) && !new_angle) return 0;
  return agent_redraw(o, block_drawing::with_outline_off, [&](titler*, std::vector<preview>& kept) {
    for (turned& x : blocks) {
      matrix m;
      matrix_mult(x.m, after, m);
      begin_preview(kept, x.block, m);
    }
  });
}

int titler_scale_draw_edit_window(object* o, void* sender, void* record, void*) {
  const auto* direction = static_cast<const float*>(sender);
  const auto* scale = static_cast<const float*>(record);
  if (!direction || !scale) return 0;
  return agent_redraw(o, block_drawing::with_outline_off, [&](titler* t, std::vector<preview>& kept) {
    each_selected_block(t, [&](text_block* b) {
      extent e = {};
      container_get_local_extent(&b->base, nullptr, &e);
      // Picks the edge that stays fixed: the minimum for direction 1, the maximum for -1, the
      // block's own zero otherwise. With x from 10 to 50, direction 1 and a scale of 2, the anchor
      // is 10, so 10 stays and 50 goes to 90.
      const vector a = {direction[0] == 1 ? e.min_x : direction[0] == -1 ? e.max_x : 0,
                        direction[1] == 1 ? e.min_y : direction[1] == -1 ? e.max_y : 0, 0};
      matrix there, back, step, scaled, m;
      translate_matrix(there, -a.x, -a.y, -a.z);
      translate_matrix(back, a.x, a.y, a.z);
      matrix_mult(there, scale, step);
      matrix_mult(step, back, scaled);
      matrix_mult(scaled, geometry(b).local, m);
      // The sign is kept, so a mirrored block stays mirrored: 0.00001 becomes 0.00015 and -0.00001
      // becomes -0.00015.
      for (int i : {0, 5})
        if (std::fabs(m[i]) < kSmallestScale) m[i] = std::copysign(kSmallestScale, m[i]);
      begin_preview(kept, b, m);
    });
  });
}

int titler_transform_draw_edit_window(object* o, void*, void* record, void*) {
  const auto* move = static_cast<const float*>(record);
  if (!move) return 0;
  return agent_redraw(o, block_drawing::with_outline_off, [&](titler* t, std::vector<preview>& kept) {
    each_selected_block(t, [&](text_block* b) {
      matrix m;
      // The move comes after the block's own transform, while the scale redraw puts its step
      // before it. Swapping the operands would move the block along its own turned axes.
      matrix_mult(geometry(b).local, move, m);
      begin_preview(kept, b, m);
    });
  });
}

int titler_drag_draw_edit_window(object* o, void* sender, void* record, void*) {
  demon_next_do(static_cast<demon*>(o), sender, static_cast<event*>(record));
  return agent_redraw(o, block_drawing::with_outline_off, no_previews);
}

int titler_moves_draw_edit_window(object* o, void* sender, void* record, void*) {
  demon_next_do(static_cast<demon*>(o), sender, static_cast<event*>(record));
  return agent_redraw(o, block_drawing::plain, no_previews);
}

void titler_choose_edit_window_draw(int procedure) {
  // The argument indexes this table, so its order is part of the interface: 0 moves, 1 transform,
  // 2 rotate, 3 scale, 4 drag. A number outside it leaves the present procedure in place.
  static const method kDraws[] = {titler_moves_draw_edit_window, titler_transform_draw_edit_window,
                                  titler_rotate_draw_edit_window, titler_scale_draw_edit_window,
                                  titler_drag_draw_edit_window};
  if (procedure < 0 || procedure >= static_cast<int>(std::size(kDraws))) return;
  if (!the_titler || !the_titler->event_demon) return;
  area(the_titler)->procedures[kGenDraw] = kDraws[procedure];
}

// ---- the keyframer's button and the agents' enable ----

int titler_select_keyframe_agent(object* o, void* sender, void* record, void* extra) {
  auto* ed = static_cast<demon*>(o);
  titler* t = titler_of_event_demon(o);
  if (!ed) return 0;
  // Stays set during the whole selection, so a new way out of the code below must also pass the
  // reset at the end.
  set_titler_selecting_moves_block(255);
  if (demon* under = ed->kid_under_cursor) {
    // The generic handling runs first, so the agent has dealt with the click before the keyframe
    // data is updated for its block.
    demon_generic(o, sender, record, extra);
    if (block_agent_data* d = block_agent_data_of(under)) update_object_keyframe_data(obj(d->block), 1);
  } else {
    for (demon* k = ed->first_kid; k; k = k->next_sibling) {
      send_message(k, kMsgAgentDeselect);
      if (block_agent_data* d = block_agent_data_of(k)) set_selected(d->block, 0);
    }
    // A click beside all agents makes the camera the object whose keyframe data is updated.
    if (t && t->edit_camera) update_object_keyframe_data(&t->edit_camera->base.header, 0);
    send_message(ed, kMsgDraw);
  }
  set_titler_selecting_moves_block(0);
  return 0;
}

void titler_disable_blocks(titler* t) {
  if (!t) return;
  if (generic_demon* ed = area(t)) {
    ed->procedures[kGenB1Down] = nullptr;
    for (demon* k = ed->first_kid; k; k = k->next_sibling) send_message(k, kMsgAgentDeselect);
  }
  set_agents_enabled(t, 0);
  each_block(t, [&](text_block* b) {
    // Done after the agents were deselected, so that the current block ends up as the one
    // selected.
    set_selected(b, b == t->current_block ? 1 : 0);
    text_block_outline_off(b);
  });
  push_motion_control_menu();
  push_numeric_control_menu();
  push_keyframe_edit_menu();
  destroy_keyframer_tangent_agents(1);
}

// Gives the agents and the outlines back; the selection made by titler_disable_blocks stays as it
// is.
void titler_enable_blocks(titler* t) {
  if (!t) return;
  set_agents_enabled(t, 255);
  each_block(t, [](text_block* b) { text_block_outline_on(b); });
}

}  // namespace orvane
