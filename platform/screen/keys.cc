// Key table: device numbers of the keyboard and their characters.

#include "platform/screen/keys.h"

#include <cstring>

namespace screen {
namespace {

// Translates between keyboard device numbers and characters by scanning two constant tables in
// order. The first table holds the keys whose character depends on Shift, the second those that
// type one character regardless, such as the keypad; key_char tries both, while
// key_device_for_char scans only the first and adds a few cases of its own.
struct key_entry {
  int device;
  char plain, shifted;
};

// Letters, digits and punctuation.
const key_entry keys[] = {
    {11, 'a', 'A'}, {36, 'b', 'B'}, {28, 'c', 'C'}, {18, 'd', 'D'}, {17, 'e', 'E'}, {19, 'f', 'F'},
    {26, 'g', 'G'}, {27, 'h', 'H'}, {40, 'i', 'I'}, {34, 'j', 'J'}, {35, 'k', 'K'}, {42, 'l', 'L'},
    {44, 'm', 'M'}, {37, 'n', 'N'}, {41, 'o', 'O'}, {48, 'p', 'P'}, {10, 'q', 'Q'}, {24, 'r', 'R'},
    {12, 's', 'S'}, {25, 't', 'T'}, {33, 'u', 'U'}, {29, 'v', 'V'}, {16, 'w', 'W'}, {21, 'x', 'X'},
    {32, 'y', 'Y'}, {20, 'z', 'Z'},
    {8, '1', '!'}, {14, '2', '@'}, {15, '3', '#'}, {22, '4', '$'}, {23, '5', '%'}, {30, '6', '^'},
    {31, '7', '&'}, {38, '8', '*'}, {39, '9', '('}, {46, '0', ')'}, {47, '-', '_'}, {54, '=', '+'},
    {49, '[', '{'}, {56, ']', '}'}, {43, ';', ':'}, {50, '\'', '"'}, {55, '`', '~'}, {45, ',', '<'},
    {52, '.', '>'}, {57, '\\', '|'}, {53, '/', '?'},
};

// Keys with one character whatever the modifiers.
const key_entry fixed[] = {
    {9, '\t', '\t'}, {51, '\r', '\r'}, {60, '\r', '\r'}, {82, '\r', '\r'}, {61, '\b', '\b'},
    {62, '\b', '\b'}, {83, ' ', ' '}, {7, 27, 27},
    {59, '0', '0'}, {58, '1', '1'}, {64, '2', '2'}, {65, '3', '3'}, {63, '4', '4'}, {69, '5', '5'},
    {70, '6', '6'}, {67, '7', '7'}, {68, '8', '8'}, {75, '9', '9'}, {66, '.', '.'}, {76, '-', '-'},
    {167, '/', '/'}, {168, '*', '*'}, {169, '+', '+'},
};

}  // namespace

// Keypad keys are never the answer: '7' gives 31, not 67. An upper-case or shifted character such
// as 'A' or '!' matches no plain entry and gives 0.
int key_device_for_char(char c) {
  for (const auto& k : keys)
    if (k.plain == c) return k.device;
  switch (c) {
    case ' ': return 83;
    case '\t': return 9;
    case '\r': case '\n': return 51;
    default: return 0;
  }
}

int key_char(int device, bool shift, bool caps) {
  for (const auto& k : keys) {
    if (k.device != device) continue;
    // Caps Lock counts for letters only: with it device 11 gives 'A', but device 8 stays '1' until
    // Shift makes it '!'.
    bool letter = k.plain >= 'a' && k.plain <= 'z';
    return (shift || (letter && caps)) ? k.shifted : k.plain;
  }
  for (const auto& k : fixed)
    if (k.device == device) return static_cast<unsigned char>(k.plain);
  return 0;
}

}  // namespace screen
