#pragma once
// The TEXT panel's setters: word wrap, justification, point size, leading,
// tabs, font and surfaces, applied at once to what is flagged or selected.
namespace orvane {

struct titler;
struct surface;
struct text_block;
struct text_line;

void titler_toggle_word_wrap(titler* t);
void titler_set_justification_style(titler* t);
void titler_set_point_size(titler* t);
void titler_set_leading(titler* t);
void titler_set_leading_lines(text_block* b, text_line* line, text_line* next_line, titler* t);
void titler_set_tab_size(titler* t);
void titler_put_font_name(titler* t);
void titler_set_font(titler* t, const char* name);
void titler_set_surface_attributes(titler* t);
void titler_apply_splat(titler* t, int splat, int ignored);
void update_titler_surface_data(titler* t, const surface* s);
void titler_center_text(titler* t);
void titler_toggle_assign_attributes(titler* t);

}  // namespace orvane
