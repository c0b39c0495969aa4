#pragma once
// Debug aids: the database dump and the test controls of debug runs.
namespace orvane {

struct titler;
struct object;

// The view window's button-3 procedure in debug runs.
int print_dbase(object* window, void* sender, void* record, void* extra = nullptr);
void titler_test_function(titler* t);
void titler_test_value(titler* t);

}  // namespace orvane
