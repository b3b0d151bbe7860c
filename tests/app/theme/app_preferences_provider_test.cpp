/*
 * Checks how the app settings are loaded from a JSON preferences file and written back to it. A
 * test puts a file in place, or leaves it absent, then builds a store and a provider over it and
 * compares the settings the provider holds. Writes are checked the other way round: a setter runs
 * to its end and a second store reads the same file. The provider works through a raw pointer to
 * the fixture's store, which therefore has to outlive its use.
 */
#include "app/providers/ui/app_preferences_provider.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "platform/prefs/preferences_store.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"

using kv::PreferencesStore;
using kv::test::runTask;

namespace {

class Preferences : public ::testing::Test {
protected:
    QString path() const { return dir.filePath(QStringLiteral("preferences.json")); }
    // ASSERT_TRUE returns only from this helper, so the calling test goes on after a failed open.
    // Leaving the scope closes the file, so create() finds the full text.
    void writeRaw(const QByteArray& json) {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(json);
    }
    std::unique_ptr<AppPreferencesProvider> create() {
        // A new store reads the file afresh. The assignment destroys the previous one, so a
        // provider from an earlier call must not write after this.
        prefs = std::make_unique<PreferencesStore>(path());
        return runTask(AppPreferencesProvider::create(prefs.get()));
    }
    QTemporaryDir dir;
    std::unique_ptr<PreferencesStore> prefs;
};

TEST_F(Preferences, AnEmptyStoreGivesTheDefaults) {
    const auto holder = create();
    const AppSettings& s = holder->settings();
    EXPECT_FALSE(s.isDataSavingMode);
    EXPECT_TRUE(s.isAutoPlayNextEpisode);
    EXPECT_TRUE(s.isNotificationsEnabled);
    EXPECT_FALSE(s.isParentalControlEnabled);
    EXPECT_EQ(s.downloadQuality, QualitySetting::high);
    EXPECT_EQ(s.streamingQuality, QualitySetting::high);
}

TEST_F(Preferences, StoredValuesAreReadAndQualityTextsMatchExactly) {
    struct Case {
        const char* text;
        QualitySetting quality;
    };
    // A text that is not an exact match falls back to high, so HIGH, UltraHd and junk give the
    // same result.
    const Case cases[] = {{"ultraHd", QualitySetting::ultraHd}, {"auto", QualitySetting::Auto},
                          {"low", QualitySetting::low},         {"HIGH", QualitySetting::high},
                          {"UltraHd", QualitySetting::high},    {"junk", QualitySetting::high}};
    for (const auto& c : cases) {
        // All four flags are the opposite of their defaults and the streaming quality is low
        // instead of high, so a key that was not read would show.
        writeRaw(QStringLiteral(R"({"pref_data_saving": true, "pref_auto_play": false,
            "pref_notifications": false, "pref_parental_control": true,
            "pref_download_quality": "%1", "pref_stream_quality": "low"})")
                     .arg(QString::fromLatin1(c.text))
                     .toUtf8());
        const auto holder = create();
        const AppSettings& s = holder->settings();
        EXPECT_EQ(s.downloadQuality, c.quality) << c.text;
        EXPECT_EQ(s.streamingQuality, QualitySetting::low);
        EXPECT_TRUE(s.isDataSavingMode);
        EXPECT_FALSE(s.isAutoPlayNextEpisode);
        EXPECT_FALSE(s.isNotificationsEnabled);
        EXPECT_TRUE(s.isParentalControlEnabled);
    }
}

TEST_F(Preferences, AWronglyTypedValueIsLoggedAndTheRestStillLoads) {
    kv::test::LogCapture log;
    writeRaw(R"({"pref_data_saving": "yes", "pref_auto_play": false,
                 "pref_download_quality": true, "pref_stream_quality": "medium"})");
    const auto holder = create();
    const AppSettings& s = holder->settings();
    EXPECT_FALSE(s.isDataSavingMode);  // default kept
    EXPECT_FALSE(s.isAutoPlayNextEpisode);
    EXPECT_EQ(s.downloadQuality, QualitySetting::high);
    EXPECT_EQ(s.streamingQuality, QualitySetting::medium);
    EXPECT_EQ(log.count(QStringLiteral("keeping the default")), 2);
    EXPECT_TRUE(log.contains(QStringLiteral("\"pref_data_saving\" holds a text")));
}

TEST_F(Preferences, SettersNotifyThenWriteTheValueGiven) {
    auto holder = create();
    QList<std::optional<bool>> storedAtNotify;
    QObject::connect(holder.get(), &AppPreferencesProvider::changed, [&] {
        storedAtNotify.append(prefs->getBool(QStringLiteral("pref_data_saving")));
    });
    runTask(holder->toggleDataSavingMode(true));
    runTask(holder->toggleDataSavingMode(true));  // stores true twice: nothing is inverted
    // The first signal finds nothing stored and the second finds the true left by the first call,
    // so the signal comes before the write.
    EXPECT_EQ(storedAtNotify, (QList<std::optional<bool>>{std::nullopt, true}));
    runTask(holder->toggleAutoPlayNextEpisode(false));
    runTask(holder->toggleNotificationsEnabled(false));
    runTask(holder->toggleParentalControlEnabled(true));
    runTask(holder->setDownloadQuality(QualitySetting::Auto));

    PreferencesStore reopened(path());
    EXPECT_EQ(reopened.getBool(QStringLiteral("pref_data_saving")), true);
    EXPECT_EQ(reopened.getBool(QStringLiteral("pref_auto_play")), false);
    EXPECT_EQ(reopened.getBool(QStringLiteral("pref_notifications")), false);
    EXPECT_EQ(reopened.getBool(QStringLiteral("pref_parental_control")), true);
    EXPECT_EQ(reopened.getString(QStringLiteral("pref_download_quality")), QStringLiteral("auto"));
    // A setter writes its own key and no other: the streaming quality was not set, so it is absent
    // from the file.
    EXPECT_FALSE(reopened.containsKey(QStringLiteral("pref_stream_quality")));

    const auto restarted = create();
    EXPECT_EQ(restarted->settings().downloadQuality, QualitySetting::Auto);
    EXPECT_TRUE(restarted->settings().isParentalControlEnabled);
}

TEST_F(Preferences, AFailedWriteFailsTheSetterButKeepsTheValueShown) {
    auto holder = create();
    QFile::remove(path());
    QDir().mkpath(path());  // a folder where the file goes: the write cannot succeed
    EXPECT_THROW(runTask(holder->toggleNotificationsEnabled(false)), kv::PreferencesWriteError);
    // The default is true, so false here means the setter changed the value in memory before the
    // write and did not roll it back.
    EXPECT_FALSE(holder->settings().isNotificationsEnabled);
}

}  // namespace
