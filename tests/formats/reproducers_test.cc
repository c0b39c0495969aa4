// Inputs the readers' fuzz entries found, kept in tests/fuzz/reproducers/<entry>,
// read again the way the entries read them: each must be read or refused
// without a fault (the sanitizers watch).
#include <gtest/gtest.h>

#include <filesystem>

#include "formats/dispatch.h"
#include "image/image.h"
#include "test_images.h"

namespace orvane {
namespace {

TEST(FuzzReproducers, EachIsReadOrRefusedCleanly) {
  const std::filesystem::path root = std::filesystem::path(ORVANE_SOURCE_DIR) / "tests/fuzz/reproducers";
  const std::pair<const char*, const char*> entries[] = {
      {"tiff", ".tif"},   {"targa", ".tga"},     {"rla", ".rla"}, {"sgi", ".sgi"},   {"ct2t", ".ct"},
      {"tessik", ".image"}, {"alias", ".alias"}, {"softimage", ".pic"}, {"vfr", ".vfrfoo"}, {"native_file", ".im2"}};
  int files = 0;
  for (auto [entry, suffix] : entries) {
    if (!std::filesystem::is_directory(root / entry)) continue;
    for (const auto& f : std::filesystem::directory_iterator(root / entry)) {
      SCOPED_TRACE(f.path().string());
      ++files;
      testtools::ScratchDir dir;
      const std::string path = dir / (std::string("input") + suffix);
      std::filesystem::copy_file(f.path(), path);
      testimages::StderrOf([&] {
        for (int type : {fileSuffix2ImageType(suffix), 0}) {
          ImageBounds b{};
          getAlienImageBounds(path.c_str(), type, &b, nullptr);
          if (ImageObject* image = readAlienImage(path.c_str(), type, nullptr, 1, nullptr)) destroyImageObject(image);
        }
      });
    }
  }
  EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace orvane
