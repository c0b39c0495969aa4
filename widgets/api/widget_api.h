#pragma once
// The camelCase widget API through which the application builds and drives
// widgets: modes, the graphics-state bracket, application hooks and help,
// event wrappers, handle operations, control adders, windows, the dialog
// manager and keystroke aliases.
//
// addButton, drawWidget, destroyWidget, getQuibBatchMode, getGraphics and
// putGraphics are the toolkit's (core/widget_services.h): they reach this
// library once install_widget_library has run.

#include <cstdint>

#include "core/widget_services.h"
#include "core/window_demon.h"
#include "widgets/classes/widgets.h"

namespace orvane {

typedef demon* Widget;
typedef void (*widget_callback)(void* argument);

// The start-up call: installs the library's services in the toolkit and
// answers the previous table (tests put it back).
widget_services install_widget_library();

// ---- core: modes, bracket, hooks, help ----
void setQuibBatchMode();
// Forgets modes, hooks, the help switch and cache (a new run in the same
// process; tests use it).
void widget_api_forget();
void setQuibBatchOverwriteMode();
int getQuibBatchOverwriteMode();
// The batch flag as this library holds it (getQuibBatchMode reads it once
// installed).
int widget_batch_mode();
int widget_get_graphics();
int widget_put_graphics();

typedef void (*widget_word_hook)(void* word);
typedef void* (*widget_help_id_hook)(const char* text);
typedef void (*widget_help_clear_hook)();
void setWidgetBoxInFunction(widget_word_hook fn);
void setWidgetBoxOutFunction(widget_word_hook fn);
void setWidgetB1UpFunction(widget_word_hook fn);
void setWidgetHelpIdFunction(widget_help_id_hook fn);
void setWidgetHelpDisplayFunction(widget_word_hook fn);
void setWidgetHelpClearFunction(widget_help_clear_hook fn);
void setHelp(int on);
void getHelp(int16_t* out);
void setHelpWidget(Widget w, const char* text);
void reuseHelpWidget(Widget w, const char* text);
void widgetHelpBoxIn(Widget w);
void widgetHelpBoxOut(Widget w);
int userCanceled();
int getMouseButton(int button, int* x, int* y);
void getStringWidth(int font, int16_t* width, int16_t* height, const char* text);
void print_arena();
// The help word an adder stores: the argument while the help switch is on.
void* help_word_for(void* argument);

// Which hook a wrapper fires after the wrapped handler.
enum wrapper_hook { kHookNone, kHookBoxIn, kHookBoxOut, kHookB1Up };
// Steps of every wrapper: save, select the widget's window when asked, run
// the handler, restore, fire the hook (then save again).
int run_wrapped(method wrapped, bool window, wrapper_hook hook, object* o, void* sender,
                void* record);

// ---- handle operations ----
int getWidgetValue(Widget w, void* out);
int setWidgetValue(Widget w, void* value);
int updateWidgetValue(Widget w, void* value);
// As setWidgetValue, but a disabled number field takes the value too.
int setValueWidgetValue(Widget field, void* value);
int widget_draw(Widget w);
void widget_destroy(Widget w);
void highlightWidget(Widget w);
void dehighlightWidget(Widget w);
void eraseWidget(Widget w);
void setWidgetDrawFunction(Widget w, display_procedure fn);
void setWidgetEraseFunction(Widget w, display_procedure fn);
void setWidgetHiliteFunction(Widget w, display_procedure fn);
void setWidgetDehiliteFunction(Widget w, display_procedure fn);
void getBoxWidget(Widget w, int* x, int* y, int* width, int* height);
void setBoxWidget(Widget w, int x, int y, int width, int height);
void setBoxWidgetScreen(Widget w, int x, int y, int width, int height);
void positionWidgetAbs(Widget w, int x, int y);
void positionWidgetRel(Widget w, Widget reference, int x, int y);
void addWidget(Widget w, Widget parent);
void deleteWidget(Widget w);
Widget getParentWidget(Widget w);
Widget getTopWidget();
void setVisibilityWidget(Widget w, int on);
int getVisibilityWidget(Widget w);
void setEnabledWidget(Widget w, int on);
int getEnabledWidget(Widget w);
void* getStuffWidget(Widget w);
void setStuffWidget(Widget w, void* word);

// ---- control adders ----
Widget addSlider(Widget parent, int x, int y, int w, int h, int orientation, float min, float max,
                 float value, widget_callback fn, void* arg);
Widget addIntegerSlider(Widget parent, int x, int y, int w, int h, int orientation, int min,
                        int max, int value, widget_callback fn, void* arg);
Widget addOneOf(Widget parent, int x, int y, int w, int h, const char* label, void* help_data);
int addOneOfState(Widget one, const char* label, widget_callback fn, void* arg);
Widget widget_add_button(Widget parent, int x, int y, int w, int h, const char* label, int mode,
                         int state, widget_callback on, widget_callback off, void* on_arg,
                         void* off_arg);
Widget addMarlingroveStartButton(Widget parent, int x, int y, int w, int h, const char* label,
                                 int mode, int state, widget_callback on, widget_callback off,
                                 void* on_arg, void* off_arg);
Widget addColorButton(Widget parent, int x, int y, int w, int h, const float* colour,
                      widget_callback fn, void* arg);
Widget addRadioButtonWidget(Widget parent, int x, int y, int orientation, int spacing);
void addRadioButton(Widget button, Widget group);
Widget addLabelWidget(Widget parent, const char* text, int x, int y, int w, int h, int style,
                      int centred, int big_font, int transparent, void* help_data);
void setLabelWidgetFont(Widget label, int font);
void setButtonOffLabel(Widget button, const char* text);
void addCallbackButton(Widget button, widget_callback fn, void* arg);
void addOffCallbackButton(Widget button, widget_callback fn, void* arg);
void setMarlingroveButtonHack(int on);
void start_marlingrove(Widget button);

int sliderWidgetBoxIn(object* o, void* sender, void* record, void* extra = nullptr);
int sliderWidgetBoxOut(object* o, void* sender, void* record, void* extra = nullptr);
int sliderWidgetB1Up(object* o, void* sender, void* record, void* extra = nullptr);
int sliderWidgetLocMove(object* o, void* sender, void* record, void* extra = nullptr);

// ---- windows and sub-windows ----
Widget addWindow(int x, int y, int w, int h, const char* title, widget_callback close,
                 void* close_arg);
Widget addPushedWindow(int x, int y, int w, int h, const char* title, widget_callback close,
                       void* close_arg);
Widget addSubWindow(Widget parent, int x, int y, int w, int h);
Widget addYesNoTitleSubWindow(Widget parent, int x, int y, int w, const char* title,
                              widget_callback yes, void* yes_arg, widget_callback no,
                              void* no_arg);
Widget popWidget(Widget w);
int pushWidget(Widget w);
int isPoppedWidget(Widget window);
int popupToolDestroy(object* window, void* sender, void* record, void* extra = nullptr);
void setQuitFunction(quit_function fn, void* argument);
void setConfirmDestroyWindow(Widget window);
void setNoDestroyWindow(Widget window);
void setDestroyFunctionWindow(Widget window, method fn);
void setPushFunctionWindow(Widget window, method fn);
void setPopFunctionWindow(Widget window, method fn);
void setLocMoveFunctionWindow(Widget window, method fn);
void setB1DownFunctionWindow(Widget window, method fn);
void setB1DoubleClickFunctionWindow(Widget window, method fn);
void setB1UpFunctionWindow(Widget window, method fn);
char* getWindowTitle(Widget window);
void setWindowTitle(Widget window, const char* title);
void setWindowColor(Widget w, const float* colour);
void setWindow(Widget w);
bool is_window_demon(const demon* d);

// ---- menu bars and pull-downs ----
int widget_has_help_id_hook();
int widget_has_box_in_hook();
int widget_has_box_out_hook();
widget_word_hook widget_b1_up_hook();
// The toggle switch class's cursor procedures become the hook wrappers.
void wrap_button_cursors();
Widget addMenuBar(Widget parent, int x, int y, int w, int h);
// A null bar gives a free pull-down (submenus, pull-downs opened by code).
Widget addPullDown(Widget bar, const char* label, void* help_data);
Widget addArrowPullDown(Widget parent, int x, int y, int w, int h, void* help_data, Widget* bar);
Widget addBevelledPullDown(Widget parent, int x, int y, int w, int h, const char* label, void* help_data,
                           Widget* switch_out, Widget* bar);
void deletePullDown(Widget menu);
void setPullDownSwitchLabel(Widget sw, const char* label);
void setHelpPullDownSwitch(Widget menu, const char* text);
void setUpdatePullDownSwitch(Widget choice);
Widget addPullDownChoice(Widget menu, Widget after, const char* label, int separator, int kind, int alias_key,
                         int alias_modifiers, const char* key_label, pulldown_function fn, void* arg,
                         Widget submenu, int state, int active);
void deletePullDownChoice(Widget choice);
void removePullDownChoice(Widget choice);
void appendPullDownChoice(Widget choice, Widget menu);
void deletePullDownChoiceWhilstMovinItsSeparator(Widget choice);
void activatePullDownChoice(Widget choice);
void deactivatePullDownChoice(Widget choice);
void setPullDownChoiceLabel(Widget choice, const char* label);
void setPullDownChoiceArgs(Widget choice, void* arg);
void setPullDownChoiceRow(Widget choice, int row);
void pressButton(Widget w);
// Forgets the accelerators' calls (a new run in the same process).
void menu_adders_forget();

// ---- field adders ----
Widget addStringWidget(Widget parent, int x, int y, int w, int h, const char* label, const char* text,
                       widget_callback fn, void* arg);
// fn gets arg, or a pointer to the new float value when arg is null.
Widget addValueWidget(Widget parent, int x, int y, int w, int h, const char* label, float min, float max,
                      float value, value_parse parse, value_format format, widget_callback fn, void* arg, int flag);
Widget addValueSliderWidget(Widget parent, int x, int y, int w, int h, int slider_width, const char* label,
                            float min, float max, float value, value_parse parse, value_format format,
                            widget_callback fn, void* arg, int flag);
void setFToSValueWidget(Widget field, value_format fn);
void setSToFValueWidget(Widget field, value_parse fn);
void setMinValueWidget(Widget field, float min);
void setMaxValueWidget(Widget field, float max);
void setStringWidgetLabelExtent(Widget field, int width);
Widget addStringListWidget(Widget parent, int x, int y, int w, int h, int arrow_width, const char* label,
                           const char* text, widget_callback fn, void* arg, int ignored, const char* add_label,
                           const char* remove_label, string_list_notify notify, void* notify_arg);
// A string list of existing files with a "Use File Tool..." row; the two
// texts after ignored are not used.
Widget addFileListWidget(Widget parent, int x, int y, int w, int h, int arrow_width, const char* label,
                         const char* text, widget_callback fn, void* arg, int ignored, const char*, const char*,
                         string_list_notify notify, void* notify_arg);
// The text first, the list second.
void addStringToStringListWidget(const char* text, Widget list);
void deleteStringFromStringListWidget(const char* text, Widget list);
Widget addTimeCodeEditor(Widget parent, int x, int y, int w, int h, const char* label, int min, int max, int value,
                         widget_callback fn, void* arg, int flag, int smpte);
// A time-code field with its "TC" / "F" switch button right of it.
Widget addTimeWidget(Widget parent, int x, int y, int w, int h, const char* label, int min, int max, int value,
                     widget_callback fn, void* arg, int flag, int smpte);
void setTimeWidgetSmpte(Widget field, int on);
void getTimeWidgetSmpte(Widget field, int16_t* out);
void set_time_widget_smpte(void* field);
void set_time_widget_cells(void* field);
// Rates below 1 are refused.
void setTimeWidgetFrameRate(Widget field, int rate);

// ---- focus of text fields ----
void holdFocusStringWidget(Widget field);
void releaseFocusStringWidget(Widget field);

}  // namespace orvane
