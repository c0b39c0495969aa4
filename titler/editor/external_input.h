#pragma once
// External character input: a child program that delivers glyph outlines.
//
//  1. initialize_external_char_input(titler) at start-up starts the program
//     named by ORVANE_EXTERNAL_INPUT with the titler's pid as its argument,
//     and ORVANE_TEMP_DIR set to a private directory (mode 0700) where both
//     signal files live.
//  2. The child writes "vey.signal.<pid>" and sends SIGUSR1; the handler
//     only raises the pending flag, and read_external_input_signal, the
//     TIMER3 function (every 6 ticks), reads the file in the loop.
//  3. Nothing is answered before the child reports its pid with code 4; a
//     pid is taken only when it is the child or one of its descendants.
//  4. terminate_external_char_input() at exit kills and reaps the child and
//     removes both files and the directory.
//
// The delivered outlines live in a program-wide table; letters point at its
// records, and the title file keeps it in a section. Loading and clearing a
// title collect the records no letter uses any more.
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "geometry/font.h"
#include "titler/editor/external_input_files.h"

namespace orvane {

struct titler;
struct demon;
struct iris_window_demon;

// The font names characters were delivered in; a font index is a position.
extern std::vector<std::string> external_fonts;

// Parallel columns indexed by table index.
struct external_character_table {
  std::vector<int32_t> child_ids;
  std::vector<int32_t> font_indices;
  std::vector<character*> records;  // allocated zeroed here; freed when unused, and at exit
};
extern external_character_table external_characters;

// Set by the SIGUSR1 handler while input runs, cleared by the reader.
extern volatile std::sig_atomic_t external_input_pending;

void initialize_external_char_input(titler* t);
void terminate_external_char_input();
void signal_from_ext_input(int signal_number);
void read_external_input_signal();
// Codes 0 and 3 on the open child's file, after its code; code 1.
void external_input_new_characters(std::FILE* file);
void external_input_replace_characters(std::FILE* file);
void set_new_font(const char raw_name[kExternalNameSize]);
void signal_to_ext_input();

// -1 for null or a record not in the table.
int external_character_index(const character* record);
// 0 on success, -1 when a write failed.
int titler_save_external_character_data(titler* t, std::FILE* file);
// 0 on success, -1 when the section is refused (nothing in memory changes
// then); see the letter rule in the source.
int titler_load_external_character_data(titler* t, std::FILE* file);
// Frees the records that no letter of the title and none in the paste buffer
// points at, with their entries.
void collect_external_characters(titler* t);

iris_window_demon* create_fg_dialog(void* ignored, int x, int y, void* user_data);

// What the running input knows, for tests and debug output.
struct external_input_state {
  titler* running;      // null while input is off
  int spawned_pid;      // -1 when no child was started
  int child_pid;        // the pid taken from code 4, -1 until then
  std::string directory;  // the private directory, empty when off
  std::string child_file, titler_file;
};
const external_input_state& external_input_status();
// Stops the input and empties the tables, freeing the records (a new run
// in one process; no letter may use them any more).
void external_input_forget();

}  // namespace orvane
