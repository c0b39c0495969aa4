// Directory reading and the read/write checks behind the browser. Paths are
// built as strings: entry names may be as long as the file system allows.

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "widgets/tools/image_file_hooks.h"
#include "core/truth.h"
#include "widgets/dialogs/dialogs.h"
#include "widgets/tools/tools.h"

namespace orvane {

namespace {

// A missing leading dot is added, so "tif" and ".tif" both give ".tif". Null or empty gives an
// empty pattern, which read_entries takes as no filter.
std::string pattern_of(const char* suffix) {
  if (!suffix || !suffix[0]) return std::string();
  return suffix[0] == '.' ? std::string(suffix) : "." + std::string(suffix);
}

void add_entry(list_demon* list, const std::string& name) {
  send_message(list, kMsgListAddName, nullptr, const_cast<char*>(name.c_str()));
}

// The list gets its init message before opendir, so it is sent even when the directory cannot be
// opened and 0 comes back. Entries then follow in readdir's order, unsorted.
int read_entries(const char* directory, const char* suffix, list_demon* list, bool files) {
  send_message(list, kMsgInit);
  const std::string pattern = files ? pattern_of(suffix) : std::string();
  DIR* dir = opendir(directory);
  if (!dir) return 0;
  const bool root = std::strcmp(directory, "/") == 0;
  while (dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    if (!std::strcmp(name, ".")) continue;
    // In the root ".." is left out of a file listing only; a directory listing shows it there too.
    if (files && root && !std::strcmp(name, "..")) continue;
    struct stat st;
    // stat follows links, so a link to a directory is listed as a directory, and a link whose
    // target is gone is passed over.
    if (stat((std::string(directory) + "/" + name).c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      // The leading slash marks a directory; no file name can hold one, so the two kinds cannot be
      // confused.
      add_entry(list, "/" + std::string(name));
    } else if (files) {
      if (pattern.empty()) {
        add_entry(list, name);
      } else if (suffix_matches(name, pattern.c_str(), static_cast<int>(pattern.size()))) {
        // The listed name loses its suffix: "a.tif" with ".tif" keeps 5 - 4 = 1 character, "a".
        add_entry(list, std::string(name, std::strlen(name) - pattern.size()));
      }
    }
  }
  closedir(dir);
  return 1;
}

// A dot goes in before a nonempty suffix: "/d/a" and "tif" give "/d/a.tif".
std::string tested_path(const char* path, const char* suffix) {
  std::string p = path ? path : "";
  if (suffix && suffix[0]) p += "." + std::string(suffix);
  return p;
}

std::string without_trailing_slash(std::string p) {
  if (!p.empty() && p.back() == '/') p.pop_back();
  return p;
}

// Returns 0 so that a check can end with its result. The format must hold exactly one %s.
int refuse(const char* format, const std::string& what) {
  // The longest path plus the text: no fixed buffer.
  const int n = std::snprintf(nullptr, 0, format, what.c_str());
  std::string text(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(text.data(), text.size(), format, what.c_str());
  text.resize(static_cast<size_t>(n));
  message(text.c_str());
  return 0;
}

// The checks of an existing path that both read checks share.
int existing_readable(const std::string& p) {
  if (access(p.c_str(), R_OK) != 0) return refuse("%s is not readable. ", without_trailing_slash(p));
  // A directory needs search permission as well: read_entries calls stat on every entry, and
  // without it those calls fail and nothing is listed.
  if (is_directory(p.c_str()) && access(p.c_str(), X_OK) != 0)
    return refuse("%s is not executable. ", without_trailing_slash(p));
  return 1;
}

}  // namespace

// The name must be longer than the pattern, so a file called just ".tif" does not match ".tif".
// Case counts, and a negative length is turned away before the casts.
int suffix_matches(const char* name, const char* pattern, int length) {
  const size_t n = std::strlen(name);
  if (length < 0 || n <= static_cast<size_t>(length)) return 0;
  return std::memcmp(name + n - static_cast<size_t>(length), pattern, static_cast<size_t>(length)) == 0 ? 1 : 0;
}

int read_disk(const char* directory, const char* suffix, list_demon* list) {
  return read_entries(directory, suffix, list, true);
}

int read_directories(const char* directory, const char* suffix, list_demon* list) {
  return read_entries(directory, suffix, list, false);
}

int is_directory(const char* path) {
  struct stat st;
  return path && stat(path, &st) == 0 && S_ISDIR(st.st_mode) ? 255 : 0;
}

// A name without a slash passes untested. A path that does not exist is judged by its directory,
// and passes if that is missing too.
int dd_readable(const char* path, const char* suffix) {
  const std::string p = tested_path(path, suffix);
  const size_t slash = p.rfind('/');
  if (slash == std::string::npos) return 1;
  const std::string dir = p.substr(0, slash);
  if (access(p.c_str(), F_OK) != 0) {
    if (access(dir.c_str(), F_OK) != 0) return 1;
    if (access(dir.c_str(), R_OK) != 0) return refuse("%s is not readable. ", dir);
    if (access(dir.c_str(), X_OK) != 0) return refuse("%s is not executable. ", dir);
    return 1;
  }
  return existing_readable(p);
}

// The image file tool is asked first: if it took the names, no path is tested. Unlike dd_readable,
// a missing file is refused here.
int dd_readable_file(directory_demon_record* browser, const char* path, const char* suffix) {
  if (preread_image_file_set(browser)) return kTrue;
  if (test_missing_field_files(browser)) return 0;
  const std::string p = tested_path(path, suffix);
  if (p.find('/') == std::string::npos) return 1;
  if (access(p.c_str(), F_OK) != 0) return refuse("%s is not readable. ", p);
  return existing_readable(p);
}

// Gives 1 when writing may go on, 255 when the operator agreed to it, and 0 after a refusal or a
// "no". For a new file the directory's permission decides.
int dd_writable(directory_demon_record* browser, const char* path, const char* suffix) {
  const std::string p = tested_path(path, suffix);
  const size_t slash = p.rfind('/');
  if (slash == std::string::npos) return 1;
  const std::string dir = p.substr(0, slash);
  if (access(p.c_str(), F_OK) != 0) {
    if (access(dir.c_str(), F_OK) != 0 || access(dir.c_str(), W_OK) == 0) return 1;
    return refuse("%s is not writable. ", dir);
  }
  if (access(p.c_str(), W_OK) != 0) return refuse("%s is not writable. ", p);
  // Reached only for an existing, writable path, so the question comes up just when something
  // would be overwritten.
  if (browser && browser->question) {
    const std::string q = std::string(browser->question) + " " + p + "?";
    return ask_yes_no(q.c_str()) ? 255 : 0;
  }
  return 1;
}

// Works inside the caller's buffer: "/d/a.b.tif" returns "a.b" and leaves path as "/d/a.b". The
// dot is sought after the last slash, so dots in directory names stay.
char* dd_extract_filename(char* path) {
  char* name = std::strrchr(path, '/');
  name = name ? name + 1 : path;
  if (char* dot = std::strrchr(name, '.')) *dot = 0;
  return name;
}

void trim_file_name(char* text) {
  std::string copy = text;
  while (!copy.empty() && std::isspace(static_cast<unsigned char>(copy.back()))) copy.pop_back();
  // Text made up only of white space is left as it was.
  if (copy.empty()) return;
  size_t start = 0;
  while (start < copy.size() && std::isspace(static_cast<unsigned char>(copy[start]))) ++start;
  // Copying from the string keeps source and target apart. For " ab " start is 1 and 3 - 1 + 1 = 3
  // bytes move, the end mark included.
  std::memcpy(text, copy.c_str() + start, copy.size() - start + 1);
}

// Returns 1 when expanded, 0 when there is nothing to expand, and -1 when the result does not fit;
// out is written only for 1. With HOME "/h", "~/x" becomes "/h/x" and needs 5 bytes. "~name" gives
// 0.
int expand_home(const char* text, char* out, int size) {
  const char* home = std::getenv("HOME");
  if (!home || !text || text[0] != '~' || (text[1] && text[1] != '/')) return 0;
  const std::string whole = std::string(home) + (text + 1);
  if (whole.size() + 1 > static_cast<size_t>(size)) return -1;
  std::memcpy(out, whole.c_str(), whole.size() + 1);
  return 1;
}

// On failure out becomes an empty string, so it must have room for at least one byte.
int dd_current_directory(char* out, int size) {
  if (getcwd(out, static_cast<size_t>(size)) == nullptr) {
    std::fprintf(stderr, "ERROR: cannot read the current directory: %s\n", std::strerror(errno));
    out[0] = 0;
    return 0;
  }
  return 1;
}

}  // namespace orvane
