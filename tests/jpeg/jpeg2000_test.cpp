#include <gtest/gtest.h>
// Registers an empty Jpeg2000 test that checks nothing and so passes.
TEST(Jpeg2000, Placeholder) {}
