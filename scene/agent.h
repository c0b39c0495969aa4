#pragma once
// Agents: small demons standing for 3D objects inside a view demon. An agent
// covers its object's projected screen box so that the pointer can find,
// highlight and pick the object; a left click stores the object into the
// creator's selection slot and fires the agent's interconnection list.
#include <cstdint>
#include <vector>

#include "core/demon.h"
#include "core/ic.h"
#include "scene/object3d.h"

namespace orvane {

struct view_demon;
struct camera;

enum agent_message : int {
  kMsgAgentSetObject = 8,
  kMsgAgentGetObject = 9,
  kMsgAgentEnable = 71,
  kMsgAgentDisable = 72,
  kMsgAgentObjectDestroy = 73,  // address of an object pointer
  kMsgAgentSetBox = 74,
};

struct agent : demon {
  object* target;   // the object stood for; not owned
  object** selection;  // the creator's slot, or null
  view_demon* view;
  int16_t enabled;  // 255 or 0
  int32_t type;     // 1: hidden while the object is outside the camera window
  ic* changes;      // fired on a left click; owned
  method pick_hook; // replaces the pick
  method box_hook;  // replaces the box computation
};

extern object_class* Agent_Class;
extern set* Agent_Set;

object_class* create_agent_class();
void init_agent_class(object_class* cls);
// A null set means Agent_Set. The box comes from the object's extent.
agent* create_agent(set* s, object* target, object** selection, view_demon* view, int type,
                    int enabled, ic* changes);
// The demon box of an extent projected through the camera; coordinates are
// held to the 16-bit range, and a non-finite extent gives an empty box off
// screen.
void agent_screen_box(const extent* e, const camera* c, int16_t box[4]);

// The behaviour agents and generic agents share: an invisible one picks
// nothing and asks its following siblings; a click on an enabled one with a
// list fills the selection slot and fires the list.
int pick_as_agent(demon* d, void* sender, event* record);
void click_as_agent(int16_t enabled, ic** list, object** selection, object* target);

int agent_destroy(object* self, void* sender, void* argument, void* extra);
int agent_set_object(object* self, void* sender, void* argument, void* extra);
int agent_get_object(object* self, void* sender, void* argument, void* extra);
int agent_pick(object* self, void* sender, void* argument, void* extra);
int agent_b1_down(object* self, void* sender, void* argument, void* extra);
int agent_box_in(object* self, void* sender, void* argument, void* extra);
int agent_box_out(object* self, void* sender, void* argument, void* extra);
int agent_enable(object* self, void* sender, void* argument, void* extra);
int agent_disable(object* self, void* sender, void* argument, void* extra);
int agent_object_destroy(object* self, void* sender, void* argument, void* extra);
int agent_set_box(object* self, void* sender, void* argument, void* extra);

// kMsgAgentObjectDestroy for many objects in one walk from `first`: the agent of each
// object is destroyed as that object's own message would destroy it, while
// the walk visits each agent once, so emptying a long title stays linear.
void agent_objects_destroy(demon* first, const std::vector<object*>& objects);

}  // namespace orvane
