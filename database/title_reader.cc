/*
 * Loads a title file into the running titler. The bytes are read whole, the header picks the
 * version's loader, and that loader fills a tle_title; the live title is touched after this has
 * succeeded. build_title then creates the objects in dependency order: attributes first, because
 * blocks, lines and letters find theirs by tag, and blocks before the moves and external
 * characters that refer to them. A load_state carries what the steps of one load share, such as
 * image outcomes, missing fonts and the new blocks. Output size changes are deferred while
 * building and applied at the end by the two entry points, one for named titles and one for the
 * clear title.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/demon.h"
#include "core/gl.h"
#include "core/object.h"
#include "core/widget_services.h"
#include "output_format/output_resolution.h"
#include "database/title_file.h"
#include "database/title_parse.h"
#include "image/synthetic_channels.h"
#include "keyframer/keyframe_ops.h"
#include "keyframer/keyframer.h"
#include "keyframer/warp_keys.h"
#include "letters/font_object.h"
#include "letters/letter.h"
#include "letters/letter_pass_services.h"
#include "titler/editor/render_panel_services.h"
#include "letters/services.h"
#include "render_output/loaded_images.h"
#include "render_output/render_panel.h"
#include "render_output/render_setup.h"
#include "scene/agent.h"
#include "scene/camera.h"
#include "scene/transform_key.h"
#include "scene/view_demon.h"
#include "text/block_agent.h"
#include "text/line.h"
#include "text/motion_keyframe.h"
#include "text/style_keyframe.h"
#include "text_style/text_attribute.h"
#include "text/text_block.h"
#include "warp/warp.h"
#include "titler/editor/assign.h"
#include "titler/editor/external_input.h"
#include "titler/editor/keystrokes.h"
#include "titler/editor/lifecycle.h"
#include "titler/editor/line_layout.h"
#include "titler/editor/sketch_mode.h"
#include "titler/editor/titler.h"
#include "titler/editor/titler_services.h"
#include "titler/tools/background.h"
#include "titler/tools/background_dialog.h"
#include "titler/tools/light_keys.h"
#include "titler/tools/lights_section.h"
#include "widgets/dialogs/dialogs.h"

namespace orvane::title_files {

using namespace layout;
namespace kf = keyframing;
namespace rd = rendering;

namespace {

// Dialogs shown while the wait cursor is on: the operator answers with the
// normal cursor, and bringing the wait cursor back gives the program a
// current window again once the dialog's own has gone.
void say(const std::string& text) {
  gl_suspend_wait_cursor();
  message(text.c_str());
  gl_resume_wait_cursor();
}
// A refused load is said on standard error too: a run without a screen has
// nobody to read the dialog.
void refuse(const std::string& text, bool waiting = true) {
  // A newline is added just when the text lacks one, so the line on standard error ends once
  // whether or not the caller's text did.
  std::fprintf(stderr, "%s%s", text.c_str(), !text.empty() && text.back() == '\n' ? "" : "\n");
  // Callers pass false for refusals made before the wait cursor goes on, when there is no cursor
  // to suspend and resume.
  if (waiting) say(text);
  else message(text.c_str());
}
// Returns the dialog's answer as it came; confirm_scripts takes nonzero as yes.
int ask(const std::string& question) {
  gl_suspend_wait_cursor();
  const int r = ask_yes_no(question.c_str());
  gl_resume_wait_cursor();
  return r;
}

// White normally; black while the background's own colour loads.
bool error_texture_black = false;

// What the first attempt at an image key came to. With replaced set, loading succeeded but changed
// the path or pattern, and the new ones are kept here for later uses of the key; with it clear,
// loading failed. An image that loads under its own path leaves no entry.
struct alias {
  std::string key;
  bool replaced;
  std::string path, pattern;
};

// Lives for one load. The title and body pointers are borrowed from the entry point's locals,
// which must outlive it; body starts after the 256-byte header, since the spans are body offsets.
struct load_state {
  titler* t;
  const tle_title* title;
  const uint8_t* body;
  std::vector<alias> aliases;
  std::vector<std::string> reported_fonts;
  // Runs parallel to the title's block records, with null where a block could not be made, so that
  // moves_in can pair the two by index.
  std::vector<text_block*> blocks;
  // The letters' places in the external character table, resolved last.
  std::vector<std::pair<letter*, int32_t>> externals;
  // Tells the entry point to set the output size again once deferring ends.
  bool resolution_changed = false;
  // Set when a title with a target or a resolution ends at another output size than it began with;
  // the redraw right after building is then skipped.
  bool target_changed = false;
};

// The part after the last slash: "a/b/c" gives "c", and a name without a slash comes back whole.
std::string base_name(const char* name) {
  const char* slash = std::strrchr(name, '/');
  return slash ? slash + 1 : name;
}

// The buffer starts zeroed and its last byte is forced to zero, so the result ends inside it; a
// null font gives an empty name.
std::string font_name(font* f) {
  char name[256] = {};
  if (f) send_message(&f->base.header, kMsgGetName, nullptr, name);
  name[255] = 0;
  return name;
}

// An empty file is a success with no bytes; read_title_file tells that case apart later.
bool read_whole(const std::string& path, std::vector<uint8_t>* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  // In blocks: a character at a time is most of what reading a title costs.
  out->clear();
  char block[1 << 16];
  // The last, short block sets the stream's fail state but still delivers bytes, hence the gcount
  // test. A file of 70000 bytes gives 65536, then 4464 with a failed read, which are appended
  // before the break.
  while (in.read(block, sizeof block) || in.gcount() > 0) {
    out->insert(out->end(), block, block + in.gcount());
    if (!in) break;
  }
  // Reaching the end also sets the fail bit, so bad() is asked instead: it marks a real read
  // error.
  return !in.bad();
}

// While a title loads, an attribute's refs field holds its tag, the index of its record in the
// file. The entry points set -1 first, so attributes already in the set cannot match an index of
// the new file, and after_load sets 1 at the end.
void set_attribute_tags(titler* t, int16_t tag) {
  for (object* a = t->attribute_set ? t->attribute_set->live : nullptr; a; a = a->next) a->refs = tag;
}

// The first attribute with the tag, or null when the set is missing or nothing carries it.
text_attribute* titler_get_object_tag(set* s, int tag) {
  for (object* o = s ? s->live : nullptr; o; o = o->next)
    if (o->refs == tag) return reinterpret_cast<text_attribute*>(o);
  return nullptr;
}

// ---- images ----

// Made here, then the loaded-image list's like every image of a title: it
// frees them once nothing uses them.
ImageObject* listed(ImageObject* image) {
  // A null image passes straight through, so a creator's result can be wrapped without a check.
  if (image) rd::add_loaded_image(image);
  return image;
}

ImageObject* error_texture() {
  const ImageBounds one = {0, 1, 0, 1};
  const uint8_t v = error_texture_black ? 0 : 255;
  const uint8_t bytes[4] = {0, v, v, v};
  return listed(createConstantImageObject("error texture", &one, kSubtypeRGBA, bytes));
}

// Leaves the colour with an image, falling back to the error texture. The first use of a key
// really loads; a later use takes the replacement path found then, or goes directly to the error
// texture if the key failed before, so one missing image is not looked for again.
void load_image(load_state& L, surface_color* c, const std::string& key) {
  image_state& s = c->image_source;
  s.image = nullptr;
  alias* known = nullptr;
  for (alias& a : L.aliases)
    if (a.key == key) known = &a;
  if (known && known->replaced) {
    std::snprintf(s.path, sizeof s.path, "%s", known->path.c_str());
    std::snprintf(s.pattern, sizeof s.pattern, "%s", known->pattern.c_str());
    s.image = rd::load_vorn_image(&s, -1, -1, 0, nullptr);
  } else if (!known) {
    // Copies, because the loader may write a different path and pattern into the state; comparing
    // them afterwards is how a replacement is noticed.
    const std::string path = s.path, pattern = s.pattern;
    s.image = rd::load_vorn_image(&s, -1, -1, 1, nullptr);
    if (s.image && (path != s.path || pattern != s.pattern)) L.aliases.push_back({key, true, s.path, s.pattern});
  }
  if (!s.image) {
    // Recorded for new keys alone: a replacement that fails this time keeps its entry, and known
    // points into this vector, which growing could move.
    if (!known) L.aliases.push_back({key, false, {}, {}});
    s.image = error_texture();
  }
}

void load_colour(load_state& L, surface_color* c) {
  // Other modes use no file image, so the pointer is cleared instead of keeping whatever the
  // record held.
  if (c->mode != kSurfaceImage) {
    c->image_source.image = nullptr;
    return;
  }
  std::string key = c->image_source.path;
  // For versions up to kTle13 the pattern is part of the key, so path "p" with pattern "a" becomes
  // "p/a"; later versions go by the path alone.
  if (L.title->version <= kTle13) key += std::string("/") + c->image_source.pattern;
  load_image(L, c, key);
}

void load_surface(load_state& L, surface* s) {
  load_colour(L, &s->fill.color);
  load_colour(L, &s->outline.color);
  load_colour(L, &s->dropshadow.color);
}

// ---- text ----

font* find_font(load_state& L, const char* name) {
  titler* t = L.t;
  // Titles up to kTle13 must match a loaded font's whole name. Later ones compare what follows the
  // last slash, so "x/f" in the file finds a loaded "y/f".
  const bool exact = L.title->version <= kTle13;
  const std::string wanted = exact ? name : base_name(name);
  for (object* o = t->font_set ? t->font_set->live : nullptr; o; o = o->next) {
    font* f = reinterpret_cast<font*>(o);
    const std::string have = font_name(f);
    if ((exact ? have : base_name(have.c_str())) == wanted) return f;
  }
  // Reached when no loaded font matched; creation gets the full name from the file, not its
  // shortened form.
  if (font* f = create_font_object(t->font_set, name, nullptr)) return f;
  const std::string missing = base_name(name);
  // A missing font is reported once per load, however many attributes name it; the later ones fall
  // back silently.
  bool reported = false;
  for (const std::string& r : L.reported_fonts) reported = reported || r == missing;
  if (!reported) {
    L.reported_fonts.push_back(missing);
    const std::string text = "Couldn't find font " + missing + ", using " +
                             base_name(font_name(t->current_font).c_str()) + " instead.";
    say(text);
  }
  return t->current_font;
}

void attributes_in(load_state& L) {
  titler* t = L.t;
  int16_t tag = 0;
  for (const tle_attribute& r : L.title->attributes) {
    // A copy, since loading the surface writes image pointers and perhaps new paths, and the
    // title's records are const here.
    tle_attribute a = r;
    load_surface(L, &a.s);
    font* f = find_font(L, a.font);
    text_attribute* made = create_text_attribute(t->attribute_set, nullptr, a.point_size, f, &a.s);
    if (made) made->header.refs = tag;
    // Counted even when creation failed, so the following attributes still carry their own index
    // in the file.
    ++tag;
  }
}

// Works between attributes_in and after_load, while refs holds the file's indices. A tag without
// an attribute gives null, which the callers hand on to the creators.
text_attribute* attribute_for(load_state& L, int32_t tag) {
  return titler_get_object_tag(L.t->attribute_set, tag);
}

// An object as the file has it. Its position is where it was last put,
// while its matrix holds where it stands in its parent (a block moved by
// its keys leaves its lines' positions behind), so both are taken as they
// are; placing through messages would move the children once more.
void place(object3d* o, const tle_object& r) {
  o->position = r.position;
  o->scale = r.scale;
  o->forward = r.forward;
  o->up = r.up;
  // The angle follows from the up vector: up (0, 1) gives 0 and up (-1, 0) gives a quarter turn,
  // pi / 2.
  o->angle = std::atan2(-r.up.x, r.up.y);
  std::memcpy(o->local, r.local, sizeof o->local);
  object3d_touch(o);
}

// Allocated with malloc because letter_in releases a letter's rectangles with free; null when
// memory runs out.
float* rect_copy(const float* v) {
  auto* r = static_cast<float*>(std::malloc(6 * sizeof(float)));
  if (r) std::memcpy(r, v, 6 * sizeof(float));
  return r;
}

void letter_in(load_state& L, text_line* line, const tle_letter& r) {
  titler* t = L.t;
  text_attribute* a = attribute_for(L, r.o.tag);
  // The character is the low byte of the stored code: 321 becomes 65.
  letter* l = create_letter(t->letter_set, static_cast<uint8_t>(r.code & 0xFF), nullptr, &r.o.position, a);
  if (!l) return;
  const bool current = L.title->version >= kTle15;
  if (current) {
    mark_object(&l->base.header);
    // The index is kept aside until all blocks are built, when build_title resolves the whole list
    // at once.
    L.externals.push_back({l, r.external});
  }
  l->advance_scale = r.advance_scale;
  l->vertical_offset = r.vertical_offset;
  float** rects[3] = {&l->fill_uv_rect, &l->outline_uv_rect, &l->dropshadow_uv_rect};
  text_attribute* own = attribute_of(l);
  for (int part = 0; part < 3; ++part) {
    if (!r.has_rect[part]) continue;
    // The letter may have come from its creator with a rectangle already; it is freed before the
    // file's one takes its place.
    std::free(*rects[part]);
    *rects[part] = rect_copy(r.rect[part]);
    if (own) {
      surface_color* c = part == 0   ? &own->surface.fill.color
                         : part == 1 ? &own->surface.outline.color
                                     : &own->surface.dropshadow.color;
      // A part with its own rectangle in the file turns each-letter mapping into selected-letters
      // mapping. The change is made on the letter's attribute, not on the letter itself.
      if (c->map_extent == kMapEachLetter) c->map_extent = kMapSelectedLetters;
    }
  }
  // With no insertion point yet, the first letter made becomes it, along with its line; later
  // letters find next_letter set and leave it alone. The position is asked for before the letter
  // is inserted into the line.
  if (!t->next_letter) {
    t->next_letter = l;
    send_message(obj(l), kMsgGetPosition, nullptr, &t->insertion_point);
    t->current_line = line;
  }
  send_message(obj(line), kMsgInsert, last(line), l);
  // After the insert, so that the file's position and matrix overwrite whatever inserting did to
  // them.
  place(&l->base, r.o);
  titler_letter_agent(t, l);
}

void line_in(load_state& L, text_block* b, const tle_line& r) {
  titler* t = L.t;
  text_line* line = create_text_line(t->line_set, nullptr, nullptr, &r.o.position, attribute_for(L, r.o.tag));
  // A line that cannot be made takes its letters with it; the block's other lines still load.
  if (!line) return;
  line->left_offset = r.left_offset;
  // Inserted behind the block's last line, so lines keep the file's order; letters do the same
  // within their line.
  send_message(obj(b), kMsgInsert, last_line(b), line);
  place(&line->base.base, r.o);
  for (const tle_letter& l : r.letters) letter_in(L, line, l);
}

// The old layouts keep no path point: the block's middle carried by the key.
void old_path_point(text_block* b, object_keyframe* k) {
  // Measures the block's extent, so the lines and letters must be in place before the keys are
  // converted.
  extent e = {};
  text_block_get_local_extent(b, nullptr, &e);
  // The path state starts as a copy of the key's own state; just its position is replaced at the
  // end.
  k->path_state = k->state;
  k->path_origin = k->local_origin;
  matrix m;
  transform_state_to_matrix(&k->state, m);
  const float c[3] = {(e.min_x + e.max_x) / 2, (e.min_y + e.max_y) / 2, (e.min_z + e.max_z) / 2};
  vector p = {};
  // The middle is multiplied as a row vector, with the translation in elements 12 to 14. An extent
  // from 0 to 4 in x, under a key that only moves by 10, gives 2 + 10 = 12.
  p.x = c[0] * m[0] + c[1] * m[4] + c[2] * m[8] + m[12];
  p.y = c[0] * m[1] + c[1] * m[5] + c[2] * m[9] + m[13];
  p.z = c[0] * m[2] + c[1] * m[6] + c[2] * m[10] + m[14];
  k->path_state.position = p;
}

// Builds the doubly linked list in file order. The first key is stored through head, which stays
// untouched when there are no records, so the caller must have set it beforehand. If an allocation
// fails, the keys linked so far remain.
void style_keys_in(load_state& L, const std::vector<tle_style_key>& keys, style_keyframe** head) {
  style_keyframe* previous = nullptr;
  for (const tle_style_key& r : keys) {
    style_keyframe* k = alloc_style_keyframe();
    if (!k) break;
    k->time = r.time;
    std::memcpy(k->unset, r.unset, sizeof k->unset);
    k->surface = r.s;
    // Segment reuse is off while a key's images load and is set to 1 afterwards, not to what it
    // was before.
    rd::set_vorn_segment_reuse(0);
    load_surface(L, &k->surface);
    rd::set_vorn_segment_reuse(1);
    k->prev = previous;
    if (previous) previous->next = k;
    else *head = k;
    previous = k;
  }
}

text_block* block_in(load_state& L, const tle_block& r) {
  titler* t = L.t;
  // Titles up to kTle13 get fixed path settings below: path off, orientation mode 0, path open.
  const bool old = L.title->version <= kTle13;
  text_block* b = create_text_block(t->block_set, nullptr, nullptr, nullptr, &t->insertion_point, r.left_margin,
                                    r.right_margin, r.justification, attribute_for(L, r.o.tag));
  if (!b) return nullptr;
  b->path_on = old ? 0 : r.path_on;
  b->path_orientation_mode = old ? 0 : r.orientation_mode;
  b->path_open = old ? 1 : r.path_open;
  // The block's origin is kept in the minimum corner of its bounds.
  b->base.base.bounds.min_x = r.origin.x;
  b->base.base.bounds.min_y = r.origin.y;
  b->base.base.bounds.min_z = r.origin.z;
  // The first block becomes current and selected if there is no current one; the others are sent a
  // null selection and stay unselected.
  if (t->current_block) {
    send_message(obj(b), kMsgSetSelected, nullptr, nullptr);
  } else {
    t->current_block = b;
    send_message(obj(b), kMsgSetSelected, nullptr, reinterpret_cast<void*>(intptr_t{1}));
  }
  if (t->keyboard_mode) b->base.base.header.flags &= static_cast<uint16_t>(~kFlagMarginsHidden);
  else b->base.base.header.flags |= kFlagMarginsHidden;
  // Lines go in before the block is placed, so the file's placement has the last word, and before
  // the keys, since old_path_point measures them.
  for (const tle_line& l : r.lines) line_in(L, b, l);
  place(&b->base.base, r.o);
  titler_margin_agent(t, b->left_margin);
  titler_margin_agent(t, b->right_margin);
  object_keyframe* previous = nullptr;
  for (const object_keyframe& m : r.motion) {
    object_keyframe* k = alloc_object_keyframe();
    if (!k) break;
    *k = m;
    // The copied record's links mean nothing here; they are rebuilt to follow the file's order.
    k->next = nullptr;
    k->prev = previous;
    if (old) old_path_point(b, k);
    if (previous) previous->next = k;
    else b->base.base.keyframes = k;
    previous = k;
  }
  if (old) {
    b->base.base.selected = 0;
    // Needs the complete key list, so it follows the loop.
    text_block_set_tangents(b);
  } else if (previous) {
    // The block's automatic speed setting is taken from its last key; a block without keys is sent
    // nothing.
    int32_t flag = previous->auto_speed;
    send_message(obj(b), kMsgSetAutoKeyframeSpeed, nullptr, &flag);
  }
  style_keys_in(L, r.styles, &b->style_keys);
  if (!old) {
    int32_t mode = r.surface_mode;
    send_message(obj(b), kMsgBlockSetGlobalSurface, nullptr, &mode);
  }
  return b;
}

void blocks_in(load_state& L) {
  titler* t = L.t;
  // A current block for which block_first finds nothing is destroyed first, and the pointers that
  // could lead into it are cleared. The first loaded block and letter then become current. A block
  // with content stays, and the title's blocks are added beside it.
  if (t->current_block && !block_first(t->current_block)) {
    t->next_letter = nullptr;
    titler_destroy_block(t, t->current_block);
    t->current_block = nullptr;
    t->current_line = nullptr;
  }
  for (const tle_block& r : L.title->blocks) {
    text_block* b = block_in(L, r);
    // Null is stored too, to keep the indices in step with the file's blocks.
    L.blocks.push_back(b);
    if (b) make_last_object(obj(b));
  }
}

// ---- time line and camera ----

void time_line_in(load_state& L) {
  kf::animation_info& a = kf::anim();
  // The list in place is freed here, with next read before its node goes; both pointers are
  // cleared before the new keys are linked.
  for (kf::master_keyframe* k = a.first; k;) {
    kf::master_keyframe* next = k->next;
    std::free(k);
    k = next;
  }
  a.first = a.current = nullptr;
  a.current_cell = L.title->current_cell;
  std::memcpy(a.reserved, L.title->words, sizeof a.reserved);
  kf::master_keyframe* previous = nullptr;
  int n = 0;
  for (const kf::master_keyframe& r : L.title->masters) {
    kf::master_keyframe* k = kf::alloc_master_keyframe();
    if (!k) break;
    *k = r;
    k->next = nullptr;
    k->prev = previous;
    if (previous) previous->next = k;
    else a.first = k;
    previous = k;
    // Ends at the last key, in file order, whose cell is not past the current one. Keys at 0, 10
    // and 30 with current cell 12 leave the key at 10; with no such key it stays null.
    if (k->cell <= a.current_cell) a.current = k;
    ++n;
  }
  // Counts the keys really linked, which may be fewer than the records if an allocation failed.
  a.count = n;
}

// Serves both the edit camera and the temporary camera of moves_in. The target array must keep the
// order of the record's matrices.
void camera_placement_in(camera* c, const tle_camera& r) {
  c->base.position = r.position;
  c->focal_length = r.focal_length;
  std::memcpy(c->window, r.window, sizeof c->window);
  c->type = r.type;
  float* to[4] = {c->screen_to_view, c->view_to_screen, c->world_to_view, c->view_to_world};
  for (int m = 0; m < 4; ++m) std::memcpy(to[m], r.matrices[m], sizeof(matrix));
}

void add_camera_key(camera* c, const camera_keyframe& r) {
  camera_keyframe* k = alloc_camera_keyframe();
  if (!k) return;
  *k = r;
  k->next = k->prev = nullptr;
  send_message(&c->base.header, kMsgAddKeyframe, nullptr, k);
  // Written again after the message, so that the record's speed and flag stand whatever adding the
  // key did to them.
  k->speed = r.speed;
  k->auto_speed = r.auto_speed;
}

void camera_in(load_state& L) {
  titler* t = L.t;
  camera* c = t->edit_camera;
  if (!c) return;
  camera_placement_in(c, L.title->camera);
  if (t->edit_view_demon) send_message(t->edit_view_demon, kMsgViewResetSliders);
  // The title brings its whole camera animation: keys the last title had at
  // other frames would otherwise outlive it (a clear loads the clear
  // database through here too).
  while (auto* old = static_cast<camera_keyframe*>(c->base.keyframes)) {
    // Keys are deleted by frame, not by pointer, and the list head is read afresh on each round.
    send_message(&c->base.header, kMsgDeleteKeyframe, nullptr, reinterpret_cast<void*>(static_cast<intptr_t>(old->frame)));
    // If the head is still the same key, the deletion changed nothing and going on would loop
    // forever.
    if (c->base.keyframes == old) break;
  }
  for (const camera_keyframe& k : L.title->camera_keys) add_camera_key(c, k);
  if (L.title->version > kTle13) return;
  // The old layouts kept the camera in the master keys.
  for (const kf::master_keyframe& m : L.title->masters) {
    // Each master key becomes a camera key at its cell, with the master's position and window,
    // automatic speed and a tiny nonzero speed.
    camera_keyframe k = {};
    k.frame = m.cell;
    k.auto_speed = 1;
    k.speed = 1e-10f;
    k.position = m.position;
    std::memcpy(k.window, m.window, sizeof k.window);
    add_camera_key(c, k);
  }
  int32_t on = 1;
  // Sent after the last key is in, so it finds the full list.
  send_message(&c->base.header, kMsgSetAutoKeyframeSpeed, nullptr, &on);
}

// ---- background ----

ImageBounds view_bounds() {
  int w = 0, h = 0;
  upref_get_view_window_res(&w, &h);
  return {0, static_cast<int16_t>(w), 0, static_cast<int16_t>(h)};
}

// Truncated to 8 bits as the colour's byte; a value far out of 0 .. 1 is
// brought into an int's range first.
uint8_t byte_of(float v) {
  // Truncates and keeps the low 8 bits, so values above 1 wrap instead of stopping at 255: 0.5
  // gives 127, 1.0 gives 255, 2.0 gives 510 and so 254. Infinities and NaN give 0.
  const double scaled = std::isfinite(v) ? std::fmax(-1e9, std::fmin(1e9, v * 255.0)) : 0.0;
  return static_cast<uint8_t>(static_cast<int>(scaled) & 0xFF);
}

// Gives a background key the picture its fill colour describes, at the size of the view window.
// Modes not handled here, such as an image, keep what load_surface set.
void background_key_image(style_keyframe* k) {
  surface_color& c = k->surface.fill.color;
  const ImageBounds bounds = view_bounds();
  switch (c.mode) {
    case kSurfaceConstant: {
      // The colour's components go in reversed, behind a leading zero byte.
      const uint8_t bytes[4] = {0, byte_of(c.constant[2]), byte_of(c.constant[1]), byte_of(c.constant[0])};
      c.image_source.image = listed(createConstantImageObject("cons", &bounds, kSubtypeRGBA, bytes));
      break;
    }
    case kSurfaceGradient: {
      double corner[4][4] = {};
      // The stored corners are triples at 0, 3, 6 and 9; they are handed over in the order first,
      // third, fourth, second.
      const int from[4] = {0, 6, 9, 3};
      for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) corner[i][j] = c.corners[from[i] + j];
      const double half[4] = {0.5, 0.5, 0.5, 0.5};
      c.image_source.image = listed(createGradImageObject("gradient", &bounds, kSubtypeRGBA, corner[0], corner[1],
                                                          corner[2], corner[3], half, half, half, half));
      break;
    }
    case kSurfaceOff: {
      const uint8_t black[4] = {0, 0, 0, 0};
      c.image_source.image = listed(createConstantImageObject("cons", &bounds, kSubtypeRGBA, black));
      break;
    }
    default:
      break;
  }
}

void background_in(load_state& L) {
  titler* t = L.t;
  // A copy, because loading may change its path and image while the title stays const.
  surface_color c = L.title->background;
  error_texture_black = true;
  load_colour(L, &c);
  error_texture_black = false;
  rd::set_background_surface(&c);
  background_state* s = rd::get_background_state();
  configure_bg_dialog(s);
  const bool shown = t->event_demon && (t->event_demon->flags & kFlagVisible);
  // The callback runs with the event demon marked invisible; the flag comes back just if it was
  // set before.
  if (shown) t->event_demon->flags &= static_cast<uint16_t>(~kFlagVisible);
  bg_callback(1, s);
  if (shown) t->event_demon->flags |= kFlagVisible;
  // Earlier versions have no background keys and stop here.
  if (!L.title->background_keys) return;
  text_block* bg = titler_background_text_block(t);
  if (!bg) return;
  style_keyframe* head = nullptr;
  style_keys_in(L, L.title->background_styles, &head);
  if (head) {
    style_keyframe* tail = bg->style_keys;
    while (tail && tail->next) tail = tail->next;
    // New keys go behind those the background block already has, and the loop below starts at the
    // first new one, leaving the others' images alone.
    if (tail) {
      tail->next = head;
      head->prev = tail;
    } else {
      bg->style_keys = head;
    }
  }
  for (style_keyframe* k = head; k; k = k->next) background_key_image(k);
  int32_t mode = L.title->background_mode;
  // Without keys, modes -1 and 1 are turned into 0; other modes pass unchanged.
  if (L.title->background_styles.empty() && (mode == -1 || mode == 1)) mode = 0;
  send_message(obj(bg), kMsgBlockSetGlobalSurface, nullptr, &mode);
}

// ---- target ----

void target_label(rd::target_state* s, const char* text) {
  if (s->set_label && s->label) s->set_label(s->label, text);
}

// Copies field by field instead of as a whole, so that the label and its callback, which belong to
// the running program, survive.
void target_in(load_state& L) {
  rd::target_state* s = rd::get_target_state();
  const rd::target_state& r = L.title->target;
  s->kind = r.kind;
  s->field_rendering = r.field_rendering;
  s->matte_file = r.matte_file;
  s->make_reel = r.make_reel;
  s->full_size = r.full_size;
  std::memcpy(s->reel_name, r.reel_name, sizeof s->reel_name);
  s->feedback = r.feedback;
  s->window_width = r.window_width;
  s->window_height = r.window_height;
  std::memcpy(s->window_origin, r.window_origin, sizeof s->window_origin);
  std::memcpy(s->window_script, r.window_script, sizeof s->window_script);
  // The old layouts hold a disk setup only for their file targets.
  if (L.title->version > kTle13 || r.kind == 1) {
    // The field setup in use outlives the copy in every version. The custom size does so after
    // kTle13; older titles bring theirs in the record.
    const rd::field_setup fields = s->disk.fields;
    const int32_t custom[2] = {s->disk.custom_width, s->disk.custom_height};
    s->disk = r.disk;
    s->disk.fields = fields;
    if (L.title->version > kTle13) {
      s->disk.custom_width = custom[0];
      s->disk.custom_height = custom[1];
    }
    s->format_index = r.format_index;
  }
  s->recorder_offset = r.recorder_offset;
  std::memcpy(s->host, r.host, sizeof s->host);
  s->recorder_model = r.recorder_model;
  s->video_framer_offset = r.video_framer_offset;
  std::memcpy(s->video_framer_script, r.video_framer_script, sizeof s->video_framer_script);
  s->video_framer_width = r.video_framer_width;
  s->video_framer_height = r.video_framer_height;

  int w = 0, h = 0;
  bool known = true;
  switch (s->kind) {
    case 0:
      w = s->window_width;
      h = s->window_height;
      target_label(s, "window");
      break;
    case 1:
      if (s->disk.same_as_input) {
        // Relies on background_in having run, since the size is asked from the background.
        titler_get_bg_resolution(&w, &h);
      } else {
        w = s->disk.width;
        h = s->disk.height;
      }
      rd::target_state_label_update(s, 1);
      break;
    case 2: {
      w = 720;
      h = 486;
      static const char* const labels[4] = {"a60", "accom", "a66", "diskus"};
      // A kTle15 title has three models, the others four; an index outside the range leaves the
      // label as it was.
      const int models = L.title->version == kTle15 ? 3 : 4;
      if (s->recorder_model >= 0 && s->recorder_model < models) target_label(s, labels[s->recorder_model]);
      break;
    }
    case 4:
      w = s->video_framer_width;
      h = s->video_framer_height;
      target_label(s, "VideoFramer");
      break;
    default:
      known = false;
      break;
  }
  if (L.title->target_kind_repaired) known = false;
  int now_w = 0, now_h = 0;
  upref_get_output_res(&now_w, &now_h);
  // Set just for a known kind with a positive size that differs from the present one.
  if (known && w > 0 && h > 0 && (w != now_w || h != now_h)) upref_set_output_res(w, h);
  rd::configure_target_dialog(s);
}

// ---- the rest ----

void moves_in(load_state& L) {
  const tle_title& r = *L.title;
  // Without this flag the camera below is skipped as well.
  if (!r.moves_present) return;
  for (size_t i = 0; i < r.moves.size() && i < L.blocks.size(); ++i) {
    const tle_moves_block& m = r.moves[i];
    // An absent record or a block that could not be made is passed over without shifting the pairs
    // after it.
    if (!m.present || !L.blocks[i]) continue;
    block_agent_data d = {};
    d.pivot = {m.floats[0], m.floats[1], m.floats[2]};
    d.drag_anchor = {m.floats[3], m.floats[4], m.floats[5]};
    std::memcpy(d.geometry, m.floats + 6, sizeof d.geometry);
    d.block = L.blocks[i];
    add_pending_moves_mode_data(&d);
  }
  if (!r.moves_camera_flag) return;
  camera buffer = {};
  camera_placement_in(&buffer, r.moves_camera);
  kf::keyframer_load_camera(&buffer);
}

// Lets readers written for a FILE work on a section of the bytes in memory. The const_cast is
// acceptable because the stream is opened for reading. Gives the reader's result, or 0 when no
// stream could be opened.
template <typename F>
int from_span(const load_state& L, const tle_span& span, F read) {
  std::FILE* f = fmemopen(const_cast<uint8_t*>(L.body + span.offset), span.size ? span.size : 1, "rb");
  if (!f) return 0;
  const int r = read(f);
  std::fclose(f);
  return r;
}

void snap_in(load_state& L) {
  titler* t = L.t;
  const tle_title& r = *L.title;
  t->grid_snap = r.snap[0];
  t->grid_draw = r.snap[1];
  t->rotation_snap = r.snap[2];
  t->grid_size = r.grid_size;
  // The file holds a whole number, while the titler's field and its value widget work with a
  // float.
  t->rotation_step = static_cast<float>(r.rotation_step);
  auto show = [](demon* d, int16_t* v) {
    if (d) send_message(d, kMsgSetValue, nullptr, v);
  };
  show(t->grid_snap_toggle, &t->grid_snap);
  show(t->grid_draw_toggle, &t->grid_draw);
  show(t->rotation_snap_toggle, &t->rotation_snap);
  if (t->grid_size_value) send_message(t->grid_size_value, kMsgSetValue, nullptr, &t->grid_size);
  if (t->rotation_value) send_message(t->rotation_value, kMsgSetValue, nullptr, &t->rotation_step);
}

void warp_in(const tle_title& r) {
  kf::set_warp_mesh_on(r.warp_on);
  *kf::keyframer_get_warp_mesh_state() = r.mesh;
  kf::warp_keyframe* head = nullptr;
  kf::warp_keyframe* previous = nullptr;
  for (const kf::warp_keyframe& w : r.warp_keys) {
    // Zeroed memory, so the last key's next is null without being set.
    auto* k = static_cast<kf::warp_keyframe*>(std::calloc(1, sizeof(kf::warp_keyframe)));
    if (!k) break;
    k->mesh = w.mesh;
    k->cell = w.cell;
    k->prev = previous;
    if (previous) previous->next = k;
    else head = k;
    previous = k;
  }
  // Also done for an empty list: the null head replaces the keys of the title before.
  kf::set_warp_keyframe_list(head);
}

// Builds the title from what the file held.
void build_title(load_state& L) {
  titler* t = L.t;
  const tle_title& r = *L.title;
  const bool current = r.version >= kTle15;
  for (const std::string& m : r.messages) say(m);
  // Cleared here and again once the external characters are read; in between, letter_in marks the
  // letters it makes.
  if (current) titler_clear_assign_flags(t);
  attributes_in(L);
  blocks_in(L);
  time_line_in(L);
  int w0 = 0, h0 = 0, w = 0, h = 0;
  // The size before the background loads, which both comparisons below measure against.
  upref_get_output_res(&w0, &h0);
  background_in(L);
  upref_get_output_res(&w, &h);
  if (w != w0 || h != h0) L.resolution_changed = true;
  camera_in(L);
  // Compared with the size after the background, not the one at the start.
  if (r.has_resolution && r.resolution[0] > 0 && r.resolution[1] > 0 &&
      (r.resolution[0] != w || r.resolution[1] != h))
    upref_set_output_res(r.resolution[0], r.resolution[1]);
  // Follows the background and the stored resolution, so the target has the last word on the size.
  if (r.has_target) target_in(L);
  int w2 = 0, h2 = 0;
  upref_get_output_res(&w2, &h2);
  // If loading starts at 720 by 486 and the target asks for 640 by 480, both flags are set; a
  // title without target or resolution sets just resolution_changed, through its background.
  L.target_changed = (r.has_target || r.has_resolution) && (w2 != w0 || h2 != h0);
  if (L.target_changed) L.resolution_changed = true;
  if (r.has_page_mode && r.page_mode)
    say("Paging is no longer supported in this version.\nUse style animation to do this.");
  // Needs the blocks, since its records refer to them by index.
  if (r.has_moves) moves_in(L);
  if (r.has_lights)
    from_span(L, r.lights, [&](std::FILE* f) {
      // From kTle15 on the section is read as keyed lights, before that as colours only.
      return read_lights_section(f, current ? kLightsKeyed : kLightsColoursOnly);
    });
  if (r.has_roll_crawl && r.roll_marker)
    kf::keyframer_set_roll_crawl(r.roll[0], r.roll[1], r.roll[2], r.roll[3], r.roll[4], r.roll[5], r.roll[6],
                                 r.roll[7], r.roll_durations[0], r.roll_durations[1]);
  if (r.has_motion_paths) {
    const bool shown = t->event_demon && (t->event_demon->flags & kFlagVisible);
    if (shown) t->event_demon->flags &= static_cast<uint16_t>(~kFlagVisible);
    if (r.motion_paths) kf::keyframer_motion_path_on();
    else kf::keyframer_motion_path_off();
    if (shown) t->event_demon->flags |= kFlagVisible;
  }
  if (r.has_snap) snap_in(L);
  if (r.has_external) {
    // The table's reader turns the indices into its records; nothing draws
    // in between.
    for (auto& [l, index] : L.externals) l->external_character = reinterpret_cast<character*>(intptr_t{index});
    from_span(L, r.external, [&](std::FILE* f) { return titler_load_external_character_data(t, f); });
    // An index still at -1 belongs to an ordinary character and must become null, or it would
    // later be taken for a pointer.
    for (auto& [l, index] : L.externals)
      if (reinterpret_cast<intptr_t>(l->external_character) == -1) l->external_character = nullptr;
  }
  if (current) titler_clear_assign_flags(t);
  if (r.has_warp) warp_in(r);
}

// Asks once about the programs of a title that this program would start:
// a disk source's pre-read script, the window target's control script and
// the disk target's converter. A recorder source's script and the retired
// video framer's script never run, so they ask nothing. No empties the
// fields that would run.
void confirm_scripts(tle_title& title) {
  std::vector<std::string> scripts;
  auto note = [&](const char* s) {
    // A program named in several places is listed once in the question.
    if (s && *s && std::find(scripts.begin(), scripts.end(), s) == scripts.end()) scripts.emplace_back(s);
  };
  tle_each_surface_color(title, [&](surface_color& c) {
    if (c.mode == kSurfaceImage && c.image_source.machine == 0) note(c.image_source.scripts[0]);
  });
  if (title.has_target) {
    note(title.target.window_script);
    note(title.target.disk.control_script);
  }
  if (scripts.empty()) return;
  std::string question = "This title names programs that run as it loads or renders:\n";
  for (const std::string& s : scripts) question += "  " + s + "\n";
  question += "Run them?";
  // Must be settled before build_title, where the images load.
  if (ask(question)) return;
  tle_each_surface_color(title, [](surface_color& c) {
    // Clears the whole script list of each colour, including entries the question did not show.
    for (auto& s : c.image_source.scripts) s[0] = 0;
  });
  title.target.window_script[0] = 0;
  title.target.disk.control_script[0] = 0;
  say("The title's programs were left out.");
}

// A file too short for the header counts as unknown, as does an unmatched version line. Damaged
// means the version was recognised but its loader refused the body; the title may then be partly
// filled and must not be used.
enum class read_result { ok, empty, unknown, damaged };

// The whole file read and checked; *why names what broke.
read_result read_title_file(const std::vector<uint8_t>& data, tle_title* title, std::string* why) {
  if (data.empty()) return read_result::empty;
  if (data.size() < kTleHeaderSize) return read_result::unknown;
  const int v = tle_match_header(data.data(), kTleHeaderSize);
  if (v < 0) return read_result::unknown;
  if (v >= kTleVersionCount ||
      tle_loaders[v](data.data() + kTleHeaderSize, data.size() - kTleHeaderSize, title, why) != 0)
    return read_result::damaged;
  return read_result::ok;
}

void after_load(titler* t) {
  set_attribute_tags(t, 1);
  if (t->event_demon && t->event_demon->first_kid)
    send_message(t->event_demon->first_kid, t->keyboard_mode ? kMsgAgentEnable : kMsgAgentDisable);
  if (t->sketch_mode) {
    // Toggling from zero enters sketch mode anew over the loaded title.
    t->sketch_mode = 0;
    titler_toggle_sketch_mode(t);
  }
}

void redraw(titler* t) {
  if (t->event_demon) send_message(t->event_demon, kMsgDraw);
}

}  // namespace

void titler_set_all_agents(titler* t) {
  // The camera's transforms are set before the agents are told to set their boxes.
  if (t->edit_camera) set_camera_transforms(t->edit_camera);
  if (!t->event_demon) return;
  for (demon* k = t->event_demon->first_kid; k; k = k->next_sibling) {
    event e{};
    e.code = kMsgAgentSetBox;
    send_message(k, kMsgAgentSetBox, nullptr, &e);
  }
}

// Takes the name without ".tle" and returns 1 when the title was loaded, 0 otherwise. A refused
// file leaves the present title's objects as they are, since building starts after the checks.
int titler_load_dbase(titler* t, const char* name) {
  if (!t || !name) return 0;
  if (!t->keyboard_mode) {
    refuse("Must be in TEXT mode to load", false);
    return 0;
  }
  const std::string path = std::string(name) + ".tle";
  std::vector<uint8_t> data;
  if (!read_whole(path, &data)) {
    refuse("Could not open " + path + "\n", false);
    return 0;
  }
  object* shown = static_cast<object*>(inform(("Loading " + path).c_str(), 1, 500, 500));
  gl_wait_cursor_on();
  tle_title title;
  std::string why;
  bool loaded = false;
  // A refusal takes the loading box away first: no box is left under it.
  const auto refuse_loading = [&](const std::string& text) {
    if (shown) send_message(shown, kMsgDestroy);
    // Cleared so that the common ending below does not destroy the box a second time.
    shown = nullptr;
    refuse(text);
  };
  switch (read_title_file(data, &title, &why)) {
    case read_result::empty:
      refuse_loading("Empty titler file " + path + ". ");
      break;
    case read_result::unknown:
      refuse_loading("Incorrect database file " + path + ". ");
      break;
    case read_result::damaged:
      refuse_loading("Damaged title file " + path + ": the " + why + " section is not whole; nothing was loaded.");
      break;
    case read_result::ok: {
      confirm_scripts(title);
      // Borrows title and data, which are declared outside the switch and live until the function
      // returns.
      load_state L{t, &title, data.data() + kTleHeaderSize, {}, {}, {}, {}};
      set_attribute_tags(t, -1);
      // From here size changes are held back, until the matching call with 0 after building.
      set_defer_res_change(255);
      build_title(L);
      int w = 0, h = 0, vw = 0, vh = 0;
      upref_get_output_res(&w, &h);
      upref_get_view_window_res(&vw, &vh);
      // A background image that does not fit the view window also calls for setting the size
      // again, even if the size itself did not change.
      bool image_differs = false;
      if (ImageObject* bg = rd::get_background_image())
        image_differs = bg->bounds.width != vw || bg->bounds.height != vh;
      set_defer_res_change(0);
      titler_scroll_marker(t);
      if (L.resolution_changed || image_differs) upref_set_output_res(w, h);
      after_load(t);
      if (!t->sketch_mode && !L.target_changed) redraw(t);
      titler_set_all_agents(t);
      loaded = true;
      break;
    }
  }
  // The cursor before the note: closing the current window leaves none,
  // and without one the wait cursor would stay.
  gl_wait_cursor_off();
  if (shown) send_message(shown, kMsgDestroy);
  // Comes after building, when images shared with the title before are in use again and just the
  // unused ones go.
  titler_garbage_collect_images(t);
  collect_external_characters(t);
  redraw(t);
  return loaded ? 1 : 0;
}

// Returns 0 when there is no titler, no path or no readable file. Otherwise it returns 1, and the
// warp is reset even if the contents were refused.
int titler_load_clear_dbase(titler* t) {
  if (!t) return 0;
  const std::string& path = titler_clear_dbase_path();
  std::vector<uint8_t> data;
  if (path.empty() || !read_whole(path, &data)) return 0;
  gl_wait_cursor_on();
  tle_title title;
  std::string why;
  const int small[2] = {gl_small_screen() ? 640 : 720, 486};
  if (read_title_file(data, &title, &why) == read_result::ok) {
    load_state L{t, &title, data.data() + kTleHeaderSize, {}, {}, {}, {}};
    set_attribute_tags(t, -1);
    set_defer_res_change(255);
    // Set before building, so comparisons start from the standard size, and again afterwards
    // because the title's target may have chosen another.
    upref_set_output_res(small[0], small[1]);
    build_title(L);
    set_defer_res_change(0);
    titler_scroll_marker(t);
    upref_set_output_res(small[0], small[1]);
    if (t->title_name_demon)
      send_message(t->title_name_demon, kMsgSetValue, nullptr, const_cast<char*>("Title Name: unnamed"));
    after_load(t);
    if (!t->sketch_mode) redraw(t);
    titler_set_all_agents(t);
  }
  // Whatever warp the clear title brought is dropped: no keys, mesh off and its state back to the
  // initial one.
  kf::set_warp_keyframe_list(nullptr);
  kf::set_warp_mesh_on(0);
  init_warp_mesh_state(kf::keyframer_get_warp_mesh_state());
  // What the title before used and nothing uses now goes: images, attributes
  // and external characters.
  titler_garbage_collect_images(t);
  collect_external_characters(t);
  gl_wait_cursor_off();
  redraw(t);
  return 1;
}

// Puts the load and save functions into the table through which the editor calls them.
void install_title_files() {
  install_titler_file_services({
      .titler_load_dbase = titler_load_dbase,
      .titler_save_dbase = titler_save_dbase,
      .titler_save_clear_dbase = titler_save_clear_dbase,
      .titler_load_clear_dbase = titler_load_clear_dbase,
  });
}

}  // namespace orvane::title_files
