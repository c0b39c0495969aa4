#pragma once
// Where the running program finds its own files when no setting names them:
// beside itself, in the build tree (<build>/bin/orvane with <build>/fonts)
// or in the installed tree (<prefix>/bin/orvane with
// <prefix>/share/orvane/fonts).
#include <string>

namespace orvane {

// The folder that holds the running program; empty when it cannot be read.
std::string program_directory();

// For a program in <tree>/bin: <tree>/<kind> (the build tree) or
// <tree>/share/orvane/<kind> (the installed tree), whichever is a folder;
// empty when neither is or the program is not in a bin folder.
std::string program_data_directory(const char* kind);

// The value of the setting when set and not empty, else the folder beside
// the program, else fallback.
std::string setting_or_program_directory(const char* setting, const char* kind, const char* fallback);

}  // namespace orvane
