/*
 * Keeps the process-wide theme state and pushes it to the application. The setters store their
 * value and go through update(), which skips a switch that changes nothing, starts the cross-fades
 * and calls applyNow(). That replaces current_ first and emits themeChanged() last, so listeners
 * find the new theme, font, palette and style sheet in place.
 */
#include "toolkit/ui/theme/theme_manager.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include "toolkit/ui/theme/cross_fade.h"
#include "toolkit/ui/theme/style_sheet.h"

namespace kv {

namespace {

TargetPlatform hostPlatform() {
#if defined(Q_OS_WIN)
    return TargetPlatform::windows;
#elif defined(Q_OS_MACOS)
    return TargetPlatform::macOS;
#elif defined(Q_OS_ANDROID)
    return TargetPlatform::android;
#else
    return TargetPlatform::linuxDesktop;
#endif
}

}  // namespace

ThemeManager& ThemeManager::instance() {
    // Parented to the application so it goes before the QApplication does.
    static QPointer<ThemeManager> manager;
    // The QPointer turns null when the application deletes the manager, so a later call makes a
    // new one instead of using a dangling pointer.
    if (!manager) {
        manager = new ThemeManager();
        if (QCoreApplication::instance()) manager->setParent(QCoreApplication::instance());
    }
    return *manager;
}

ThemeManager::ThemeManager()
    : light_(Theme::fallbackLight()),
      dark_(Theme::fallbackDark()),
      current_(light_),
      platform_(hostPlatform()) {
    // Read before applyNow() can replace the application palette with the theme's own. Lightness
    // runs from 0 to 255, and below 128 counts as dark.
    const QPalette platformPalette = QGuiApplication::palette();
    paletteBrightness_ = platformPalette.color(QPalette::Window).lightness() < 128
                             ? Brightness::dark
                             : Brightness::light;
    current_ = effective();
}

Brightness ThemeManager::systemBrightness() const {
    return injectedBrightness_.value_or(paletteBrightness_);
}

void ThemeManager::setSystemBrightness(std::optional<Brightness> brightness) {
    injectedBrightness_ = brightness;
    update(true, false);
}

void ThemeManager::setThemes(const Theme& light, const Theme& dark) {
    light_ = light;
    dark_ = dark;
    // Forced, because update() compares only name and brightness and would miss new colours under
    // the same name.
    update(true, true);
}

void ThemeManager::setMode(ThemeMode mode) {
    mode_ = mode;
    update(true, false);
}

const Theme& ThemeManager::effective() const {
    switch (mode_) {
        case ThemeMode::light:
            return light_;
        case ThemeMode::dark:
            return dark_;
        case ThemeMode::system:
            break;
    }
    return systemBrightness() == Brightness::dark ? dark_ : light_;
}

void ThemeManager::applyNow() {
    current_ = effective();
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QFont base = current_.textStyle(TextRole::bodyMedium).font();
        // Widgets without a font of their own inherit this one, and would otherwise take the body
        // style's letter spacing too.
        base.setLetterSpacing(QFont::AbsoluteSpacing, 0);
        app->setFont(base);
        app->setPalette(current_.toPalette());
        app->setStyleSheet(buildStyleSheet(current_));
    }
    applied_ = true;
    emit themeChanged();
}

void ThemeManager::update(bool animate, bool force) {
    const Theme& next = effective();
    // A mode change that keeps the same theme (system that is already light) is no switch.
    if (applied_ && !force && next.name == current_.name &&
        next.brightness == current_.brightness) {
        return;
    }
    // Has to run before applyNow(), while the windows still show the old theme. The first
    // application never fades, as applied_ is still false.
    if (animate && applied_ && transition_.count() > 0) {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->isVisible() && !window->size().isEmpty()) {
                CrossFade::start(window, transition_);
            }
        }
    }
    applyNow();
}

}  // namespace kv
