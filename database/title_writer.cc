/*
 * Turns the live titler state into one byte string and stores it either as a .tle title or as the
 * clear database. Records have fixed layouts and lists are preceded by their counts, so the order
 * of the writes is itself the format. Attributes are numbered first, using their refs field as
 * scratch space; blocks, lines and letters then refer to them by that number, and the field is
 * reset once the blocks are out. Camera, render target, page, moves, lights, roll and warp
 * sections follow. Both save functions get their bytes from the same builder and differ in how
 * they store them and report failure.
 */
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/object.h"
#include "core/output_file.h"
#include "database/clear_database.h"
#include "database/title_file.h"
#include "database/title_parse.h"
#include "keyframer/keyframe_ops.h"
#include "keyframer/keyframer.h"
#include "keyframer/warp_keys.h"
#include "letters/font_object.h"
#include "letters/letter.h"
#include "render_output/render_setup.h"
#include "scene/camera.h"
#include "text/block_agent.h"
#include "text/line.h"
#include "text/motion_keyframe.h"
#include "text/style_keyframe.h"
#include "text_style/text_attribute.h"
#include "text/text_block.h"
#include "titler/editor/external_input.h"
#include "titler/editor/line_layout.h"
#include "titler/editor/titler.h"
#include "titler/tools/background.h"
#include "titler/tools/lights_section.h"
#include "widgets/dialogs/dialogs.h"

namespace orvane::title_files {

using namespace layout;

namespace {

// Empty until titler_save_clear_dbase first succeeds; a failed save leaves the earlier path in
// place.
std::string clear_path;

// Saturates instead of casting directly, because converting an out-of-range double to an integer
// is undefined. The first test is negated so that NaN, which fails every comparison, also enters
// that branch and becomes 0. For example 3e9 gives INT32_MAX and 2.9 gives 2.
int32_t to_i32(double v) {
  if (!(v > -2147483648.0)) return std::isnan(v) ? 0 : INT32_MIN;
  if (v >= 2147483647.0) return INT32_MAX;
  return static_cast<int32_t>(v);
}

// Reads the index that tag_attributes left in refs, so it is an attribute index only between
// tag_attributes and untag_attributes. Null gives -1, the same value an unused attribute carries.
int32_t tag_of(const void* attribute) {
  return attribute ? static_cast<const object*>(attribute)->refs : -1;
}

void vec(tle_out& out, const vector& v) {
  out.f64(v.x);
  out.f64(v.y);
  out.f64(v.z);
}

void state_out(tle_out& out, const transform_state& s, const vector& origin) {
  vec(out, s.position);
  vec(out, s.forward);
  vec(out, s.up);
  out.f64(s.angle);
  vec(out, s.scale);
  vec(out, origin);
}

// A file: it collects what the stdio writers of other sections write.
template <typename F>
bool stdio_section(tle_out& out, F write) {
  char* data = nullptr;
  size_t size = 0;
  std::FILE* f = open_memstream(&data, &size);
  if (!f) return false;
  const bool ok = write(f);
  // The memory stream settles data and size only on a flush or close, so the close has to come
  // before the append. The buffer then belongs to this function and is freed here.
  const bool closed = std::fclose(f) == 0;
  if (data) out.bytes.append(data, size);
  std::free(data);
  return ok && closed;
}

// Needs a list that ends in null; a null head counts as 0, which lets callers write a zero count
// for an object without keyframes.
template <typename T>
int list_length(const T* head) {
  int n = 0;
  for (const T* k = head; k; k = k->next) ++n;
  return n;
}

void titler_letter_out(letter* l, tle_out& out) {
  titler_3d_object_out(&l->base, out);
  const size_t start = out.bytes.size();
  out.i32(l->character_code);
  out.i32(external_character_index(l->external_character));
  for (const float* rect : {l->fill_uv_rect, l->outline_uv_rect, l->dropshadow_uv_rect}) {
    if (rect) {
      // A present rect and a missing one both take six doubles, so the fields after it stay at the
      // same offsets. The letter part adds up to 8 + 3 * 48 + 16 = 168 bytes.
      out.floats(rect, 6);
    } else {
      out.f64(0);
      out.f64(0);
      out.f64(0);
      out.f64(1);
      out.f64(1);
      out.f64(0);
    }
  }
  out.f64(l->advance_scale);
  out.f64(l->vertical_offset);
  out.pad_to(start, 168);
}

void titler_line_out(text_line* line, tle_out& out) {
  titler_3d_object_out(&line->base.base, out);
  int n = 0;
  // The count goes ahead of the letters, hence two walks over the line. Both must use the same
  // traversal or the count would not match the records that follow.
  for (letter* l = first(line); l; l = next_in_line(line, l)) ++n;
  out.f64(line->left_offset);
  out.i32(n);
  out.zeros(4);
  for (letter* l = first(line); l; l = next_in_line(line, l)) titler_letter_out(l, out);
}

// The two states take 16 doubles each, so the record is 40 + 2 * 128 + 48 + 8 = 352 bytes and the
// final pad adds nothing. A new field would therefore overrun the record size.
void titler_object_keyframe_out(const object_keyframe* k, tle_out& out) {
  const size_t start = out.bytes.size();
  out.i32(k->spare1);
  out.i32(k->time);
  out.i32(k->spare2);
  out.zeros(4);
  out.f64(k->start_rate);
  out.f64(k->end_rate);
  out.f32(k->speed);
  out.i32(k->auto_speed);
  state_out(out, k->state, k->local_origin);
  state_out(out, k->path_state, k->path_origin);
  vec(out, k->start_tangent);
  vec(out, k->end_tangent);
  out.i32(k->auto_start_tangent);
  out.i32(k->auto_end_tangent);
  out.pad_to(start, 352);
}

void titler_style_keyframe_out(const style_keyframe* k, tle_out& out) {
  for (int i = 0; i < 3; ++i) out.i32(k->unset[i]);
  out.zeros(4);
  titler_surface_out(&k->surface, out);
  out.i32(k->time);
  out.zeros(4);
}

void titler_block_out(text_block* b, tle_out& out) {
  titler_3d_object_out(&b->base.base, out);
  // Measured after the 3D object record, so the 336 bytes cover only the block's own fields.
  const size_t start = out.bytes.size();
  out.zeros(256);
  out.i32(justification_of(b));
  out.zeros(4);
  // Preset to 0 so that a block which does not answer the messages still writes defined margins.
  float left = 0, right = 0;
  send_message(obj(b), kMsgBlockGetLeftMargin, nullptr, &left);
  send_message(obj(b), kMsgBlockGetRightMargin, nullptr, &right);
  out.f64(left);
  out.f64(right);
  const extent& e = b->base.base.bounds;
  vec(out, {e.min_x, e.min_y, e.min_z});
  int lines = 0;
  for (text_line* l = first_line(b); l; l = next_line(b, l)) ++lines;
  const auto* motion = static_cast<const object_keyframe*>(b->base.base.keyframes);
  out.i32(lines);
  out.i32(list_length(motion));
  out.i32(b->path_on);
  out.i32(b->path_orientation_mode);
  out.i32(b->path_open);
  out.i32(list_length(b->style_keys));
  int32_t mode = 0;
  send_message(obj(b), kMsgBlockGetGlobalSurface, nullptr, &mode);
  out.i32(mode);
  out.pad_to(start, 336);
  // Lines, motion keyframes and style keyframes follow in the order of their counts above. Each
  // loop walks the same list that was counted.
  for (text_line* l = first_line(b); l; l = next_line(b, l)) titler_line_out(l, out);
  for (const object_keyframe* k = motion; k; k = k->next) titler_object_keyframe_out(k, out);
  for (const style_keyframe* k = b->style_keys; k; k = k->next) titler_style_keyframe_out(k, out);
}

void titler_master_keyframe_out(const keyframing::master_keyframe* k, tle_out& out) {
  const size_t start = out.bytes.size();
  out.i32(k->index);
  out.i32(k->cell);
  out.i32(k->duration);
  out.zeros(4);
  vec(out, k->position);
  vec(out, k->second_vector);
  out.floats(k->window, 6);
  out.floats(k->second_window, 6);
  out.floats(k->orientation, 6);
  out.f32(k->speed);
  out.i32(k->auto_speed);
  out.pad_to(start, 216);
}

void titler_animation_info_out(tle_out& out) {
  keyframing::animation_info& a = keyframing::anim();
  // The current keyframe is stored by its index, since a pointer would mean nothing in a file; -1
  // stands for none.
  out.i32(a.current ? a.current->index : -1);
  out.i32(a.current_cell);
  out.i32(list_length(a.first));
  for (int32_t w : a.reserved) out.i32(w);
  for (const keyframing::master_keyframe* k = a.first; k; k = k->next) titler_master_keyframe_out(k, out);
}

void camera_record_out(const camera* c, tle_out& out) {
  out.f64(c->focal_length);
  out.floats(c->window, 6);
  out.i32(c->type);
  out.zeros(4);
  for (const float* m : {c->screen_to_view, c->view_to_screen, c->world_to_view, c->view_to_world}) out.floats(m, 16);
}

void titler_camera_keyframe_out(const camera_keyframe* k, tle_out& out) {
  const size_t start = out.bytes.size();
  out.i32(k->reserved0);
  out.i32(k->frame);
  out.i32(k->reserved1);
  out.zeros(4);
  out.f64(k->position_ease_start);
  out.f64(k->position_ease_end);
  vec(out, k->position);
  out.zeros(104);
  out.f64(k->window_ease_start);
  out.f64(k->window_ease_end);
  out.floats(k->window, 6);
  out.f32(k->speed);
  out.i32(k->auto_speed);
  out.pad_to(start, 232);
}

void titler_target_state_out(rendering::target_state* s, tle_out& out) {
  // Changes the live target state, not just the output: the disk format replaces the state's own
  // format_index on each save. This is why s is not const.
  s->format_index = s->disk.format_index;
  const size_t start = out.bytes.size();
  out.i32(s->kind);
  out.i16(s->field_rendering);
  out.i16(s->matte_file);
  out.i16(s->make_reel);
  out.i16(s->full_size);
  out.zeros(4);
  out.f64(s->feedback);
  out.text(s->reel_name, 1024);
  out.i32(s->window_width);
  out.i32(s->window_height);
  out.i32(s->window_origin[0]);
  out.i32(s->window_origin[1]);
  out.text(s->window_script, 128);
  const rendering::render_editor_value& d = s->disk;
  out.i32(d.width);
  out.i32(d.height);
  out.i32(d.same_as_input);
  out.i32(d.start_number);
  out.text(d.directory, 1024);
  out.text(d.pattern, 256);
  out.text(d.control_script, 1024);
  out.i32(d.preset);
  out.i32(d.print_units);
  out.f32(d.print_width);
  out.f32(d.print_height);
  out.f32(d.print_resolution);
  // The resolution is written twice, as a float and then as a whole number, so 300.5 is followed
  // by 300.
  out.i32(to_i32(d.print_resolution));
  out.zeros(8);
  out.i32(d.naming_follows_format);
  out.i32(d.naming.padding);
  out.i32(d.naming.start_number);
  out.text(d.naming.prefix, 256);
  out.text(d.naming.suffix, 256);
  out.i32(d.format_index);
  out.i32(s->recorder_offset);
  out.text(s->host, 128);
  out.i32(s->recorder_model);
  out.i32(s->video_framer_offset);
  out.text(s->video_framer_script, 128);
  out.i32(s->video_framer_width);
  out.i32(s->video_framer_height);
  out.pad_to(start, 4352);
}

void titler_moves_mode_positions_out(titler* t, tle_out& out) {
  if (!t->moves_positions) {
    out.i32(0);
    return;
  }
  out.i32(1);
  // Writes one 184-byte record per live block, found or not, in the order in which
  // titler_dbase_bytes writes the blocks. Position alone ties a record to its block, so the two
  // walks must stay alike.
  for (object* b = t->block_set ? t->block_set->live : nullptr; b; b = b->next) {
    block_agent_data* found = nullptr;
    generic_agent* agent = nullptr;
    // Matches agents to the block by pointer and stops at the first hit; agents without block data
    // are passed over.
    for (object* a = t->moves_positions->live; a && !found; a = a->next) {
      block_agent_data* d = block_agent_data_of(reinterpret_cast<demon*>(a));
      if (d && obj(d->block) == b) {
        found = d;
        agent = reinterpret_cast<generic_agent*>(a);
      }
    }
    const size_t start = out.bytes.size();
    out.i16(found ? 255 : 0);
    out.zeros(6);
    if (found) {
      // The file keeps the pivot as fractions of the block's extent, which
      // the agent holds only while moves mode is off.
      vector pivot = found->pivot;
      if (!t->keyboard_mode) {
        // The conversion works in place on the agent, so the current pivot is held, the converted
        // one is copied out and the held one is put back. Without the restore, saving would alter
        // the live agent.
        const vector held = found->pivot;
        text_block_agent_parametrize_center(agent);
        pivot = found->pivot;
        found->pivot = held;
      }
      vec(out, pivot);
      vec(out, found->drag_anchor);
      out.floats(found->geometry, 16);
    }
    out.pad_to(start, 184);
  }
  camera buffer = {};
  const int kept = keyframing::keyframer_save_camera(&buffer);
  out.i32(kept);
  // A zero flag ends the section; the position and camera record exist only after a nonzero one.
  if (!kept) return;
  vec(out, buffer.base.position);
  camera_record_out(&buffer, out);
}

void titler_page_mode_out(tle_out& out) {
  out.i32(keyframing::keyframer_is_page_mode());
  out.i32(keyframing::keyframer_get_fade_time());
}

void roll_crawl_out(tle_out& out) {
  int16_t v[8];
  float durations[2];
  keyframing::keyframer_get_roll_crawl(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &durations[0],
                                       &durations[1]);
  out.i32(1);
  for (int16_t x : v) out.i16(x);
  out.f32(durations[0]);
  out.f32(durations[1]);
}

// The mesh's 40 floats as the file's 40 doubles.
void mesh_state_to_file_mesh_state(const warp_mesh_state* m, tle_out& out) {
  // Reads the struct as a plain run of floats, so warp_mesh_state must begin with 40 of them and
  // no padding between.
  out.floats(reinterpret_cast<const float*>(m), 40);
}

void warp_mesh_out(tle_out& out) {
  out.i32(keyframing::inq_warp_mesh_on_text_mode() ? 1 : 0);
  mesh_state_to_file_mesh_state(keyframing::keyframer_get_warp_mesh_state(), out);
  const keyframing::warp_keyframe* keys = keyframing::keyframer_get_warp_mesh_keyframe_list();
  out.i32(list_length(keys));
  for (const keyframing::warp_keyframe* k = keys; k; k = k->next) {
    mesh_state_to_file_mesh_state(&k->mesh, out);
    out.i32(k->cell);
    out.zeros(4);
  }
}

// Numbers the used attributes 0, 1, 2 and so on in list order and marks the rest -1, then writes
// the used ones in that same order. With three attributes of which the second is unused, refs
// become 0, -1, 1 and the count is 2. It must run before any record that calls tag_of for an
// attribute.
void tag_attributes(titler* t, tle_out& out) {
  int16_t next = 0;
  for (object* a = t->attribute_set ? t->attribute_set->live : nullptr; a; a = a->next)
    a->refs = text_attribute_is_used(reinterpret_cast<text_attribute*>(a), t) ? next++ : -1;
  out.i32(next);
  for (object* o = t->attribute_set ? t->attribute_set->live : nullptr; o; o = o->next) {
    if (o->refs < 0) continue;
    auto* a = reinterpret_cast<text_attribute*>(o);
    out.f64(a->point_size);
    // Starts zeroed so that an attribute without a font writes an empty name, and the last byte is
    // forced to zero so a long name still ends inside the buffer.
    char name[256] = {};
    if (a->font) send_message(&a->font->base.header, kMsgGetName, nullptr, name);
    name[255] = 0;
    out.text(name, 256);
    titler_surface_out(&a->surface, out);
  }
}

// Ends the numbering: refs becomes 1 on every live attribute, whatever it held before tagging.
// Calling it before the blocks are written would make them all point at index 1.
void untag_attributes(titler* t) {
  for (object* a = t->attribute_set ? t->attribute_set->live : nullptr; a; a = a->next) a->refs = 1;
}

}  // namespace

// Does for a single object what untag_attributes does for the whole set; null is ignored.
void titler_untag_object(object* o) {
  if (o) o->refs = 1;
}

void titler_surface_color_out(const surface_color* c, tle_out& out) {
  const size_t start = out.bytes.size();
  const image_state& s = c->image_source;
  out.i32(c->mode);
  out.zeros(4);
  out.floats(c->constant, 4);
  out.floats(c->corners, 12);
  out.i32(s.machine);
  out.i32(s.format);
  out.zeros(4);
  out.i32(s.start);
  out.i32(s.length);
  // The machine number indexes the script table, so it is range-checked first. A value such as -1
  // writes an empty script in the same 128-byte field, and the paths after it keep their offsets.
  out.text(s.machine >= 0 && s.machine < kImageStateScripts ? s.scripts[s.machine] : "", 128);
  out.text(s.path, 1024);
  out.text(s.pattern, 1024);
  out.text(s.host, 32);
  out.i32(s.recorder_kind);
  out.i32(c->map_extent);
  out.pad_to(start, 2376);
}

void titler_reflectance_out(const reflectance* r, tle_out& out) { out.floats(r->values, 9); }

// Three colour records of 2376 bytes make 7128, and the remaining fields plus the end padding
// bring the surface to 7504. The zero runs after the 16-bit fields keep the doubles on 8-byte
// offsets.
void titler_surface_out(const surface* s, tle_out& out) {
  const size_t start = out.bytes.size();
  out.i16(s->head1);
  out.i16(s->head2);
  out.zeros(4);
  titler_surface_color_out(&s->fill.color, out);
  titler_reflectance_out(&s->fill.reflectance, out);
  out.floats(s->fill.transparency, 3);
  out.i16(s->fill.key_alpha);
  out.zeros(6);
  titler_surface_color_out(&s->outline.color, out);
  titler_reflectance_out(&s->outline.reflectance, out);
  out.floats(s->outline.transparency, 3);
  out.f64(s->outline.thickness);
  out.i16(s->outline.bevel);
  out.zeros(6);
  out.f64(s->outline.bevel_angle1);
  out.f64(s->outline.bevel_angle2);
  out.i16(s->outline.key_alpha);
  out.zeros(6);
  titler_surface_color_out(&s->dropshadow.color, out);
  titler_reflectance_out(&s->dropshadow.reflectance, out);
  out.floats(s->dropshadow.transparency, 3);
  out.floats(s->dropshadow.offset, 3);
  out.i16(s->dropshadow.soft_shadow_on);
  out.i16(s->dropshadow.key_alpha);
  out.pad_to(start, 7504);
}

void titler_3d_object_out(const object3d* o, tle_out& out) {
  vec(out, o->position);
  vec(out, o->scale);
  vec(out, o->forward);
  vec(out, o->up);
  out.floats(o->local, 16);
  // Stores the attribute's number rather than its address; -1 means no attribute.
  out.i32(tag_of(o->attributes));
  out.zeros(4);
}

void titler_camera_out(camera* c, tle_out& out) {
  titler_3d_object_out(&c->base, out);
  camera_record_out(c, out);
  const auto* keys = static_cast<const camera_keyframe*>(c->base.keyframes);
  out.i32(list_length(keys));
  for (const camera_keyframe* k = keys; k; k = k->next) titler_camera_keyframe_out(k, out);
}

// More than a query. The current attribute and those held by letters or blocks count as used. One
// held only by a line does not: that line is sent its first letter's attributes instead, and the
// answer is 0. An empty line has no letter to take them from and is left alone.
int text_attribute_is_used(text_attribute* a, titler* t) {
  if (a == t->current_attribute) return 1;
  for (set* s : {t->letter_set, t->block_set})
    for (object* o = s ? s->live : nullptr; o; o = o->next)
      if (reinterpret_cast<object3d*>(o)->attributes == a) return 1;
  for (object* o = t->line_set ? t->line_set->live : nullptr; o; o = o->next) {
    auto* line = reinterpret_cast<text_line*>(o);
    if (line->base.base.attributes != a) continue;
    if (letter* l = first(line)) send_message(obj(line), kMsgSetAttributes, nullptr, l->base.attributes);
  }
  return 0;
}

// Builds the complete file image in memory. With clear set, the background block's mode and key
// count are written as 0 and the closing warp mesh section is left out. It is not free of side
// effects: attributes are renumbered and reset, lines may be sent new attributes, and the target
// state's format index is updated.
std::string titler_dbase_bytes(titler* t, bool clear) {
  tle_out out;
  out.text(tle_version_lines[kTle23], kTleHeaderSize);
  tag_attributes(t, out);
  int blocks = 0;
  for (object* b = t->block_set ? t->block_set->live : nullptr; b; b = b->next) ++blocks;
  out.i32(blocks);
  for (object* b = t->block_set ? t->block_set->live : nullptr; b; b = b->next)
    titler_block_out(reinterpret_cast<text_block*>(b), out);
  titler_animation_info_out(out);
  untag_attributes(t);

  titler_surface_color_out(&rendering::get_background_surface()->color, out);
  text_block* bg = clear ? nullptr : titler_background_text_block(t);
  int32_t bg_mode = 0;
  if (bg) send_message(obj(bg), kMsgBlockGetGlobalSurface, nullptr, &bg_mode);
  out.i32(bg_mode);
  out.i32(bg ? list_length(bg->style_keys) : 0);
  for (const style_keyframe* k = bg ? bg->style_keys : nullptr; k; k = k->next) titler_style_keyframe_out(k, out);

  if (t->edit_camera) {
    // A roll or crawl has the camera somewhere on its path: the file keeps
    // where the title stands, from which a load runs the same path again.
    vector still = {};
    if (keyframing::keyframer_still_camera_position(&still)) {
      camera placed;
      // Works on a byte copy so the live camera stays where the roll has it. The copy still points
      // at the same keyframes, so they are written as usual, and the transforms are set again
      // after the position changes.
      std::memcpy(static_cast<void*>(&placed), t->edit_camera, sizeof(camera));
      placed.base.position = still;
      set_camera_transforms(&placed);
      titler_camera_out(&placed, out);
    } else {
      titler_camera_out(t->edit_camera, out);
    }
  } else {
    // Without an edit camera a zeroed one is written, with attribute -1 and no keyframes, so the
    // sections after it still follow a camera record.
    camera none = {};
    titler_camera_out(&none, out);
  }
  titler_target_state_out(rendering::get_target_state(), out);
  titler_page_mode_out(out);
  titler_moves_mode_positions_out(t, out);
  stdio_section(out, [](std::FILE* f) { return write_lights_section(f, kLightsKeyed) == 1; });
  roll_crawl_out(out);
  int paths = 0;
  keyframing::get_keyframer_motion_path_on_off(&paths);
  out.i32(paths);
  out.i16(t->grid_snap);
  out.i16(t->grid_draw);
  out.i16(t->rotation_snap);
  out.f32(t->grid_size);
  out.i32(to_i32(t->rotation_step));
  stdio_section(out, [t](std::FILE* f) { return titler_save_external_character_data(t, f) == 0; });
  if (!clear) warp_mesh_out(out);
  // The bytes are a member of a local object, which a plain return would copy; the move hands over
  // the buffer.
  return std::move(out.bytes);
}

namespace {

void hide_save_browser(titler* t) {
  if (t->save_titles_tool && t->save_titles_tool->parent) send_message(t->save_titles_tool->parent, kMsgPush);
}

}  // namespace

// Returns 1 on success and 0 on any failure, including a missing titler, current block or name.
// The bytes are built before the file is opened, and the commit runs only if the write succeeded.
int titler_save_dbase(titler* t, const char* name) {
  if (!t || !t->current_block || !name) return 0;
  const std::string path = std::string(name) + ".tle";
  const std::string bytes = titler_dbase_bytes(t, false);
  output_file f;
  if (!open_output_file(f, path)) {
    message(("Could not open " + path + "\n").c_str());
    return 0;
  }
  if (!write_output_file(f, bytes) || !commit_output_file(f)) {
    message(("Could not write " + path).c_str());
    return 0;
  }
  hide_save_browser(t);
  return 1;
}

// Unlike titler_save_dbase, returns 0 both on success and when there is no titler or current
// block, and -1 on failure, with the reason on stderr.
int titler_save_clear_dbase(titler* t) {
  if (!t || !t->current_block) return 0;
  std::string path, why;
  if (clear_database_path(&path, &why) != 0) {
    std::fputs(why.c_str(), stderr);
    if (why.empty() || why.back() != '\n') std::fputc('\n', stderr);
    return -1;
  }
  // The test short-circuits: when the file at that path can be reused, no bytes are built and
  // nothing is written.
  if (!clear_database_reusable(path) && !create_clear_database(path, titler_dbase_bytes(t, true), &why)) {
    std::fputs(why.c_str(), stderr);
    return -1;
  }
  clear_path = path;
  hide_save_browser(t);
  return 0;
}

// Returns a reference to the shared string, so a later successful clear save changes what the
// caller sees; copy it to keep the old value.
const std::string& titler_clear_dbase_path() { return clear_path; }

}  // namespace orvane::title_files
