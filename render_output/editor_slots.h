#pragma once
// The widget library's interval, preview and speed editor slots, filled
// with this layer's editors.
namespace orvane::rendering {

// Installs the seven editor slots in the widget library's table (the other
// slots stay) and forgets the preview window that notifications reached (a
// new run).
void install_editor_slots();

}  // namespace orvane::rendering
