#pragma once
// The output format table of the image tools.
namespace orvane::rendering {

// Per row: name, hook value, default prefix, default suffix and default
// digit count (negative: the format writes one file, not a numbered set).
void getFileFormats(char*** names, void** second, int** hooks, char*** prefixes, char*** suffixes, int** digits,
                    int* count);

}  // namespace orvane::rendering
