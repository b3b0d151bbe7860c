#pragma once

// Test environments of the screen tests: the app's theme, and a loopback poster server
// behind the image cache.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QColor>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "tests/platform/firebase/loopback_http.h"

namespace kv::test {

// Installs the app's theme once for the test program; theme switches take effect at once.
class AppThemeEnvironment : public ::testing::Environment {
public:
    void SetUp() override;
};

// A PNG of one colour, 200 by 300.
[[nodiscard]] QByteArray pngOf(const QColor& color);

// A poster server on 127.0.0.1: a path that `accepts` takes (every path when none is given)
// and that ends in "<hex colour>.png" answers a PNG of that colour; anything else answers
// 404. The environment also points the image cache at a temporary folder and the public
// bucket at "<server>/bucket", and installs the theme.
class PosterServerEnvironment : public AppThemeEnvironment {
public:
    explicit PosterServerEnvironment(std::function<bool(const QString& path)> accepts = {});

    void SetUp() override;
    void TearDown() override;

    // The running server (between SetUp and TearDown).
    [[nodiscard]] static LoopbackHttp& server();

private:
    std::function<bool(const QString&)> accepts_;
    std::unique_ptr<QTemporaryDir> cacheDir_;
};

}  // namespace kv::test
