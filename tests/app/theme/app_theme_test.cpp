/*
 * Checks the light and dark themes against fixed tables of colours and text styles, then renders
 * real controls with them. The table tests read the two themes directly and need no mode to be
 * set. The snapshot test goes through useMode(), which changes the process-wide theme manager, and
 * only then builds the page, because gallery() takes its looks from the current theme. It saves
 * one picture per mode, samples a few pixels and puts the light mode back at the end.
 */
#include "app/constants/app_theme.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFontInfo>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QRadioButton>
#include <QSlider>
#include <QTabBar>
#include <QVBoxLayout>

#include "app/constants/app_control_styles.h"
#include "toolkit/ui/controls/button.h"
#include "toolkit/ui/controls/chips.h"
#include "toolkit/ui/controls/text_field.h"
#include "toolkit/ui/controls/toggle_switch.h"
#include "toolkit/ui/theme/style_sheet.h"
#include "toolkit/ui/theme/theme_manager.h"

using kv::ColorRole;
using kv::TextRole;

namespace {

// Switches the shared theme manager and returns with the new theme in force. The transition time
// is set to zero before the mode, so the colours do not fade in from the old theme, and applyNow()
// completes the change for callers that read currentTheme() on the next line.
void useMode(kv::ThemeMode mode) {
    auto& themes = kv::ThemeManager::instance();
    AppTheme::install();
    themes.setTransitionDuration(std::chrono::milliseconds(0));
    themes.setMode(mode);
    themes.applyNow();
}

TEST(AppTheme, ColourRolesOfBothThemes) {
    struct Case {
        ColorRole role;
        QRgb light;
        QRgb dark;
    };
    // Colours are written as alpha, red, green, blue. An alpha given in percent is rounded to the
    // nearest of 255 steps: 10 % is 25.5, so 26 or 0x1A, and 54 % is 137.7, so 138 or 0x8A.
    const Case cases[] = {
        {ColorRole::primary, 0xFF1B5E20, 0xFF4CAF50},
        {ColorRole::onPrimary, 0xFFFFFFFF, 0xFF000000},
        {ColorRole::primaryContainer, 0x1A1B5E20, 0x1A4CAF50},  // 10 % is 0x1A
        {ColorRole::onPrimaryContainer, 0xFF1B5E20, 0xFF4CAF50},
        {ColorRole::secondary, 0xFFFF6F00, 0xFFFF6F00},
        {ColorRole::secondaryContainer, 0x1AFF6F00, 0x1AFF6F00},
        {ColorRole::tertiary, 0xFFE91E63, 0xFFE91E63},
        {ColorRole::onTertiary, 0xFFFFFFFF, 0xFF000000},
        {ColorRole::error, 0xFFB00020, 0xFFCF6679},
        {ColorRole::onError, 0xFFFFFFFF, 0xFF000000},
        {ColorRole::surface, 0xFFFFFFFF, 0xFF1E1E1E},
        {ColorRole::onSurface, 0xFF000000, 0xFFFFFFFF},
        {ColorRole::onSurfaceVariant, 0xFF757575, 0xFFB3B3B3},
        {ColorRole::outline, 0xFFE9ECEF, 0xFF2D2D2D},
        {ColorRole::outlineVariant, 0x80E9ECEF, 0x802D2D2D},  // 50 % rounds to 0x80
        {ColorRole::shadow, 0x0F000000, 0x0FFFFFFF},
        {ColorRole::scrim, 0x8A000000, 0xDE000000},  // 54 % and 87 %
        {ColorRole::inverseSurface, 0xFF1E1E1E, 0xFFFFFFFF},
        {ColorRole::onInverseSurface, 0xFFFFFFFF, 0xFF000000},
        {ColorRole::inversePrimary, 0xFF4CAF50, 0xFF1B5E20},
        {ColorRole::background, 0xFFF5F5F5, 0xFF121212},
        {ColorRole::card, 0xFFFFFFFF, 0xFF1E1E1E},
        {ColorRole::divider, 0xFFE0E0E0, 0xFF424242},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AppTheme::lightTheme().color(c.role).rgba(), c.light) << int(c.role);
        EXPECT_EQ(AppTheme::darkTheme().color(c.role).rgba(), c.dark) << int(c.role);
    }
    EXPECT_FALSE(AppTheme::lightTheme().isDark());
    EXPECT_TRUE(AppTheme::darkTheme().isDark());
    EXPECT_EQ(&AppTheme::lightTheme(), &AppTheme::lightTheme());  // built once
    // 30 % of 255 is 76.5, which rounds up to 77, or 0x4D.
    EXPECT_EQ(AppTheme::at(QColor(0xFF1B5E20), 30).alpha(), 0x4D);
}

TEST(AppTheme, TypeScaleInInterAndTheDataStyleInJetBrainsMono) {
    struct Case {
        TextRole role;
        qreal size;
        int weight;
        qreal height;
        qreal spacing;
        bool secondary;
    };
    const Case cases[] = {
        {TextRole::displayLarge, 57, 700, 1.12, -0.25, false},
        {TextRole::headlineSmall, 24, 600, 1.33, 0, false},
        {TextRole::titleMedium, 16, 600, 1.5, 0.15, false},
        {TextRole::bodyMedium, 14, 400, 1.43, 0.25, false},
        {TextRole::bodySmall, 12, 400, 1.33, 0.4, true},
        {TextRole::labelLarge, 14, 500, 1.43, 0.1, false},
        {TextRole::labelSmall, 11, 500, 1.45, 0.5, true},
    };
    for (bool light : {true, false}) {
        const kv::Theme& theme = light ? AppTheme::lightTheme() : AppTheme::darkTheme();
        for (const auto& c : cases) {
            const kv::TextStyle& s = theme.textStyle(c.role);
            EXPECT_EQ(s.family, QStringLiteral("Inter"));
            EXPECT_EQ(s.size, c.size);
            EXPECT_EQ(s.weight, c.weight);
            EXPECT_EQ(s.height, c.height);
            EXPECT_EQ(s.letterSpacing, c.spacing);
            // The same values as onSurface and onSurfaceVariant in the colour table above, so a
            // change there has to be matched here.
            const QRgb text = light ? 0xFF000000 : 0xFFFFFFFF;
            const QRgb muted = light ? 0xFF757575 : 0xFFB3B3B3;
            EXPECT_EQ(s.color.rgba(), c.secondary ? muted : text) << int(c.role);
        }
    }
    const kv::TextStyle data = AppTheme::getDataTextStyle(500, true, 14);
    EXPECT_EQ(data.family, QStringLiteral("JetBrains Mono"));
    EXPECT_EQ(data.weight, 500);
    EXPECT_EQ(data.size, 14);
    EXPECT_EQ(data.letterSpacing, 0);
    EXPECT_EQ(data.color, QColor(Qt::black));
    EXPECT_EQ(AppTheme::getDataTextStyle(600, false, 16).color, QColor(Qt::white));

    // The families come from the installed fonts, not a fallback.
    const QFontInfo inter(AppTheme::lightTheme().textStyle(TextRole::titleLarge).font());
    // QFontInfo reports the font that was really matched, while QFont holds just the request, so
    // this fails if the font is not available to the test.
    EXPECT_EQ(inter.family(), QStringLiteral("Inter"));
    EXPECT_EQ(inter.pixelSize(), 22);
    const QFontInfo mono(data.font());
    EXPECT_EQ(mono.family(), QStringLiteral("JetBrains Mono"));
    EXPECT_TRUE(mono.fixedPitch());
}

TEST(AppTheme, ControlLooksDifferWhereTheThemesDo) {
    const AppControlStyles& light = AppTheme::controls(true);
    const AppControlStyles& dark = AppTheme::controls(false);
    EXPECT_EQ(light.card.elevation, 2);
    EXPECT_EQ(dark.card.elevation, 4);
    EXPECT_EQ(light.appBar.background, QColor(Qt::white));
    EXPECT_EQ(dark.appBar.background, QColor(0xFF1E1E1E));
    EXPECT_EQ(light.floatingActionButton.background, QColor(0xFFFF6F00));
    // Compared through rgba() because QColor(0xAARRGGBB) drops the alpha and would make the colour
    // opaque; 0xE6 is 230 of 255, about 90 %.
    EXPECT_EQ(dark.tooltip.background.rgba(), 0xE6FFFFFF);
    EXPECT_EQ(light.slider.inactiveTrack.rgba(), 0x4D1B5E20);
    // thumbOff holds a colour that is looked up in a theme, so it has to be resolved against the
    // theme that belongs to the same set of looks.
    EXPECT_EQ(light.toggleSwitch.thumbOff.resolve(AppTheme::lightTheme()), QColor(0xFFE0E0E0));
    EXPECT_EQ(dark.toggleSwitch.thumbOff.resolve(AppTheme::darkTheme()), QColor(0xFF757575));
    EXPECT_EQ(dark.chip.background.resolve(AppTheme::darkTheme()), QColor(0xFF424242));
    EXPECT_EQ(dark.listTile.selectedTile.rgba(), 0x1A4CAF50);
}

// The themed controls, laid out on the page background.
std::unique_ptr<QWidget> gallery() {
    // Widgets are made without a parent and handed to the grid, which makes the page their parent,
    // so freeing the page frees them all. The looks are read while building: switch the mode
    // before calling this, not after.
    auto page = std::make_unique<QWidget>();
    page->setObjectName(QStringLiteral("gallery"));
    // The page has to paint its own background, since the snapshot test compares a bare corner
    // with the theme's background colour.
    page->setAutoFillBackground(true);
    AppTheme::applyControlStyleSheet(page.get());
    const AppControlStyles& looks = AppTheme::currentControls();
    auto* grid = new QGridLayout(page.get());
    // This margin keeps the sampled corner pixel at (4, 4) free of controls.
    grid->setContentsMargins(24, 24, 24, 24);
    grid->setSpacing(16);
    auto* filled = new kv::Button(QStringLiteral("Filled"), kv::ButtonVariant::filled);
    filled->setObjectName(QStringLiteral("filled"));
    grid->addWidget(filled, 0, 0);
    grid->addWidget(new kv::Button(QStringLiteral("Outlined"), kv::ButtonVariant::outlined), 0, 1);
    grid->addWidget(new kv::Button(QStringLiteral("Text"), kv::ButtonVariant::text), 0, 2);
    auto* field = new kv::TextField(looks.textField);
    field->setLabel(QStringLiteral("Email"));
    field->setText(QStringLiteral("ann@example.com"));
    grid->addWidget(field, 1, 0, 1, 2);
    auto* on = new kv::ToggleSwitch(looks.toggleSwitch);
    on->setChecked(true);
    grid->addWidget(on, 1, 2);
    grid->addWidget(new kv::ToggleSwitch(looks.toggleSwitch), 1, 3);
    auto* chip = new kv::FilterChip(QStringLiteral("Comedy"), looks.chip);
    chip->setChecked(true);
    grid->addWidget(chip, 2, 0);
    grid->addWidget(new kv::FilterChip(QStringLiteral("Action"), looks.chip), 2, 1);
    auto* check = new QCheckBox(QStringLiteral("Remember me"));
    check->setChecked(true);
    grid->addWidget(check, 2, 2);
    auto* radio = new QRadioButton(QStringLiteral("High"));
    radio->setChecked(true);
    grid->addWidget(radio, 2, 3);
    auto* bar = new QProgressBar();
    bar->setValue(60);
    grid->addWidget(bar, 3, 0, 1, 2);
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setValue(40);
    grid->addWidget(slider, 3, 2, 1, 2);
    auto* tabs = new QTabBar();
    tabs->addTab(QStringLiteral("Movies"));
    tabs->addTab(QStringLiteral("Series"));
    grid->addWidget(tabs, 4, 0, 1, 4);
    // Rows 0 to 4 are taken above. The five labels go to rows 5 to 9, which leaves row 10 for the
    // data line.
    int row = 5;
    for (TextRole role : {TextRole::headlineSmall, TextRole::titleMedium, TextRole::bodyMedium,
                          TextRole::bodySmall, TextRole::labelSmall}) {
        auto* label = new QLabel(kv::textRoleName(role));
        kv::applyTextStyle(label, role);
        grid->addWidget(label, row++, 0, 1, 4);
    }
    auto* data = new QLabel(QStringLiteral("KES 1,250.00  TX-8F2A91"));
    // The second argument asks for a light theme, so isDark() is negated.
    data->setFont(AppTheme::getDataTextStyle(500, !kv::currentTheme().isDark(), 14).font());
    grid->addWidget(data, row, 0, 1, 4);
    return page;
}

TEST(AppTheme, SnapshotsOfTheThemedControls) {
    const QString folder = QStringLiteral(KORVANE_SNAPSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const auto& [mode, name] :
         {std::pair{kv::ThemeMode::light, "light"}, std::pair{kv::ThemeMode::dark, "dark"}}) {
        useMode(mode);
        const kv::Theme& theme = kv::currentTheme();
        EXPECT_EQ(theme.isDark(), mode == kv::ThemeMode::dark);
        auto page = gallery();
        page->resize(720, 560);
        page->show();
        // Lets the pending show, layout and style events run, so that the controls have their
        // final places and colours before the grab.
        QApplication::processEvents();
        const QImage shot = page->grab().toImage();
        ASSERT_TRUE(
            shot.save(folder + QStringLiteral("/controls-%1.png").arg(QString::fromLatin1(name))));
        EXPECT_EQ(shot.pixelColor(4, 4), theme.color(ColorRole::background)) << name;
        auto* filled = page->findChild<QPushButton*>(QStringLiteral("filled"));
        // Six pixels in from the left at half height is past the border and before the text, so
        // the pixel shows the plain fill.
        const QPoint inside = filled->mapTo(page.get(), QPoint(6, filled->height() / 2));
        EXPECT_EQ(shot.pixelColor(inside), theme.color(ColorRole::primary)) << name;
        // The application palette has to follow the mode too, because plain Qt widgets take their
        // colours from it.
        EXPECT_EQ(QApplication::palette().color(QPalette::Window),
                  theme.color(ColorRole::background));
    }
    // The theme manager outlives this test, so a dark mode left behind would reach the tests that
    // run after it.
    useMode(kv::ThemeMode::light);
}

}  // namespace
