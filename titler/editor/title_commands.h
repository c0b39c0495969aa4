#pragma once
// The title commands the TEXT panel's file tools and "clear" call.
// Stand-in until the title commands and plain-text import and export: each
// does nothing.
namespace orvane {

struct titler;

void titler_ascii_load(titler* t);
void titler_ascii_save(titler* t);
void titler_load(titler* t);
void titler_save(titler* t);
void titler_clear(titler* t);

}  // namespace orvane
