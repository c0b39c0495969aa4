#pragma once
// The preferences in the titler's file services.
namespace orvane {

void install_preferences();

}  // namespace orvane
