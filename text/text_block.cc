/*
 * Builds the text block class on top of the container class, creates and destroys blocks, and
 * answers the messages for name, position, margins, justification and the surface switch. Creation
 * sets up the class and its default set on first use; the slot table then routes messages to the
 * handlers here and in the motion, style and render code. Margins are separate objects reached by
 * messages, so a move of the block has to carry them along. Destruction goes from the inside out:
 * margins, letters and key lists first, then the container's own teardown.
 */
#include "text/text_block.h"

#include <cstddef>
#include <cstring>

#include "letters/display_lists.h"
#include "letters/letter.h"
#include "letters/services.h"
#include "text/render_channels.h"
#include "scene/maps.h"
#include "text/margin.h"
#include "text/motion_keyframe.h"
#include "text/motion_path.h"
#include "text/style_keyframe.h"
#include "text_style/text_attribute.h"
#include "text/line.h"

namespace orvane {

object_class* Text_Block_Class = nullptr;
set* Text_Block_Set = nullptr;

namespace {

text_block* self_of(object* o) { return reinterpret_cast<text_block*>(o); }

// Handed to create_object3d_prepared as its reset step. It zeroes everything from block_font to
// the end of the struct, so a field added after block_font starts at zero, while one placed before
// it needs a line of its own.
void reset_block_fields(object3d* o, const void*) {
  text_block* b = reinterpret_cast<text_block*>(o);
  b->base.children = nullptr;
  b->base.cursor = nullptr;
  std::memset(reinterpret_cast<char*>(b) + offsetof(text_block, block_font), 0,
              sizeof(text_block) - offsetof(text_block, block_font));
}

void move_by(object3d* o, const vector& delta) {
  if (!o) return;
  vector p = {};
  send_message(&o->header, kMsgGetPosition, nullptr, &p);
  vector_add(&p, &delta, &p);
  send_message(&o->header, kMsgSetPosition, nullptr, &p);
}

float margin_x(object3d* margin) {
  if (!margin) return 0.0f;
  vector p = {};
  send_message(&margin->header, kMsgGetPosition, nullptr, &p);
  return p.x;
}

// The position is read first so that y and z survive; x alone is replaced.
void set_margin_x(text_block* b, object3d* margin, double x) {
  if (!margin) return;
  vector p = {};
  send_message(&margin->header, kMsgGetPosition, nullptr, &p);
  p.x = static_cast<float>(x);
  send_message(&margin->header, kMsgSetPosition, b, &p);
}

// The letters go with their block. Each leaves its line before it is
// destroyed, so the line's array never holds a freed letter.
void destroy_line_letters(text_line* line) {
  // Takes letters from the end of the array. The loop ends only because the line's kMsgDelete
  // lowers letter_count, so that message must go out before the letter is destroyed.
  while (line->letter_count > 0) {
    letter* l = static_cast<letter*>(line->letters[line->letter_count - 1]);
    send_message(&line->base.base.header, kMsgDelete, nullptr, l);
    send_message(&l->base.header, kMsgDestroy);
  }
}

}  // namespace

object_class* create_text_block_class() {
  // Also makes the shared container record named as the superclass.
  object_class* cls = create_container_class();
  if (cls) init_text_block_class(cls);
  return cls;
}

// Slots not set here keep what create_container_class put in them. A handler that overrides one
// has to call the container's version itself where it still needs it, as destroy and set position
// do.
void init_text_block_class(object_class* cls) {
  cls->superclass = Container_Class;
  cls->slots[kMsgDestroy] = text_block_destroy;
  cls->slots[kMsgGetName] = text_block_get_name;
  cls->slots[kMsgSetName] = text_block_set_name;
  cls->slots[kMsgSetPosition] = text_block_set_position;
  cls->slots[kMsgSetOrientation] = text_block_set_orientation;
  cls->slots[kMsgBlockGetLeftMargin] = text_block_get_left_margin;
  cls->slots[kMsgBlockSetLeftMargin] = text_block_set_left_margin;
  cls->slots[kMsgBlockGetRightMargin] = text_block_get_right_margin;
  cls->slots[kMsgBlockSetRightMargin] = text_block_set_right_margin;
  cls->slots[kMsgBlockSetJustification] = text_block_set_justification;
  cls->slots[kMsgBlockGetJustification] = text_block_get_justification;
  cls->slots[kMsgDraw] = text_block_draw;
  cls->slots[kMsgHilite] = text_block_hilite_extent;
  cls->slots[kMsgGetExtent] = text_block_get_extent;
  cls->slots[kMsgAddKeyframe] = text_block_add_keyframe;
  cls->slots[kMsgDeleteKeyframe] = text_block_del_keyframe;
  cls->slots[kMsgInterpolateKeyframe] = text_block_int_keyframe;
  cls->slots[kMsgResetKeyframe] = text_block_change_time_keyframe;
  cls->slots[kMsgDehilite] = text_block_draw_extent;
  cls->slots[kMsgDrawExtent] = text_block_draw_extent;
  cls->slots[kMsgSetKeyframeSpeed] = text_block_set_keyframe_speed;
  cls->slots[kMsgGetKeyframeSpeed] = text_block_get_keyframe_speed;
  cls->slots[kMsgSetAutoKeyframeSpeed] = text_block_set_auto_keyframe_speed;
  cls->slots[kMsgGetAutoKeyframeSpeed] = text_block_get_auto_keyframe_speed;
  cls->slots[kMsgGetOnKeyframe] = text_block_get_on_keyframe;
  cls->slots[kMsgBlockFirstLetter] = text_block_first_letter;
  cls->slots[kMsgBlockLastLetter] = text_block_last_letter;
  cls->slots[kMsgBlockNextLetter] = text_block_next_letter;
  cls->slots[kMsgBlockPrevLetter] = text_block_prev_letter;
  cls->slots[kMsgBlockAddStyleKeyframe] = text_block_add_style_keyframe;
  cls->slots[kMsgBlockDelStyleKeyframe] = text_block_del_style_keyframe;
  cls->slots[kMsgBlockChangeTimeStyleKeyframe] = text_block_change_time_style_keyframe;
  cls->slots[kMsgBlockGetOnStyleKeyframe] = text_block_get_on_style_keyframe;
  cls->slots[kMsgBlockCopyStyle] = text_block_copy_style;
  cls->slots[kMsgBlockPasteStyle] = text_block_paste_style;
  cls->slots[kMsgBlockGetGlobalSurface] = text_block_get_global_surface;
  cls->slots[kMsgBlockSetGlobalSurface] = text_block_set_global_surface;
  cls->slots[kMsgGetAngle] = text_block_get_angle;
  cls->slots[kMsgBlockSetMotionPath] = text_block_set_motion_path;
  cls->slots[kMsgBlockGetMotionPath] = text_block_get_motion_path;
  cls->slots[kMsgBlockGetMotionPathTangents] = text_block_get_motion_path_tangents;
  cls->slots[kMsgBlockSetMotionPathTangents] = text_block_set_motion_path_tangents;
  cls->slots[kMsgBlockGetMotionPathOriMode] = text_block_get_motion_path_ori_mode;
  cls->slots[kMsgBlockSetMotionPathOriMode] = text_block_set_motion_path_ori_mode;
  cls->slots[kMsgBlockReverseMotionPath] = text_block_reverse_motion_path;
  cls->slots[kMsgBlockGetMotionPathOpen] = text_block_get_motion_path_open;
  cls->slots[kMsgBlockSetMotionPathOpen] = text_block_set_motion_path_open;
  cls->slots[kMsgRender] = text_block_render;
  install_text_block_services_for_letters();
  set_class_name(cls, "Text Block ");
}

text_block* create_text_block(set* s, void*, orvane::font* block_font, object3d* parent, const vector* anchor,
                              double left_margin, double right_margin, int justification,
                              text_attribute* attribute) {
  if (!Text_Block_Class) {
    Text_Block_Class = create_text_block_class();
    register_class_globals(&Text_Block_Class, &Text_Block_Set);
  }
  // Tested apart from the class, so a set that could not be made is tried again on the next call.
  if (!Text_Block_Set && Text_Block_Class)
    Text_Block_Set = create_set(sizeof(text_block), 10, 10, Text_Block_Class);
  if (!s) s = Text_Block_Set;
  if (!s) return nullptr;
  r_set_map_interp_function(text_block_get_pixel_color);
  // Interpolation writes the blended surface into the block's own attribute, so two blocks sharing
  // one would overwrite each other's look. If a block in this set already uses it, the new block
  // gets a duplicate with the same owner, size, font and surface. The search runs before the new
  // block exists, so it cannot match itself.
  if (attribute) {
    for (object* o = get_first_object(s); o; o = get_next_object(s))
      if (reinterpret_cast<object3d*>(o)->attributes == attribute) {
        attribute = create_text_attribute(attribute->header.owner, nullptr, attribute->point_size,
                                          attribute->font, &attribute->surface);
        break;
      }
  }
  object3d* o = create_object3d_prepared(s, parent, nullptr, nullptr, nullptr, attribute, reset_block_fields,
                                         nullptr);
  if (!o) return nullptr;
  text_block* b = reinterpret_cast<text_block*>(o);
  // The anchor goes into the low corner of the bounds; the position is not set from it.
  if (anchor) {
    o->bounds.min_x = anchor->x;
    o->bounds.min_y = anchor->y;
    o->bounds.min_z = anchor->z;
  }
  b->block_font = block_font;
  // -1 means no display list, and the reset step left 0 here, which destroy would take for a real
  // list.
  b->display_list = -1;
  b->left_margin = &create_margin(nullptr, o, static_cast<float>(left_margin), 0)->base;
  b->right_margin = &create_margin(nullptr, o, static_cast<float>(right_margin), 0)->base;
  b->justification = justification;
  b->path_on = 0;
  b->path_orientation_mode = 0;
  b->path_open = 1;
  b->drag_offset = {0, 0, 0};
  std::strcpy(b->block_name, "unamed");
  return b;
}

// The order matters: margins, letters and keys are reached through the block's fields, so they go
// while those are intact, and container_destroy comes last.
int text_block_destroy(object* self, void* sender, void* argument, void* extra) {
  text_block* b = self_of(self);
  keyframer_forget_object(self);
  if (b->display_list != -1) gl_delete_obj(b->display_list);
  b->display_list = -1;
  if (b->left_margin) send_message(&b->left_margin->header, kMsgDestroy, b, nullptr);
  if (b->right_margin) send_message(&b->right_margin->header, kMsgDestroy, b, nullptr);
  // Cleared so that no later step of the teardown can send a message to a destroyed margin.
  b->left_margin = b->right_margin = nullptr;
  // Lines are recognised by their destroy handler, so children of other classes are passed over.
  // The lines themselves stay linked here, which keeps l->next valid during the walk.
  for (link* l = b->base.children; l; l = l->next)
    if (l->object && l->object->cls->slots[kMsgDestroy] == text_line_destroy)
      destroy_line_letters(reinterpret_cast<text_line*>(l->object));
  // The block owns both key lists.
  text_block_free_motion_keyframes(b);
  text_block_free_style_keyframes(b);
  // The walk takes each link off before its line goes, so the line's own
  // delete (62) finds nothing left to retire.
  return container_destroy(self, sender, argument, extra);
}

// Copies the whole fixed-size field, however short the name, so the caller's buffer must hold
// kBlockNameSize bytes.
int text_block_get_name(object* self, void*, void* argument, void*) {
  if (argument) std::memcpy(argument, self_of(self)->block_name, kBlockNameSize);
  return 0;
}

int text_block_set_name(object* self, void*, void* argument, void*) {
  if (!argument) return 0;
  text_block* b = self_of(self);
  const char* text = static_cast<const char*>(argument);
  // Looks at no more than kBlockNameSize - 1 characters, which leaves room for the terminator; a
  // longer name loses its tail.
  const size_t n = strnlen(text, kBlockNameSize - 1);
  std::memcpy(b->block_name, text, n);
  b->block_name[n] = '\0';
  return 0;
}

int text_block_set_position(object* self, void* sender, void* argument, void* extra) {
  if (!argument) return 0;
  text_block* b = self_of(self);
  const vector to = *static_cast<const vector*>(argument);
  vector delta;
  // Taken before the container changes the position, or the delta would come out as zero. A block
  // going from x 10 to x 25 shifts both margins by 15, so the distance between them stays the
  // same.
  vector_subtract(&to, &b->base.base.position, &delta);
  vector p = to;
  container_set_position(self, sender, &p, extra);
  move_by(b->left_margin, delta);
  move_by(b->right_margin, delta);
  return 0;
}

int text_block_set_orientation(object* self, void* sender, void* argument, void* extra) {
  // The margins stay where they are; the layout reads only their x.
  return object3d_set_orientation(self, sender, argument, extra);
}

// The result is a float, yet the matching setter reads a double, so the two cannot share one
// variable. A missing margin reads as 0. The right margin's pair works the same way.
int text_block_get_left_margin(object* self, void*, void* argument, void*) {
  if (argument) *static_cast<float*>(argument) = margin_x(self_of(self)->left_margin);
  return 0;
}

int text_block_set_left_margin(object* self, void*, void* argument, void*) {
  if (argument) set_margin_x(self_of(self), self_of(self)->left_margin, *static_cast<const double*>(argument));
  return 0;
}

int text_block_get_right_margin(object* self, void*, void* argument, void*) {
  if (argument) *static_cast<float*>(argument) = margin_x(self_of(self)->right_margin);
  return 0;
}

int text_block_set_right_margin(object* self, void*, void* argument, void*) {
  if (argument) set_margin_x(self_of(self), self_of(self)->right_margin, *static_cast<const double*>(argument));
  return 0;
}

// An unchanged value returns early and leaves the lines alone. Otherwise the new value is stored
// first and each line is then laid out again.
int text_block_set_justification(object* self, void*, void* argument, void*) {
  if (!argument) return 0;
  text_block* b = self_of(self);
  const int value = *static_cast<const int*>(argument);
  if (value == b->justification) return 0;
  b->justification = value;
  object* line = nullptr;
  send_message(self, kMsgGetFirst, nullptr, &line);
  while (line) {
    double zero = 0.0;
    // The offset goes back to zero before the line is justified, so a shift from the former
    // justification is not carried over. The value is passed as the address of a double.
    send_message(line, kMsgLineSetLeftOffset, nullptr, &zero);
    send_message(line, kMsgLineJustify, nullptr, nullptr);
    // line goes in as the current line and comes back as the next one; the walk ends when it comes
    // back null.
    send_message(self, kMsgGetNext, nullptr, &line);
  }
  return 0;
}

int text_block_get_justification(object* self, void*, void* argument, void*) {
  if (argument) *static_cast<int*>(argument) = self_of(self)->justification;
  return 0;
}

int text_block_get_global_surface(object* self, void*, void* argument, void*) {
  if (argument) *static_cast<int32_t*>(argument) = self_of(self)->surface_switch;
  return 0;
}

// The value set here does not last by itself: adding a style key or interpolating sets the switch
// to 1, and deleting the last key sets it to 0.
int text_block_set_global_surface(object* self, void*, void* argument, void*) {
  if (argument) self_of(self)->surface_switch = *static_cast<const int32_t*>(argument);
  return 0;
}

}  // namespace orvane
