// The file and path tools of the widget API: a directory browser in a
// closed "File Tool" window, opened by a button or a pull-down row, and the
// split of a full path given to it into directory, name and suffix.

#include <cstring>
#include <string>

#include "core/window_demon.h"
#include "widgets/api/editor_services.h"
#include "widgets/api/tools_api.h"
#include "widgets/tools/colour_tool.h"
#include "widgets/tools/gradient_tool.h"

namespace orvane {

namespace {

// Slots are replaced only when a hook is installed, otherwise the browser keeps its own
// procedures. Calling this again just stores the same pointers.
void set_hook_wrappers(generic_demon* d) {
  if (widget_has_box_in_hook()) d->procedures[kGenBoxIn] = fileToolBoxIn;
  if (widget_has_box_out_hook()) d->procedures[kGenBoxOut] = fileToolBoxOut;
}

edit_string_list_demon* path_list_of(directory_demon_record* r) {
  if (!r || !r->path_field || !Edit_Path_List_Demon_Class) return nullptr;
  // Walks up the superclasses so that a path list field of a derived class is accepted too; the
  // downcast is made only after a match.
  for (object_class* c = r->path_field->cls; c; c = c->superclass)
    if (c == Edit_Path_List_Demon_Class) return static_cast<edit_string_list_demon*>(r->path_field);
  return nullptr;
}

void set_notify(generic_demon* d, int path_lists, string_list_notify notify, void* notify_arg) {
  // Only the low 16 bits of path_lists count, so 65536 reads as off. A browser without a path list
  // field is passed over silently.
  if (!static_cast<int16_t>(path_lists) || !notify) return;
  if (edit_string_list_demon* f = path_list_of(directory_demon_of(d))) {
    f->notify = notify;
    f->notify_argument = notify_arg;
  }
}

// A browser in a closed "File Tool" window: the steps both tool forms share
// after the browser is made.
iris_window_demon* tool_window(generic_demon* d, int wx, int wy, int ww, int wh, widget_callback close,
                               void* close_arg, bool file_tool) {
  iris_window_demon* window =
      create_iris_window_demon_pushed(nullptr, wx, wy, ww, wh, "File Tool", close, close_arg);
  // On failure the browser stays without a window, and the adders then make no button or menu row
  // for it.
  if (!window) return nullptr;
  if (window->close_callback) window->close_callback->flags |= kFlagVisible;
  set_demon(d, window, 0, 0);
  add_demon(d, window);
  // pop_file_tool recognises the browser by widget_dd_update in this slot, so replacing it would
  // stop the path from being read again when the window opens.
  d->procedures[kGenSet] = widget_dd_set;
  d->procedures[kGenUpdate] = widget_dd_update;
  window->procedures[kGenDestroy] = popupToolDestroy;
  // Only file tools read their path again on opening; a path tool's window keeps the pop procedure
  // it was made with.
  if (file_tool) window->procedures[kGenPop] = pop_file_tool;
  return window;
}

toggleswitch* tool_button(iris_window_demon* window, Widget parent, int x, int y, int w, int h, const char* label,
                          Widget* button_out) {
  toggleswitch* b = add_menu_popping_toggleswitch(window, parent, inq_demon_god(), x, y, w, h, label, 1, 0);
  if (button_out) *button_out = b;
  return b;
}

// Builds the browser and then its window, for both the button and the pull-down form. The caller
// has already switched help off and passes the saved switch as help. If no browser can be made,
// window_out is not written, so it must start out null, as it does in both adders.
generic_demon* make_file_tool(const char* start, const char* suffix, int wx, int wy, int ww, int wh,
                              const char* prompt, int rows, widget_callback accept, void* accept_arg,
                              widget_callback close, void* close_arg, string_list_notify notify, void* notify_arg,
                              int path_lists, int flag, int u, const char* text, int16_t help,
                              iris_window_demon** window_out) {
  // These two settings name no browser, so they have to be made before the one they are meant for
  // is created.
  set_dd_uses_edit_strings(255);
  set_dd_uses_path_list_demons(path_lists);
  generic_demon* d = create_directory_demon(start, suffix, prompt, ww, wh, rows, accept, accept_arg, 0, 0,
                                            static_cast<int16_t>(flag) ? 255 : 0, nullptr, 0, 0, 0, 255, 0, 0,
                                            static_cast<int16_t>(u), text);
  if (!d) return nullptr;
  set_hook_wrappers(d);
  reuseHelpWidget(d, " help for file tool ");
  d->procedures[kGenB1Double] = accept_on_select;
  set_notify(d, path_lists, notify, notify_arg);
  *window_out = tool_window(d, wx, wy, ww, wh, close, close_arg, true);
  // The accept argument doubles as the help id, but only if help was on before the adder switched
  // it off.
  d->help_id = help ? accept_arg : nullptr;
  set_hook_wrappers(d);
  return d;
}

// A path browser that is not modal and has no window, made with the help
// switch off (the saved switch goes to help).
generic_demon* make_path_tool(const char* start, int w, int h, const char* prompt, int rows, widget_callback accept,
                              void* accept_arg, int path_lists, int flag, int16_t* help) {
  // The caller must hand the saved switch back to setHelp even when the result is null, otherwise
  // help stays off.
  getHelp(help);
  setHelp(0);
  set_dd_uses_edit_strings(255);
  set_dd_uses_path_list_demons(path_lists);
  return create_path_demon(start, prompt, w, h, rows, accept, accept_arg, 0, 0, static_cast<int16_t>(flag) ? 255 : 0,
                           nullptr, 0, 0, 0, 255, 0, 0);
}

// Loads a path into the browser and, when accept is set, reports it to the done callback. A
// missing record, a null path or one too long to split leaves the browser as it was.
void call_dd(demon* d, const char* path, bool accept) {
  directory_demon_record* r = directory_demon_of(d);
  if (!r || !path) return;
  std::string directory, name, suffix;
  // With a suffix filter the name goes in bare and the suffix apart: "/a/b.rgb" sets "/a", "b" and
  // "rgb". Without one the name is "b.rgb" and the suffix is passed as null.
  if (!split_tool_path(path, r->suffix[0] != 0, &directory, &name, &suffix)) return;
  widget_get_graphics();
  set_directory_demon(d, directory.c_str(), name.c_str(), r->suffix[0] ? suffix.c_str() : nullptr);
  // The graphics are given back before done runs and taken again afterwards, so the callback runs
  // outside the bracket around the browser's own update.
  widget_put_graphics();
  if (accept && r->done) {
    char answer[kBrowserAnswerSize];
    // The answer is read back from the browser, so done gets the path as the browser now holds it.
    // A non-null done_argument is passed in place of the path.
    send_message(d, kMsgGetValue, nullptr, answer);
    r->done(r->done_argument ? r->done_argument : answer);
  }
  widget_get_graphics();
}

}  // namespace

// Returns 1 with the three parts filled in, or 0 with them untouched when the path is too long. A
// null path counts as empty and gives directory "." and an empty name.
int split_tool_path(const char* path, bool filtered, std::string* directory, std::string* name,
                    std::string* suffix) {
  std::string p = path ? path : "";
  // The limit leaves room for the closing null in a buffer of kBrowserAnswerSize characters.
  if (p.size() >= static_cast<size_t>(kBrowserAnswerSize)) {
    std::fprintf(stderr, "ERROR: path %s is too long for a file tool\n", p.c_str());
    return 0;
  }
  const size_t slash = p.rfind('/');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  // The suffix is the last component's, after a dot that does not open it.
  const size_t dot = p.rfind('.');
  suffix->clear();
  name->clear();
  // Remembers that a dot was cut off even when nothing follows it: "b." has an empty suffix, and
  // without the flag the unfiltered name would come back as "b".
  bool split = false;
  // A dot before the last component or at its very start does not split: "/a.b/c" keeps the name
  // "c", and "/a/.rgb" the name ".rgb".
  if (dot != std::string::npos && dot > start) {
    *suffix = p.substr(dot + 1);
    // The dot lies behind the last slash, so the slash position found earlier still holds in the
    // shortened path.
    p.resize(dot);
    split = true;
  }
  // "/x" gives directory "/" and name "x", since an empty directory would lose the root; "x" alone
  // gives directory ".".
  if (slash != std::string::npos) {
    *name = p.substr(slash + 1);
    *directory = slash == 0 ? "/" : p.substr(0, slash);
  } else {
    *name = p;
    *directory = ".";
  }
  if (!filtered && !name->empty() && split) *name += "." + *suffix;
  return 1;
}

// Setting a value acts like choosing it: the done callback runs as well. widget_dd_update changes
// only what the browser shows.
int widget_dd_set(object* o, void*, void* path, void*) {
  call_dd(static_cast<demon*>(o), static_cast<const char*>(path), true);
  return 0;
}

int widget_dd_update(object* o, void*, void* path, void*) {
  call_dd(static_cast<demon*>(o), static_cast<const char*>(path), false);
  return 0;
}

int widget_dd_destroy(demon* d) {
  widget_get_graphics();
  // The parent is read first because the browser must not be touched once it has been sent its
  // destroy message. With a null browser only the graphics calls are made.
  demon* window = d ? d->parent : nullptr;
  if (d) send_message(d, kMsgDestroy);
  if (window) send_message(window, kMsgDestroy);
  return widget_put_graphics();
}

// Brings the browser's path up to date before the window is shown. At most one kid is treated, the
// first one set up by tool_window or addPathTool, and the window opens even if none is found.
int pop_file_tool(object* o, void*, void*, void*) {
  auto* window = static_cast<demon*>(o);
  for (demon* k = window->first_kid; k; k = k->next_sibling) {
    // The class test comes first because the cast to generic_demon is valid only for a kid that
    // passes it.
    if (k->cls != Generic_Demon_Class || static_cast<generic_demon*>(k)->procedures[kGenUpdate] != widget_dd_update)
      continue;
    // With no name chosen the answer ends in "/.suffix", which the split
    // takes for a name with a leading dot and no filter: reread as it is.
    if (directory_demon_record* r = directory_demon_of(k); r && !r->file_name[0]) {
      set_directory_demon(k, nullptr, nullptr, nullptr);
      break;
    }
    char answer[kBrowserAnswerSize];
    send_message(k, kMsgGetValue, nullptr, answer);
    // The answer goes back as an update and not as a set, because widget_dd_update does not call
    // the accept callback; opening the window must not count as a choice.
    send_message(k, kMsgUpdateValue, nullptr, answer);
    break;
  }
  return popup_iris_window(o, inq_demon_god(), nullptr);
}

// Put in place by set_hook_wrappers when a box-in hook exists; run_wrapped gets the browser's
// ordinary procedure dd_boxin along with the hook's number.
int fileToolBoxIn(object* o, void* sender, void* record, void*) {
  return run_wrapped(dd_boxin, false, kHookBoxIn, o, sender, record);
}

int fileToolBoxOut(object* o, void* sender, void* record, void*) {
  return run_wrapped(demon_box_out, false, kHookBoxOut, o, sender, record);
}

// Makes a closed file tool and the button that opens it, and returns the browser; the button comes
// back through button_out.
Widget addFileToolButton(Widget parent, int x, int y, int w, int h, const char* label, Widget* button_out,
                         const char* start, const char* suffix, int wx, int wy, int ww, int wh, const char* prompt,
                         int rows, widget_callback accept, void* accept_arg, widget_callback close,
                         void* close_arg, void* button_help, string_list_notify notify, void* notify_arg,
                         int path_lists, int flag, int u, const char* text) {
  int16_t help = 0;
  getHelp(&help);
  // Help is off while the parts are made and restored below whether or not they could be made. The
  // saved value still decides the browser's help id.
  setHelp(0);
  iris_window_demon* window = nullptr;
  generic_demon* d = make_file_tool(start, suffix, wx, wy, ww, wh, prompt, rows, accept, accept_arg, close,
                                    close_arg, notify, notify_arg, path_lists, flag, u, text, help, &window);
  toggleswitch* b = window ? tool_button(window, parent, x, y, w, h, label, button_out) : nullptr;
  setHelp(help);
  if (b) b->help_id = button_help;
  wrap_button_cursors();
  return d;
}

Widget addFileToolPullDownChoice(Widget menu, Widget after, const char* label, int separator, int alias_key,
                                 int alias_modifiers, const char* key_label, void* choice_help, int active,
                                 Widget* choice_out, const char* start, const char* suffix, int wx, int wy, int ww,
                                 int wh, const char* prompt, int rows, widget_callback accept, void* accept_arg,
                                 widget_callback close, void* close_arg, string_list_notify notify,
                                 void* notify_arg, int path_lists, int flag, int u, const char* text) {
  int16_t help = 0;
  getHelp(&help);
  setHelp(0);
  iris_window_demon* window = nullptr;
  generic_demon* d = make_file_tool(start, suffix, wx, wy, ww, wh, prompt, rows, accept, accept_arg, close,
                                    close_arg, notify, notify_arg, path_lists, flag, u, text, help, &window);
  // The row passes the window to pop_file_tool_choice as its argument. Only the low byte of the
  // alias key is kept: 0x141 becomes 0x41.
  Widget c = window ? addPullDownChoice(menu, after, label, separator, 0, alias_key & 0xff, alias_modifiers,
                                        key_label, pop_file_tool_choice, window, nullptr, 0, active)
                    : nullptr;
  if (choice_out) *choice_out = c;
  setHelp(help);
  // Unlike the button form, the row gets its help id only if help was on at the start.
  if (c) c->help_id = help ? choice_help : nullptr;
  return d;
}

// Goes through the window's pop message rather than opening it directly, so that pop_file_tool can
// refresh the path first.
void pop_file_tool_choice(void* window, void*, void*) { send_message(static_cast<demon*>(window), kMsgPop, inq_demon_god()); }

Widget addPathToolButton(Widget parent, int x, int y, int w, int h, const char* label, Widget* button_out,
                         const char* start, int wx, int wy, int ww, int wh, const char* prompt, int rows,
                         widget_callback accept, void* accept_arg, widget_callback close, void* close_arg,
                         void* button_help, string_list_notify notify, void* notify_arg, int path_lists,
                         int flag) {
  int16_t help = 0;
  generic_demon* d = make_path_tool(start, ww, wh, prompt, rows, accept, accept_arg, path_lists, flag, &help);
  toggleswitch* b = nullptr;
  // Everything that touches the browser stays inside this test, while the help switch and the
  // button cursors are dealt with below in either case.
  if (d) {
    set_hook_wrappers(d);
    reuseHelpWidget(d, " help for file tool ");
    set_notify(d, path_lists, notify, notify_arg);
    iris_window_demon* window = tool_window(d, wx, wy, ww, wh, close, close_arg, false);
    d->help_id = help ? accept_arg : nullptr;
    set_hook_wrappers(d);
    // The window may be null although the browser was made; the browser is still returned, without
    // a button.
    b = window ? tool_button(window, parent, x, y, w, h, label, button_out) : nullptr;
  }
  setHelp(help);
  if (b) b->help_id = button_help;
  wrap_button_cursors();
  return d;
}

// Puts a path browser into a window the caller already has, at x, y, instead of making a window
// and a button for it.
Widget addPathTool(Widget window, const char* start, int x, int y, int w, int h, const char* prompt, int rows,
                   widget_callback accept, void* accept_arg, string_list_notify notify, void* notify_arg,
                   int path_lists, int flag) {
  int16_t help = 0;
  generic_demon* d = make_path_tool(start, w, h, prompt, rows, accept, accept_arg, path_lists, flag, &help);
  // Restored before the early return, so that a failed creation or a null window cannot leave help
  // off. With a null window the browser is returned unplaced and without the set and update
  // procedures.
  setHelp(help);
  if (!d || !window) return d;
  // The window need not be a window demon, so win is used only behind an is_window_demon test.
  auto* win = static_cast<iris_window_demon*>(window);
  if (is_window_demon(window) && win->close_callback) win->close_callback->flags |= kFlagVisible;
  set_demon(d, window, x, y);
  add_demon(d, window);
  d->procedures[kGenSet] = widget_dd_set;
  d->procedures[kGenUpdate] = widget_dd_update;
  set_notify(d, path_lists, notify, notify_arg);
  d->help_id = help ? accept_arg : nullptr;
  set_hook_wrappers(d);
  // This changes the caller's own window: its destroy procedure is replaced.
  if (is_window_demon(window)) win->procedures[kGenDestroy] = popupToolDestroy;
  return d;
}

Widget addImageFileTool(const char* start, int x, int y, int w, int h, const char* prompt, int rows,
                        widget_callback accept, void* accept_data, int unused1, int unused2,
                        string_list_notify notify, void* notify_arg, int path_lists, int unused3,
                        int existing_only) {
  // The three flags are cut to 16 bits on the way, so a value such as 65536 arrives as 0.
  return add_image_file_tool(start, x, y, w, h, prompt, rows, accept, accept_data, unused1, unused2, notify,
                             notify_arg, static_cast<int16_t>(path_lists), static_cast<int16_t>(unused3),
                             static_cast<int16_t>(existing_only));
}

void setDefaultPathListNotify(string_list_notify fn, void* arg) { set_default_path_list_notify(fn, arg); }
int addPathToFileTool(const char* path) { return add_path_to_path_lists(path); }
void deletePathFromFileTool(const char* path, Widget browser) {
  // Removes the path from this browser's list only, whereas addPathToFileTool names no browser.
  // Without a path list field nothing happens.
  if (edit_string_list_demon* f = path_list_of(directory_demon_of(browser)))
    deleteStringFromStringListWidget(path, f);
}

namespace {

callback* bracketed(widget_callback fn, void* arg) {
  callback* cb = create_callback(nullptr, fn, arg);
  if (cb) cb->flags |= kFlagVisible;
  return cb;
}

// Steps 1 to 4 of both colour tool adders: a closed tool reporting to fn.
iris_window_demon* colour_tool(int x, int y, int report_mode, widget_callback fn, void* arg, const char* title,
                               widget_callback close, void* close_arg, const float* initial) {
  set_td_uses_edit_strings(255);
  // Without a function there is no callback and the receiver list stays null; the tool is made all
  // the same.
  callback* cb = fn ? bracketed(fn, arg) : nullptr;
  ic* receivers = nullptr;
  if (cb) add_ic(&receivers, nullptr, cb, kMsgInvoke, arg);
  make_quib_plus_plus_cd();
  iris_window_demon* tool =
      create_color_demon(x, y, 0, 0, report_mode, nullptr, receivers, title, close, close_arg);
  // Switched back before the null test, so a failed creation does not leave the setting on for the
  // next tool.
  dont_make_quib_plus_plus_cd();
  if (!tool) return nullptr;
  tool->procedures[kGenDestroy] = popupToolDestroy;
  // The initial colour is sent as an update message after creation; the const_cast is there only
  // because the message takes a plain pointer.
  if (initial) send_message(tool, kMsgUpdateValue, nullptr, const_cast<float*>(initial));
  if (cb) reference_callback(cb, tool);
  return tool;
}

}  // namespace

int colorToolBoxIn(object* o, void* sender, void* record, void*) {
  return run_wrapped(iris_demon_box_in, false, kHookBoxIn, o, sender, record);
}

int colorToolBoxOut(object* o, void* sender, void* record, void*) {
  return run_wrapped(iris_demon_box_out, false, kHookBoxOut, o, sender, record);
}

int colorToolB1Up(object* o, void* sender, void* record, void*) {
  // Read before tobb_deselect runs, so the choice of hook rests on the state at the moment of
  // release. When no slider is changing, run_wrapped gets kHookNone.
  const bool changing = (tobb_changing_sliders(static_cast<demon*>(o)) & 0xffff) != 0;
  return run_wrapped(tobb_deselect, false, changing ? kHookB1Up : kHookNone, o, sender, record);
}

// Makes the tool and opens it at once, while the button form leaves it closed. The two unnamed
// size arguments are ignored, and a null title becomes "Image".
Widget addColorTool(int x, int y, int, int, int report_mode, widget_callback fn, void* arg, const char* title,
                    widget_callback close, void* close_arg, const float* initial) {
  iris_window_demon* tool = colour_tool(x, y, report_mode, fn, arg, title ? title : "Image", close, close_arg, initial);
  if (tool) send_message(tool, kMsgPop, inq_demon_god());
  return tool;
}

Widget addColorToolButton(Widget parent, int x, int y, int w, int h, const char* label, Widget* button_out,
                          int tool_x, int tool_y, int, int, int report_mode, widget_callback fn, void* arg,
                          const char* title, widget_callback close, void* close_arg, void* button_help,
                          const float* initial) {
  iris_window_demon* tool = colour_tool(tool_x, tool_y, report_mode, fn, arg, title, close, close_arg, initial);
  if (!tool) {
    // The caller's button is cleared so that it does not keep an old value when the tool could not
    // be made.
    if (button_out) *button_out = nullptr;
    return nullptr;
  }
  if (widget_word_hook hook = widget_b1_up_hook())
    if (ic* fields = get_color_value_demon_iclist(tool)) {
      callback* cb = bracketed(reinterpret_cast<widget_callback>(hook), arg);
      // The hook's callback is added behind the last receiver, so those already in the list keep
      // their places. The list has at least one entry here, which makes last valid from the start.
      ic* last = fields;
      while (last->next) last = last->next;
      add_ic(&last->next, nullptr, cb, kMsgInvoke, arg);
      reference_callback(cb, tool);
      // Installed only when there is both a hook and a value list for it to report from.
      tool->procedures[kGenB1Up] = colorToolB1Up;
    }
  if (widget_has_box_in_hook()) tool->procedures[kGenBoxIn] = colorToolBoxIn;
  if (widget_has_box_out_hook()) tool->procedures[kGenBoxOut] = colorToolBoxOut;
  tool->help_id = arg;
  toggleswitch* b = add_menu_popping_toggleswitch(tool, parent, inq_demon_god(), x, y, w, h, label, 1, 0);
  if (button_out) *button_out = b;
  if (b) b->help_id = button_help;
  wrap_button_cursors();
  return tool;
}

Widget addGradientTool(int x, int y, int, int, const char* title, widget_callback fn, void* arg,
                       widget_callback close, void* close_arg, const float* initial) {
  // One callback serves both places of the receiver entry; without a function the list stays null.
  callback* cb = fn ? bracketed(fn, arg) : nullptr;
  ic* receivers = nullptr;
  if (cb) add_ic(&receivers, cb, cb, kMsgInvoke, nullptr);
  iris_window_demon* tool = create_grad_demon(x, y, 0, 0, receivers, title, close, close_arg, initial);
  if (!tool) return nullptr;
  if (cb) reference_callback(cb, tool);
  tool->procedures[kGenPop] = popup_iris_window;
  tool->procedures[kGenDestroy] = popupToolDestroy;
  // Push shares the destroy procedure, so pushing this tool away does the same as destroying it,
  // unlike the file tools, whose windows can be opened again.
  tool->procedures[kGenPush] = popupToolDestroy;
  // The tool is opened by hand rather than by a pop message: it is added to the top demon, sent a
  // draw event and then marked as popped.
  add_demon(tool, inq_demon_god());
  // The braces set the remaining fields of the event to zero, so only the code carries a value.
  event draw{};
  draw.code = kMsgDemonDraw;
  send_message(tool, kMsgDemonDraw, nullptr, &draw);
  tool->popped = 255;
  return tool;
}

}  // namespace orvane
