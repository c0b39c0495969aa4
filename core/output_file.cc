/*
 * Writes output through a stream buffer into a hidden temporary file, then renames it over the
 * target on commit. Stream output collects in the buffer, drain passes it to write_all, and a
 * failed write sticks until the commit sees it. An empty temporary name marks a target that is
 * written directly, with no fsync or rename.
 */
#include "core/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace orvane {

namespace {

output_file_calls system_calls() { return {::write, ::fsync, ::close, ::rename}; }
output_file_calls calls = system_calls();

// The mode a plain fopen would have given a new file.
mode_t default_file_mode() {
  // umask can be read only by setting it, so the old value is put back at once. A mask of 022
  // gives 0644.
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// A write may take only part of the data, so the loop goes on from where it stopped. A result of 0
// counts as failure, or the loop might never end.
bool write_all(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = calls.write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// The rename is on disk only once the folder holding the name is.
bool sync_folder(const std::string& path) {
  const size_t slash = path.rfind('/');
  // "out.txt" gives ".", "/out.txt" gives "/", and "/a/out.txt" gives "/a".
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  const bool ok = calls.fsync(fd) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

output_file_calls set_output_file_calls(const output_file_calls& replacement) {
  const output_file_calls previous = calls;
  const output_file_calls own = system_calls();
  calls.write = replacement.write ? replacement.write : own.write;
  calls.fsync = replacement.fsync ? replacement.fsync : own.fsync;
  calls.close = replacement.close ? replacement.close : own.close;
  calls.rename = replacement.rename ? replacement.rename : own.rename;
  return previous;
}

// The size is taken before setp resets the pointers; the bytes themselves stay in data_ for the
// write. After a failure, later output is dropped.
bool output_file_buffer::drain() {
  const size_t size = static_cast<size_t>(pptr() - pbase());
  setp(data_, data_ + sizeof data_);
  if (failed || fd < 0) return false;
  if (size > 0 && !write_all(fd, data_, size)) failed = true;
  return !failed;
}

output_file_buffer::int_type output_file_buffer::overflow(int_type c) {
  if (!drain()) return traits_type::eof();
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  // not_eof keeps a successful call from answering eof when c itself is eof.
  return traits_type::not_eof(c);
}

// The -1 makes a flush set the stream's badbit, which the callers below test.
int output_file_buffer::sync() { return drain() ? 0 : -1; }

// After a successful rename both tests fail and nothing is removed.
output_file::~output_file() {
  if (buffer.fd >= 0) ::close(buffer.fd);
  if (!temporary.empty()) unlink(temporary.c_str());
}

bool open_output_file(output_file& f, const std::string& name) {
  f.destination = name;
  f.temporary.clear();
  struct stat st;
  const bool exists = stat(name.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) {
    f.buffer.fd = open(name.c_str(), O_WRONLY | O_TRUNC);
    return f.buffer.fd >= 0;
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
  const size_t slash = f.destination.rfind('/');
  // "/a/out.txt" becomes "/a/.out.txt.XXXXXX"; mkstemp overwrites the X's in place, hence the
  // writable, null-terminated copy.
  std::string pattern = slash == std::string::npos
                            ? "." + f.destination
                            : f.destination.substr(0, slash + 1) + "." + f.destination.substr(slash + 1);
  pattern += ".XXXXXX";
  std::vector<char> path(pattern.begin(), pattern.end());
  path.push_back('\0');
  const int fd = mkstemp(path.data());
  if (fd < 0) return false;
  f.temporary = path.data();
  // mkstemp creates the file with mode 0600, so the mode of the old target, or the usual default,
  // is put on it here.
  fchmod(fd, exists ? (st.st_mode & 07777) : default_file_mode());
  f.buffer.fd = fd;
  return true;
}

bool write_output_file(output_file& f, std::string_view bytes) {
  f.stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  f.stream.flush();
  return static_cast<bool>(f.stream);
}

bool commit_output_file(output_file& f) {
  f.stream.flush();
  bool ok = static_cast<bool>(f.stream) && !f.buffer.failed;
  const int fd = f.buffer.fd;
  // Forgetting the descriptor first keeps the destructor from closing it twice, and makes a second
  // commit answer false.
  f.buffer.fd = -1;
  if (fd < 0) return false;
  // The data must be on disk before the name points at it.
  if (ok && !f.temporary.empty()) ok = calls.fsync(fd) == 0;
  // The close comes before the test of ok, so the descriptor is released even after an earlier
  // failure.
  ok = calls.close(fd) == 0 && ok;
  // On failure the temporary name stays set, so the destructor removes the file.
  if (f.temporary.empty() || !ok) return ok;
  if (calls.rename(f.temporary.c_str(), f.destination.c_str()) != 0) return false;
  f.temporary.clear();
  return sync_folder(f.destination);
}

}  // namespace orvane
