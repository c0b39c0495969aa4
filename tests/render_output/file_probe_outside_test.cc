// The probe on files that the common image tools write: ImageMagick,
// libtiff's tiffcp, OpenImageIO and netpbm, and the program's own writers
// for the formats no common tool writes (Softimage, Alias, OMF).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "formats/alias.h"
#include "formats/omf.h"
#include "formats/softimage.h"
#include "render_output/file_probe.h"
#include "tests/render_output/file_probe_fixture.h"
#include "tests/support/outside_run.h"

namespace orvane::rendering {
namespace {

// A file that is missing or can't be opened gives an empty vector, the same as an empty file;
// make() uses this to notice that a tool wrote nothing.
std::vector<uint8_t> read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Exit status of the program with its standard output into out ("" for none).
int run_to(const std::vector<std::string>& args, const std::string& out = "") {
  // An empty out becomes a null pointer, which stands for no redirection.
  const pid_t pid = outside::spawn(args, out.empty() ? nullptr : out.c_str());
  if (pid <= 0) return -1;
  int status = 0;
  // A wait that fails or a program ended by a signal gives -1, which no exit status (0 to 255) can
  // equal, so callers need only compare with 0.
  if (waitpid(pid, &status, 0) < 0 || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// name is what SetUp looks up on PATH and package appears only in its failure message; path stays
// empty until SetUp has found the program.
struct tool {
  const char* name;
  const char* package;
  std::string path;
};

// Gives a test its own folder and the full paths of the four programs. The folder goes, with all
// that was written in it, when the fixture is destroyed.
class FileProbeOutside : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.path.empty());
    // The loop runs over pointers so that the paths land in the members. A fatal failure here
    // keeps the test body from running, so the body can use the paths unchecked.
    for (tool* t : {&convert, &tiffcp, &oiiotool, &ppmtoyuv}) {
      t->path = outside::find_program(t->name);
      ASSERT_FALSE(t->path.empty()) << t->name << " is not on PATH: install the " << t->package
                                    << " package (the setup script installs it)";
    }
  }

  // Runs a tool: false, with the reason, when it fails or makes no file.
  bool make(const std::vector<std::string>& args, const std::string& made, const std::string& out = "") {
    std::string line;
    for (const std::string& a : args) line += " " + a;
    if (run_to(args, out) != 0) {
      ADD_FAILURE() << "failed:" << line;
      return false;
    }
    // An exit status of 0 is not enough: the file must also exist and hold at least one byte.
    if (read_all(made).empty()) {
      ADD_FAILURE() << made << " was not written by" << line;
      return false;
    }
    return true;
  }

  // Writes a copy of a file in the folder, cut to keep bytes and then edited. The cut comes first,
  // and poke bytes that fall past the end are dropped, so the copy never grows as file_of() would.
  // A keep of size_t(-1) cuts nothing.
  std::string copy_edited(const std::string& from, const std::string& name, size_t keep,
                          std::initializer_list<probe_files::poke> pokes = {}) {
    std::vector<uint8_t> bytes = read_all(from);
    if (keep < bytes.size()) bytes.resize(keep);
    for (const probe_files::poke& p : pokes)
      for (size_t k = 0; k < p.bytes.size() && p.at + k < bytes.size(); ++k) bytes[p.at + k] = p.bytes[k];
    return dir.write(name, bytes);
  }

  probe_files::folder dir;
  tool convert{"convert", "imagemagick", ""}, tiffcp{"tiffcp", "libtiff-tools", ""},
      oiiotool{"oiiotool", "openimageio-tools", ""}, ppmtoyuv{"ppmtoyuv", "netpbm", ""};
};

TEST_F(FileProbeOutside, CorpusOfToolFiles) {
  // Two inputs feed most of the conversions: one without an alpha channel and one forced to RGBA,
  // which later decides whether the RLA file gets a matte.
  const std::string c = convert.path, png = dir / "in.png", rgba = dir / "rgba.png";
  ASSERT_TRUE(make({c, "-size", "16x8", "gradient:red-blue", png}, png));
  ASSERT_TRUE(make({c, "-size", "16x8", "gradient:red-blue", "-alpha", "on", "PNG32:" + rgba}, rgba));

  ASSERT_TRUE(make({c, png, "-compress", "None", "sgi:" + dir / "verbatim.rgb"}, dir / "verbatim.rgb"));
  ASSERT_TRUE(make({c, png, "-depth", "8", "-compress", "RLE", "sgi:" + dir / "rle.rgb"}, dir / "rle.rgb"));
  // Byte 2 of an SGI header is the storage kind, 1 for run-length. Without this check a file
  // written verbatim would pass as the RLE case.
  ASSERT_EQ(read_all(dir / "rle.rgb").at(2), 1) << "ImageMagick wrote no RLE SGI file";

  ASSERT_TRUE(make({c, png, "-compress", "None", dir / "plain.tga"}, dir / "plain.tga"));
  ASSERT_TRUE(make({c, png, "-type", "Palette", dir / "mapped.tga"}, dir / "mapped.tga"));
  const std::vector<uint8_t> plain = read_all(dir / "plain.tga"), mapped = read_all(dir / "mapped.tga");
  // The signature check below steps back 18 bytes from the end. Those are the 16 letters, a full
  // stop and a zero byte, so the range from end - 18 to end - 2 is the letters alone.
  ASSERT_GT(plain.size(), 18u);
  // This ImageMagick writes no 2.0 footer: the footed copy is made here.
  const bool footed = std::string(plain.end() - 18, plain.end() - 2) == "TRUEVISION-XFILE";
  std::vector<uint8_t> footer = probe_files::with_targa_footer(plain);
  if (footed) footer = plain;
  dir.write("footer.tga", footer);
  footer[2] = 0x77;  // no such image type: the footer alone tells
  dir.write("footer_only.tga", footer);
  // The footer is 26 bytes: two 4-byte offsets and the 18 bytes of signature. With it gone and the
  // type byte spoilt, neither header nor footer can identify the file.
  std::vector<uint8_t> broken = footed ? std::vector<uint8_t>(plain.begin(), plain.end() - 26) : plain;
  broken[2] = 0x77;
  dir.write("no_footer_bad_type.tga", broken);
  // Byte 1 says that a colour map is present and byte 2 that the image uses one. The edited copy
  // below clears only byte 1, so the two disagree and the probe must refuse it.
  ASSERT_EQ(mapped.at(1), 1);
  ASSERT_EQ(mapped.at(2), 1) << "ImageMagick wrote no colour-mapped Targa";
  copy_edited(dir / "mapped.tga", "mapped_no_map.tga", size_t(-1), {{1, {0}}});
  copy_edited(dir / "plain.tga", "cut.tga", 10);

  ASSERT_TRUE(make({c, png, "-compress", "None", dir / "magick.tif"}, dir / "magick.tif"));
  // tiffcp rewrites the same picture in each byte order, so both signatures, "MM" and "II", are
  // probed whichever one convert chose.
  ASSERT_TRUE(make({tiffcp.path, "-B", dir / "magick.tif", dir / "big.tif"}, dir / "big.tif"));
  ASSERT_TRUE(make({tiffcp.path, "-L", dir / "magick.tif", dir / "little.tif"}, dir / "little.tif"));
  ASSERT_EQ(read_all(dir / "big.tif").at(0), 'M');
  ASSERT_EQ(read_all(dir / "little.tif").at(0), 'I');
  copy_edited(dir / "big.tif", "cut.tif", 10);

  ASSERT_TRUE(make({oiiotool.path, rgba, "-d", "uint8", "-o", dir / "matte.rla"}, dir / "matte.rla"));
  ASSERT_TRUE(make({oiiotool.path, png, "-d", "uint8", "-o", dir / "no_matte.rla"}, dir / "no_matte.rla"));

  // The YUV test goes by file size. At two bytes a pixel, 720 x 486 gives 699840 bytes and 720 x
  // 576 gives 829440.
  ASSERT_TRUE(make({c, "-size", "720x486", "gradient:red-blue", "ppm:" + dir / "ntsc.ppm"}, dir / "ntsc.ppm"));
  // ppmtoyuv writes to standard output, so the same path is passed both as the file to check and
  // as the redirection.
  ASSERT_TRUE(make({ppmtoyuv.path, dir / "ntsc.ppm"}, dir / "ntsc.yuv", dir / "ntsc.yuv"));
  ASSERT_TRUE(make({c, "-size", "720x576", "gradient:red-blue", "ppm:" + dir / "pal.ppm"}, dir / "pal.ppm"));
  ASSERT_TRUE(make({ppmtoyuv.path, dir / "pal.ppm"}, dir / "pal.yuv", dir / "pal.yuv"));
  ASSERT_EQ(read_all(dir / "ntsc.yuv").size(), 699840u);

  ImageObject* image = probe_files::picture(16, 8);
  // The writers report success differently: 255 for OMF and Alias, 1 for Softimage.
  ASSERT_EQ(writeOMFImage(image, (dir / "clip.omf").c_str(), 0), 255);
  close_OMF();
  ASSERT_EQ(writeSoftImage(image, (dir / "picture.pic").c_str()), 1);
  ASSERT_EQ(writeAliasImage(image, (dir / "picture.alias").c_str()), 255);
  destroyImageObject(image);
  dir.write("empty.rgb", {});

  // The codes are row positions in the table that getFileFormats() hands out, so 2 is Wavefront
  // and 8 is YUV; 9, the number of rows, means no format matched.
  const struct {
    const char* file;
    int code;
  } corpus[] = {
      {"verbatim.rgb", 0}, {"rle.rgb", 0}, {"plain.tga", 1}, {"footer.tga", 1}, {"footer_only.tga", 1},
      {"no_footer_bad_type.tga", 9}, {"mapped.tga", 1}, {"mapped_no_map.tga", 9}, {"cut.tga", 9},
      {"magick.tif", 5}, {"big.tif", 5}, {"little.tif", 5},
      // The TIFF test reads the signature only, which a cut file keeps.
      {"cut.tif", 5},
      {"matte.rla", 2},
      // Without a matte channel an RLA file is none of the formats.
      {"no_matte.rla", 9},
      {"ntsc.yuv", 8}, {"pal.yuv", 8}, {"clip.omf", 3}, {"picture.pic", 7}, {"picture.alias", 6},
      {"empty.rgb", 9}, {"in.png", 9},
  };
  for (const auto& f : corpus) {
    SCOPED_TRACE(f.file);
    EXPECT_EQ(checkImageFileType((dir / f.file).c_str()), f.code);
  }
}

}  // namespace
}  // namespace orvane::rendering
