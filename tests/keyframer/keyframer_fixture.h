#pragma once
// An edit view with blocks and agents over a headless toolkit, the
// keyframer's state on its camera and view, and a widgets record that
// records what the time line shows and answers the dialogs from a script.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/widget_services.h"
#include "keyframer/keyframer.h"
#include "keyframer/panel.h"
#include "scene/camera.h"
#include "text/motion_keyframe.h"
#include "keyframer/warp_keys.h"
#include "letters/services.h"
#include "text/block_agent_fixture.h"
#include "warp/warp.h"

namespace orvane {

struct shown_widgets {
  std::vector<int> key_times;
  std::vector<float> slider_values;
  std::vector<std::string> questions;
  std::vector<std::string> notes;
  int notes_open = 0;
  int key_time = 0;       // what the key time field holds
  int dialog_cell = 0;    // what the key time dialog is given
  int dialog_answer = 1;  // 1 OK, 0 cancel
  int yes = 1;            // answer to every question
};

inline shown_widgets* shown = nullptr;

// What the fake inform hands out: destroying it closes the note.
inline object& fake_note() {
  static object_class* cls = [] {
    object_class* c = create_object_class();
    c->slots[kMsgDestroy] = [](object*, void*, void*, void*) {
      --shown->notes_open;
      return 0;
    };
    return c;
  }();
  static object note{};
  note.cls = cls;
  return note;
}

class KeyframerTest : public BlockAgentTest {
 protected:
  void SetUp() override {
    BlockAgentTest::SetUp();
    shown = &shown_;
    // No panel here: an earlier test's widgets are gone with its toolkit.
    keyframing::panel() = {};
    keyframing::init_keyframer_state(cam_, &Text_Block_Set, vd_, nullptr);
    keyframing::keyframer_widgets w = {};
    w.get_key_time = [] { return shown->key_time; };
    w.show_key_time = [](int cell) { shown->key_times.push_back(cell); };
    w.show_time_slider = [](float v) { shown->slider_values.push_back(v); };
    w.ask_keyframe_time = [](const char*, int* cell, int) {
      if (shown->dialog_answer) *cell = shown->dialog_cell;
      return shown->dialog_answer;
    };
    previous_widgets_ = keyframing::install_keyframer_widgets(w);
    widget_services toolkit = current_widget_services();
    toolkit.ask_yes_no = [](const char* text) {
      shown->questions.push_back(text);
      return shown->yes;
    };
    toolkit.inform = [](const char* text, int, int, int) -> void* {
      shown->notes.push_back(text);
      ++shown->notes_open;
      return &fake_note();
    };
    previous_toolkit_ = install_widget_services(toolkit);
    // The style part switches and the warp answered by the keyframer, as
    // install_keyframer installs them: both ways of reaching them then agree.
    keyframer_services parts = {};
    parts.inq_keyframer_set_fill_part = keyframing::inq_keyframer_set_fill_part;
    parts.inq_keyframer_set_outline_part = keyframing::inq_keyframer_set_outline_part;
    parts.inq_keyframer_set_dropshadow_part = keyframing::inq_keyframer_set_dropshadow_part;
    parts.set_keyframer_set_fill_part = keyframing::set_keyframer_set_fill_part;
    parts.set_keyframer_set_outline_part = keyframing::set_keyframer_set_outline_part;
    parts.set_keyframer_set_dropshadow_part = keyframing::set_keyframer_set_dropshadow_part;
    parts.inq_warp_mesh_on = keyframing::inq_warp_mesh_on;
    parts.keyframer_get_warp_mesh_state = keyframing::keyframer_get_warp_mesh_state;
    previous_keyframer_ = install_keyframer_services(parts);
    keyframing::set_warp_mesh_on(0);
    init_warp_mesh_state(keyframing::keyframer_get_warp_mesh_state());
  }
  void TearDown() override {
    keyframing::set_warp_keyframe_list(nullptr);
    keyframing::set_warp_mesh_on(0);
    install_keyframer_services(previous_keyframer_);
    keyframing::install_keyframer_widgets(previous_widgets_);
    install_widget_services(previous_toolkit_);
    keyframing::init_keyframer_state(nullptr, nullptr, nullptr, nullptr);
    keyframing::panel() = {};
    shown = nullptr;
    BlockAgentTest::TearDown();
  }
  // A master key at the cell through the key time field.
  keyframing::master_keyframe* key_at(int cell) {
    shown_.key_time = cell;
    keyframing::keyframer_new_keyframe();
    return keyframing::anim().current;
  }
  std::vector<int> cells() const {
    std::vector<int> out;
    for (auto* k = keyframing::anim().first; k; k = k->next) out.push_back(k->cell);
    return out;
  }
  // Indexes 1..n along next, prev links mirrored, count n.
  void expect_consistent() const {
    int n = 0;
    keyframing::master_keyframe* prev = nullptr;
    for (auto* k = keyframing::anim().first; k; prev = k, k = k->next) {
      EXPECT_EQ(k->index, ++n);
      EXPECT_EQ(k->prev, prev);
      if (prev) {
        EXPECT_LT(prev->cell, k->cell);
      }
    }
    EXPECT_EQ(keyframing::anim().count, n);
  }

  static void add_camera_key(camera* c, int cell) {
    camera_keyframe* k = alloc_camera_keyframe();
    k->frame = cell;
    k->auto_speed = 1;
    std::copy(c->window, c->window + 6, k->window);
    send_message(&c->base.header, kMsgAddKeyframe, nullptr, k);
  }
  static std::vector<int> camera_key_cells(camera* c) {
    std::vector<int> out;
    for (auto* k = static_cast<camera_keyframe*>(c->base.keyframes); k; k = k->next) out.push_back(k->frame);
    return out;
  }
  // A motion key of the agent's block at the cell.
  static void agent_key(generic_agent* a, int cell) {
    event e = {};
    e.code = kMsgAgentAddKeyframe;
    e.value = cell;
    send_message(a, kMsgAgentAddKeyframe, nullptr, &e);
  }
  static std::vector<int> motion_key_cells(text_block* b) {
    std::vector<int> out;
    for (auto* k = static_cast<object_keyframe*>(b->base.base.keyframes); k; k = k->next) out.push_back(k->time);
    return out;
  }

  shown_widgets shown_;
  keyframing::keyframer_widgets previous_widgets_ = {};
  widget_services previous_toolkit_ = {};
  keyframer_services previous_keyframer_ = {};
};

}  // namespace orvane
