#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "platform/log/log.h"

// Every test program runs on a real QApplication, offscreen unless told otherwise.
int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Log lines stay out of the test output unless asked for.
    kv::setLogEcho(std::getenv("KORVANE_TEST_LOG") != nullptr);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
