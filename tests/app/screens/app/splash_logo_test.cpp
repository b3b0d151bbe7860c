// The splash logo's group as it paints at points of its animation, in a real window.

#include "app/screens/app/splash/splash_logo.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>

#include "app/constants/app_theme.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace {

// What the logo alone paints, over nothing.
QImage painted(SplashLogo& logo) {
    QImage image(logo.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    logo.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

bool anyPixelIn(const QImage& image, const QRect& area) {
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0) return true;
    return false;
}

void expectColour(const QImage& image, QPoint at, QRgb expected) {
    const QRgb pixel = image.pixel(at);
    EXPECT_EQ(qAlpha(pixel), 255);
    EXPECT_NEAR(qRed(pixel), qRed(expected), 2);
    EXPECT_NEAR(qGreen(pixel), qGreen(expected), 2);
    EXPECT_NEAR(qBlue(pixel), qBlue(expected), 2);
}

void applyMode(kv::ThemeMode mode) {
    kv::ThemeManager::instance().setMode(mode);
    kv::ThemeManager::instance().applyNow();
}

TEST(SplashLogo, ShowsNothingFullyTransparentThenItsPartsInTheThemesColours) {
    AppTheme::install();
    applyMode(kv::ThemeMode::light);
    QWidget window;
    auto* logo = new SplashLogo(&window);
    logo->resize(logo->sizeHint());
    window.resize(logo->size());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // The first frames of the fade: not a pixel, whatever has been drawn of the parts yet.
    logo->setValue(0);
    EXPECT_FALSE(anyPixelIn(painted(*logo), logo->rect()));

    // At the top of the animation the group is at full size and opacity, and the circle at
    // its largest (120 across, its top at 0): a point of the circle above the icon has the
    // primary colour, and the caption's band below it holds the lines of text.
    logo->setValue(1);
    const QRect captionBand(0, 122, logo->width(), 76);
    QImage shown = painted(*logo);
    expectColour(shown, QPoint(160, 12), AppTheme::kPrimaryLight);
    EXPECT_TRUE(anyPixelIn(shown, captionBand));

    // Another theme: both parts are drawn again, in its colours.
    applyMode(kv::ThemeMode::dark);
    shown = painted(*logo);
    expectColour(shown, QPoint(160, 12), AppTheme::kPrimaryDark);
    EXPECT_TRUE(anyPixelIn(shown, captionBand));
    applyMode(kv::ThemeMode::light);
}

}  // namespace
