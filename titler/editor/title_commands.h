#pragma once
// The title commands of the TEXT panel's database and plain-text tools:
// loading and saving titles (through the title-file services), importing a
// plain-text file as a new block of lines, exporting the current block as
// plain text, and clearing the title back to the empty one.
//
// Plain text, as read: a read takes the bytes up to and including the next
// line feed, at most 255; the line feed makes no letter and every read
// becomes one line ending in a carriage return. A tab moves what follows to
// the next of the stops 8 "m" widths apart (at a line's start it indents the
// line; after a word it becomes one stretched blank). As written: each
// line's character codes, a carriage return as a line feed, a line feed
// after a line that lacks one.
#include <string_view>

namespace orvane {

struct titler;
struct text_line;
struct demon;

void titler_load(titler* t);
void titler_save(titler* t);
void titler_ascii_load(titler* t);
// One read (without its line feed, with the carriage return appended) into
// a new line of t's line set; *out stays untouched without a current font.
void titler_ascii_to_text_line(titler* t, std::string_view text, text_line** out);
void titler_ascii_save(titler* t);
void titler_clear(titler* t);
void titler_set_title_name(titler* t);
void destroy_titler(titler* t);
// Hides the window held in the demon's user data.
void titler_push_render_style_menu(demon* d);

}  // namespace orvane
