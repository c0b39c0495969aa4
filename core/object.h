#pragma once
// The toolkit's object system: class records with 200 numbered method slots,
// pooled object sets, and the object header that starts every object.
//
// Use:
//  1. A class-making function calls its parent's (create_object_class at the
//     root), then names the record, sets the superclass and fills its slots.
//  2. An object constructor makes its class and default set lazily, then takes
//     an object from the set with create_object.
//  3. Messages go through send_message: slot `code` of the receiver's class.
//  4. kMsgDestroy destroys; delete_object releases the object to its set.

#include <cstdint>
#include <cstdio>

namespace orvane {

struct object;
struct object_class;
struct set;
struct mark_ledger;

// A method: (receiver, sender, argument, a fourth value few senders pass).
typedef int (*method)(object* receiver, void* sender, void* argument, void* extra);

inline constexpr int kMethodSlots = 200;
inline constexpr int kClassNameSize = 40;
// Room a name request (kMsgGetName) needs: class name, blank, ordinal.
inline constexpr int kObjectNameSize = 64;

// Codes every class shares.
enum object_message : int {
  kMsgDestroy = 1,
  kMsgSave = 2,
  kMsgLoad = 3,
  kMsgEdit = 10,     // the edit hook
  kMsgGetName = 12,  // into a kObjectNameSize buffer
  kMsgSetName = 13,
};

// Object header flags.
inline constexpr uint16_t kFlagMarked = 0x1;        // free for the application
inline constexpr uint16_t kFlagDeleted = 0x2;
inline constexpr uint16_t kFlagNamed = 0x8;         // in the demon name table
inline constexpr uint16_t kFlagVisible = 0x10;      // callbacks: graphics bracket
inline constexpr uint16_t kFlagInputEnabled = 0x100;
inline constexpr uint16_t kFlagAskClose = 0x200;
inline constexpr uint16_t kFlagNeverClose = 0x400;
inline constexpr uint16_t kFlagHasHelp = 0x800;

struct object {
  object_class* cls;
  set* owner;
  uint16_t flags;
  int16_t refs;  // reference count; also the save/load tag
  object* next;
};

struct object_class {
  char name[kClassNameSize];
  method slots[kMethodSlots];
  object_class* superclass;
  object_class* next_class;
  set* sets;
};

struct block;

struct set {
  object_class* cls;
  int32_t count;
  int32_t object_size;
  int32_t objects_per_block;
  object* cursor;
  object* free_list;
  object* live;
  block* blocks;
  set* next_set;
  mark_ledger* marks;  // the objects marked through mark_object since clear_marks
};

// Program-wide state.
extern object_class* Class_List;
extern object_class* Object_Class;
extern set* Object_Set;

typedef int (*edit_hook)(object* receiver, void* sender, void* argument, void* extra);
extern edit_hook edit_object_fptr;

// ---- class records ----
object_class* create_object_class();
int null_method(object* receiver = nullptr, void* sender = nullptr, void* argument = nullptr,
                void* extra = nullptr);
int edit_object(object* receiver, void* sender, void* argument, void* extra = nullptr);
void set_edit_object_fptr(edit_hook hook);
// Writes "%s %d" (class name, ordinal in its set) into a buffer of at least
// kObjectNameSize bytes.
int get_name_object(object* receiver, void* sender, void* buffer, void* extra = nullptr);
void set_class_name(object_class* cls, const char* name);
void tabulate_classes(FILE* file, const char* format, int a, int b);
// Frees the class's sets (destroying their objects) and the record. Class
// and set globals registered with register_class_globals are cleared, so that
// the next constructor makes a fresh class instead of using a freed one.
void delete_class(object_class* cls);
void free_all_classes();
void register_class_globals(object_class** class_global, set** set_global);

// Calls slot `code` of the receiver's class. A code outside 0-199 or a null
// receiver calls nothing and answers 0.
int send_message(object* receiver, int code, void* sender = nullptr, void* argument = nullptr,
                 void* extra = nullptr);

// ---- sets and lifetime ----
set* create_set(int object_size, int objects_per_block, int first_block, object_class* cls);
block* create_block(set* s, int n);
// Null when no memory could be had for a new block.
object* create_object(set* s);
void init_object(object* o);
int delete_object(object* o, void* sender = nullptr, void* argument = nullptr,
                  void* extra = nullptr);
object* get_first_object(set* s);
object* get_next_object(set* s);
int num_objects_set(set* s);
int get_number_object(object* o);
void make_first_object(object* o);
void make_last_object(object* o);
// Whether a pooled object is in its set's live list (a refused delete
// leaves it there, marked deleted).
bool object_is_live(object* o);
// Sets an object's mark flag (kFlagMarked) and notes it with its set, so
// that clear_marks visits only what was marked since, not the whole set.
// Every mark that clear_marks is to clear is set through here.
void mark_object(object* o);
// Clears the mark flag of every object of the set marked through
// mark_object since the last clear_marks.
void clear_marks(set* s);
void tag_objects_in_set(set* s);
void untag_objects_in_set(set* s);
object* get_tagged_object(set* s, int tag);
void clear_refs(set* s);
int16_t inq_flag_set(set* s, uint16_t mask);
void delete_set(set* s);

}  // namespace orvane
