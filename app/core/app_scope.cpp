#include "app/core/app_scope.h"

#include <QPointer>

#include "app/core/screen_context.h"
#include "app/providers/catalogue/search_provider.h"
#include "platform/async/async.h"
#include "platform/log/log.h"
#include "platform/prefs/preferences_store.h"

namespace {

AppScope* g_current = nullptr;

// create() over a store that is already open finishes within the call; the stand-by holder
// is made that way, so it is there before any view asks.
QCoro::Task<> createInto(std::unique_ptr<AppPreferencesProvider>& out,
                         kv::PreferencesStore* store) {
    out = co_await AppPreferencesProvider::create(store);
}

// The fields a setter of the stand-by holder touched, found by comparing each notified
// value with the one before.
enum Touched : unsigned {
    kDataSaving = 1,
    kAutoPlay = 2,
    kNotifications = 4,
    kParentalControl = 8,
    kDownloadQuality = 16,
    kStreamQuality = 32,
};

unsigned touchedFields(const AppSettings& before, const AppSettings& after) {
    unsigned touched = 0;
    if (before.isDataSavingMode != after.isDataSavingMode) touched |= kDataSaving;
    if (before.isAutoPlayNextEpisode != after.isAutoPlayNextEpisode) touched |= kAutoPlay;
    if (before.isNotificationsEnabled != after.isNotificationsEnabled) touched |= kNotifications;
    if (before.isParentalControlEnabled != after.isParentalControlEnabled)
        touched |= kParentalControl;
    if (before.downloadQuality != after.downloadQuality) touched |= kDownloadQuality;
    if (before.streamingQuality != after.streamingQuality) touched |= kStreamQuality;
    return touched;
}

// Replays on `loaded` what was changed on the stand-by holder before it arrived.
void carryOver(unsigned touched, const AppSettings& value, AppPreferencesProvider& loaded) {
    const auto replay = [](const char* what, QCoro::Task<> task) {
        kv::detach(QStringLiteral("carry over %1").arg(QLatin1String(what)), std::move(task));
    };
    if (touched & kDataSaving)
        replay("data saving", loaded.toggleDataSavingMode(value.isDataSavingMode));
    if (touched & kAutoPlay)
        replay("auto-play", loaded.toggleAutoPlayNextEpisode(value.isAutoPlayNextEpisode));
    if (touched & kNotifications)
        replay("notifications", loaded.toggleNotificationsEnabled(value.isNotificationsEnabled));
    if (touched & kParentalControl)
        replay("parental control",
               loaded.toggleParentalControlEnabled(value.isParentalControlEnabled));
    if (touched & kDownloadQuality)
        replay("download quality", loaded.setDownloadQuality(value.downloadQuality));
    if (touched & kStreamQuality)
        replay("stream quality", loaded.setStreamQuality(value.streamingQuality));
}

}  // namespace

AppScope::AppScope(const Configure& configure, QObject* parent) : QObject(parent) {
    if (g_current) throw std::logic_error("AppScope: a scope exists already");
    g_current = this;
    context_ = std::make_unique<ScreenContext>(*this);
    registerAppHolders();
    preferencesFactory_ = [this] {
        return AppPreferencesProvider::create(context_->services().prefs);
    };
    if (configure) configure(*this);
    makeStandByPreferences();
    // The eager holders: the search holder (which makes the three catalogue holders it
    // reads) and the loading of the preferences.
    (void)get<SearchProvider>();
    kv::detach(QStringLiteral("AppPreferencesProvider.create"), loadPreferences());
}

AppScope::~AppScope() {
    destroying_ = true;
    disconnect(preferencesConnection_);
    for (auto it = order_.rbegin(); it != order_.rend(); ++it) entries_[*it].instance.reset();
    loaded_.reset();
    standBy_.reset();
    if (g_current == this) g_current = nullptr;
}

AppScope& AppScope::current() {
    if (!g_current) throw std::logic_error("AppScope: no scope exists");
    return *g_current;
}

AppScope* AppScope::currentOrNull() {
    return g_current;
}

QObject* AppScope::make(std::type_index type) {
    if (destroying_) throw std::logic_error("AppScope: looked up while the scope is destroyed");
    auto found = entries_.find(type);
    if (found == entries_.end() || !found->second.make)
        throw std::logic_error(std::string("AppScope: no holder of type ") + type.name());
    // References to the map's elements survive the insertions a factory's look-ups make.
    Entry& entry = found->second;
    if (entry.instance) return entry.instance.get();
    if (entry.making)
        throw std::logic_error(std::string("AppScope: holder needs itself: ") + type.name());
    entry.making = true;
    std::unique_ptr<QObject> made;
    try {
        made = entry.make(*this);
    } catch (...) {
        entry.making = false;
        throw;
    }
    entry.making = false;
    entry.instance = std::move(made);
    order_.push_back(type);
    return entry.instance.get();
}

void AppScope::makeStandByPreferences() {
    // The stand-by holder has no store of the user's: what it writes goes to a throwaway
    // file and is replayed on the loaded holder.
    const QString file = standByFolder_.isValid()
                             ? standByFolder_.filePath(QStringLiteral("preferences.json"))
                             : QString();
    standByStore_ = std::make_unique<kv::PreferencesStore>(file);
    (void)createInto(standBy_, standByStore_.get());
    if (!standBy_) throw std::logic_error("AppScope: the stand-by preferences did not open");
    current_ = standBy_.get();
    standBySeen_ = standBy_->settings();
    preferencesConnection_ = connect(current_, &AppPreferencesProvider::changed, this, [this] {
        standByTouched_ |= touchedFields(standBySeen_, standBy_->settings());
        standBySeen_ = standBy_->settings();
        emit preferencesChanged();
    });
}

QCoro::Task<> AppScope::loadPreferences() {
    QPointer<AppScope> self(this);
    auto task = preferencesFactory_();
    std::unique_ptr<AppPreferencesProvider> loaded = co_await std::move(task);
    if (!self || !loaded) co_return;
    self->installLoadedPreferences(std::move(loaded));
}

void AppScope::installLoadedPreferences(std::unique_ptr<AppPreferencesProvider> loaded) {
    disconnect(preferencesConnection_);
    loaded_ = std::move(loaded);
    // The stand-by holder stays alive: a view may still hold it until it re-reads.
    current_ = loaded_.get();
    preferencesConnection_ =
        connect(current_, &AppPreferencesProvider::changed, this, &AppScope::preferencesChanged);
    emit preferencesChanged();
    carryOver(standByTouched_, standBy_->settings(), *loaded_);
}
