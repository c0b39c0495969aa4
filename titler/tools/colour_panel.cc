/*
 * Lets the operator choose a surface (off, constant, gradient or image) with four toggles and a
 * preview, and edit it in a separate tool window. The color_panel record holds the value and a
 * slot for each tool; the panel demon and the preview both reach it through user_data. A click on
 * the preview opens or raises the tool for the mode, the tool's accept sends the preview back to
 * pull the new value, and closing a tool clears its slot. Owners exchange whole surface_color
 * values through the set and get procedures. Loaded images are also kept by name in swatch_slots,
 * and small helpers for an apply-mode menu and for enabling widgets close the code.
 */
#include "titler/tools/colour_panel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/demon_draw.h"
#include "core/demon_names.h"
#include "core/generic_demon.h"
#include "core/gl.h"
#include "core/widget_services.h"
#include "core/window_demon.h"
#include "image/image.h"
#include "image/synthetic_channels.h"
#include "letters/letter_pass_services.h"
#include "titler/editor/render_panel_services.h"
#include "letters/services.h"
#include "text_style/image_state.h"
#include "widgets/api/widget_api.h"
#include "widgets/classes/widgets.h"
#include "widgets/tools/colour_tool.h"
#include "widgets/tools/gradient_tool.h"

namespace orvane {

// An empty name marks a free slot. The image is filled in later by keep_swatch, so a named slot
// may hold none yet.
swatch_slot swatch_slots[kSwatchSlots] = {};

namespace {

int sz(int normal, int small_value) { return gl_small_screen() ? small_value : normal; }

// Works for the panel demon and for its preview, since both store the same record in user_data.
color_panel* panel_of(object* o) { return o ? static_cast<color_panel*>(static_cast<demon*>(o)->user_data) : nullptr; }
color_panel* of(void* p) { return static_cast<color_panel*>(p); }

void destroy_tool(demon* tool) {
  // Its close callback clears the panel's slot.
  if (tool) send_message(tool, kMsgDestroy);
}

// Without the render pipeline the Image Tool is an empty window that keeps
// the state it is set to but gives no image (get clears the image word).
struct empty_image_tool_record {
  image_state state;
  image_tool_close_function close;
  void* close_argument;
  image_tool_accept_function accept;
  void* accept_argument;
};
empty_image_tool_record* tool_of(object* o) {
  return static_cast<empty_image_tool_record*>(static_cast<demon*>(o)->user_data);
}
int image_tool_set(object* o, void*, void* state, void*) {
  if (tool_of(o) && state) tool_of(o)->state = *static_cast<const image_state*>(state);
  return 0;
}
int image_tool_get(object* o, void*, void* out, void*) {
  if (!tool_of(o) || !out) return 0;
  auto* s = static_cast<image_state*>(out);
  *s = tool_of(o)->state;
  s->image = nullptr;
  return 0;
}
int image_tool_special(object* o, void* sender, void* text, void*) {
  empty_image_tool_record* r = tool_of(o);
  // Only text beginning with Y counts as accepting, and the callback is handed a plain "Y"
  // whatever followed it.
  if (r && r->accept && text && static_cast<const char*>(text)[0] == 'Y') r->accept(r->accept_argument, sender, "Y");
  return 0;
}
int image_tool_destroy(object* o, void* sender, void* record, void* extra) {
  empty_image_tool_record* r = tool_of(o);
  // The record is detached before the close callback runs, so a set, get or special message
  // arriving meanwhile finds null and does nothing. It is deleted only after the callback, whose
  // argument is read from it.
  static_cast<demon*>(o)->user_data = nullptr;
  if (r && r->close) r->close(r->close_argument);
  delete r;
  return iris_demon_destroy(o, sender, record, extra);
}
// Takes the callbacks in the same roles as the real image tool, so the panel can treat both alike.
// The record is owned by the window and freed in image_tool_destroy.
demon* empty_image_tool(int x, int y, int width, int height, const char* bar_text, image_tool_close_function close,
                        void* close_argument, image_tool_accept_function accept, void* accept_argument) {
  iris_window_demon* w =
      create_iris_window_demon_pushed(nullptr, x, y, width, height, bar_text ? bar_text : "Image Tool", nullptr,
                                      nullptr);
  if (!w) return nullptr;
  auto* r = new empty_image_tool_record{};
  init_image_state(&r->state);
  r->close = close;
  r->close_argument = close_argument;
  r->accept = accept;
  r->accept_argument = accept_argument;
  w->user_data = r;
  w->procedures[kGenSet] = image_tool_set;
  w->procedures[kGenGet] = image_tool_get;
  w->procedures[kGenSpecial] = image_tool_special;
  w->procedures[kGenDestroy] = image_tool_destroy;
  return w;
}

void redraw_preview(color_panel* p) {
  if (p->preview) draw_self(p->preview);
}

// An unknown mode gives null, and the caller then leaves the radio group as it is.
toggleswitch* toggle_of_mode(color_panel* p, int mode) {
  switch (mode) {
    case kSurfaceConstant:
      return p->constant_toggle;
    case kSurfaceGradient:
      return p->gradient_toggle;
    case kSurfaceImage:
      return p->image_toggle;
    case kSurfaceOff:
      return p->off_toggle;
    default:
      return nullptr;
  }
}

// Transparent black of the edit-window size: what image mode shows when it
// has nothing to show.
ImageObject* cons_image() {
  int w = 0, h = 0;
  upref_get_view_window_res(&w, &h);
  const ImageBounds bounds{0, static_cast<int16_t>(w), 0, static_cast<int16_t>(h)};
  const uint8_t clear[4] = {0, 0, 0, 0};
  return createConstantImageObject("cons", &bounds, kSubtypeRGBA, clear);
}

// ---- mode setters (the toggles' on-callbacks) ----

void ed_color_panel_set_constant(void* r) {
  color_panel* p = of(r);
  p->value.mode = kSurfaceConstant;
  // Only the tools of the other modes are closed; a colour tool that is already open stays.
  destroy_tool(p->gradient_tool);
  destroy_tool(p->image_tool);
  redraw_preview(p);
}
void ed_color_panel_set_gradient(void* r) {
  color_panel* p = of(r);
  p->value.mode = kSurfaceGradient;
  destroy_tool(p->color_tool);
  destroy_tool(p->image_tool);
  redraw_preview(p);
}
void ed_color_panel_set_image(void* r) {
  color_panel* p = of(r);
  p->value.mode = kSurfaceImage;
  destroy_tool(p->color_tool);
  destroy_tool(p->gradient_tool);
  redraw_preview(p);
}
void ed_color_panel_set_off(void* r) {
  color_panel* p = of(r);
  p->value.mode = kSurfaceOff;
  // Off has nothing to edit, so all three tools go.
  destroy_tool(p->image_tool);
  destroy_tool(p->color_tool);
  destroy_tool(p->gradient_tool);
  redraw_preview(p);
}

// Clearing the slot is what lets the next click create a new tool; otherwise it would send a pop
// to a window that has been destroyed.
void ed_color_panel_color_tool_closed(void* r) { of(r)->color_tool = nullptr; }
void ed_color_panel_gradient_tool_closed(void* r) { of(r)->gradient_tool = nullptr; }
void ed_color_panel_image_tool_closed(void* r) { of(r)->image_tool = nullptr; }

// ---- swatch slots ----

void register_swatch(const char* name) {
  // The whole table is searched for the name before a free slot is taken, or a name further on
  // would be entered twice. When the table is full the name is dropped.
  for (const swatch_slot& s : swatch_slots)
    if (std::strcmp(s.name, name) == 0) return;
  for (swatch_slot& s : swatch_slots)
    if (!s.name[0]) {
      copy_bounded(s.name, sizeof s.name, name);
      return;
    }
}

void keep_swatch(const char* name, ImageObject* image) {
  // An image is kept only under a name that register_swatch has entered, and it replaces the one
  // held there before.
  for (swatch_slot& s : swatch_slots)
    if (s.name[0] && std::strcmp(s.name, name) == 0) {
      s.image = image;
      return;
    }
}

// ---- the preview ----

int ed_color_panel_pull_tool(object* o, void*, void*, void*) {
  color_panel* p = panel_of(o);
  if (!p) return 0;
  surface_color& v = p->value;
  // If the tool for the mode is not open there is nothing to pull, and the preview is simply
  // redrawn from the present value.
  if (v.mode == kSurfaceConstant && p->color_tool) {
    send_message(p->color_tool, kMsgGetValue, o, v.constant);
  } else if (v.mode == kSurfaceGradient && p->gradient_tool) {
    send_message(p->gradient_tool, kMsgGetValue, o, v.corners);
  } else if (v.mode == kSurfaceImage && p->image_tool) {
    // The get message overwrites the source, image pointer included, so the old one is saved for
    // the case that loading fails.
    const image_state before = v.image_source;
    send_message(p->image_tool, kMsgGetValue, o, &v.image_source);
    // The loader works on the panel's own copy of the source, not on the value the panel shows.
    p->load_state = v.image_source;
    gl_wait_cursor_on();
    v.image_source.image = load_vorn_image(&p->load_state, -1, -1, 0, nullptr);
    if (!v.image_source.image && before.image) {
      // A file that cannot be read (the loader said so) leaves the surface
      // as it was.
      v.image_source = before;
    } else if (!v.image_source.image) {
      // Nothing could be loaded and there was no earlier image, so the source is reset and given a
      // transparent one. Only a successful load reaches keep_swatch.
      init_image_state(&v.image_source);
      v.image_source.image = cons_image();
    } else {
      keep_swatch(p->name, v.image_source.image);
    }
    // Fetches the stamp under the wait cursor, before the redraw below asks for it.
    getImageStamp(v.image_source.image);
    gl_wait_cursor_off();
  }
  redraw_preview(p);
  return 0;
}

// The image tools report through a callback, where the colour and gradient tools send kMsgSpecial;
// both routes end in the same pull.
void accept_image(void* preview, void*, const char*) {
  ed_color_panel_pull_tool(static_cast<object*>(preview), nullptr, nullptr, nullptr);
}

// A negative result means the window lies too low: the tool opens near the
// bottom instead.
int tool_y(int window_y, int drop) {
  // For a window at 500 and a drop of 380 the result is 80. For a window at 400 it would be -20,
  // so the tool opens at 10.
  const int y = window_y - drop - 40;
  return y < 0 ? 10 : y;
}

void show_tool(demon* tool) { send_message(tool, kMsgPop, inq_demon_god()); }

int ed_color_panel_open_tool(object* o, void*, void*, void*) {
  color_panel* p = panel_of(o);
  if (!p) return 0;
  auto* preview = static_cast<demon*>(o);
  // The preview sits in the panel and the panel in the window. Without a window the height counts
  // as 0, which makes tool_y answer 10.
  const demon* window = preview->parent ? preview->parent->parent : nullptr;
  const int W = window ? window->box[1] : 0;
  char title[96];
  gl_wait_cursor_on();
  switch (p->value.mode) {
    case kSurfaceConstant:
      // A tool that is already open is raised, not created again, so each slot stands for at most
      // one window.
      if (p->color_tool) {
        send_message(p->color_tool, kMsgPop);
        break;
      }
      {
        ic* receivers = nullptr;
        // Makes the tool's accept arrive at the preview as kMsgSpecial, which runs
        // ed_color_panel_pull_tool.
        add_ic(&receivers, preview, preview, kMsgSpecial, nullptr);
        std::snprintf(title, sizeof title, "%s Color", p->name);
        iris_window_demon* tool = create_color_demon(p->tool_x, tool_y(W, sz(380, 305)), 200, 1, 1, nullptr, receivers,
                                                     title, ed_color_panel_color_tool_closed, p);
        if (!tool) {
          // When no tool was made the receiver list still belongs to this function and has to be
          // released here.
          destroy_iclist(&receivers);
          break;
        }
        name_object(title, tool);
        // The colour tool is given its value by message before it is shown. The gradient tool
        // further down needs no such step, as its corners go in with the create call.
        send_message(tool, kMsgSetValue, preview, p->value.constant);
        p->color_tool = tool;
        show_tool(tool);
      }
      break;
    case kSurfaceGradient:
      if (p->gradient_tool) {
        send_message(p->gradient_tool, kMsgPop);
        break;
      }
      {
        ic* receivers = nullptr;
        add_ic(&receivers, preview, preview, kMsgSpecial, nullptr);
        iris_window_demon* tool = create_grad_demon(p->tool_x, tool_y(W, sz(312, 237)), 200, 1, receivers, p->name,
                                                    ed_color_panel_gradient_tool_closed, p, p->value.corners);
        if (!tool) {
          destroy_iclist(&receivers);
          break;
        }
        std::snprintf(title, sizeof title, "%s gradient editor", p->name);
        name_object(title, tool);
        p->gradient_tool = tool;
        show_tool(tool);
      }
      break;
    case kSurfaceImage:
      if (p->image_tool) {
        send_message(p->image_tool, kMsgPop);
      } else {
        char prompt[96];
        std::snprintf(title, sizeof title, "%s Image Tool", p->name);
        std::snprintf(prompt, sizeof prompt, "Select %s Image", p->name);
        demon* tool = create_image_tool(p->tool_x, tool_y(W, 480), sz(380, 320), 480, title,
                                        ed_color_panel_image_tool_closed, p, accept_image, preview, prompt, nullptr);
        // Without an image tool the empty one takes its place, with the same geometry, title and
        // callbacks.
        if (!tool)
          tool = empty_image_tool(p->tool_x, tool_y(W, 480), sz(380, 320), 480, title,
                                  ed_color_panel_image_tool_closed, p, accept_image, preview);
        if (tool) {
          name_object(title, tool);
          // Hidden while it takes over the state, and made visible and enabled before it is
          // popped.
          setVisibilityWidget(tool, 0);
          send_message(tool, kMsgSetValue, preview, &p->value.image_source);
          setVisibilityWidget(tool, 255);
          setEnabledWidget(tool, 255);
          p->image_tool = tool;
          show_tool(tool);
        }
      }
      // Registered in image mode whether or not a tool opened, because keep_swatch stores only
      // under known names.
      register_swatch(p->name);
      break;
    default:
      break;
  }
  gl_wait_cursor_off();
  return 0;
}

// Truncates and then clamps: 0.5 gives 127, 1.2 gives 306 and so 255, and -0.1 gives -25 and so 0.
uint16_t byte_of(float c) { return static_cast<uint16_t>(std::clamp(static_cast<int>(c * 255.0), 0, 255)); }

int ed_color_panel_draw_preview(display_object* o) {
  auto* d = static_cast<demon*>(o);
  color_panel* p = panel_of(d);
  if (!p || !widget_visible(d)) return 0;
  draw_bn(d);
  // The colour is inset by 10 on each side, so a box of 100 by 100 leaves 80 by 80 for it and the
  // border stays visible.
  const int x = d->box[0] + 10, y = d->box[1] + 10, w = d->box[2] - 20, h = d->box[3] - 20;
  const surface_color& v = p->value;
  switch (v.mode) {
    case kSurfaceConstant: {
      gl_set_rgb_value(byte_of(v.constant[0]), byte_of(v.constant[1]), byte_of(v.constant[2]));
      const int16_t inner[4] = {static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(w),
                                static_cast<int16_t>(h)};
      gl_fill_box_curr(inner);
      break;
    }
    case kSurfaceGradient: {
      const float x0 = static_cast<float>(x), y0 = static_cast<float>(y);
      const float x1 = static_cast<float>(x + w - 1), y1 = static_cast<float>(y + h - 1);
      // The points go round the box from the top-left, with y growing upward. The corner colours
      // are stored row by row, which is why their last two triples change places below. The far
      // edges are inclusive: x at 10 with a width of 80 ends at 89.
      const float points[12] = {x0, y1, 0, x1, y1, 0, x1, y0, 0, x0, y0, 0};
      const float* c = v.corners;
      // Top-left, top-right, bottom-right, bottom-left: corners 1, 2, 4, 3.
      const float colors[12] = {c[0], c[1], c[2], c[3], c[4], c[5], c[9], c[10], c[11], c[6], c[7], c[8]};
      gl_fill_polygon(points, colors, 4);
      break;
    }
    case kSurfaceImage: {
      ImageObject* image = v.image_source.image;
      if (!image) break;
      const uint8_t* stamp = getImageStamp(image);
      // An image without a usable stamp leaves just the bare box.
      if (!stamp || image->stamp_width <= 0 || image->stamp_height <= 0) break;
      int16_t ox = 0, oy = 0;
      gl_win_orig_wid(d->window, &ox, &oy);
      // Centres the stamp and makes the position relative to the window's origin. In a width of
      // 80, a stamp 60 wide starts 10 in; one 100 wide starts 10 before the area and overhangs
      // both sides.
      const int sx = x + (w - image->stamp_width) / 2 - ox, sy = y + (h - image->stamp_height) / 2 - oy;
      gl_rect_write(sx, sy, sx + image->stamp_width - 1, sy + image->stamp_height - 1, stamp);
      break;
    }
    default:
      break;
  }
  return 0;
}

toggleswitch* mode_toggle(radio_button* group, const char* label, callback_function setter, color_panel* p) {
  toggleswitch* t = create_toggleswitch(nullptr, sz(120, 105), sz(21, 22), label, 1, 2, nullptr, nullptr, 0);
  if (!t) return nullptr;
  // Switching the toggle on calls the mode's setter with the panel record, which is how a click on
  // it changes the mode.
  add_callback_entry(&t->on_list, t, setter, p);
  if (group) add_button(t, group);
  return t;
}

void ed_apply_each_letter(void* menu, void*, void*) { ed_set_apply_mode(static_cast<apply_mode_menu*>(menu), 0); }
void ed_apply_selected_letters(void* menu, void*, void*) { ed_set_apply_mode(static_cast<apply_mode_menu*>(menu), 1); }
void ed_apply_wipe_letters(void* menu, void*, void*) { ed_set_apply_mode(static_cast<apply_mode_menu*>(menu), 2); }

}  // namespace

int ed_color_panel_set(object* o, void*, void* in, void*) {
  color_panel* p = panel_of(o);
  if (!p || !in) return 0;
  // A value identical byte for byte ends here, with no message to the tools and no redraw.
  if (std::memcmp(in, &p->value, sizeof p->value) == 0) return 0;
  std::memcpy(&p->value, in, sizeof p->value);
  // The new value is already stored at this point, so a mode setter run by the toggle redraws the
  // new surface and not the old one.
  if (toggleswitch* t = toggle_of_mode(p, p->value.mode)) send_message(p->mode_group, kMsgSetValue, o, t);
  surface_color& v = p->value;
  // Only the tool belonging to the new mode is brought up to date, and only if it is open.
  if (v.mode == kSurfaceConstant && p->color_tool) {
    send_message(p->color_tool, kMsgSetValue, o, v.constant);
  } else if (v.mode == kSurfaceGradient && p->gradient_tool) {
    send_message(p->gradient_tool, kMsgSetValue, o, v.corners);
  } else if (v.mode == kSurfaceImage && p->image_tool) {
    send_message(p->image_tool, kMsgSetValue, o, &v.image_source);
    send_message(p->image_tool, kMsgDemonDraw);
  }
  draw_self(static_cast<demon*>(o));
  return 0;
}

int ed_color_panel_get(object* o, void*, void* out, void*) {
  color_panel* p = panel_of(o);
  if (!p || !out) return 0;
  // Image mode without an image gets a transparent one. It is stored in the panel as well as
  // handed out, so later calls return the same image and do not make another.
  if (p->value.mode == kSurfaceImage && !p->value.image_source.image) p->value.image_source.image = cons_image();
  std::memcpy(out, &p->value, sizeof p->value);
  return 0;
}

// Builds the panel unplaced; the caller puts it into a window. Each part may fail to be created
// and is then left out, while null is returned only when the panel demon itself fails.
demon* ed_create_color_panel(int x, int y, const char* name) {
  generic_demon* d = create_generic_demon(nullptr, sz(250, 215), sz(110, 106));
  if (!d) return nullptr;
  // Never freed: the panel lives as long as its owner window.
  auto* p = new color_panel{};
  p->tool_x = static_cast<int16_t>(x);
  p->tool_y = static_cast<int16_t>(y);
  copy_bounded(p->name, sizeof p->name, name ? name : "");
  d->user_data = p;
  d->procedures[kGenSet] = ed_color_panel_set;
  d->procedures[kGenGet] = ed_color_panel_get;

  p->mode_group = create_radio_button(nullptr, 1, sz(5, 3));
  if (p->mode_group) place_widget(p->mode_group, d, sz(5, 3), 0);
  // The group stacks upward: "off" ends on top.
  p->image_toggle = mode_toggle(p->mode_group, "image", ed_color_panel_set_image, p);
  p->gradient_toggle = mode_toggle(p->mode_group, "gradient", ed_color_panel_set_gradient, p);
  p->constant_toggle = mode_toggle(p->mode_group, "constant", ed_color_panel_set_constant, p);
  p->off_toggle = mode_toggle(p->mode_group, "off", ed_color_panel_set_off, p);

  p->preview = create_generic_demon(nullptr, sz(100, 100), sz(100, 100));
  if (p->preview) {
    p->preview->user_data = p;
    p->preview->draw = ed_color_panel_draw_preview;
    // A single and a double click do the same; the second press of a double click just raises the
    // tool opened by the first.
    p->preview->procedures[kGenB1Down] = ed_color_panel_open_tool;
    p->preview->procedures[kGenB1Double] = ed_color_panel_open_tool;
    p->preview->procedures[kGenSpecial] = ed_color_panel_pull_tool;
    place_widget(p->preview, d, sz(145, 112), sz(5, 3));
  }
  return d;
}

// Used when the owner window goes down. Each slot is emptied before its tool is destroyed, so
// nothing reached during the destroy can find the dying tool through the panel.
void ed_color_panel_destroy_tools(demon* panel) {
  color_panel* p = panel_of(panel);
  if (!p) return;
  for (demon** slot : {&p->color_tool, &p->gradient_tool, &p->image_tool}) {
    demon* tool = *slot;
    *slot = nullptr;
    if (tool) send_message(tool, kMsgDestroy);
  }
}

// Gathers the kept images without gaps: if only slots 0 and 2 hold one, they land in images[0] and
// images[1] and the count is 2. Entries past the count are left untouched, so callers must go by
// the count.
void swatch_mgr_images_pending(ImageObject* images[4], int* count) {
  int n = 0;
  for (const swatch_slot& s : swatch_slots)
    if (s.image && n < kSwatchSlots) images[n++] = s.image;
  if (count) *count = n;
}

// The mode is stored even when there is no pulldown to show it. A mode outside 0 to 2 is stored
// too but leaves the label as it was.
void ed_set_apply_mode(apply_mode_menu* menu, int mode) {
  if (!menu) return;
  menu->mode = mode;
  static const char* const labels[3] = {"Each Letter", "Selected Letters", "Wipe Letters"};
  if (!menu->pulldown) return;
  if (mode >= 0 && mode < 3) setPullDownSwitchLabel(menu->pulldown, labels[mode]);
  drawWidget(menu->pulldown);
}

// The texts and callbacks must stay in step with the labels in ed_set_apply_mode: the first choice
// sets mode 0, the second 1 and the third 2.
void ed_add_apply_mode_choices(demon* pulldown, apply_mode_menu* menu) {
  if (!pulldown) return;
  addPullDownChoice(pulldown, nullptr, "Each Letter", 0, 0, 0, 0, nullptr, ed_apply_each_letter, menu, nullptr, 0, 255);
  addPullDownChoice(pulldown, nullptr, "Selected Letters", 0, 0, 0, 0, nullptr, ed_apply_selected_letters, menu,
                    nullptr, 0, 255);
  addPullDownChoice(pulldown, nullptr, "Wipe Letters", 0, 0, 0, 0, nullptr, ed_apply_wipe_letters, menu, nullptr, 0,
                    255);
}

// Enables the widget and redraws it straight away so the change is seen; a null widget is ignored.
void enable_draw_widget(void* widget) {
  if (!widget) return;
  setEnabledWidget(static_cast<demon*>(widget), 255);
  drawWidget(static_cast<demon*>(widget));
}

// The counterpart of enable_draw_widget, passing 0 where that passes 255.
void disable_draw_widget(void* widget) {
  if (!widget) return;
  setEnabledWidget(static_cast<demon*>(widget), 0);
  drawWidget(static_cast<demon*>(widget));
}

}  // namespace orvane
