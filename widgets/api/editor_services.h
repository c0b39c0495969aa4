#pragma once
// The render pipeline's editors that the widget API hangs on menus, and the
// stand-alone image file tool. The pipeline installs its table once at
// start-up (rendering::install_render_pipeline); until then every slot is a
// stand-in that makes none (null) and does nothing. Null slots keep the
// stand-ins.
#include <cstdint>

#include "core/seam.h"

namespace orvane {

struct demon;

typedef void (*render_callback)(void* argument);
typedef void (*string_list_notify)(void* argument, int removed, const char* string);

#define ORVANE_EDITOR_SLOTS(X, T)                                                                             \
  /* The editors the widget API hangs on menus. Stand-ins make none (null) */                                 \
  /* and do nothing. */                                                                                       \
  X(T, demon*, add_disk_render_editor, add_disk_render_editor,                                                \
    (int x, int y, render_callback fn, void* arg, const char* title, render_callback fn2, int16_t index),     \
    (x, y, fn, arg, title, fn2, index), no_render_editor)                                                     \
  /* The output file naming follows a changed duration. */                                                    \
  X(T, void, update_file_naming_td, update_file_naming_td,                                                    \
    (demon* render_editor),                                                                                   \
    (render_editor), no_editor_call)                                                                          \
  X(T, demon*, add_interval_editor, add_interval_editor,                                                      \
    (demon* parent, int x, int y, int w, int h, const float* domain, const float* interval, float current,    \
     int jogs_at_right, int16_t activate, int selected, int kept1, int kept2, int unused, int argument),      \
    (parent, x, y, w, h, domain, interval, current, jogs_at_right, activate, selected, kept1, kept2, unused,  \
     argument), no_interval_editor)                                                                           \
  X(T, void, activate_interval_editor, activate_interval_editor, (demon* editor), (editor), no_editor_call)   \
  X(T, void, deactivate_interval_editor, deactivate_interval_editor,                                          \
    (demon* editor),                                                                                          \
    (editor), no_editor_call)                                                                                 \
  /* The state word of an interval editor's record. Stand-in: 0. */                                           \
  X(T, int, interval_editor_state, interval_editor_state, (demon* editor), (editor), no_state)                \
  X(T, demon*, add_preview_editor, add_preview_editor,                                                        \
    (int x, int y, int unused, render_callback fn, int argument, int unused2, int16_t no_title),              \
    (x, y, unused, fn, argument, unused2, no_title), no_preview_editor)                                       \
  X(T, demon*, add_speed_editor, add_speed_editor,                                                            \
    (int x, int y, int speed, int unused, int argument, int unused2, int16_t no_title),                       \
    (x, y, speed, unused, argument, unused2, no_title), no_speed_editor)                                      \
  /* Stand-in: 720 x 486. */                                                                                  \
  X(T, void, get_render_output_resolution, get_render_output_resolution,                                      \
    (int* width, int* height),                                                                                \
    (width, height), output_720_486)                                                                          \
  /* 0: the output follows its source (the stand-in's answer). */                                             \
  X(T, void, get_render_output_resolution_type, get_render_output_resolution_type,                            \
    (int* type),                                                                                              \
    (type), follows_source)                                                                                   \
  /* Stand-in: nothing. */                                                                                    \
  X(T, void, notify_preview_editor_resolution, notify_preview_editor_resolution,                              \
    (int width, int height),                                                                                  \
    (width, height), no_notify)                                                                               \
  /* The stand-alone image file tool, popped up: start directory, x, y, */                                    \
  /* width, height, prompt, list rows, the browser's accept function and its */                               \
  /* data, two unused words, the path list's notify function and argument, */                                 \
  /* the path-list flag, an unused word, and the flag that accepts only */                                    \
  /* existing files. Stand-in: null (no tool). */                                                             \
  X(T, demon*, add_image_file_tool, add_image_file_tool,                                                      \
    (const char* start, int x, int y, int w, int h, const char* prompt, int rows, render_callback accept,     \
     void* accept_data, int unused1, int unused2, string_list_notify notify, void* notify_arg,                \
     int16_t path_lists, int16_t unused3, int16_t existing_only),                                             \
    (start, x, y, w, h, prompt, rows, accept, accept_data, unused1, unused2, notify, notify_arg, path_lists,  \
     unused3, existing_only),                                                                                 \
    no_image_file_tool)
ORVANE_SEAM_RECORD(editor_services, ORVANE_EDITOR_SLOTS)

// Installs a table; null slots keep the stand-ins. Returns the previous table.
editor_services install_editor_services(const editor_services& services);
const editor_services& current_editor_services();

ORVANE_EDITOR_SLOTS(ORVANE_SEAM_DECLARE, _)

}  // namespace orvane
