#pragma once
// The colour panel: four mode toggles and a preview square that edit one
// surface_color; a press on the preview opens the tool of the mode (colour,
// gradient or image tool). Set (8) takes a surface_color, get (9) writes
// it. Also the editors' apply-mode pull-down, the enable/redraw callbacks
// and the swatch slots that keep the last image each panel loaded.
#include "text_style/surface.h"

namespace orvane {

struct demon;
struct generic_demon;
struct object;
struct radio_button;
struct toggleswitch;
struct ImageObject;

inline constexpr int kColorPanelNameSize = 32;

// The panel demon's user data; zero-filled, never freed.
struct color_panel {
  radio_button* mode_group;
  toggleswitch* constant_toggle;
  toggleswitch* gradient_toggle;
  toggleswitch* image_toggle;
  toggleswitch* off_toggle;
  generic_demon* preview;  // its user data is this record
  // Open tools, or null; each tool's close callback clears its slot.
  demon* color_tool;
  demon* gradient_tool;
  demon* image_tool;
  image_state load_state;  // the source the image is loaded from
  int16_t tool_x;          // where the tools open
  int16_t tool_y;          // kept, unused
  char name[kColorPanelNameSize];
  surface_color value;
};

// x is where the panel's tool windows open (design units).
demon* ed_create_color_panel(int x, int y, const char* name);
// Set (8) and get (9) of the panel demon. An equal value (byte for byte)
// changes nothing. Get in image mode without an image first supplies a
// transparent-black "cons" image of the edit-window size.
int ed_color_panel_set(object* panel, void* sender, void* value, void* extra = nullptr);
int ed_color_panel_get(object* panel, void* sender, void* out, void* extra = nullptr);
// Closes the panel's open colour, gradient and image tools.
void ed_color_panel_destroy_tools(demon* panel);

// The last image each panel loaded through its image tool, keyed by the
// panel name; image garbage collection keeps them. Slots only grow.
inline constexpr int kSwatchSlots = 4;
struct swatch_slot {
  char name[kColorPanelNameSize];
  ImageObject* image;
};
extern swatch_slot swatch_slots[kSwatchSlots];
// The images the swatch slots hold, in slot order; at most 4.
void swatch_mgr_images_pending(ImageObject* images[4], int* count);

// The apply-mode pull-down of an editor: 0 "Each Letter", 1 "Selected
// Letters", 2 "Wipe Letters".
struct apply_mode_menu {
  demon* pulldown;  // the switch that shows the mode
  int mode;
};
// Another mode keeps the label.
void ed_set_apply_mode(apply_mode_menu* menu, int mode);
void ed_add_apply_mode_choices(demon* pulldown, apply_mode_menu* menu);

// Callback functions: the argument is the widget.
void enable_draw_widget(void* widget);
void disable_draw_widget(void* widget);

}  // namespace orvane
