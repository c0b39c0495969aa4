#pragma once
// The render pipeline in the record of the layers below it.
namespace orvane::rendering {

void install_render_pipeline();

}  // namespace orvane::rendering
