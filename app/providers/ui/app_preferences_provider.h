#pragma once

#include <QCoroTask>
#include <QObject>
#include <memory>

#include "app/models/ui/app_settings.h"

namespace kv {
class PreferencesStore;
}

// The user's app preferences as one AppSettings value, kept under the "pref_" keys. Every
// setter replaces the value, notifies, then writes its key. Made once by the entry point.
class AppPreferencesProvider : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kDataSavingKey = "pref_data_saving";
    static constexpr const char* kAutoPlayKey = "pref_auto_play";
    static constexpr const char* kNotificationsKey = "pref_notifications";
    static constexpr const char* kParentalControlKey = "pref_parental_control";
    static constexpr const char* kDownloadQualityKey = "pref_download_quality";
    static constexpr const char* kStreamQualityKey = "pref_stream_quality";

    // A holder with the stored preferences. Never fails: a stored value of the wrong type
    // is logged and its default kept. Without a store, the process's preferences store.
    static QCoro::Task<std::unique_ptr<AppPreferencesProvider>> create(
        kv::PreferencesStore* store = nullptr);

    [[nodiscard]] const AppSettings& settings() const { return settings_; }

    // Each stores the value given (nothing is inverted). A failed write fails the task; the
    // new value stays in memory.
    QCoro::Task<> toggleDataSavingMode(bool value);
    QCoro::Task<> toggleAutoPlayNextEpisode(bool value);
    QCoro::Task<> toggleNotificationsEnabled(bool value);
    QCoro::Task<> toggleParentalControlEnabled(bool value);
    QCoro::Task<> setDownloadQuality(QualitySetting value);
    QCoro::Task<> setStreamQuality(QualitySetting value);

signals:
    void changed();

private:
    explicit AppPreferencesProvider(kv::PreferencesStore* store) : injected_(store) {}

    QCoro::Task<> _loadPreferences();
    QCoro::Task<kv::PreferencesStore*> prefs();
    QCoro::Task<> change(AppSettings::Changes changes, QString key, bool value);

    kv::PreferencesStore* injected_;
    kv::PreferencesStore* _prefs = nullptr;
    AppSettings settings_;
};
