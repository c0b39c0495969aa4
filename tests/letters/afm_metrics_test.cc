// Letter layout against the foundry's own metrics: the .afm files installed
// beside the faces the font builder reads.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "letters/letter_fixtures.h"

namespace orvane {
namespace {

using namespace testing_fixtures;

struct afm_glyph {
  int width = 0;
  int box[4] = {};
};

struct afm_metrics {
  std::map<std::string, afm_glyph> glyphs;
  std::map<std::pair<std::string, std::string>, int> kerns;
};

// "C 65 ; WX 722 ; N A ; B 15 0 706 674 ;" and "KPX A T -54".
afm_metrics read_afm(const std::string& path) {
  afm_metrics m;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string key;
    fields >> key;
    if (key == "KPX") {
      std::string a, b;
      int k = 0;
      if (fields >> a >> b >> k) m.kerns[{a, b}] = k;
    } else if (key == "C") {
      afm_glyph g;
      std::string name, item;
      std::istringstream items(line);
      while (std::getline(items, item, ';')) {
        std::istringstream f(item);
        std::string tag;
        f >> tag;
        if (tag == "WX") f >> g.width;
        if (tag == "N") f >> name;
        if (tag == "B") f >> g.box[0] >> g.box[1] >> g.box[2] >> g.box[3];
      }
      if (!name.empty()) m.glyphs[name] = g;
    }
  }
  return m;
}

// A name of the font's table without its leading slash.
std::string glyph_name(const font* f, uint8_t code) {
  const qel_font* q = f->outline_font;
  return std::string(q->names->entries[code - q->first_code] + 1);
}

class AfmMetrics : public testing::TestWithParam<const char*> {};

TEST_P(AfmMetrics, AdvancesExtentsAndKerning) {
  if (!ORVANE_TEST_HAVE_FONTS) GTEST_SKIP() << "the fonts are not part of this build";
  const afm_metrics afm = read_afm(std::string(ORVANE_TEST_FACE_DIR) + "/" + GetParam() + ".afm");
  ASSERT_GT(afm.glyphs.size(), 200u);
  ASSERT_GT(afm.kerns.size(), 100u);
  font* f = built_font(GetParam());
  ASSERT_NE(f, nullptr);
  ASSERT_NE(f->outline_font->names, nullptr);
  const float point_size = 72.0f;
  text_attribute* a = make_attribute(point_size, f);
  const qel_font* q = f->outline_font;
  const double s = point_size / (q->extent.max_y - q->extent.min_y);
  EXPECT_NEAR((q->extent.max_y - q->extent.min_y) * s, point_size, 1e-4);

  const std::string text = "AVATAR To Ty Yo LT Wave, \"quoted\" P. F. 0123456789 the quick brown fox jumps! (yes)";
  std::set<std::string> flattened_inside;
  for (bool kerned : {false, true}) {
    const vector start = {-300.0f, 120.0f, 0.0f};
    vector at = start;
    double units = 0;  // running sum of widths (and kerns), font units
    letter* previous = nullptr;
    int kerns_applied = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      const uint8_t code = static_cast<uint8_t>(text[i]);
      const std::string name = glyph_name(f, code);
      ASSERT_TRUE(afm.glyphs.count(name)) << name;
      if (previous) {
        send_message(&previous->base.header, kMsgLetterGetNextPosition, nullptr, &at);
        const std::string before = glyph_name(f, static_cast<uint8_t>(text[i - 1]));
        auto k = afm.kerns.find({before, name});
        if (kerned && k != afm.kerns.end()) {
          // The system does not kern by itself: the kern goes in through 52.
          vector wanted = {static_cast<float>(at.x + k->second * s), at.y, at.z};
          send_message(&previous->base.header, kMsgLetterSetNextPosition, nullptr, &wanted);
          send_message(&previous->base.header, kMsgLetterGetNextPosition, nullptr, &at);
          units += k->second;
          ++kerns_applied;
        }
        send_message(&previous->base.header, kMsgDestroy);
      }
      EXPECT_NEAR(at.x, start.x + s * units, 2e-3) << name << " kerned " << kerned;
      EXPECT_EQ(at.y, start.y);
      letter* l = create_letter(nullptr, code, nullptr, &at, a);
      ASSERT_NE(l, nullptr) << name;
      const afm_glyph& g = afm.glyphs.at(name);
      if (code != ' ') {
        // The letter's box is its character's, scaled and moved. The
        // character's box is that of its outline flattened at the display
        // tolerance: where a curve's extreme falls between flattened points
        // (the tail of the comma), it lies a unit or two inside the
        // published box, which is the outline's control box.
        extent e = {};
        send_message(&l->base.header, kMsgGetExtent, nullptr, &e);
        const extent& c = q->chars[code - q->first_code].extent;
        EXPECT_NEAR(e.min_x, at.x + c.min_x * s, 1e-3) << name;
        EXPECT_NEAR(e.min_y, at.y + c.min_y * s, 1e-3) << name;
        EXPECT_NEAR(e.max_x, at.x + c.max_x * s, 1e-3) << name;
        EXPECT_NEAR(e.max_y, at.y + c.max_y * s, 1e-3) << name;
        const float units_off = std::max({std::fabs(c.min_x - g.box[0]), std::fabs(c.min_y - g.box[1]),
                                          std::fabs(c.max_x - g.box[2]), std::fabs(c.max_y - g.box[3])});
        if (units_off > 0) {
          EXPECT_LE(units_off, 3.0f) << name;
          EXPECT_TRUE(c.min_x >= g.box[0] && c.min_y >= g.box[1] && c.max_x <= g.box[2] && c.max_y <= g.box[3])
              << name << ": the flattened box lies inside the published one";
          flattened_inside.insert(name);
        }
        const float box[4] = {static_cast<float>(at.x + g.box[0] * s), static_cast<float>(at.y + g.box[1] * s),
                              static_cast<float>(at.x + g.box[2] * s), static_cast<float>(at.y + g.box[3] * s)};
        const double tolerance = 1e-3 + units_off * s;
        EXPECT_NEAR(e.min_x, box[0], tolerance) << name;
        EXPECT_NEAR(e.min_y, box[1], tolerance) << name;
        EXPECT_NEAR(e.max_x, box[2], tolerance) << name;
        EXPECT_NEAR(e.max_y, box[3], tolerance) << name;
      }
      units += g.width;
      previous = l;
    }
    send_message(&previous->base.header, kMsgDestroy);
    if (kerned) {
      EXPECT_GE(kerns_applied, 8);
    }
  }
  EXPECT_LE(flattened_inside.size(), 2u);
  send_message(&a->header, kMsgDestroy);
}

INSTANTIATE_TEST_SUITE_P(UrwFaces, AfmMetrics,
                         testing::Values("NimbusRoman-Regular", "NimbusSans-Regular", "NimbusRoman-Italic"));

}  // namespace
}  // namespace orvane
