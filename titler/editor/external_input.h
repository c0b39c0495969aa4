#pragma once
// External character input: the child program that sends characters.
namespace orvane {

struct titler;

void initialize_external_char_input(titler* t);
void terminate_external_char_input();

}  // namespace orvane
