/*
 * Keeps the chosen theme mode in memory and mirrors it to the preferences store as text.
 * Construction starts a detached load that replaces the in-memory mode with the stored one;
 * setThemeMode goes the other way, updating memory and listeners first and the store afterwards.
 * Both directions use themeModeText, so the text that is written is the text the load recognises.
 */
#include "app/providers/ui/app_theme_provider.h"

#include <QCoroTimer>
#include <QPointer>

#include "app/constants/app_theme.h"
#include "platform/async/async.h"
#include "platform/prefs/preferences_store.h"

AppThemeProvider::AppThemeProvider(kv::PreferencesStore* store, QObject* parent)
    : QObject(parent), injected_(store) {
    kv::detach(QStringLiteral("AppThemeProvider._loadTheme"), _loadTheme());
}

const kv::Theme& AppThemeProvider::lightTheme() const {
    return AppTheme::lightTheme();
}
const kv::Theme& AppThemeProvider::darkTheme() const {
    return AppTheme::darkTheme();
}

QString AppThemeProvider::themeModeText(ThemeMode mode) {
    switch (mode) {
        case ThemeMode::light:
            return QStringLiteral("ThemeMode.light");
        case ThemeMode::dark:
            return QStringLiteral("ThemeMode.dark");
        case ThemeMode::system:
            break;
    }
    return QStringLiteral("ThemeMode.system");
}

QCoro::Task<kv::PreferencesStore*> AppThemeProvider::store() {
    if (injected_) co_return injected_;
    co_return co_await kv::PreferencesStore::getInstance();
}

QCoro::Task<> AppThemeProvider::_loadTheme() {
    // The constructor detaches this task, so it may still be waiting when the provider is
    // destroyed; self is tested after each wait before a member is touched.
    QPointer<AppThemeProvider> self(this);
    // The store answers at once; yield so that the constructor's caller can connect first.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (!self) co_return;
    kv::PreferencesStore* prefs = co_await store();
    if (!self) co_return;
    // A value of another type throws here: the mode stays system and nobody is told.
    const std::optional<QString> text = prefs->getString(QString::fromLatin1(kThemeModeKey));
    // An absent key, or a text that matches none of the three names exactly, ends as system:
    // "dark" is not "ThemeMode.dark".
    themeMode_ = ThemeMode::system;
    if (text) {
        for (ThemeMode mode : {ThemeMode::system, ThemeMode::light, ThemeMode::dark}) {
            if (*text == themeModeText(mode)) {
                themeMode_ = mode;
                break;
            }
        }
    }
    emit changed();
}

QCoro::Task<> AppThemeProvider::setThemeMode(ThemeMode mode) {
    QPointer<AppThemeProvider> self(this);
    themeMode_ = mode;
    emit changed();
    // A listener of changed may have destroyed the provider. Past the next wait only locals and
    // static members are used, so no further test is needed.
    if (!self) co_return;
    kv::PreferencesStore* prefs = co_await store();
    const QString key = QString::fromLatin1(kThemeModeKey);
    if (mode == ThemeMode::system) {
        co_await prefs->remove(key);
    } else {
        co_await prefs->setString(key, themeModeText(mode));
    }
}

void AppThemeProvider::toggleTheme() {
    const ThemeMode next = themeMode_ == ThemeMode::dark ? ThemeMode::light : ThemeMode::dark;
    kv::detach(QStringLiteral("AppThemeProvider.setThemeMode"), setThemeMode(next));
}
