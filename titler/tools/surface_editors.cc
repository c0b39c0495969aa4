#include "titler/tools/surface_editors.h"

#include <cstdlib>
#include <cstring>

#include "core/demon_names.h"
#include "core/gl.h"
#include "core/window_demon.h"
#include "text/surface.h"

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

}  // namespace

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
