#pragma once
// Generic agents: agents whose behaviour the creating code supplies per
// instance. Built on the generic demon, each message first looks for a
// procedure word of the instance and falls back to an agent-like default.
// The on-screen manipulators of blocks, tangents and warp-mesh points are
// generic agents.
#include <cstdint>

#include "core/generic_demon.h"
#include "core/ic.h"

namespace orvane {

struct view_demon;

// The eleven procedure words of a generic agent, in record order.
enum generic_agent_word {
  kAgentSelect, kAgentDeselect, kAgentSetGeometry, kAgentGetGeometry, kAgentCopyGeometry,
  kAgentPasteGeometry, kAgentAddKeyframe, kAgentDeleteKeyframe, kAgentInterpolateKeyframe,
  kAgentMotionPathVisibility, kAgentMotionPathOnOff, kAgentWordCount
};

enum generic_agent_message : int {
  kMsgAgentSelect = 80,
  kMsgAgentDeselect = 81,
  kMsgAgentSetGeometry = 82,
  kMsgAgentGetGeometry = 83,
  kMsgAgentCopyGeometry = 84,
  kMsgAgentPasteGeometry = 85,
  // 86-88 take an event record; when it propagates, the message goes on to
  // the next sibling after the word, so one sent to the first agent of a
  // view reaches every agent.
  kMsgAgentAddKeyframe = 86,
  kMsgAgentDeleteKeyframe = 87,
  kMsgAgentInterpolateKeyframe = 88,
  kMsgAgentMotionPathVisibility = 89,
  kMsgAgentMotionPathOnOff = 90,
};

struct generic_agent : generic_demon {
  method agent_procedures[kAgentWordCount];
  object* target;      // not owned
  object** selection;  // the creator's slot, or null
  view_demon* view;
  int16_t enabled;     // 255 or 0
  int32_t type;        // 0: draws its object
  ic* changes;         // fired on a left click; owned unless a destroy word takes over
};

extern object_class* Generic_Agent_Class;
extern set* Generic_Agent_Set;

object_class* create_generic_agent_class();
void init_generic_agent_class(object_class* cls);
// A null set means Generic_Agent_Set. The creator fills the words it needs
// and adds the agent to the view (kMsgViewAddAgent).
generic_agent* create_generic_agent(set* s, object* target, object** selection, view_demon* view,
                                    int type, int enabled, ic* changes);

// The type of an agent or of a generic agent (their records differ).
int32_t inq_agent_type(const demon* d);

int generic_agent_destroy(object* self, void* sender, void* argument, void* extra);
int generic_agent_set(object* self, void* sender, void* argument, void* extra);
int generic_agent_get(object* self, void* sender, void* argument, void* extra);
int generic_agent_draw(object* self, void* sender, void* argument, void* extra);
int generic_agent_pick(object* self, void* sender, void* argument, void* extra);
int generic_agent_b1_down(object* self, void* sender, void* argument, void* extra);
int generic_agent_box_in(object* self, void* sender, void* argument, void* extra);
int generic_agent_box_out(object* self, void* sender, void* argument, void* extra);
int generic_agent_select(object* self, void* sender, void* argument, void* extra);
int generic_agent_deselect(object* self, void* sender, void* argument, void* extra);
int generic_agent_set_geometry(object* self, void* sender, void* argument, void* extra);
int generic_agent_get_geometry(object* self, void* sender, void* argument, void* extra);
int generic_agent_copy_geometry(object* self, void* sender, void* argument, void* extra);
int generic_agent_paste_geometry(object* self, void* sender, void* argument, void* extra);
int generic_agent_add_keyframe(object* self, void* sender, void* argument, void* extra);
int generic_agent_del_keyframe(object* self, void* sender, void* argument, void* extra);
int generic_agent_int_keyframe(object* self, void* sender, void* argument, void* extra);
int generic_agent_set_motion_path_visibility(object* self, void* sender, void* argument,
                                             void* extra);
int generic_agent_set_motion_path_on_off(object* self, void* sender, void* argument, void* extra);

}  // namespace orvane
