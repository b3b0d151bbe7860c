#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

namespace kv {
class PreferencesStore;
}

// The two preference keys of signing in, shared by the login and sign-up screens. The
// writes never fail their caller: a failure is logged and the sign-in goes on. A null store
// means the process's preferences store.
namespace AuthPreferences {

inline constexpr const char* kSavedEmailKey = "saved_email";
inline constexpr const char* kHasSeenOnboardingKey = "hasSeenOnboarding";

// "saved_email" when present and not empty; a wrongly typed value is logged and ignored.
QCoro::Task<std::optional<QString>> _loadSavedEmail(kv::PreferencesStore* store);
// Stores a present, non-empty e-mail under "saved_email"; otherwise removes the key.
QCoro::Task<> _persistRememberedEmail(kv::PreferencesStore* store, std::optional<QString> email);
// Stores true under "hasSeenOnboarding".
QCoro::Task<> _markOnboardingComplete(kv::PreferencesStore* store);
// "hasSeenOnboarding", false when absent; throws on a wrongly typed value.
QCoro::Task<bool> hasSeenOnboarding(kv::PreferencesStore* store);

}  // namespace AuthPreferences
