#pragma once
// The preferences in the titler's file services.
namespace orvane::preferences {

void install_preferences();

}  // namespace orvane::preferences
