// Stands in for the image tools' output format table until they land.
#include "render_output/file_probe.h"

namespace orvane::rendering {

void getFileFormats(char*** names, void** second, int** hooks, char*** prefixes, char*** suffixes, int** digits,
                    int* count) {
  static char* kNames[] = {const_cast<char*>("SGI"),       const_cast<char*>("Targa"),
                           const_cast<char*>("Wavefront"), const_cast<char*>("OMF"),
                           const_cast<char*>("OMF Compressed"), const_cast<char*>("TIFF"),
                           const_cast<char*>("Alias"),     const_cast<char*>("Softimage"),
                           const_cast<char*>("YUV")};
  static char* kPrefixes[] = {const_cast<char*>("test."), const_cast<char*>("test."), const_cast<char*>("test."),
                              const_cast<char*>("test"),  const_cast<char*>("test"),  const_cast<char*>(""),
                              const_cast<char*>("test."), const_cast<char*>("test."), const_cast<char*>("")};
  static char* kSuffixes[] = {const_cast<char*>(".rgb"), const_cast<char*>(".tga"), const_cast<char*>(".rlb"),
                              const_cast<char*>(".omf"), const_cast<char*>(".omf"), const_cast<char*>("_test.tif"),
                              const_cast<char*>(""),     const_cast<char*>(".pic"), const_cast<char*>("_test.yuv")};
  static int kDigits[] = {3, 3, 4, -1, -1, 3, 1, 1, 3};
  static int kHooks[] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
  if (names) *names = kNames;
  if (second) *second = nullptr;
  if (hooks) *hooks = kHooks;
  if (prefixes) *prefixes = kPrefixes;
  if (suffixes) *suffixes = kSuffixes;
  if (digits) *digits = kDigits;
  if (count) *count = 9;
}

}  // namespace orvane::rendering
