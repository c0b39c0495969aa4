#include "converters/output_file.h"

#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace orvane {

namespace {

// The mode a plain fopen would have given a new file.
mode_t default_file_mode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

output_file::~output_file() {
  if (!temporary.empty()) {
    stream.close();
    unlink(temporary.c_str());
  }
}

bool open_output_file(output_file& f, const std::string& name) {
  f.destination = name;
  f.temporary.clear();
  struct stat st;
  bool exists = stat(name.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) {
    f.stream.open(name, std::ios::out | std::ios::binary);
    return f.stream.is_open();
  }
  if (exists) {
    // The rename would get past a file that may not be written to.
    if (access(name.c_str(), W_OK) != 0) return false;
    // Rename over the file a link points to, keeping the link.
    if (char* real = realpath(name.c_str(), nullptr)) {
      f.destination = real;
      std::free(real);
    }
  }
  // The temporary lives in the target's folder so that the rename is atomic.
  size_t slash = f.destination.rfind('/');
  std::string pattern = slash == std::string::npos
                            ? "." + f.destination
                            : f.destination.substr(0, slash + 1) + "." + f.destination.substr(slash + 1);
  pattern += ".XXXXXX";
  std::vector<char> path(pattern.begin(), pattern.end());
  path.push_back('\0');
  int fd = mkstemp(path.data());
  if (fd < 0) return false;
  f.temporary = path.data();
  fchmod(fd, exists ? (st.st_mode & 07777) : default_file_mode());
  close(fd);
  f.stream.open(f.temporary, std::ios::out | std::ios::trunc | std::ios::binary);
  return f.stream.is_open();
}

bool commit_output_file(output_file& f) {
  f.stream.flush();
  bool ok = static_cast<bool>(f.stream);
  f.stream.close();
  ok = ok && !f.stream.fail();
  if (f.temporary.empty() || !ok) return ok;
  // The data must be on disk before the name points at it.
  int fd = open(f.temporary.c_str(), O_RDONLY);
  if (fd < 0) return false;
  ok = fsync(fd) == 0;
  close(fd);
  if (!ok || rename(f.temporary.c_str(), f.destination.c_str()) != 0) return false;
  f.temporary.clear();
  return true;
}

}  // namespace orvane
