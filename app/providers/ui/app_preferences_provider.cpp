/*
 * Loads the stored preferences into one settings value and writes changes back key by key.
 * create() hands out the holder only after the load, which remembers the store in _prefs for later
 * writes. A change updates the value in memory and emits changed() before it waits for the store,
 * so listeners see it at once and a failed write does not undo it.
 */
#include "app/providers/ui/app_preferences_provider.h"

#include <QPointer>

#include "platform/log/log.h"
#include "platform/prefs/preferences_store.h"

namespace {

// A wrongly typed value must not stop start-up: it is logged and the default stays.
template <typename Read>
auto readOrDefault(const char* key, Read read) -> decltype(read()) {
    // Only a type mismatch is absorbed; other exceptions pass on to whoever awaits the load.
    // read() has to return a std::optional, since std::nullopt stands in for the value.
    try {
        return read();
    } catch (const kv::PreferencesTypeError& e) {
        kv::log(QStringLiteral("⚠️ Preference \"%1\" holds %2; keeping the default")
                    .arg(QString::fromLatin1(key), e.actual()));
        return std::nullopt;
    }
}

}  // namespace

QCoro::Task<std::unique_ptr<AppPreferencesProvider>> AppPreferencesProvider::create(
    kv::PreferencesStore* store) {
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<AppPreferencesProvider> holder(new AppPreferencesProvider(store));
    co_await holder->_loadPreferences();
    co_return holder;
}

QCoro::Task<kv::PreferencesStore*> AppPreferencesProvider::prefs() {
    // The store remembered by the load comes first, then the injected one, then the process's,
    // which has to be awaited.
    if (_prefs) co_return _prefs;
    if (injected_) co_return injected_;
    co_return co_await kv::PreferencesStore::getInstance();
}

QCoro::Task<> AppPreferencesProvider::_loadPreferences() {
    QPointer<AppPreferencesProvider> self(this);
    kv::PreferencesStore* store = co_await prefs();
    // The holder may have been destroyed during the wait, and the code below uses its members.
    if (!self) co_return;
    _prefs = store;
    auto flag = [&](const char* key, bool current) {
        // An empty optional, whether it comes from the store or from a type mismatch, gives the
        // current value.
        return readOrDefault(key, [&] { return store->getBool(QString::fromLatin1(key)); })
            .value_or(current);
    };
    auto quality = [&](const char* key) {
        return qualitySettingFromString(
            readOrDefault(key, [&] { return store->getString(QString::fromLatin1(key)); }));
    };
    // Filled apart and assigned once, so listeners get one signal for a complete value rather than
    // one for each field.
    AppSettings loaded;
    loaded.isDataSavingMode = flag(kDataSavingKey, settings_.isDataSavingMode);
    loaded.isAutoPlayNextEpisode = flag(kAutoPlayKey, settings_.isAutoPlayNextEpisode);
    loaded.isNotificationsEnabled = flag(kNotificationsKey, settings_.isNotificationsEnabled);
    loaded.isParentalControlEnabled = flag(kParentalControlKey, settings_.isParentalControlEnabled);
    loaded.downloadQuality = quality(kDownloadQualityKey);
    loaded.streamingQuality = quality(kStreamQualityKey);
    settings_ = loaded;
    emit changed();
}

QCoro::Task<> AppPreferencesProvider::change(AppSettings::Changes changes, QString key,
                                             bool value) {
    settings_ = settings_.copyWith(changes);
    emit changed();
    // Before the load has opened the store this waits for it; the change is not lost.
    kv::PreferencesStore* store = co_await prefs();
    co_await store->setBool(key, value);
}

QCoro::Task<> AppPreferencesProvider::toggleDataSavingMode(bool value) {
    return change({.isDataSavingMode = value}, QString::fromLatin1(kDataSavingKey), value);
}

QCoro::Task<> AppPreferencesProvider::toggleAutoPlayNextEpisode(bool value) {
    return change({.isAutoPlayNextEpisode = value}, QString::fromLatin1(kAutoPlayKey), value);
}

QCoro::Task<> AppPreferencesProvider::toggleNotificationsEnabled(bool value) {
    return change({.isNotificationsEnabled = value}, QString::fromLatin1(kNotificationsKey), value);
}

QCoro::Task<> AppPreferencesProvider::toggleParentalControlEnabled(bool value) {
    return change({.isParentalControlEnabled = value}, QString::fromLatin1(kParentalControlKey),
                  value);
}

QCoro::Task<> AppPreferencesProvider::setDownloadQuality(QualitySetting value) {
    // change() writes a bool, so this setter repeats its order of steps and stores the enum's name
    // as text, which qualitySettingFromString() turns back into a setting on the next load.
    settings_ = settings_.copyWith({.downloadQuality = value});
    emit changed();
    kv::PreferencesStore* store = co_await prefs();
    co_await store->setString(QString::fromLatin1(kDownloadQualityKey), QString(enumName(value)));
}

QCoro::Task<> AppPreferencesProvider::setStreamQuality(QualitySetting value) {
    settings_ = settings_.copyWith({.streamingQuality = value});
    emit changed();
    kv::PreferencesStore* store = co_await prefs();
    co_await store->setString(QString::fromLatin1(kStreamQualityKey), QString(enumName(value)));
}
