#pragma once
// The keyframer over an edit view with blocks and agents, lights, a hidden
// background block and the warp mesh: the keyframe edit actions and the
// retiming run in it, their messages are captured, the key time dialog
// answers from a script, and one check tells whether the time line still
// marks exactly the keyed cells.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "keyframer/go_to_time.h"
#include "keyframer/keyframe_ops.h"
#include "keyframer/keyframer_fixture.h"
#include "keyframer/panel.h"
#include "titler/editor/render_panel_services.h"
#include "letters/services.h"
#include "text/style_keyframe.h"
#include "text_style/text_attribute.h"
#include "titler/editor/titler.h"
#include "titler/tools/background.h"
#include "titler/tools/light_keys.h"
#include "widgets/api/widget_api.h"

namespace orvane {

// Cells the next key time dialogs answer with, first first; -1 cancels.
// When it runs dry the fixture's dialog_cell and dialog_answer hold.
inline std::deque<int>* scripted_cells = nullptr;

class KeyframeEditTest : public KeyframerTest {
 protected:
  void SetUp() override {
    KeyframerTest::SetUp();
    batch_was_on_ = widget_batch_mode() != 0;
    setQuibBatchMode();
    scripted_cells = &script_;
    keyframing::keyframer_widgets w = keyframing::widgets();
    // The field shows what it is given, as the panel's does.
    w.show_key_time = [](int cell) {
      shown->key_times.push_back(cell);
      shown->key_time = cell;
    };
    w.ask_keyframe_time = [](const char* prompt, int* cell, int) {
      shown->questions.push_back(std::string("time: ") + prompt);
      if (!scripted_cells->empty()) {
        const int next = scripted_cells->front();
        scripted_cells->pop_front();
        if (next < 0) return 0;
        *cell = next;
        return 1;
      }
      if (shown->dialog_answer) *cell = shown->dialog_cell;
      return shown->dialog_answer;
    };
    keyframing::install_keyframer_widgets(w);
    keyframer_services k = current_keyframer_services();
    k.anim_get_curr_time = keyframing::anim_get_curr_time;
    k.keyframer_forget_object = keyframing::keyframer_forget_object;
    previous_services_ = install_keyframer_services(k);

    lights_forget();
    // The hidden block lives in a set of its own, as the titler's does.
    text_block* first = block("", {0, 0, 0});
    static set* background_set = nullptr;
    if (!background_set || background_set->cls != Text_Block_Class)
      background_set = create_set(sizeof(text_block), 1, 1, Text_Block_Class);
    std::erase(blocks_, first);
    send_message(&first->base.base.header, kMsgDestroy);
    const vector origin = {0, 0, 0};
    titler_ = static_cast<titler*>(std::calloc(1, sizeof(titler)));
    titler_->background_block =
        create_text_block(background_set, nullptr, font_, nullptr, &origin, 0, 600, 0, attribute_);
    saved_titler_ = the_titler;
    the_titler = titler_;
    // A titler started by an earlier test leaves its control window here,
    // and the background would follow that titler.
    saved_background_win_ = background_win;
    background_win = nullptr;
    saved_background_titler_ = get_background_state()->t;
    get_background_state()->t = titler_;
    keyframing::state().t = titler_;
    keyframing::set_warp_mesh_on(1);
  }
  void TearDown() override {
    keyframing::free_keyframe_copy_lists();
    keyframing::panel().current_object = nullptr;
    send_message(&titler_->background_block->base.base.header, kMsgDestroy);
    get_background_state()->t = saved_background_titler_;
    the_titler = saved_titler_;
    background_win = saved_background_win_;
    lights_forget();
    keyframing::state().t = nullptr;
    std::free(titler_);
    install_keyframer_services(previous_services_);
    scripted_cells = nullptr;
    KeyframerTest::TearDown();
    // Batch mode has no switch of its own to turn off.
    if (!batch_was_on_) widget_api_forget();
  }

  // ---- the scene ----
  struct keyed_block {
    text_block* block;
    generic_agent* agent;
  };
  keyed_block add_block(float x) {
    text_block* b = block("AB", {x, 0, 0});
    return {b, agent_for(b)};
  }
  // The agent first, then the block, as the titler deletes them.
  void destroy_block(text_block* b) {
    demon* group = vd_->drawing_area;
    for (demon* d = group->first_kid; d; d = d->next_sibling)
      if (block_agent_data_of(d) && block_agent_data_of(d)->block == b) {
        send_message(d, kMsgDestroy);
        break;
      }
    std::erase(blocks_, b);
    send_message(&b->base.base.header, kMsgDestroy);
  }
  static void select(text_block* b, int on) {
    send_message(&b->base.base.header, kMsgSetSelected, nullptr, reinterpret_cast<void*>(static_cast<intptr_t>(on)));
  }
  static int is_selected(text_block* b) { return b->base.base.selected; }
  static void toggles(std::initializer_list<int> on) {
    for (int16_t& t : keyframing::state().edit_toggles) t = 0;
    for (int k : on) keyframing::state().edit_toggles[k] = 1;
  }
  // Light index 0..3, 4 ambient, 5 shadow.
  static void select_lights(std::initializer_list<int> on) {
    light_state& s = the_lights.state;
    for (int32_t& f : s.light_selected) f = 0;
    s.ambient_selected = s.shadow_selected = 0;
    for (int i : on) {
      if (i < 4) s.light_selected[i] = 1;
      if (i == 4) s.ambient_selected = 1;
      if (i == 5) s.shadow_selected = 1;
    }
  }
  // A key of the selected lights at the cell with its master keyframe, as
  // the lights panel records one.
  void light_key(int cell) {
    key_at(cell);
    add_light_keyframes();
  }
  void background_key(int cell) {
    key_at(cell);
    record_bg_keyframe(cell);
  }
  void motion_key(const keyed_block& b, int cell) {
    agent_key(b.agent, cell);
    key_at(cell);
  }
  void style_key(text_block* b, int cell) {
    text_attribute* a = nullptr;
    send_message(&b->base.base.header, kMsgGetAttributes, nullptr, &a);
    style_keyframe* k = alloc_style_keyframe();
    k->surface = a->surface;
    k->time = cell;
    send_message(&b->base.base.header, kMsgBlockAddStyleKeyframe, nullptr, k);
    key_at(cell);
  }
  void camera_key(int cell) {
    add_camera_key(cam_, cell);
    key_at(cell);
  }
  // The current cell moved as the key time field moves it.
  void go_to(int cell) {
    shown_.key_time = cell;
    keyframing::keyframer_time_changed(nullptr);
  }

  // ---- what is keyed ----
  static std::vector<int> style_cells(const text_block* b) {
    std::vector<int> out;
    for (const style_keyframe* k = b ? b->style_keys : nullptr; k; k = k->next) out.push_back(k->time);
    return out;
  }
  static std::vector<int> light_cells(int index) {
    std::vector<int> out;
    for (const light_keyframe* k = the_lights.state.light_keys[index]; k; k = k->next) out.push_back(k->cell);
    return out;
  }
  std::vector<int> background_cells() const { return style_cells(titler_->background_block); }
  static std::vector<int> warp_cells() {
    std::vector<int> out;
    for (auto* k = keyframing::keyframer_get_warp_mesh_keyframe_list(); k; k = k->next) out.push_back(k->cell);
    return out;
  }
  // Every cell where something is keyed: the camera, any block's motion or
  // style key, the lights, the background, the warp mesh while in effect.
  std::set<int> keyed_cells() const {
    std::set<int> out;
    for (int c : camera_key_cells(cam_)) out.insert(c);
    for (object* o = Text_Block_Set ? Text_Block_Set->live : nullptr; o; o = o->next) {
      text_block* b = reinterpret_cast<text_block*>(o);
      for (int c : motion_key_cells(b)) out.insert(c);
      for (int c : style_cells(b)) out.insert(c);
    }
    const light_state& s = the_lights.state;
    for (const light_keyframe* list : s.light_keys)
      for (const light_keyframe* k = list; k; k = k->next) out.insert(k->cell);
    for (const light_keyframe* k = s.ambient_keys; k; k = k->next) out.insert(k->cell);
    for (const shadow_keyframe* k = s.shadow_keys; k; k = k->next) out.insert(k->cell);
    for (int c : background_cells()) out.insert(c);
    if (keyframing::inq_warp_mesh_on())
      for (int c : warp_cells()) out.insert(c);
    return out;
  }
  // The list increases strictly with mirrored links, its indexes run
  // 1..count, current is in it, and it marks exactly the keyed cells.
  testing::AssertionResult master_rule_holds() const {
    std::ostringstream why;
    const keyframing::animation_info& a = keyframing::anim();
    int n = 0;
    bool current_found = a.current == nullptr;
    std::set<int> masters;
    const keyframing::master_keyframe* prev = nullptr;
    for (const keyframing::master_keyframe* k = a.first; k; prev = k, k = k->next) {
      ++n;
      if (k->index != n) why << " key " << k->cell << " has index " << k->index << " not " << n << ";";
      if (k->prev != prev) why << " key " << k->cell << " has a stale prev;";
      if (prev && !(prev->cell < k->cell)) why << " " << prev->cell << " before " << k->cell << ";";
      if (k == a.current) current_found = true;
      masters.insert(k->cell);
    }
    if (n != a.count) why << " count " << a.count << " for " << n << " keys;";
    if (!current_found) why << " current is not in the list;";
    const std::set<int> keyed = keyed_cells();
    for (int c : keyed)
      if (!masters.count(c)) why << " no master keyframe at keyed cell " << c << ";";
    for (int c : masters)
      if (!keyed.count(c)) why << " master keyframe at " << c << " marks nothing;";
    if (why.str().empty()) return testing::AssertionSuccess();
    return testing::AssertionFailure() << why.str();
  }

  // ---- messages ----
  // The modal messages an action shows, in order.
  template <typename F>
  static std::vector<std::string> messages_of(F action) {
    testing::internal::CaptureStderr();
    action();
    const std::string err = testing::internal::GetCapturedStderr();
    std::vector<std::string> out;
    const std::string lead = "Warning: ", tail = " \n";
    for (size_t at = err.find(lead); at != std::string::npos;) {
      const size_t from = at + lead.size();
      const size_t next = err.find(lead, from);
      std::string text = err.substr(from, next == std::string::npos ? std::string::npos : next - from);
      if (text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0)
        text.resize(text.size() - tail.size());
      out.push_back(text);
      at = next;
    }
    return out;
  }

  std::deque<int> script_;
  titler* titler_ = nullptr;
  titler* saved_titler_ = nullptr;
  titler* saved_background_titler_ = nullptr;
  demon* saved_background_win_ = nullptr;
  keyframer_services previous_services_ = {};
  bool batch_was_on_ = false;
};

}  // namespace orvane
