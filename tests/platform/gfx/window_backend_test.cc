#include <gtest/gtest.h>
TEST(WindowBackend, Placeholder) {}
