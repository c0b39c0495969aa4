#pragma once
// The program-wide name table of demons and the layout file (".lyo") that
// records the name, position and size of every demon of the tree and moves
// and resizes named demons back to them.

#include <cstdio>

#include "core/demon.h"

namespace orvane {

inline constexpr int kDemonNameSize = 128;

struct ui_symbol {
  char name[kDemonNameSize];
  object* demon;
  ui_symbol* next;
};

// Does nothing for objects that are not demons.
void name_object(const char* name, object* o);
void name_demon(const char* name, demon* d);
void auto_name_demon(demon* d);
void clear_mark_demon(demon* d);
// Copies the name into buffer (of kDemonNameSize bytes); leaves it as it
// was when the object has none. Answers 1 when it had a name, else 0.
int get_name_of_object(object* o, char* buffer);
object* get_named_object(const char* name);
// A demon that goes takes its entry with it: a later demon at the same
// address must not answer to its name.
void forget_demon_name(demon* d);
void destroy_ui_symbol_table();

// name: the base name; the file is "%s.lyo".
int write_layout(const char* name);
void write_demon_layout(FILE* file, demon* d);
void print_indents(FILE* file, int n);
int read_layout(const char* name);
int get_word(FILE* file, char* buffer, int size);
int get_string(FILE* file, char* buffer, int size);
int get_token(FILE* file, int mode, void* out, int size);
int get_keyword(FILE* file);

}  // namespace orvane
