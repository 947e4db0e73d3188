// The real window, under a display (ctest starts a private Xvfb when it can).
// Skipped with a message when there is no display.

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
