/*
 * Tests the rules by which the app picks an image kind, a screen layout and a size class, and then
 * real widgets that follow them. The tables call the rules directly with widths on both sides of
 * each limit. The widget tests resize a window and process events before they look at the result.
 * Local images are written to a temporary folder or named as assets, so no server is involved.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QSvgGenerator>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "app/core/layout/dimens.h"
#include "app/core/layout/responsive_layout.h"
#include "app/widgets/custom_image_widget.h"
#include "app/widgets/image_type.h"
#include "tests/support/run_task.h"
#include "toolkit/ui/theme/theme_manager.h"

using Kind = ResponsiveLayout::Kind;

namespace {

TEST(ImageTypes, TheKindOfASourceText) {
    struct Case {
        const char* source;
        ImageType type;
    };
    const Case cases[] = {
        {"https://cdn.example.com/poster.jpg", ImageType::network},
        {"http://cdn.example.com/logo.svg", ImageType::network},  // the web test comes first
        {"assets/images/logo.svg", ImageType::svg},
        {"assets/images/no_preview.webp", ImageType::png},
        {"assets/images/LOGO.SVG", ImageType::png},  // case matters
        {"file:///home/ann/avatar.png", ImageType::file},
        {"file:///home/ann/drawing.svg", ImageType::file},  // a local SVG is a file
        {"", ImageType::png},
    };
    // The source text goes into the failure message, since the rows have no names of their own.
    for (const auto& c : cases)
        EXPECT_EQ(imageType(QString::fromUtf8(c.source)), c.type) << c.source;
}

// The widget's own width and the orientation of the window decide together: 800 gives tablet in a
// portrait window but desktop in a landscape one, while a portrait window needs 1200 for desktop.
TEST(ResponsiveLayouts, TheChoiceTable) {
    struct Case {
        int width;
        QSize window;
        // The first three flags say which layouts are supplied; mobile has no flag because it is
        // the last resort. A missing layout falls back to the next smaller one: 1300 without
        // desktop gives tablet, and without tablet as well gives mobile. 700 without tablet gives
        // mobile although desktop is there.
        bool tablet, desktop, tv, isTV;
        Kind kind;
        // Follows the width, not the layout that was found: 1300 stays limited when tablet or
        // mobile stands in for desktop. The row that ends in the TV layout is not limited.
        bool limited;
    };
    const QSize portrait(800, 1000), landscape(1000, 800), wide(1600, 900);
    const Case cases[] = {
        {599, wide, true, true, false, false, Kind::mobile, false},
        {600, portrait, true, true, false, false, Kind::tablet, false},
        {800, portrait, true, true, false, false, Kind::tablet, false},
        {800, landscape, true, true, false, false, Kind::desktop, true},
        {779, landscape, true, true, false, false, Kind::tablet, false},
        {1199, portrait, true, true, false, false, Kind::tablet, false},
        {1200, portrait, true, true, false, false, Kind::desktop, true},
        {1300, wide, true, false, false, false, Kind::tablet, true},
        {1300, wide, false, false, false, false, Kind::mobile, true},
        {700, portrait, false, true, false, false, Kind::mobile, false},
        {500, wide, true, true, true, true, Kind::tv, false},
        {1300, wide, true, true, false, true, Kind::desktop, true},  // TV without a TV layout
    };
    for (const auto& c : cases) {
        // The argument order differs from the struct: isTV comes before the three layout flags.
        const auto choice =
            ResponsiveLayout::choose(c.width, c.window, c.isTV, c.tablet, c.desktop, c.tv);
        EXPECT_EQ(choice.kind, c.kind)
            << c.width << " in " << c.window.width() << "x" << c.window.height();
        EXPECT_EQ(choice.limited, c.limited) << c.width;
    }
}

// The label has no parent; the unique_ptr hands its ownership to the layout that asked for it.
std::unique_ptr<QWidget> labelled(const QString& text) {
    return std::make_unique<QLabel>(text);
}

TEST(ResponsiveLayouts, AWidgetFollowsItsWidthAndTheWindowOrientation) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    int tabletBuilds = 0;
    auto* layout = new ResponsiveLayout({.mobile = [] { return labelled("mobile"); },
                                         .tablet =
                                             [&] {
                                                 ++tabletBuilds;
                                                 return labelled("tablet");
                                             },
                                         .desktop = [] { return labelled("desktop"); }});
    // With the width fixed at 800, the window resizes below change only the orientation that the
    // layout sees.
    layout->setFixedWidth(800);
    column->addWidget(layout);
    window.resize(800, 1000);
    window.show();
    // Resizes take effect through events, so they must be processed before the choice is read.
    QApplication::processEvents();
    EXPECT_EQ(layout->choice().kind, Kind::tablet);
    window.resize(1000, 800);  // the same 800 in a landscape window
    QApplication::processEvents();
    EXPECT_EQ(layout->choice().kind, Kind::desktop);
    EXPECT_EQ(qobject_cast<QLabel*>(layout->current())->text(), QStringLiteral("desktop"));
    window.resize(800, 1000);
    QApplication::processEvents();
    EXPECT_EQ(layout->choice().kind, Kind::tablet);
    // A layout that stays chosen across resizes is kept.
    QWidget* kept = layout->current();
    // 900 is still below the 1200 that a portrait window needs for desktop, so the choice stays
    // tablet and the same widget must remain.
    layout->setFixedWidth(900);
    QApplication::processEvents();
    EXPECT_EQ(layout->current(), kept);
    // One build at the start and one on the return from desktop; the change to 900 adds none.
    EXPECT_EQ(tabletBuilds, 2);
}

TEST(ResponsiveLayouts, OnlyAMobileLayoutIsCentredAndLimitedWhenWide) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    auto* layout = new ResponsiveLayout({.mobile = [] { return labelled("mobile"); }});
    column->addWidget(layout);
    // Up to 1000 in a portrait window the mobile layout fills the whole width, with no margin.
    for (int width : {400, 700, 1000}) {
        window.resize(width, 2000);
        window.show();
        QApplication::processEvents();
        EXPECT_EQ(layout->current()->geometry(), QRect(0, 0, width, 2000)) << width;
    }
    window.resize(1600, 900);
    QApplication::processEvents();
    EXPECT_EQ(layout->choice().kind, Kind::mobile);
    // The content stops at 1200, so 1600 leaves 400 over, split into 200 on each side.
    EXPECT_EQ(layout->current()->geometry(), QRect(200, 0, 1200, 900));
}

TEST(DimensRules, SizeClassesAndTheTvRule) {
    QWidget window;
    // The widths sit on both sides of the limits: 599 and 600 for tablet, 1199 and 1200 for
    // desktop. Exactly one class holds for each width.
    for (const auto& [width, mobile, tablet, desktop] :
         {std::tuple{599, true, false, false}, std::tuple{600, false, true, false},
          std::tuple{1199, false, true, false}, std::tuple{1200, false, false, true}}) {
        window.resize(width, 700);
        EXPECT_EQ(Dimens::isMobile(&window), mobile) << width;
        EXPECT_EQ(Dimens::isTablet(&window), tablet) << width;
        EXPECT_EQ(Dimens::isDesktop(&window), desktop) << width;
    }
    auto& themes = kv::ThemeManager::instance();
    // The theme manager is shared by the whole process, so the platform is kept here and put back
    // at the end; otherwise later tests would run as Android.
    const auto platform = themes.targetPlatform();
    themes.setTargetPlatform(kv::TargetPlatform::linuxDesktop);
    // On a Linux desktop the size alone makes no window a TV, not even 3840 x 2160.
    for (QSize size : {QSize(1920, 1080), QSize(1080, 1920), QSize(599, 400), QSize(3840, 2160)}) {
        window.resize(size);
        EXPECT_FALSE(Dimens::isTV(&window)) << size.width() << "x" << size.height();
    }
    themes.setTargetPlatform(kv::TargetPlatform::android);
    // On Android a landscape window whose shorter side is at least 600 counts as a TV: 1280 x 720
    // passes.
    window.resize(1280, 720);
    EXPECT_TRUE(Dimens::isTV(&window));
    window.resize(720, 1280);
    EXPECT_FALSE(Dimens::isTV(&window));  // portrait
    window.resize(1000, 599);
    EXPECT_FALSE(Dimens::isTV(&window));  // shorter side below 600
    themes.setTargetPlatform(kv::TargetPlatform::linuxDesktop);
    // The device flag wins over platform and size: the window is still 1000 x 599 on a Linux
    // desktop. The flag outlives the test unless it is cleared again.
    Dimens::setDeviceIsTV(true);
    EXPECT_TRUE(Dimens::isTV(&window));
    Dimens::setDeviceIsTV(false);
    themes.setTargetPlatform(platform);
}

TEST(LocalImages, FilesAndAssetsShowWithoutTheNetwork) {
    QTemporaryDir dir;
    const QString svgPath = dir.filePath(QStringLiteral("drawing.svg"));
    {
        // The inner scope ends the painter before the generator, which completes the SVG file
        // before the widget below reads it.
        QSvgGenerator generator;
        generator.setFileName(svgPath);
        generator.setSize(QSize(40, 20));
        generator.setViewBox(QRect(0, 0, 40, 20));
        QPainter painter(&generator);
        painter.fillRect(QRect(0, 0, 40, 20), Qt::red);
    }
    const QString pngPath = dir.filePath(QStringLiteral("photo.png"));
    QImage photo(64, 32, QImage::Format_RGB32);
    photo.fill(Qt::blue);
    ASSERT_TRUE(photo.save(pngPath));

    CustomImageWidget svg(
        {.source = QUrl::fromLocalFile(svgPath).toString(), .height = 20, .width = 40});
    EXPECT_EQ(svg.kind(), ImageType::file);
    // Neither shown nor spun: a local SVG must be ready as soon as the constructor returns,
    // whereas the PNG below is awaited.
    EXPECT_EQ(svg.state(), CustomImageWidget::State::shown);
    EXPECT_EQ(svg.grab().toImage().pixelColor(20, 10), QColor(Qt::red));

    CustomImageWidget file({.source = QUrl::fromLocalFile(pngPath).toString(),
                            .height = 16,
                            .width = 32,
                            .fit = kv::ImageFit::cover,
                            .semanticLabel = QStringLiteral("Avatar")});
    file.show();
    // The wait ends on any state but loading, so a failed load shows up in the next check and not
    // as a timeout.
    ASSERT_TRUE(
        kv::test::spinUntil([&] { return file.state() != CustomImageWidget::State::loading; }));
    EXPECT_EQ(file.state(), CustomImageWidget::State::shown);
    // The 64 x 32 photo fits the 32 x 16 box at half size, and (16, 8) is the middle of it.
    EXPECT_EQ(file.grab().toImage().pixelColor(16, 8), QColor(Qt::blue));
    EXPECT_EQ(file.accessibleName(), QStringLiteral("Avatar"));

    CustomImageWidget asset({.source = QString::fromLatin1(CustomImageWidget::kDefaultErrorImage),
                             .height = 48,
                             .width = 48});
    asset.show();
    ASSERT_TRUE(
        kv::test::spinUntil([&] { return asset.state() != CustomImageWidget::State::loading; }));
    EXPECT_EQ(asset.state(), CustomImageWidget::State::shown);

    CustomImageWidget missing(
        {.source = QStringLiteral("assets/images/nothing.webp"), .height = 24, .width = 24});
    // A missing asset fails within the constructor, for bitmaps and SVGs alike, so there is
    // nothing to wait for.
    EXPECT_EQ(missing.state(), CustomImageWidget::State::failed);
    CustomImageWidget missingSvg({.source = QStringLiteral("assets/images/nothing.svg")});
    EXPECT_EQ(missingSvg.state(), CustomImageWidget::State::failed);
}

}  // namespace
