#pragma once
// The text block record and its message codes: what letters read of the
// block they sit in. The block class itself, which makes and draws blocks,
// sits above letters (text/text_block.h).
#include <cstdint>

#include "scene/container.h"
#include "text_style/surface.h"

namespace orvane {

struct font;
struct style_keyframe;

enum text_block_message : int {
  kMsgBlockFirstLetter = 71,  // out letter*
  kMsgBlockLastLetter = 72,
  kMsgBlockNextLetter = 73,   // in/out letter*
  kMsgBlockPrevLetter = 74,
  kMsgBlockGetLeftMargin = 75,   // out float
  kMsgBlockSetLeftMargin = 76,   // in double
  kMsgBlockGetRightMargin = 77,  // out float
  kMsgBlockSetRightMargin = 78,  // in double
  kMsgBlockSetJustification = 81,  // in int
  kMsgBlockGetJustification = 82,  // out int
  kMsgBlockGetGlobalSurface = 101,  // out int32
  kMsgBlockSetGlobalSurface = 102,  // in int32
  kMsgBlockReverseMotionPath = 94,
  kMsgBlockAddStyleKeyframe = 97,
  kMsgBlockDelStyleKeyframe = 98,
  kMsgBlockChangeTimeStyleKeyframe = 99,
  kMsgBlockGetOnStyleKeyframe = 100,
  kMsgBlockCopyStyle = 103,
  kMsgBlockPasteStyle = 104,
};

// Header flags of a block.
inline constexpr uint16_t kFlagMarginsHidden = 0x8;
inline constexpr uint16_t kFlagBlockOutline = 0x20;

enum justification : int32_t { kJustifyLeft = 0, kJustifyRight = 1, kJustifyCentre = 2 };

inline constexpr int kBlockNameSize = 128;

struct text_block {
  container base;  // stored extent minimum: the anchor, where the first line starts
  orvane::font* block_font;  // not owned; null for blocks read from a title file
  int32_t display_list;  // cached drawing, -1 for none
  char block_name[kBlockNameSize];
  int32_t justification;
  object3d* left_margin;
  object3d* right_margin;
  vector drag_offset;
  int32_t path_on;
  int32_t path_orientation_mode;
  int32_t path_open;
  style_keyframe* style_keys;
  style_keyframe* current_style_key;
  style_keyframe* from_key[3];
  style_keyframe* to_key[3];
  float part_alpha[3];
  int32_t surface_switch;  // 0 own attributes, 1 style keys, 2 a whole-block surface
  float part_fraction[3];
  int32_t display_transition[3];
  int32_t render_transition[3];
  int32_t style_copied;
  surface style_copy;
};

}  // namespace orvane
