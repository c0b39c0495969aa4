// Keystroke aliases: a key with a modifier set calls an application
// function in any GL window, like a menu accelerator.

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "core/gl.h"
#include "widgets/api/dialog_manager.h"
#include "widgets/api/widget_api.h"

namespace orvane {

namespace {

// Keeps one chain of aliases per character code and lets windows consult it before their normal
// keystroke handling. aliasKeystroke fills the chains and puts aliasedWindowKeystroke into the
// window class, which then looks up each key by character and exact modifiers.
// forget_keystroke_aliases empties the table and gives the class its former handler back.
struct alias_entry {
  int modifiers;
  widget_callback function;
  void* argument;
  alias_entry* next;
};

alias_entry* keystroke_alias_table[256];
int16_t alias_table_ready = 0;

int modifiers_down() {
  // The modifiers form a bit sum: shift with alt gives 2 + 8 = 10.
  return (is_shift_key_down() ? 2 : 0) + (is_ctrl_key_down() ? 4 : 0) + (is_alt_key_down() ? 8 : 0);
}

}  // namespace

int aliasKeystroke(int character, int modifiers, widget_callback function, void* argument) {
  if (modifiers & 2) character = std::toupper(character);
  if (character < 0 || character > 255) {
    std::fprintf(stderr, "ERROR: keystroke alias for character %d outside 0..255 refused\n", character);
    return 0;
  }
  if (!alias_table_ready) {
    for (alias_entry*& chain : keystroke_alias_table) chain = nullptr;
    alias_table_ready = 255;
  }
  alias_entry* e = keystroke_alias_table[character];
  while (e && e->modifiers != modifiers) e = e->next;
  // A second alias for the same character and modifiers reuses its entry, so the latest function
  // and argument win.
  if (!e) {
    e = static_cast<alias_entry*>(std::calloc(1, sizeof(alias_entry)));
    e->modifiers = modifiers;
    e->next = keystroke_alias_table[character];
    keystroke_alias_table[character] = e;
  }
  e->function = function;
  e->argument = argument;
  // The window class may not exist yet, and its slot can be replaced only once it does.
  if (!Iris_Window_Demon_Class) {
    register_class_globals(&Iris_Window_Demon_Class, &Iris_Window_Demon_Set);
    Iris_Window_Demon_Class = create_iris_window_demon_class();
  }
  Iris_Window_Demon_Class->slots[kMsgKeystroke] = aliasedWindowKeystroke;
  return 1;
}

int aliasedWindowKeystroke(object* o, void* sender, void* argument, void* extra) {
  auto* window = static_cast<iris_window_demon*>(o);
  auto* record = static_cast<event*>(argument);
  // A window with a keyboard client skips the aliases, so typing into it reaches the normal
  // handler.
  if (!window->keyboard_client && alias_table_ready) {
    const int character = dmKeystroke(record);
    const int modifiers = modifiers_down();
    for (alias_entry* e = keystroke_alias_table[character]; e; e = e->next) {
      if (e->modifiers != modifiers) continue;
      // A matching entry without a function still swallows the key.
      if (e->function) e->function(e->argument);
      return 0;
    }
  }
  return iris_demon_keystroke(o, sender, argument, extra);
}

void forget_keystroke_aliases() {
  for (alias_entry*& chain : keystroke_alias_table) {
    while (chain) {
      alias_entry* next = chain->next;
      std::free(chain);
      chain = next;
    }
  }
  alias_table_ready = 0;
  if (Iris_Window_Demon_Class) Iris_Window_Demon_Class->slots[kMsgKeystroke] = iris_demon_keystroke;
}

}  // namespace orvane
