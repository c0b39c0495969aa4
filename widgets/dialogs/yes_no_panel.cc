// Yes/no panels: a title and up to three icon buttons, check ("Y"), cross
// ("N") and quit ("Q"), each sending one message to one receiver.

#include <algorithm>

#include "core/generic_demon.h"
#include "widgets/dialogs/dialogs.h"

namespace orvane {

namespace {

// Places the icon at the corner of the widget's box as it stands now, so the widget must already
// have its position. The result is null when the icon cannot be made.
display_object* load_face(demon* widget, const char* image, const char* hilite) {
  icon* i = create_icon(Icon_Set, image, 0, 0, 40, 40, widget->box[0], widget->box[1], hilite, nullptr);
  if (i) i->flags |= kFlagVisible;
  return i;
}

// The button gets no callback of its own; what it sends is decided by the entries the panel
// builders add to its on_list. The face is loaded after the button is added because it reads the
// button's box.
toggleswitch* panel_button(generic_demon* panel, int x, int y, const char* label,
                           display_object* (*face)(demon*)) {
  toggleswitch* b = add_toggleswitch_menu(panel, x, y, 40, 40, label, dialog_font, 0, nullptr,
                                          nullptr, nullptr, nullptr);
  b->delegate = face(b);
  return b;
}

}  // namespace

display_object* load_check_icon(demon* widget) { return load_face(widget, "sc40", "hsc40"); }
display_object* load_x_icon(demon* widget) { return load_face(widget, "sx40", "hsx40"); }
display_object* load_quit_icon(demon* widget) { return load_face(widget, "quit", "quit.hilite"); }

// The flags are narrowed to 16 bits before the test, so 65536 counts as off. The height is fixed
// at 50, and the two unnamed arguments have no effect.
generic_demon* create_yes_no_demon(set* s, int width, int, const char* title, int, int yes, int no,
                                   int quit, const ic* answer_template) {
  const bool y = static_cast<int16_t>(yes) != 0, n = static_cast<int16_t>(no) != 0,
             q = static_cast<int16_t>(quit) != 0;
  // Each button takes 45, its 40 and a gap of 5, and the title gets what is left inside margins of
  // 5. A panel 200 wide with yes and no leaves the title 100, from 5 to 105.
  const int title_width = width - 10 - (y ? 45 : 0) - (n ? 45 : 0) - (q ? 45 : 0);
  generic_demon* panel = create_generic_demon(s, width, 50);
  if (!panel) return nullptr;
  if (title) {
    text_demon* t = create_text_demon(Text_Demon_Set, 11, title, title_width, 40, 2, 255);
    add_demon(t, panel);
    set_demon(t, panel, 5, 50 - 40 - 5);
  }
  // Buttons are packed from the right edge as quit, no, yes, and an absent one leaves no hole. At
  // width 200 all three stand at 155, 110 and 65, while a lone yes stands at 155.
  const int qx = width - 45;
  const int nx = q ? qx - 45 : width - 45;
  const int yx = n ? nx - 45 : (q ? qx - 45 : width - 45);
  struct wanted {
    bool on;
    int x;
    const char* label;
    display_object* (*face)(demon*);
  };
  // The label doubles as the message argument by which a receiver tells the buttons apart, and the
  // entry names the panel, not the button, as sender. The labels are string literals, so the
  // pointers stay good after this function returns.
  const wanted buttons[3] = {{y, yx, "Y", load_check_icon}, {n, nx, "N", load_x_icon},
                             {q, qx, "Q", load_quit_icon}};
  for (const wanted& w : buttons) {
    if (!w.on) continue;
    toggleswitch* b = panel_button(panel, w.x, 5, w.label, w.face);
    if (answer_template)
      add_ic(&b->on_list, panel, answer_template->receiver, answer_template->code,
             const_cast<char*>(w.label));
  }
  return panel;
}

// Sizes itself from the title: layout 0 puts the button to the right of the text, any other value
// puts it at y 5 with the text from y 50. A title measuring 100 by 12 gives 158 by 50 in layout 0
// and 118 by 85 otherwise.
generic_demon* create_yes_demon(set* s, int min_width, int min_height, const char* title,
                                int layout, const ic* answer_template) {
  int width = 50, height = 50;
  if (title) {
    int16_t extent[2] = {0, 0};
    gl_inq_text_extent(title, extent, 11);
    const int tw = extent[0] + 8, th = extent[1] + 18;
    if (layout == 0) {
      width = tw + 50;
      height = std::max(th + 10, 50);
    } else {
      width = std::max(tw + 10, 50);
      height = th + 55;
    }
  }
  // The minimums are applied before the text is created, so extra room goes to the title.
  width = std::max(width, min_width);
  height = std::max(height, min_height);
  generic_demon* panel = create_generic_demon(s, width, height);
  if (!panel) return nullptr;
  if (title) {
    text_demon* t = layout == 0 ? create_text_demon(Text_Demon_Set, 11, title, width - 45, height - 10, 2, 255)
                                : create_text_demon(Text_Demon_Set, 11, title, width - 10, height - 55, 2, 255);
    add_demon(t, panel);
    set_demon(t, panel, 5, layout == 0 ? 5 : 50);
  }
  toggleswitch* b = panel_button(panel, layout == 0 ? width - 45 : 5, 5, "Y", load_check_icon);
  // Here the template's own argument is sent, not the label as in create_yes_no_demon.
  if (answer_template)
    add_ic(&b->on_list, panel, answer_template->receiver, answer_template->code,
           answer_template->argument);
  return panel;
}

}  // namespace orvane
