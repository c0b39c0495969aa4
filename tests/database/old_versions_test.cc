// Title files of the older versions, built byte by byte by an outside
// script from their layouts alone, read back into plain records: what each
// version holds, what the old layouts' conversions make of it, and that a
// file cut short anywhere is refused. Last, two files loaded into the
// running editor.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer with a macro, Clang through __has_feature. The latter is tested
// in a nested #if, since a preprocessor without it could not parse the call. LeakSanitizer's
// interface is used only in such builds.
#define ORVANE_LEAK_CHECKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVANE_LEAK_CHECKS 1
#endif
#endif
#ifndef ORVANE_LEAK_CHECKS
#define ORVANE_LEAK_CHECKS 0
#endif
#if ORVANE_LEAK_CHECKS
#include <sanitizer/lsan_interface.h>
#endif

#include "database/old_title_fixtures.h"
#include "database/title_file.h"
#include "database/title_parse.h"
#include "support/outside_run.h"
#include "support/temp_folder.h"
#include "titler/editor/external_input.h"
#include "titler/editor/title_commands.h"
#include "titler/editor/titler.h"
#include "titler/editor/titler_services.h"
#include "titler/playback_check.h"
#include "titler/tools/light_keys.h"
#include "widgets/api/widget_api.h"

namespace old_versions_test {
namespace {

using namespace orvane;
namespace fs = std::filesystem;

using old_title_fixtures::bytes_of;
using old_title_fixtures::fixture;
using old_title_fixtures::fixtures;

// The fixture's header matched to its version and its body parsed; the body
// in *body.
testing::AssertionResult parsed(const std::string& name, tle_title* t, std::vector<uint8_t>* body = nullptr) {
  // Asked first, so that a script that failed is reported with its own output and not as a missing
  // file.
  if (fixtures().status != 0) return testing::AssertionFailure() << "the fixture script failed: " << fixtures().said;
  const std::vector<uint8_t> data = bytes_of(fixture(name));
  // Also catches a file that does not exist, as bytes_of gives no bytes for it.
  if (data.size() < kTleHeaderSize) return testing::AssertionFailure() << name << " is not there";
  const int version = tle_match_header(data.data(), kTleHeaderSize);
  if (version < 0) return testing::AssertionFailure() << name << ": no version matched";
  std::string why;
  if (tle_parse(data.data() + kTleHeaderSize, data.size() - kTleHeaderSize, static_cast<tle_version>(version), t,
                &why) != 0)
    return testing::AssertionFailure() << name << " refused: " << why;
  // The header is left off because the spans in a parsed title count from the start of the body,
  // not of the file.
  if (body) body->assign(data.begin() + kTleHeaderSize, data.end());
  return testing::AssertionSuccess();
}

void expect_vector(const vector& v, float x, float y, float z, const char* what) {
  EXPECT_FLOAT_EQ(v.x, x) << what;
  EXPECT_FLOAT_EQ(v.y, y) << what;
  EXPECT_FLOAT_EQ(v.z, z) << what;
}

// A colour's sixteen floats: the constant colour's four, then the corners.
float colour_float(const surface_color& c, int i) { return i < 4 ? c.constant[i] : c.corners[i - 4]; }

// The surface the script writes for base b. Bevel angles belong to the
// conversions below.
void expect_surface(const surface& s, int b, tle_version v) {
  // Versions compare as ordered numbers, 1.0 being 0 and 2.3 being 5. The first three (1.0, 1.02,
  // 1.3) share the old records; 1.5 and later have the newer ones.
  const bool old = v <= kTle13;
  EXPECT_EQ(s.head1, b + 1);
  EXPECT_EQ(s.head2, b + 2);
  EXPECT_EQ(s.fill.color.mode, kSurfaceConstant);
  EXPECT_EQ(s.outline.color.mode, kSurfaceGradient);
  EXPECT_EQ(s.dropshadow.color.mode, kSurfaceOff);
  for (int i = 0; i < 16; ++i) {
    // Each part has a formula of its own, so swapped parts or a shift by one float show. For b =
    // 10 and i = 4, the first corner float, they give 11, -12 and 0.25. The corners are checked
    // even where the mode is constant.
    EXPECT_FLOAT_EQ(colour_float(s.fill.color, i), b + 0.25f * i) << i;
    EXPECT_FLOAT_EQ(colour_float(s.outline.color, i), -b - 0.5f * i) << i;
    EXPECT_FLOAT_EQ(colour_float(s.dropshadow.color, i), 0.0625f * i) << i;
  }
  // The old colour record has no extent: every part maps to each letter.
  EXPECT_EQ(s.fill.color.map_extent, old ? kMapEachLetter : kMapSelectedLetters);
  EXPECT_EQ(s.outline.color.map_extent, old ? kMapEachLetter : kMapWipeLetters);
  EXPECT_EQ(s.dropshadow.color.map_extent, kMapEachLetter);
  for (int i = 0; i < 9; ++i) {
    EXPECT_FLOAT_EQ(s.fill.reflectance.values[i], b + 0.125f * i);
    EXPECT_FLOAT_EQ(s.outline.reflectance.values[i], 0.5f * i);
    EXPECT_FLOAT_EQ(s.dropshadow.reflectance.values[i], 1.0f);
  }
  // The fill depends on b while the other rows are fixed, so a surface taken from another record
  // still shows in the fill.
  const float fill[3] = {0.25f, b + 0.75f, b + 1.25f}, outline[3] = {0.375f, 3.5f, 4.5f},
              shadow[3] = {0.625f, 5.5f, 6.5f}, offset[3] = {0.5f, -0.5f, 0.25f};
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(s.fill.transparency[i], fill[i]);
    EXPECT_FLOAT_EQ(s.outline.transparency[i], outline[i]);
    EXPECT_FLOAT_EQ(s.dropshadow.transparency[i], shadow[i]);
    EXPECT_FLOAT_EQ(s.dropshadow.offset[i], offset[i]);
  }
  // An eighth of a whole number is exact as a float: 10 gives 1.25, and the style key's 45 gives
  // 5.625.
  EXPECT_FLOAT_EQ(s.outline.thickness, b / 8.0f);
  EXPECT_EQ(s.outline.bevel, 255);
  // Key alphas come with 2.0.1, the soft shadow with 1.5.
  EXPECT_EQ(s.fill.key_alpha, v >= kTle201 ? 7 : 0);
  EXPECT_EQ(s.outline.key_alpha, v >= kTle201 ? 8 : 0);
  EXPECT_EQ(s.dropshadow.key_alpha, v >= kTle201 ? 9 : 0);
  EXPECT_EQ(s.dropshadow.soft_shadow_on, v >= kTle15 ? 1 : 0);
}

// The window's third value is the negated focal length, so the two have to agree. The four
// matrices are filled differently (index, negated index, 0.5, 2), which shows a matrix read out of
// turn.
void expect_camera_record(const tle_camera& c, float focal) {
  EXPECT_FLOAT_EQ(c.focal_length, focal);
  const float window[6] = {-2, -1.5f, -focal, 4, 3, 0};
  for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(c.window[i], window[i]);
  EXPECT_EQ(c.type, -2);
  for (int i = 0; i < 16; ++i) {
    EXPECT_FLOAT_EQ(c.matrices[0][i], static_cast<float>(i));
    EXPECT_FLOAT_EQ(c.matrices[1][i], static_cast<float>(-i));
    EXPECT_FLOAT_EQ(c.matrices[2][i], 0.5f);
    EXPECT_FLOAT_EQ(c.matrices[3][i], 2.0f);
  }
}

// The slash is added only if missing, so the root directory gives /test.reel and not //test.reel.
// A failing getcwd ends in the same /test.reel.
std::string current_reel() {
  char buffer[4096];
  std::string dir = getcwd(buffer, sizeof buffer) ? buffer : "";
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir + "test.reel";
}

// No slash at the end, except for the root itself, and empty when getcwd fails.
std::string current_directory() {
  char buffer[4096];
  return getcwd(buffer, sizeof buffer) ? buffer : "";
}

void expect_target(const rendering::target_state& s, int b, tle_version v) {
  const int k = v;
  // The old record has few of today's target fields. The checks up to the reel name are for what
  // the conversion fills in, the reel name coming from the current directory; those after it are
  // for values read from the file.
  if (v <= kTle13) {
    EXPECT_EQ(s.kind, 0);
    EXPECT_EQ(s.field_rendering, 255);
    EXPECT_EQ(s.matte_file, 0);
    EXPECT_EQ(s.make_reel, 0);
    EXPECT_EQ(s.full_size, 0);
    EXPECT_EQ(s.feedback, 0.0f);
    EXPECT_EQ(s.recorder_model, 0);
    EXPECT_STREQ(s.reel_name, current_reel().c_str());
    EXPECT_EQ(s.window_width, 700 + k);
    EXPECT_EQ(s.window_height, 500);
    EXPECT_EQ(s.window_origin[0], 10);
    EXPECT_EQ(s.window_origin[1], 20);
    EXPECT_EQ(s.window_script, "win" + std::to_string(b));
    EXPECT_EQ(s.recorder_offset, b + 9);
    EXPECT_EQ(s.host, "host" + std::to_string(b));
    EXPECT_EQ(s.video_framer_offset, 77);
    EXPECT_EQ(s.video_framer_script, "vf" + std::to_string(b));
    EXPECT_EQ(s.video_framer_width, 720);
    EXPECT_EQ(s.video_framer_height, 486);
    return;
  }
  EXPECT_EQ(s.kind, 1);
  EXPECT_EQ(s.field_rendering, 255);
  EXPECT_EQ(s.matte_file, 255);
  EXPECT_EQ(s.make_reel, 255);
  EXPECT_EQ(s.full_size, 0);
  // 1.5 has no feedback field; that it then reads as 0 is checked with the conversions.
  if (v >= kTle201) {
    EXPECT_FLOAT_EQ(s.feedback, 0.5f);
  }
  EXPECT_EQ(s.reel_name, "/r/" + std::to_string(b) + ".reel");
  EXPECT_EQ(s.window_width, 640);
  EXPECT_EQ(s.window_height, 480);
  EXPECT_EQ(s.window_origin[0], 5);
  EXPECT_EQ(s.window_origin[1], 6);
  EXPECT_EQ(s.window_script, "ws" + std::to_string(b));
  const auto& d = s.disk;
  // The version's number is added to one size, so for 1.5 the width is 323 and for 2.0.1 it is
  // 324.
  EXPECT_EQ(d.width, 320 + k);
  EXPECT_EQ(d.height, 240);
  EXPECT_EQ(d.same_as_input, 0);
  EXPECT_EQ(d.start_number, 3);
  EXPECT_EQ(d.directory, "/out" + std::to_string(b));
  EXPECT_STREQ(d.pattern, "f%0.3d.tif");
  EXPECT_EQ(d.control_script, "ds" + std::to_string(b));
  EXPECT_EQ(d.preset, 4);
  EXPECT_EQ(d.print_units, 1);
  EXPECT_FLOAT_EQ(d.print_width, 8.5f);
  EXPECT_FLOAT_EQ(d.print_height, 11.0f);
  EXPECT_FLOAT_EQ(d.print_resolution, 72.0f);
  EXPECT_EQ(d.naming_follows_format, 1);
  EXPECT_EQ(d.naming.padding, 2);
  EXPECT_EQ(d.naming.start_number, 7);
  EXPECT_STREQ(d.naming.prefix, "pre");
  EXPECT_STREQ(d.naming.suffix, ".tif");
  EXPECT_EQ(d.format_index, 5);
  EXPECT_EQ(s.format_index, 5);
  EXPECT_EQ(s.recorder_offset, 9);
  EXPECT_EQ(s.host, "rh" + std::to_string(b));
  EXPECT_EQ(s.recorder_model, 2);
  EXPECT_EQ(s.video_framer_offset, 4);
  EXPECT_EQ(s.video_framer_script, "fs" + std::to_string(b));
  EXPECT_EQ(s.video_framer_width, 720);
  EXPECT_EQ(s.video_framer_height, 576);
}

// The lights as the script writes them: light i (0..3) and the ambient.
const double kLight[5][3] = {
    {1 / 8.0, 1 / 16.0, 1 / 32.0}, {2 / 8.0, 2 / 16.0, 2 / 32.0}, {3 / 8.0, 3 / 16.0, 3 / 32.0},
    {4 / 8.0, 4 / 16.0, 4 / 32.0}, {0.75, 0.625, 0.5}};

// Appends the double most significant byte first, as the title files store it, whatever the
// machine's own order. 0.5 is 3FE0000000000000 in hexadecimal, so it gives 3F, E0 and six zero
// bytes.
void put_double(std::vector<uint8_t>* out, double v) {
  uint64_t u;
  std::memcpy(&u, &v, 8);
  for (int shift = 56; shift >= 0; shift -= 8) out->push_back(static_cast<uint8_t>(u >> shift));
}

// A span that reaches past the body gives no bytes, so a wrong span fails the comparison instead
// of being read out of range.
std::vector<uint8_t> span_bytes(const std::vector<uint8_t>& body, const tle_span& s) {
  if (s.offset + s.size > body.size()) return {};
  return {body.begin() + static_cast<long>(s.offset), body.begin() + static_cast<long>(s.offset + s.size)};
}

struct version_case {
  tle_version version;
  const char* file;
};
// gtest finds this by argument type and prints the file's name for a failing case instead of the
// raw bytes of the struct.
void PrintTo(const version_case& c, std::ostream* os) { *os << c.file; }

class EveryOldVersion : public testing::TestWithParam<version_case> {};

TEST_P(EveryOldVersion, HoldsWhatTheFixtureWrote) {
  const tle_version v = GetParam().version;
  const bool old = v <= kTle13;
  // Numbers in the fixture grow from these: 1.0 has k = 0 and b = 10, 2.0.1 has k = 4 and b = 50.
  // A value from another version's file therefore does not match.
  const int k = v, b = 10 * (k + 1);
  tle_title t;
  std::vector<uint8_t> body;
  ASSERT_TRUE(parsed(GetParam().file, &t, &body));
  EXPECT_EQ(t.version, v);
  // The plain title of a version holds nothing that has to be replaced, so no message may come up.
  EXPECT_TRUE(t.messages.empty());

  ASSERT_EQ(t.attributes.size(), 1u);
  EXPECT_FLOAT_EQ(t.attributes[0].point_size, b + 0.5f);
  EXPECT_EQ(t.attributes[0].font, "/fonts/f" + std::to_string(b) + ".pfb");
  expect_surface(t.attributes[0].s, b, v);

  ASSERT_EQ(t.blocks.size(), 1u);
  const tle_block& block = t.blocks[0];
  expect_vector(block.o.position, static_cast<float>(b), 1, 0, "block position");
  EXPECT_EQ(block.o.tag, 0);
  EXPECT_EQ(block.justification, 2);
  EXPECT_FLOAT_EQ(block.left_margin, static_cast<float>(-b));
  EXPECT_FLOAT_EQ(block.right_margin, static_cast<float>(b));
  expect_vector(block.origin, 0.5f, 0.25f, 0, "block origin");
  // The old block record ends before the motion path words: off, mode 0, open.
  EXPECT_EQ(block.path_on, old ? 0 : 1);
  EXPECT_EQ(block.orientation_mode, old ? 0 : 2);
  EXPECT_EQ(block.path_open, old ? 1 : 0);
  EXPECT_EQ(block.surface_mode, old ? 0 : 1);
  ASSERT_EQ(block.lines.size(), 1u);
  const tle_line& line = block.lines[0];
  expect_vector(line.o.position, 0, -1, 0, "line position");
  EXPECT_EQ(line.o.tag, 0);
  EXPECT_FLOAT_EQ(line.left_offset, 0.75f);
  ASSERT_EQ(line.letters.size(), 2u);
  const tle_letter &a = line.letters[0], &z = line.letters[1];
  EXPECT_EQ(a.code, 65 + k);
  EXPECT_EQ(z.code, 97 + k);
  expect_vector(z.o.position, 1, 0, 0, "second letter");
  // The old readers ignore the external character index (written 3 and 4).
  EXPECT_EQ(a.external, -1);
  // From 1.5 on, the second letter points at index 0, the one character that the external section
  // at the end of the body holds.
  EXPECT_EQ(z.external, old ? -1 : 0);
  EXPECT_TRUE(a.has_rect[0]);
  // The first letter has just the first of three rectangles and a scale of its own; the second has
  // none and a scale of 1, so the two differ in size on disk and the reader has to follow the
  // flags.
  EXPECT_FALSE(a.has_rect[1] || a.has_rect[2] || z.has_rect[0] || z.has_rect[1] || z.has_rect[2]);
  const float rect[6] = {0.125f, 0.25f, 0, 0.75f, 0.875f, 0};
  for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(a.rect[0][i], rect[i]);
  EXPECT_FLOAT_EQ(a.advance_scale, 1.25f);
  EXPECT_FLOAT_EQ(a.vertical_offset, 0.5f);
  EXPECT_FLOAT_EQ(z.advance_scale, 1.0f);

  ASSERT_EQ(block.motion.size(), 1u);
  const object_keyframe& m = block.motion[0];
  // The key times are set apart by their offsets from b. For b = 40 the motion key is at 43, the
  // camera key at 46 and the style key at 49, so a key that lands in the wrong track shows.
  EXPECT_EQ(m.time, b + 3);
  EXPECT_EQ(m.spare1, 11);
  EXPECT_EQ(m.spare2, 12);
  EXPECT_FLOAT_EQ(m.start_rate, 0.25f);
  EXPECT_FLOAT_EQ(m.end_rate, 0.75f);
  expect_vector(m.state.position, 1, 2, 3, "key position");
  expect_vector(m.state.forward, 0, 0, 1, "key forward");
  expect_vector(m.state.up, 0, 1, 0, "key up");
  expect_vector(m.state.scale, 2, 2, 2, "key scale");
  expect_vector(m.local_origin, 0.5f, 0, 0, "key origin");
  // The old motion keys have none of these fields. What a conversion puts there is checked by the
  // keys-1.02 row further down.
  if (!old) {
    EXPECT_FLOAT_EQ(m.speed, 0.5f);
    EXPECT_EQ(m.auto_speed, 0);
    EXPECT_FLOAT_EQ(m.state.angle, 0.25f);
    expect_vector(m.path_state.position, 4, 5, 6, "path point");
    expect_vector(m.start_tangent, 1, 0, 0, "in tangent");
    expect_vector(m.end_tangent, 0, 1, 0, "out tangent");
    EXPECT_EQ(m.auto_start_tangent, 0);
    EXPECT_EQ(m.auto_end_tangent, 1);
  }
  // Style keys begin with 1.5, and an older title has to come out with an empty list.
  ASSERT_EQ(block.styles.size(), old ? 0u : 1u);
  if (!old) {
    EXPECT_EQ(block.styles[0].time, b + 9);
    EXPECT_EQ(block.styles[0].unset[0], 0);
    EXPECT_EQ(block.styles[0].unset[1], 1);
    EXPECT_EQ(block.styles[0].unset[2], 1);
    // Five more than the attribute's base, so the key's surface cannot pass for the attribute's.
    expect_surface(block.styles[0].s, b + 5, v);
  }

  // One past the last master key: with b = 10 the first key starts at cell 0 and lasts 10, the
  // second starts at 10 and lasts 1, and the current cell is 11.
  EXPECT_EQ(t.current_cell, b + 1);
  EXPECT_EQ(t.words[0], 1);
  EXPECT_EQ(t.words[2], 3);
  ASSERT_EQ(t.masters.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    const keyframing::master_keyframe& key = t.masters[static_cast<size_t>(i)];
    EXPECT_EQ(key.index, i + 1);
    EXPECT_EQ(key.cell, i == 0 ? 0 : b);
    EXPECT_EQ(key.duration, i == 0 ? b : 1);
    expect_vector(key.position, 0, 0, static_cast<float>(b + i + 1), "master position");
    expect_vector(key.second_vector, i + 1.0f, i + 1.0f, i + 1.0f, "master second vector");
    // The last value tells the two keys apart, 0.5 for the first and 1 for the second; the rest is
    // the same but for b.
    const float window[6] = {-2, -1.5f, static_cast<float>(-b), 4, 3, 0.5f * (i + 1)};
    for (int j = 0; j < 6; ++j) {
      EXPECT_FLOAT_EQ(key.window[j], window[j]);
      EXPECT_FLOAT_EQ(key.second_window[j], 0.25f * (i + 1));
    }
    if (!old) {
      EXPECT_FLOAT_EQ(key.speed, 0.5f);
      EXPECT_EQ(key.auto_speed, 0);
    }
  }

  EXPECT_EQ(t.background.mode, kSurfaceGradient);
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(colour_float(t.background, i), b / 2.0f + i / 8.0f);
  EXPECT_EQ(t.background.map_extent, old ? kMapEachLetter : kMapWipeLetters);
  // Background keys come with 2.0.1, so 1.5 has no flag and no list here although it has style
  // keys on its blocks.
  EXPECT_EQ(t.background_keys, v >= kTle201);
  ASSERT_EQ(t.background_styles.size(), v >= kTle201 ? 1u : 0u);
  if (v >= kTle201) {
    EXPECT_EQ(t.background_mode, 1);
    EXPECT_EQ(t.background_styles[0].time, b + 11);
    expect_surface(t.background_styles[0].s, b + 7, v);
  }

  expect_vector(t.camera.position, 0, 0, b + 20.0f, "camera position");
  // The title's camera and the moves camera further down share a layout. Their focal lengths, b +
  // 1 here and 2 there, keep one from being taken for the other.
  expect_camera_record(t.camera, b + 1.0f);
  // Older titles have no camera keys of their own; loading one derives them from the master keys,
  // as a test below checks.
  ASSERT_EQ(t.camera_keys.size(), old ? 0u : 1u);
  if (!old) {
    const camera_keyframe& c = t.camera_keys[0];
    EXPECT_EQ(c.reserved0, 1);
    EXPECT_EQ(c.frame, b + 6);
    EXPECT_EQ(c.reserved1, 3);
    EXPECT_FLOAT_EQ(c.position_ease_start, 0.25f);
    EXPECT_FLOAT_EQ(c.position_ease_end, 0.5f);
    expect_vector(c.position, 1, 2, 3, "camera key position");
    EXPECT_FLOAT_EQ(c.window_ease_start, 0.125f);
    EXPECT_FLOAT_EQ(c.window_ease_end, 0.375f);
    const float window[6] = {1, 2, 3, 4, 3, 0.5f};
    for (int j = 0; j < 6; ++j) EXPECT_FLOAT_EQ(c.window[j], window[j]);
    EXPECT_FLOAT_EQ(c.speed, 0.75f);
    EXPECT_EQ(c.auto_speed, 0);
  }

  // 1.0 ends with its output resolution (checked with the conversions).
  EXPECT_EQ(t.has_target, v != kTle10);
  EXPECT_EQ(t.has_page_mode, v != kTle10);
  EXPECT_EQ(t.has_moves, v != kTle10);
  EXPECT_EQ(t.has_lights, v != kTle10);
  EXPECT_EQ(t.has_roll_crawl, v != kTle10);
  // None of the sections below exist in a 1.0 file, so there is nothing more to compare.
  if (v == kTle10) return;

  expect_target(t.target, b, v);
  EXPECT_EQ(t.page_mode, 0);
  EXPECT_EQ(t.fade_time, 15 + k);

  EXPECT_EQ(t.moves_present, 1);
  ASSERT_EQ(t.moves.size(), 1u);
  EXPECT_NE(t.moves[0].present, 0);
  // The order is that of the file. Entry 15 is the angle, which an old file does not hold as such,
  // so it is left to the conversions for those versions.
  const float moves[22] = {0.5f, 0.25f, 0, 1, 2, 3, 1, 2, 3, 0, 0, 1, 0.5f, 0.75f, 0, 0.25f,
                           2, 2, 2, 0.5f, 0.5f, 0.5f};
  for (int i = 0; i < 22; ++i) {
    if (i == 15 && old) continue;  // the old angle is a conversion
    EXPECT_FLOAT_EQ(t.moves[0].floats[i], moves[i]) << "moves float " << i;
  }
  EXPECT_EQ(t.moves_camera_flag, 1);
  expect_vector(t.moves_camera.position, 0, 0, 9, "moves camera");
  expect_camera_record(t.moves_camera, 2.0f);

  if (!old) {
    // Light 1's colour and angle open the keyed section.
    std::vector<uint8_t> head;
    // Three colour values and the angle, 32 bytes in all, are compared with the start of the span.
    for (double c : kLight[0]) put_double(&head, c);
    put_double(&head, 0.5);
    // The parser keeps the lights as a span of the body and not as fields, so the test checks its
    // length, 296 bytes, and how it begins.
    EXPECT_EQ(t.lights.size, 21 * 8 + 4 + 40 + 3 * 4 + 4 + 40 + 4 + 24u);
    const std::vector<uint8_t> lights = span_bytes(body, t.lights);
    EXPECT_TRUE(lights.size() >= head.size() && std::equal(head.begin(), head.end(), lights.begin()));
  }

  EXPECT_EQ(t.roll_marker, 1);
  const int16_t roll[8] = {255, 0, 255, 255, 0, 255, 255, 0};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(t.roll[i], roll[i]) << "roll switch " << i;
  EXPECT_FLOAT_EQ(t.roll_durations[0], 90.0f + k);
  EXPECT_FLOAT_EQ(t.roll_durations[1], 60.0f);

  // These three sections start with 1.5. The warp section is absent here from every version
  // listed.
  EXPECT_EQ(t.has_motion_paths, !old);
  EXPECT_EQ(t.has_snap, !old);
  EXPECT_EQ(t.has_external, !old);
  EXPECT_FALSE(t.has_warp);
  if (old) return;
  EXPECT_EQ(t.motion_paths, 1);
  EXPECT_EQ(t.snap[0], 1);
  EXPECT_EQ(t.snap[1], 0);
  EXPECT_EQ(t.snap[2], 1);
  EXPECT_FLOAT_EQ(t.grid_size, 0.25f);
  EXPECT_EQ(t.rotation_step, 15);
  // One character of two points and three operations, the last section.
  EXPECT_EQ(t.external.size, 4 + 4 + 256 + 4 + 4 + 2 + 8 + 2 + 6 + 4u);
  // The section has to end exactly at the end of the body, which shows that the parser stopped
  // where the file does.
  EXPECT_EQ(t.external.offset + t.external.size, body.size());
}

std::string version_name(const testing::TestParamInfo<version_case>& info) {
  // Indexed by the version's own number, so a new version needs its name at the matching place.
  // gtest allows just letters, digits and underscores in these names, hence V2_0_1 and not 2.0.1.
  static const char* const names[] = {"V1_0", "V1_02", "V1_3", "V1_5", "V2_0_1", "V2_3"};
  return names[info.param.version];
}

// 2.3 is not in this list because the test expects no warp section and a body that ends with the
// external characters. A 2.3 title has the former and is run by EveryVersionCut.
INSTANTIATE_TEST_SUITE_P(Versions, EveryOldVersion,
                         testing::Values(version_case{kTle10, "title-1.0.tle"}, version_case{kTle102, "title-1.02.tle"},
                                         version_case{kTle13, "title-1.3.tle"}, version_case{kTle15, "title-1.5.tle"},
                                         version_case{kTle201, "title-2.0.1.tle"}),
                         version_name);

// These texts are compared whole with the parser's messages, so wording and line breaks count.
const char* const kFramerImage = "Video Framer no longer supported,\ntexture or background changed to DISK.";
const char* const kTdiImage = "TDI images no longer supported,\ntexture or background will be in SGI format.";
const char* const kTdiTarget = "TDI images no longer supported, target will be in SGI format.";
const char* const kFramerTarget = "Video Framer no longer supported,\nchanging target to segment.";

void expect_image(const surface_color& c, int machine, int format, const char* path, const char* pattern) {
  EXPECT_EQ(c.mode, kSurfaceImage);
  EXPECT_EQ(c.image_source.machine, machine);
  EXPECT_EQ(c.image_source.format, format);
  EXPECT_STREQ(c.image_source.path, path);
  EXPECT_STREQ(c.image_source.pattern, pattern);
}

// Compared with EXPECT_EQ and not with a tolerance, so the conversion has to give exactly this
// float.
float pi_4() { return 0.7853982f; }

// One row of the table: a fixture, the messages its parse has to give, and the checks on the
// result. The body is passed along because some sections are kept as spans into it.
struct conversion {
  const char* what;
  const char* file;
  std::vector<std::string> messages;  // in the order the file gives them
  std::function<void(const tle_title&, const std::vector<uint8_t>& body)> check;
};

TEST(OldVersionConversions, TurnTheOldRecordsIntoTheCurrentOnes) {
  const std::vector<conversion> table = {
      {"old image colours: paths split, numbered names patterned, framer and TDI replaced",
       "images-1.0.tle",
       {kFramerImage, kTdiImage},
       [](const tle_title& t, const std::vector<uint8_t>&) {
         ASSERT_EQ(t.attributes.size(), 1u);
         const surface& s = t.attributes[0].s;
         // A name that starts with three digits and goes on after them gets %0.3d in their place.
         // Of the others in this title, foo.sgi has no digits, 12a.sgi has too few and 123 has
         // nothing after them, so they keep their names.
         expect_image(s.fill.color, 0, 0, "/a/b", "%0.3d_foo.sgi");
         EXPECT_EQ(s.fill.color.image_source.start, 3);
         EXPECT_EQ(s.fill.color.image_source.length, 10);
         EXPECT_STREQ(s.fill.color.image_source.scripts[0], "pre");
         EXPECT_STREQ(s.fill.color.image_source.host, "rh");
         EXPECT_EQ(s.fill.color.image_source.recorder_kind, 0);
         // With no directory to split off, the path becomes ./ and not an empty string.
         expect_image(s.outline.color, 0, 1, "./", "foo.sgi");
         // Two digits are no number; the framer's script moves to the disk.
         expect_image(s.dropshadow.color, 0, 0, "/v", "12a.sgi");
         EXPECT_STREQ(s.dropshadow.color.image_source.scripts[0], "vf");
         for (const surface_color* c : {&s.fill.color, &s.outline.color, &s.dropshadow.color})
           EXPECT_EQ(c->map_extent, kMapEachLetter);
         // A name of three digits alone is not longer than its number.
         expect_image(t.background, 0, 5, "/bg", "123");
       }},
      {"a 1.5 image colour keeps its path, pattern, machine and format", "image-1.5.tle", {},
       [](const tle_title& t, const std::vector<uint8_t>&) {
         ASSERT_EQ(t.attributes.size(), 1u);
         const surface_color& c = t.attributes[0].s.fill.color;
         // The name begins with three digits, yet nothing is split or patterned: a 1.5 record
         // holds path and pattern apart, and the old rule must not be applied to it.
         expect_image(c, 1, 4, "/a/b/001foo.sgi", "p%0.3d.sgi");
         EXPECT_STREQ(c.image_source.scripts[1], "pre");
         EXPECT_EQ(c.image_source.recorder_kind, 3);
         EXPECT_EQ(c.map_extent, kMapWipeLetters);
       }},
      {"old image format codes map to the current ones", "formats-1.3.tle", {kTdiImage},
       [](const tle_title& t, const std::vector<uint8_t>&) {
         ASSERT_EQ(t.attributes.size(), 3u);
         // Codes 1, 2 and 9 stay, 3 becomes 0, and 4 to 8 move up by one. Both 8 and 9 therefore
         // end as 9.
         const int from[9] = {3, 4, 5, 6, 7, 8, 1, 2, 9}, to[9] = {0, 5, 6, 7, 8, 9, 1, 2, 9};
         for (int i = 0; i < 9; ++i) {
           // The nine codes are laid over three surfaces of three parts each. For i = 4 that is
           // the second attribute's outline, old code 7, new code 8.
           const surface& s = t.attributes[static_cast<size_t>(i / 3)].s;
           const surface_color& c = i % 3 == 0 ? s.fill.color : i % 3 == 1 ? s.outline.color : s.dropshadow.color;
           EXPECT_EQ(c.image_source.format, to[i]) << "old code " << from[i];
           // The pattern carries the old code, as in 7.img, which proves that the right image is
           // being looked at.
           EXPECT_EQ(c.image_source.pattern, std::to_string(from[i]) + ".img");
         }
       }},
      {"an old target of numbered files becomes the disk target", "disk-1.02.tle", {},
       [](const tle_title& t, const std::vector<uint8_t>&) {
         const rendering::target_state& s = t.target;
         EXPECT_EQ(s.kind, 1);
         EXPECT_STREQ(s.disk.directory, "/a/b");
         EXPECT_STREQ(s.disk.pattern, "%0.3d_frame.sgi");
         // The suffix is what follows the number in the pattern. The padding is 2 for a
         // three-digit number, against 5 for the name without a number in the next row.
         EXPECT_STREQ(s.disk.naming.suffix, "_frame.sgi");
         EXPECT_STREQ(s.disk.naming.prefix, "");
         EXPECT_EQ(s.disk.naming.padding, 2);
         EXPECT_EQ(s.disk.format_index, 0);
         EXPECT_EQ(s.format_index, 0);
         EXPECT_EQ(s.disk.width, 320);
         EXPECT_EQ(s.disk.height, 240);
         // The old size is taken over twice, as the size in use and as the custom one, together
         // with preset 9.
         EXPECT_EQ(s.disk.custom_width, 320);
         EXPECT_EQ(s.disk.custom_height, 240);
         EXPECT_EQ(s.disk.preset, 9);
         EXPECT_EQ(s.disk.same_as_input, 0);
         EXPECT_EQ(s.disk.naming_follows_format, 0);
         EXPECT_STREQ(s.disk.control_script, "ds");
       }},
      {"an old target of one file becomes the disk target without numbers", "single-1.02.tle", {},
       [](const tle_title& t, const std::vector<uint8_t>&) {
         const rendering::target_state& s = t.target;
         EXPECT_EQ(s.kind, 1);
         EXPECT_STREQ(s.disk.directory, "/x/y");
         EXPECT_STREQ(s.disk.pattern, "still.tif");
         // With no number in the name, the whole of it becomes the suffix.
         EXPECT_STREQ(s.disk.naming.suffix, "still.tif");
         EXPECT_EQ(s.disk.naming.padding, 5);
         // The file's own format goes to the copy, which names the suffix.
         EXPECT_EQ(s.disk.format_index, 2);
         EXPECT_EQ(s.format_index, 5);
         EXPECT_EQ(s.disk.width, 100);
         EXPECT_EQ(s.disk.height, 50);
       }},
      {"an old numbered-files target in TDI format renders SGI into the current directory", "tdi-1.3.tle",
       {kTdiTarget},
       [](const tle_title& t, const std::vector<uint8_t>&) {
         const rendering::target_state& s = t.target;
         EXPECT_EQ(s.kind, 1);
         EXPECT_EQ(s.format_index, 0);
         // The target gets the full current directory, where an image colour with no directory
         // gets ./ instead.
         EXPECT_EQ(s.disk.directory, current_directory());
         EXPECT_STREQ(s.disk.pattern, "%0.3d_frame.sgi");
         EXPECT_STREQ(s.disk.naming.suffix, "_frame.sgi");
       }},
      {"an old video framer target says so and keeps its resolution", "framer-1.3.tle", {kFramerTarget},
       [](const tle_title& t, const std::vector<uint8_t>&) {
         EXPECT_EQ(t.target.kind, 4);
         EXPECT_EQ(t.target.video_framer_width, 768);
         EXPECT_EQ(t.target.video_framer_height, 576);
       }},
      {"old motion keys, moves-mode records and master keys gain what they lack", "keys-1.02.tle", {},
       [](const tle_title& t, const std::vector<uint8_t>&) {
         ASSERT_EQ(t.blocks.size(), 1u);
         ASSERT_EQ(t.blocks[0].motion.size(), 1u);
         const object_keyframe& k = t.blocks[0].motion[0];
         EXPECT_EQ(k.time, 9);
         EXPECT_EQ(k.auto_speed, 1);
         // The old key has no speed, so it gets a tiny positive one with automatic speed switched
         // on; the master key below is given the same pair.
         EXPECT_EQ(k.speed, 1e-10f);
         EXPECT_EQ(k.auto_start_tangent, 1);
         EXPECT_EQ(k.auto_end_tangent, 1);
         // Forward (3, 4, 7) and up (1, 1, 9) flattened and normalised.
         const float f = std::sqrt(26.0f), u = std::sqrt(2.0f);
         expect_vector(k.state.forward, 3 / f, 4 / f, 1 / f, "forward");
         expect_vector(k.state.up, 1 / u, 1 / u, 0, "up");
         // The turn from (0, 1) to the up direction (1, 1) is 45 degrees clockwise, which counts
         // as negative.
         EXPECT_NEAR(k.state.angle, -M_PI / 4, 1e-6);
         expect_vector(k.state.position, 1, 2, 3, "position");
         expect_vector(k.state.scale, 2, 3, 4, "scale");
         expect_vector(k.local_origin, 0.5f, 0.25f, 0, "local origin");
         // The seventh and eighth of the nine doubles give the angle.
         ASSERT_EQ(t.moves.size(), 1u);
         // Both signs matter: atan2 gives about -2.554 here, while the plain arctangent of the
         // quotient would give 0.588, the opposite direction.
         EXPECT_NEAR(t.moves[0].floats[15], std::atan2(-0.5, -0.75), 1e-6);
         EXPECT_FLOAT_EQ(t.moves[0].floats[12], 0.5f);
         EXPECT_FLOAT_EQ(t.moves[0].floats[16], 2.0f);
         EXPECT_FLOAT_EQ(t.moves[0].floats[21], 0.25f);
         EXPECT_EQ(t.moves_camera_flag, 0);
         ASSERT_EQ(t.masters.size(), 1u);
         const keyframing::master_keyframe& m = t.masters[0];
         EXPECT_EQ(m.cell, 4);
         EXPECT_EQ(m.speed, 1e-10f);
         EXPECT_EQ(m.auto_speed, 1);
         const float orientation[6] = {0, 0, 1, 0, 0, 0};
         for (int i = 0; i < 6; ++i) EXPECT_EQ(m.orientation[i], orientation[i]);
       }},
      {"1.0 ends with the output resolution; its surfaces bevel at pi/4", "title-1.0.tle", {},
       [](const tle_title& t, const std::vector<uint8_t>&) {
         EXPECT_TRUE(t.has_resolution);
         EXPECT_EQ(t.resolution[0], 768);
         EXPECT_EQ(t.resolution[1], 576);
         EXPECT_FALSE(t.has_target);
         ASSERT_EQ(t.attributes.size(), 1u);
         // 1.0 and 1.02 are given the angle of pi/4 for both bevels, where 1.3 has its own two in
         // the file.
         EXPECT_EQ(t.attributes[0].s.outline.bevel_angle1, pi_4());
         EXPECT_EQ(t.attributes[0].s.outline.bevel_angle2, pi_4());
       }},
      {"1.02 keeps the colours of lights 3, 4, 1, 2 and the ambient, and bevels at pi/4", "title-1.02.tle",
       {},
       [](const tle_title& t, const std::vector<uint8_t>& body) {
         std::vector<uint8_t> expected;
         // The file's order of the lights, as indices into kLight with the ambient last. Five
         // colours of three doubles make 120 bytes, and the span has to hold these and nothing
         // else. Loading puts them back in order, which OldLightColoursLandInTheirLights checks.
         for (int light : {2, 3, 0, 1, 4})
           for (double c : kLight[light]) put_double(&expected, c);
         EXPECT_TRUE(t.has_lights);
         EXPECT_EQ(span_bytes(body, t.lights), expected);
         EXPECT_FALSE(t.has_resolution);
         ASSERT_EQ(t.attributes.size(), 1u);
         EXPECT_EQ(t.attributes[0].s.outline.bevel_angle1, pi_4());
         EXPECT_EQ(t.attributes[0].s.outline.bevel_angle2, pi_4());
       }},
      {"1.3 reads its bevel angles", "title-1.3.tle", {},
       [](const tle_title& t, const std::vector<uint8_t>&) {
         ASSERT_EQ(t.attributes.size(), 1u);
         EXPECT_FLOAT_EQ(t.attributes[0].s.outline.bevel_angle1, 0.75f);
         EXPECT_FLOAT_EQ(t.attributes[0].s.outline.bevel_angle2, 0.5f);
       }},
      {"1.5 has no feedback and its target fields stand 12 bytes earlier", "title-1.5.tle", {},
       [](const tle_title& t, const std::vector<uint8_t>&) {
         EXPECT_EQ(t.target.feedback, 0.0f);
         // 40 is b for 1.5, 10 * (3 + 1). Reading the fields at their 2.0.1 places would miss this
         // name and the sizes below it.
         EXPECT_STREQ(t.target.reel_name, "/r/40.reel");
         EXPECT_EQ(t.target.window_width, 640);
         EXPECT_EQ(t.target.video_framer_height, 576);
       }},
  };
  // A failing ASSERT inside a row's check leaves just that check and the next row still runs, but
  // a title that does not parse ends the whole test. An empty message list means that nothing may
  // be said.
  for (const conversion& row : table) {
    SCOPED_TRACE(std::string(row.file) + ": " + row.what);
    tle_title t;
    std::vector<uint8_t> body;
    ASSERT_TRUE(parsed(row.file, &t, &body));
    EXPECT_EQ(t.messages, row.messages);
    row.check(t, body);
  }
}

// Every shorter body is refused, read from a buffer of exactly its size;
// only a 2.3 file may end right after its external characters.
class EveryVersionCut : public testing::TestWithParam<version_case> {};

TEST_P(EveryVersionCut, AnywhereIsRefused) {
  tle_title whole;
  std::vector<uint8_t> body;
  ASSERT_TRUE(parsed(GetParam().file, &whole, &body));
  const bool v23 = whole.version == kTle23;
  EXPECT_EQ(whole.has_warp, v23);
  // The single length a cut 2.3 file may have: the warp section comes after the external
  // characters and may be absent. For the other versions the list is empty.
  const std::vector<size_t> expected = v23 ? std::vector<size_t>{whole.external.offset + whole.external.size}
                                           : std::vector<size_t>{};
  std::vector<size_t> accepted;
  // Stops after eight wrongly accepted lengths, which keeps the failure output short. The full
  // length is left out, as it was parsed above.
  for (size_t cut = 0; cut < body.size() && accepted.size() < 8; ++cut) {
    // A copy of just this size lets AddressSanitizer catch a read past the cut; a pointer into the
    // whole body would hide it.
    std::vector<uint8_t> part(body.begin(), body.begin() + static_cast<long>(cut));
    tle_title t;
    std::string why;
    if (tle_parse(part.data(), part.size(), whole.version, &t, &why) == 0) {
      accepted.push_back(cut);
      EXPECT_FALSE(t.has_warp);
    } else {
      // A refusal has to come with a reason.
      EXPECT_FALSE(why.empty());
    }
  }
  EXPECT_EQ(accepted, expected);
}

INSTANTIATE_TEST_SUITE_P(Versions, EveryVersionCut,
                         testing::Values(version_case{kTle10, "title-1.0.tle"}, version_case{kTle102, "title-1.02.tle"},
                                         version_case{kTle13, "title-1.3.tle"}, version_case{kTle15, "title-1.5.tle"},
                                         version_case{kTle201, "title-2.0.1.tle"},
                                         version_case{kTle23, "title-2.3.tle"}),
                         version_name);

// The editor started with the title files, its clear database in a
// temporary directory of the test's own.
class OldTitleLoad : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(fixtures().status, 0) << fixtures().said;
    if (const char* old = std::getenv("ORVANE_TEMP_DIR")) saved_temp = old;
    temp = orvane::support::make_temp_folder("orvane-old-tle-run");
    ASSERT_FALSE(temp.empty());
    // Set before the editor starts, because start-up is what makes the clear database in this
    // directory.
    setenv("ORVANE_TEMP_DIR", temp.c_str(), 1);
    // Installing returns the services that were there before, so an empty set is put in for a
    // moment just to learn them, and they go straight back. The title file services are installed
    // on top after that.
    previous = install_titler_file_services({});
    install_titler_file_services(previous);
    title_files::install_title_files();
    // Marks that previous holds real services. If SetUp stops earlier, TearDown must not install
    // the empty set.
    installed = true;
    ASSERT_EQ(playback_check::start_fresh(), 0);
    setQuibBatchMode();
    ASSERT_NE(the_titler, nullptr);
  }
  void TearDown() override {
    if (installed) install_titler_file_services(previous);
    if (saved_temp.empty()) unsetenv("ORVANE_TEMP_DIR");
    else setenv("ORVANE_TEMP_DIR", saved_temp.c_str(), 1);
    if (!temp.empty()) fs::remove_all(temp);
  }
  // Loads the fixture (named without ".tle"); what it said in *said.
  int load(const std::string& name, std::string* said = nullptr) {
    // Standard error is captured so that a caller can show it with a failure. The capture ends
    // before the return, as gtest allows one at a time and callers may start their own.
    testing::internal::CaptureStderr();
    const int r = title_files::titler_load_dbase(the_titler, fixture(name).c_str());
    const std::string out = testing::internal::GetCapturedStderr();
    if (said) *said = out;
    return r;
  }

  std::string temp, saved_temp;
  titler_file_services previous{};
  bool installed = false;
};

TEST_F(OldTitleLoad, EachMasterKeyGivesTheCameraAKeyAtItsCell) {
  camera* c = the_titler->edit_camera;
  ASSERT_NE(c, nullptr);
  // No keys before the load, so those found afterwards come from the title.
  ASSERT_EQ(c->base.keyframes, nullptr);
  std::string said;
  // The loader answers 1 for success, unlike the parser, whose success is 0.
  ASSERT_EQ(load("title-1.0", &said), 1) << said;
  std::vector<int> frames;
  for (auto* k = static_cast<camera_keyframe*>(c->base.keyframes); k; k = k->next) {
    frames.push_back(k->frame);
    // The list has just grown, so its size counts keys from 1. With b = 10 the two master
    // positions have z = 11 and 12, and the last window values are 0.5 and 1.
    EXPECT_FLOAT_EQ(k->position.z, frames.size() == 1 ? 11.0f : 12.0f);
    EXPECT_FLOAT_EQ(k->window[5], 0.5f * static_cast<float>(frames.size()));
    // Old master keys have no speed, so the camera keys made from them run on automatic speed.
    EXPECT_NE(k->auto_speed, 0);
  }
  EXPECT_EQ(frames, (std::vector<int>{0, 10}));
  ASSERT_NE(keyframing::anim().first, nullptr);
  // The animation's own second master key stands at the same cell as the camera's second key.
  EXPECT_EQ(keyframing::anim().first->next->cell, 10);
}

TEST_F(OldTitleLoad, OldLightColoursLandInTheirLights) {
  std::string said;
  // 1.02 stores the lights in the order 3, 4, 1, 2. The load has to undo this, so that light i
  // holds row i of kLight in both the stored and the current state.
  ASSERT_EQ(load("title-1.02", &said), 1) << said;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 3; ++j) {
      EXPECT_FLOAT_EQ(the_lights.state.colour[i][j], static_cast<float>(kLight[i][j])) << "light " << i;
      EXPECT_FLOAT_EQ(the_lights.current.colour[i][j], static_cast<float>(kLight[i][j])) << "light " << i;
    }
  for (int j = 0; j < 3; ++j) EXPECT_FLOAT_EQ(the_lights.current.ambient[j], static_cast<float>(kLight[4][j]));
}

// Start-up's own allocations are not the load's: they are made while leak
// detection is off.
class LoadCycles : public OldTitleLoad {
 protected:
  void SetUp() override {
#if ORVANE_LEAK_CHECKS
    // Disabling and enabling have to come in pairs. The destructor turns detection on again
    // however this function is left, before the test body makes its loads.
    struct off {
      off() { __lsan_disable(); }
      ~off() { __lsan_enable(); }
    } during_start_up;
#endif
    OldTitleLoad::SetUp();
    setQuibBatchOverwriteMode();  // "clear" is answered yes
  }
};

// Every version's title loaded, cleared and loaded again, ten times in one
// process: every attribute can still be deleted, and nothing is left that
// nothing reaches (external characters included).
TEST_F(LoadCycles, LoadingAndClearingEveryVersionTenTimesLeaksNothing) {
#if !ORVANE_LEAK_CHECKS
  GTEST_SKIP() << "built without LeakSanitizer";
#else
  for (const char* name : {"title-1.0", "title-1.02", "title-1.3", "title-1.5", "title-2.0.1", "title-2.3"}) {
    for (int i = 0; i < 10; ++i) {
      std::string said;
      ASSERT_EQ(load(name, &said), 1) << name << ": " << said;
      // Covers the clear alone, load having ended its own capture; the text is added to what the
      // load said, so one search covers both.
      testing::internal::CaptureStderr();
      titler_clear(the_titler);
      said += testing::internal::GetCapturedStderr();
      EXPECT_EQ(said.find("cannot delete"), std::string::npos) << name << " " << i << ": " << said;
    }
  }
  // Records that a global still reaches are not leaks to the sanitizer, so the list has to be
  // checked on its own.
  EXPECT_TRUE(external_characters.records.empty());
  // The recoverable check reports leaks through its result and lets the process go on, so the test
  // can fail in the normal way.
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}

}  // namespace
}  // namespace old_versions_test
