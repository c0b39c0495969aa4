#pragma once
// What the program installs at start-up before the titler starts, in its
// order: the image formats of other programs, the widget library, the
// output resolution, the titler, the keyframer, the render pipeline, the
// preferences and the title files.
// Each fills the services tables through which a lower layer reaches it.
// Tests and benchmarks that start the whole program headless call this too.
namespace orvane {

void install_program_services();

}  // namespace orvane
