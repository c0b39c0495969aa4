#include "titler/tools/surface_editors.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/demon_names.h"
#include "core/generic_demon.h"
#include "core/gl.h"
#include "core/window_demon.h"
#include "text/surface.h"
#include "widgets/classes/widgets.h"

namespace orvane {

namespace {

// Stand-in until Titler tools, part 2: only the held part and the apply.
struct editor_record {
  surface_editor_apply apply;
  titler* t;
  size_t part_size;
  unsigned char part[sizeof(outline_surface) > sizeof(dropshadow_surface) ? sizeof(outline_surface)
                                                                            : sizeof(dropshadow_surface)];
};

editor_record* record_of(object* o) { return static_cast<editor_record*>(static_cast<demon*>(o)->user_data); }

int editor_set(object* o, void*, void* part, void*) {
  editor_record* r = record_of(o);
  if (r && part) std::memcpy(r->part, part, r->part_size);
  return 0;
}

int editor_get(object* o, void*, void* out, void*) {
  editor_record* r = record_of(o);
  if (r && out) std::memcpy(out, r->part, r->part_size);
  return 0;
}

int editor_special(object* o, void*, void* text, void*) {
  editor_record* r = record_of(o);
  if (r && r->apply && text && std::strcmp(static_cast<const char*>(text), "Y") == 0)
    r->apply(static_cast<demon*>(o), r->t);
  return 0;
}

demon* make_editor(const char* title, const char* name, int x, int y, int w, int h, size_t part_size,
                   surface_editor_apply apply, titler* t) {
  iris_window_demon* window = create_iris_window_demon_pushed(nullptr, x, y, w, h, title, nullptr, nullptr);
  if (!window) return nullptr;
  // Never freed: the editors live as long as the program.
  auto* r = static_cast<editor_record*>(std::calloc(1, sizeof(editor_record)));
  if (!r) return window;
  r->apply = apply;
  r->t = t;
  r->part_size = part_size;
  window->user_data = r;
  window->procedures[kGenSet] = editor_set;
  window->procedures[kGenUpdate] = editor_set;
  window->procedures[kGenGet] = editor_get;
  window->procedures[kGenSpecial] = editor_special;
  name_object(name, window);
  return window;
}

int sz(int normal, int small_value) { return gl_small_screen() ? small_value : normal; }

// ---- transparency control ----

transparency_control* control_of(object* o) {
  return static_cast<transparency_control*>(static_cast<demon*>(o)->user_data);
}

// Black at the left to white at the right, in place of the button face.
int paint_ramp(display_object* o) {
  const float x0 = o->box[0], y0 = o->box[1];
  const float x1 = x0 + o->box[2] - 1, y1 = y0 + o->box[3] - 1;
  const float points[8] = {x0, y0, x1, y0, x1, y1, x0, y1};
  const float colors[12] = {0, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0, 0};
  gl_fill_polygon2d(points, colors, 4);
  return 0;
}
int hilite_ramp(display_object* o) {
  o->hilited = 255;
  return paint_ramp(o);
}
int dehilite_ramp(display_object* o) {
  o->hilited = 0;
  return paint_ramp(o);
}

void show_percentage(void* p) {
  auto* c = static_cast<transparency_control*>(p);
  if (!c || !c->value || !c->percentage) return;
  char text[16];
  std::snprintf(text, sizeof text, "%d%%", static_cast<int>(c->value->value * 100.0 + 0.5));
  send_message(c->percentage, 8, nullptr, text);
}

int transparency_set(object* o, void*, void* value, void*) {
  transparency_control* c = control_of(o);
  if (!c || !value) return 0;
  const float* rgb = static_cast<const float*>(value);
  // The slider refuses a mean outside its range, and then reports nothing.
  float mean = (rgb[0] + rgb[1] + rgb[2]) / 3.0f;
  send_message(c->value, 8, nullptr, &mean);
  return 0;
}

int transparency_get(object* o, void*, void* out, void*) {
  transparency_control* c = control_of(o);
  if (!c || !out) return 0;
  float* rgb = static_cast<float*>(out);
  rgb[0] = rgb[1] = rgb[2] = c->value->value;
  return 0;
}

int text_width(const char* text) {
  int16_t extent[2] = {0, 0};
  gl_inq_text_extent(text, extent, 1);
  return extent[0] + 6;
}

}  // namespace

generic_demon* create_transparency_demon(const char* label, int width, int height) {
  generic_demon* d = create_generic_demon(nullptr, width, height);
  if (!d) return nullptr;
  // Never freed: the controls live as long as the program.
  auto* c = static_cast<transparency_control*>(std::calloc(1, sizeof(transparency_control)));
  if (!c) return d;
  const int label_width = text_width(label ? label : "");
  const int percent_width = text_width("100%");
  c->label = create_text_demon(nullptr, 1, label ? label : "", label_width, height, 0, 1);
  c->value = create_slider(nullptr, width - label_width - percent_width - 6, height - 6, 0, 0.0, 1.0, 0.0, 0, 0,
                           nullptr, lin_xfer);
  c->percentage = create_text_demon(nullptr, 1, "0%", percent_width, height, 0, 1);
  if (!c->label || !c->value || !c->percentage) return d;
  c->value->draw = paint_ramp;
  c->value->hilite = hilite_ramp;
  c->value->dehilite = dehilite_ramp;
  add_callback_entry(&c->value->list, c->value, show_percentage, c);
  place_widget(c->label, d, 0, 0);
  place_widget(c->value, d, label_width + 3, 3);
  place_widget(c->percentage, d, width - percent_width, 0);
  d->user_data = c;
  d->procedures[kGenSet] = transparency_set;
  d->procedures[kGenGet] = transparency_get;
  return d;
}

demon* create_fill_editor(surface_editor_apply apply, titler* t) {
  return make_editor("Fill", "fill attribute editor", 20, sz(600, 440), sz(270, 223), sz(290, 248),
                     sizeof(fill_surface), apply, t);
}

demon* create_outline_editor(surface_editor_apply apply, titler* t) {
  return make_editor("Outline", "outline attribute editor", sz(310, 263), sz(600, 440), sz(270, 223), sz(395, 329),
                     sizeof(outline_surface), apply, t);
}

demon* create_dropshadow_editor(surface_editor_apply apply, titler* t) {
  return make_editor("Dropshadow", "dropshadow attribute editor", sz(600, 506), sz(600, 440), sz(270, 223),
                     sz(360, 302), sizeof(dropshadow_surface), apply, t);
}

}  // namespace orvane
