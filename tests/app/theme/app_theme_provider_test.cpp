/*
 * Checks how the theme mode is loaded from the preferences file, changed and written back. The
 * provider starts its load when it is built, but the result arrives later through the event loop,
 * so open() turns the loop before a test looks at the mode. A change takes effect in memory and is
 * signalled first, and the write to the store follows. The tests read the file through a second
 * store to see what was really written.
 */
#include "app/providers/ui/app_theme_provider.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "platform/prefs/preferences_store.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"

using kv::PreferencesStore;
using kv::test::runTask;
using kv::test::spinUntil;

namespace {

class ThemeProvider : public ::testing::Test {
protected:
    QString path() const { return dir.filePath(QStringLiteral("preferences.json")); }
    // Takes any JSON value so that a test can store a wrong type, such as the flag true, under the
    // key. The file is replaced as a whole.
    void store(const QJsonValue& value) {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(QJsonObject{{QStringLiteral("theme_mode"), value}}).toJson());
    }
    // A provider over a fresh store of the file, after its load has run.
    std::pair<std::unique_ptr<PreferencesStore>, std::unique_ptr<AppThemeProvider>> open(
        int* notifies = nullptr) {
        auto prefs = std::make_unique<PreferencesStore>(path());
        auto provider = std::make_unique<AppThemeProvider>(prefs.get());
        // Connected straight after construction and before the event loop turns, so the signal of
        // the first load is counted.
        auto spy = std::make_shared<QSignalSpy>(provider.get(), &AppThemeProvider::changed);
        // A fixed wait, because one test expects no signal and so has nothing to wait for.
        kv::test::spin(std::chrono::milliseconds(30));
        if (notifies) *notifies = static_cast<int>(spy->count());
        // The provider is the second member of the pair and is destroyed first, so the store it
        // points to outlives it.
        return {std::move(prefs), std::move(provider)};
    }
    QTemporaryDir dir;
};

TEST_F(ThemeProvider, TheStoredTextPicksTheMode) {
    struct Case {
        QJsonValue stored;
        ThemeMode mode;
    };
    const Case cases[] = {
        {QStringLiteral("ThemeMode.dark"), ThemeMode::dark},
        {QStringLiteral("ThemeMode.light"), ThemeMode::light},
        {QStringLiteral("ThemeMode.system"), ThemeMode::system},
        {QStringLiteral("dark"), ThemeMode::system},
        {QStringLiteral(""), ThemeMode::system},
        {QStringLiteral("themeMode.dark"), ThemeMode::system},
    };
    for (const auto& c : cases) {
        store(c.stored);
        int notifies = 0;
        auto [prefs, provider] = open(&notifies);
        EXPECT_EQ(provider->themeMode(), c.mode) << c.stored.toString().toStdString();
        // One signal per load, also when the loaded mode is system and nothing changed.
        EXPECT_EQ(notifies, 1);
    }
    // An empty store: system, and listeners are still told.
    QFile::remove(path());
    int notifies = 0;
    auto [prefs, provider] = open(&notifies);
    EXPECT_EQ(provider->themeMode(), ThemeMode::system);
    EXPECT_EQ(notifies, 1);
}

TEST_F(ThemeProvider, AWronglyTypedValueKeepsSystemWithoutANotify) {
    kv::test::LogCapture log;
    store(true);
    int notifies = 0;
    auto [prefs, provider] = open(&notifies);
    EXPECT_EQ(provider->themeMode(), ThemeMode::system);
    EXPECT_EQ(notifies, 0);
    EXPECT_TRUE(log.contains(QStringLiteral("_loadTheme")));
}

TEST_F(ThemeProvider, ListenersHearTheModeBeforeItIsWritten) {
    auto [prefs, provider] = open();
    QStringList seen;
    QObject::connect(provider.get(), &AppThemeProvider::changed, [&, store = prefs.get()] {
        seen.append(store->getString(QStringLiteral("theme_mode")).value_or(QStringLiteral("-")));
    });
    runTask(provider->setThemeMode(ThemeMode::dark));
    runTask(provider->setThemeMode(ThemeMode::dark));  // the same mode notifies and writes again
    runTask(provider->setThemeMode(ThemeMode::light));
    // Each entry is what the store held at the moment of the signal, one step behind: nothing,
    // then dark from the first call, then dark from the second. Light is written only after the
    // third signal.
    EXPECT_EQ(seen, QStringList({"-", "ThemeMode.dark", "ThemeMode.dark"}));
    EXPECT_EQ(PreferencesStore(path()).getString(QStringLiteral("theme_mode")),
              QStringLiteral("ThemeMode.light"));

    runTask(provider->setThemeMode(ThemeMode::system));
    // System is stored by removing the key, and an absent key loads as system again.
    EXPECT_FALSE(PreferencesStore(path()).containsKey(QStringLiteral("theme_mode")));
    auto [prefs2, restarted] = open();
    EXPECT_EQ(restarted->themeMode(), ThemeMode::system);
}

TEST_F(ThemeProvider, ToggleGoesToDarkFromSystemAndLight) {
    auto [prefs, provider] = open();
    QSignalSpy changed(provider.get(), &AppThemeProvider::changed);
    provider->toggleTheme();  // system -> dark, also when the platform is dark already
    EXPECT_EQ(provider->themeMode(), ThemeMode::dark);
    provider->toggleTheme();
    EXPECT_EQ(provider->themeMode(), ThemeMode::light);
    provider->toggleTheme();
    EXPECT_EQ(provider->themeMode(), ThemeMode::dark);
    EXPECT_EQ(changed.count(), 3);
    // The toggles are not run to their end as tasks, so the file is polled until the write
    // arrives.
    ASSERT_TRUE(spinUntil([&] {
        return PreferencesStore(path()).getString(QStringLiteral("theme_mode")) ==
               QStringLiteral("ThemeMode.dark");
    }));
    EXPECT_EQ(provider->lightTheme().color(kv::ColorRole::primary), QColor(0xFF1B5E20));
    EXPECT_EQ(provider->darkTheme().color(kv::ColorRole::primary), QColor(0xFF4CAF50));
}

}  // namespace
