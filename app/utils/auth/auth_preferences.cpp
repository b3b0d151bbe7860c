/*
 * Reads and writes the remembered e-mail and the onboarding flag in the preferences store. Each
 * function first resolves its store through storeOr, then awaits the store's own operation. Three
 * of them log errors and carry on, while hasSeenOnboarding lets them reach its caller.
 */
#include "app/utils/auth/auth_preferences.h"

#include "platform/async/async.h"
#include "platform/log/log.h"
#include "platform/prefs/preferences_store.h"

namespace {

// The pointer is borrowed: a given store must outlive the coroutine that uses it.
QCoro::Task<kv::PreferencesStore*> storeOr(kv::PreferencesStore* store) {
    if (store) co_return store;
    co_return co_await kv::PreferencesStore::getInstance();
}

}  // namespace

namespace AuthPreferences {

QCoro::Task<std::optional<QString>> _loadSavedEmail(kv::PreferencesStore* store) {
    std::optional<QString> saved;
    try {
        kv::PreferencesStore* prefs = co_await storeOr(store);
        saved = prefs->getString(QString::fromLatin1(kSavedEmailKey));
    } catch (...) {
        kv::log(QStringLiteral("Could not load saved email: ") +
                kv::describeException(std::current_exception()));
    }
    // An empty stored text counts as absent, so callers need no second check.
    if (saved && saved->isEmpty()) saved.reset();
    co_return saved;
}

QCoro::Task<> _persistRememberedEmail(kv::PreferencesStore* store, std::optional<QString> email) {
    try {
        kv::PreferencesStore* prefs = co_await storeOr(store);
        const QString key = QString::fromLatin1(kSavedEmailKey);
        // Both no e-mail and an empty one erase the earlier address, so it is not offered again.
        if (email && !email->isEmpty()) {
            co_await prefs->setString(key, *email);
        } else {
            co_await prefs->remove(key);
        }
    } catch (...) {
        kv::log(QStringLiteral("Failed to persist saved email: ") +
                kv::describeException(std::current_exception()));
    }
}

QCoro::Task<> _markOnboardingComplete(kv::PreferencesStore* store) {
    try {
        kv::PreferencesStore* prefs = co_await storeOr(store);
        co_await prefs->setBool(QString::fromLatin1(kHasSeenOnboardingKey), true);
    } catch (...) {
        kv::log(QStringLiteral("Failed to mark onboarding complete: ") +
                kv::describeException(std::current_exception()));
    }
}

// There is no catch here, so the caller must be ready for a failing store as well as a wrong type.
QCoro::Task<bool> hasSeenOnboarding(kv::PreferencesStore* store) {
    kv::PreferencesStore* prefs = co_await storeOr(store);
    co_return prefs->getBool(QString::fromLatin1(kHasSeenOnboardingKey)).value_or(false);
}

}  // namespace AuthPreferences
