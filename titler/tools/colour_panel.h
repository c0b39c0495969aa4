#pragma once
// The colour panel: four mode toggles and a preview square that edit one
// surface_color; a press on the preview opens the tool of the mode (colour,
// gradient or image tool). Set (8) takes a surface_color, get (9) writes
// it. Also the editors' apply-mode pull-down, the enable/redraw callbacks
// and the swatch slots that keep the last image each panel loaded.
namespace orvane {

struct demon;
struct ImageObject;
struct toggleswitch;

// x is where the panel's tool windows open (design units).
demon* ed_create_color_panel(int x, int y, const char* name);
// Closes the panel's open colour, gradient and image tools.
void ed_color_panel_destroy_tools(demon* panel);
// The images the swatch slots hold, in slot order; at most 4.
void swatch_mgr_images_pending(ImageObject* images[4], int* count);

// The apply-mode pull-down of an editor: 0 "Each Letter", 1 "Selected
// Letters", 2 "Wipe Letters".
struct apply_mode_menu {
  toggleswitch* pulldown;
  int mode;
};
void ed_set_apply_mode(apply_mode_menu* menu, int mode);
void ed_add_apply_mode_choices(demon* pulldown, apply_mode_menu* menu);

// Callback functions: the argument is the widget.
void enable_draw_widget(void* widget);
void disable_draw_widget(void* widget);

}  // namespace orvane
