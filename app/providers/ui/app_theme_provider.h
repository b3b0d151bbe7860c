#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

#include "toolkit/ui/theme/theme.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace kv {
class PreferencesStore;
}

using ThemeMode = kv::ThemeMode;

// The chosen theme mode, kept under "theme_mode" ("ThemeMode.light" or "ThemeMode.dark"; the
// key is removed for system). Made once by the entry point; the root view applies the mode.
class AppThemeProvider : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kThemeModeKey = "theme_mode";

    // Starts _loadTheme without waiting; it reads the store on a later turn of the event
    // loop, so listeners connected right after construction hear its notify. Without a
    // store, the process's preferences store is used.
    explicit AppThemeProvider(kv::PreferencesStore* store = nullptr, QObject* parent = nullptr);

    [[nodiscard]] ThemeMode themeMode() const { return themeMode_; }
    [[nodiscard]] const kv::Theme& lightTheme() const;
    [[nodiscard]] const kv::Theme& darkTheme() const;

    // Sets the mode and notifies at once, then writes it (removes the key for system). The
    // same mode again still notifies and writes. Writes reach the store in call order.
    QCoro::Task<> setThemeMode(ThemeMode mode);
    // dark -> light; light or system -> dark. Does not wait for the store.
    void toggleTheme();

    // "ThemeMode.system", "ThemeMode.light", "ThemeMode.dark".
    [[nodiscard]] static QString themeModeText(ThemeMode mode);

signals:
    void changed();

private:
    QCoro::Task<> _loadTheme();
    QCoro::Task<kv::PreferencesStore*> store();

    kv::PreferencesStore* injected_;
    ThemeMode themeMode_ = ThemeMode::system;
};
