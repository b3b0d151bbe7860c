#pragma once

// The app-lifetime scope: the twelve state holders every view looks up by type.
//
//   UserProvider& users = AppScope::current().get<UserProvider>();
//   AppScope::current().listen<UserProvider>(this, [this] { rebuild(); });
//
// A holder is made the first time it is looked up, except the eager ones (SearchProvider,
// and the start of AppPreferencesProvider::create), which the scope makes when it is built.
// A holder whose factory looks up others makes them first, so destruction in reverse order
// of creation never leaves a holder with a dangling source. Each holder exists once and
// lives as long as the scope. All on the UI thread.
//
// The preferences holder is the exception to "exists once": until create() completes the
// scope offers a stand-by holder with the default settings; then it offers the loaded one,
// to which whatever was changed on the stand-by is carried over, and tells its listeners.

#include <QCoroTask>
#include <QObject>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "app/providers/ui/app_preferences_provider.h"

class ScreenContext;
namespace kv {
class PreferencesStore;
}

class AppScope : public QObject {
    Q_OBJECT
public:
    template <typename T>
    using Factory = std::function<std::unique_ptr<T>(AppScope& scope)>;
    using PreferencesFactory =
        std::function<QCoro::Task<std::unique_ptr<AppPreferencesProvider>>()>;

    // What differs from the app's own holders (tests replace factories). Applied before the
    // eager holders are made.
    using Configure = std::function<void(AppScope& scope)>;

    // Registers the app's holders, lets `configure` replace any of them, then makes the
    // eager ones. Becomes the current scope while it lives.
    explicit AppScope(const Configure& configure = {}, QObject* parent = nullptr);
    // Destroys the holders in reverse order of creation.
    ~AppScope() override;

    AppScope(const AppScope&) = delete;
    AppScope& operator=(const AppScope&) = delete;

    // The scope views look holders up in. Throws std::logic_error when there is none.
    [[nodiscard]] static AppScope& current();
    [[nodiscard]] static AppScope* currentOrNull();

    // Replaces the way holder T is made; only before T exists.
    template <typename T>
    void setFactory(Factory<T> factory) {
        Entry& entry = entries_[typeid(T)];
        if (entry.instance) throw std::logic_error("AppScope: the holder exists already");
        entry.make = [factory = std::move(factory)](AppScope& scope) -> std::unique_ptr<QObject> {
            return factory(scope);
        };
    }
    void setPreferencesFactory(PreferencesFactory factory) {
        preferencesFactory_ = std::move(factory);
    }

    // Holder T, made now if it does not exist yet.
    template <typename T>
    T& get() {
        if constexpr (std::is_same_v<T, AppPreferencesProvider>) {
            return preferences();
        } else {
            return *static_cast<T*>(make(typeid(T)));
        }
    }
    // Holder T when it exists, else null; makes nothing.
    template <typename T>
    [[nodiscard]] T* existing() const {
        if constexpr (std::is_same_v<T, AppPreferencesProvider>) {
            return current_;
        } else {
            auto found = entries_.find(typeid(T));
            return found == entries_.end() ? nullptr
                                           : static_cast<T*>(found->second.instance.get());
        }
    }

    // Runs `onChange` whenever holder T notifies (made now if needed), while `context`
    // lives. For the preferences it also runs once when the loaded holder replaces the
    // stand-by one, and follows the loaded one from then on.
    template <typename T>
    QMetaObject::Connection listen(QObject* context, std::function<void()> onChange) {
        if constexpr (std::is_same_v<T, AppPreferencesProvider>) {
            return connect(this, &AppScope::preferencesChanged, context, std::move(onChange));
        } else {
            return connect(&get<T>(), &T::changed, context, std::move(onChange));
        }
    }

    // What screens shown in this scope use (screen_context.h); a test's configure step sets
    // its services.
    [[nodiscard]] ScreenContext& context() { return *context_; }

    // The preferences holder offered now.
    [[nodiscard]] AppPreferencesProvider& preferences() { return *current_; }
    [[nodiscard]] bool preferencesLoaded() const { return loaded_ != nullptr; }
    // How long a logout or the end of the program waits for the user's unsent changes.
    static constexpr std::chrono::milliseconds kUserSaveFlushLimit{4000};
    // Sends the per-user holders' pending saves now and waits for them, at most `limit`; a
    // holder not made yet has nothing to send. Whether every save ended in time.
    QCoro::Task<bool> flushUserSaves(std::chrono::milliseconds limit = kUserSaveFlushLimit);

    // Types of the holders made so far, in order of creation.
    [[nodiscard]] std::vector<std::type_index> creationOrder() const { return order_; }

signals:
    // The offered preferences holder notified, or another one took its place.
    void preferencesChanged();

private:
    struct Entry {
        std::function<std::unique_ptr<QObject>(AppScope&)> make;
        std::unique_ptr<QObject> instance;
        bool making = false;
    };

    void registerAppHolders();
    void makeStandByPreferences();
    QCoro::Task<> loadPreferences();
    void installLoadedPreferences(std::unique_ptr<AppPreferencesProvider> loaded);
    QObject* make(std::type_index type);

    std::unique_ptr<ScreenContext> context_;
    std::unordered_map<std::type_index, Entry> entries_;
    std::vector<std::type_index> order_;
    PreferencesFactory preferencesFactory_;
    QTemporaryDir standByFolder_;
    std::unique_ptr<kv::PreferencesStore> standByStore_;
    std::unique_ptr<AppPreferencesProvider> standBy_;
    std::unique_ptr<AppPreferencesProvider> loaded_;
    AppPreferencesProvider* current_ = nullptr;
    QMetaObject::Connection preferencesConnection_;
    AppSettings standBySeen_;
    unsigned standByTouched_ = 0;
    bool destroying_ = false;
};
