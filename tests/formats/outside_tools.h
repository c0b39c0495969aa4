#pragma once
// Runs the common image tools (ImageMagick, netpbm, libtiff, OpenImageIO)
// from tests, with argument vectors, and gives a private scratch directory.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_folder.h"

extern char** environ;

namespace testtools {

// The program's absolute path, or "" when it is not installed. The system
// copy comes first so that wrappers earlier on the search path are skipped.
inline std::string FindTool(const std::string& name) {
  std::vector<std::string> dirs = {"/usr/bin", "/bin"};
  if (const char* path = std::getenv("PATH")) {
    std::stringstream ss(path);
    std::string d;
    while (std::getline(ss, d, ':')) dirs.push_back(d);
  }
  for (const auto& d : dirs) {
    std::string p = d + "/" + name;
    if (access(p.c_str(), X_OK) == 0) return p;
  }
  return "";
}

// Runs argv[0] (an absolute path) with stdout to out_file (or /dev/null) and
// stderr to /dev/null; the exit status, or -1 when it could not start.
inline int RunTool(const std::vector<std::string>& args, const std::string& out_file = "",
               const std::string& in_file = "", const std::string& err_file = "") {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out_file.empty() ? "/dev/null" : out_file.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err_file.empty() ? "/dev/null" : err_file.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (!in_file.empty()) posix_spawn_file_actions_addopen(&actions, 0, in_file.c_str(), O_RDONLY, 0);
  pid_t pid;
  int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A scratch directory removed at the end of the test.
class ScratchDir {
 public:
  ScratchDir() {
    path_ = orvane::support::make_temp_folder("orvane_formats");
  }
  ~ScratchDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Test pictures are kept top row first, 4 bytes a pixel R, G, B, A (the
// order the tools print); the program's rows are bottom first, A, B, G, R.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // top row first
};

// An asymmetric picture: a red "F" on blue with an alpha ramp, so that flips,
// mirrors and channel swaps all show.
inline Picture TestPicture(int width = 6, int height = 5, bool alpha = true) {
  Picture p{width, height, std::vector<uint8_t>(size_t(width) * height * 4)};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      bool f = (x == 1 && y >= 1) || (y == 1 && x >= 1 && x <= 4) || (y == 3 && x >= 1 && x <= 3);
      uint8_t* q = &p.rgba[size_t(y * width + x) * 4];
      q[0] = f ? 230 : uint8_t(10 + x);
      q[1] = uint8_t(20 + 7 * y);
      q[2] = f ? 5 : 200;
      q[3] = alpha ? uint8_t(255 - 13 * (x + width * y) % 256) : 255;
    }
  return p;
}

// Netpbm PAM with RGB_ALPHA (or RGB) tuples: the common source for fixtures.
inline void WritePam(const std::string& path, const Picture& p, bool alpha = true) {
  std::ostringstream head;
  head << "P7\nWIDTH " << p.width << "\nHEIGHT " << p.height << "\nDEPTH " << (alpha ? 4 : 3)
       << "\nMAXVAL 255\nTUPLTYPE " << (alpha ? "RGB_ALPHA" : "RGB") << "\nENDHDR\n";
  std::string h = head.str();
  std::vector<uint8_t> bytes(h.begin(), h.end());
  for (size_t i = 0; i < p.rgba.size(); i += 4)
    for (int c = 0; c < (alpha ? 4 : 3); ++c) bytes.push_back(p.rgba[i + size_t(c)]);
  WriteBytes(path, bytes);
}

// Program rows (bottom first, A B G R) from a test picture, and back.
inline std::vector<uint8_t> ToProgramRows(const Picture& p) {
  std::vector<uint8_t> out(p.rgba.size());
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const uint8_t* s = &p.rgba[size_t((p.height - 1 - y) * p.width + x) * 4];
      uint8_t* d = &out[size_t(y * p.width + x) * 4];
      d[0] = s[3];
      d[1] = s[2];
      d[2] = s[1];
      d[3] = s[0];
    }
  return out;
}

inline Picture FromProgramRows(int width, int height, const uint8_t* rows) {
  Picture p{width, height, std::vector<uint8_t>(size_t(width) * height * 4)};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const uint8_t* s = rows + size_t(y * width + x) * 4;
      uint8_t* d = &p.rgba[size_t((height - 1 - y) * width + x) * 4];
      d[0] = s[3];
      d[1] = s[2];
      d[2] = s[1];
      d[3] = s[0];
    }
  return p;
}

// ImageMagick's view of a file: top row first RGBA bytes, or empty.
// Targa files need auto_orient: ImageMagick keeps their rows in file order
// and records the orientation beside them.
inline std::vector<uint8_t> MagickRgba(const std::string& file, const ScratchDir& dir,
                                       bool auto_orient = false) {
  std::string convert = FindTool("convert");
  if (convert.empty()) return {};
  std::string out = dir / "magick.rgba";
  std::vector<std::string> args = {convert, file};
  if (auto_orient) args.push_back("-auto-orient");
  args.insert(args.end(), {"-depth", "8", "rgba:" + out});
  if (RunTool(args) != 0) return {};
  return ReadBytes(out);
}

// OpenImageIO's view: top row first RGBA bytes from --dumpdata, or empty.
inline std::vector<uint8_t> OiioRgba(const std::string& file, const ScratchDir& dir, int channels = 4) {
  std::string oiio = FindTool("oiiotool");
  if (oiio.empty()) return {};
  std::string out = dir / "oiio.txt";
  // Pixels as stored: OpenImageIO premultiplies alpha unless told not to.
  if (RunTool({oiio, "--iconfig", "oiio:UnassociatedAlpha", "1", "--dumpdata", file}, out) != 0) return {};
  std::ifstream in(out);
  std::string line;
  std::vector<uint8_t> bytes;
  while (std::getline(in, line)) {
    auto colon = line.find("):");
    if (line.find("Pixel (") == std::string::npos || colon == std::string::npos) continue;
    std::string values = line.substr(colon + 2);
    values = values.substr(0, values.find('('));  // integer values come before the normalised ones
    std::istringstream vals(values);
    int v, n = 0;
    while (vals >> v) {
      bytes.push_back(uint8_t(v));
      ++n;
    }
    for (; n < channels; ++n) bytes.push_back(255);
  }
  return bytes;
}

// OpenImageIO's iinfo summary of a file ("W x H, N channel"), or "" when it
// cannot read it.
inline std::string IinfoSummary(const std::string& file, const ScratchDir& dir) {
  std::string iinfo = FindTool("iinfo");
  if (iinfo.empty()) return "";
  std::string out = dir / "iinfo.txt";
  if (RunTool({iinfo, file}, out) != 0) return "";
  std::ifstream in(out);
  std::string line;
  std::getline(in, line);
  auto colon = line.find(" : ");
  if (colon == std::string::npos) return "";
  line = line.substr(colon + 3);
  auto comma = line.find(" channel");
  line = line.substr(0, comma);
  std::string compact;
  for (char c : line)
    if (c != ' ') compact += c;
  return compact;  // e.g. "6x5,4"
}

// RGB bytes of a binary PPM, or empty.
inline std::vector<uint8_t> PpmRgb(const std::vector<uint8_t>& ppm, int* maxval = nullptr) {
  std::string text(ppm.begin(), ppm.end());
  std::istringstream in(text);
  std::string magic;
  int w = 0, h = 0, m = 0;
  in >> magic >> w >> h >> m;
  if (magic != "P6" || !in) return {};
  if (maxval) *maxval = m;
  size_t start = size_t(in.tellg()) + 1;
  if (start + size_t(w) * h * 3 > ppm.size()) return {};
  return std::vector<uint8_t>(ppm.begin() + long(start), ppm.begin() + long(start + size_t(w) * h * 3));
}

inline std::vector<uint8_t> RgbOf(const Picture& p) {
  std::vector<uint8_t> rgb;
  for (size_t i = 0; i < p.rgba.size(); i += 4) rgb.insert(rgb.end(), &p.rgba[i], &p.rgba[i + 3]);
  return rgb;
}

}  // namespace testtools
