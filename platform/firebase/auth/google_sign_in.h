#pragma once

// Google sign-in as a platform plugin. The desktop registers none, so a lookup throws
// MissingPluginException; an implementation elsewhere provides this interface.

#include <QCoroTask>
#include <QString>
#include <optional>

namespace kv::firebase {

struct GoogleAccount {
    QString id;
    QString email;
    QString displayName;
    QString idToken;
};

class GoogleSignIn {
public:
    static constexpr const char* kInterfaceName = "Google Sign-In";
    virtual ~GoogleSignIn() = default;

    virtual QCoro::Task<void> initialize() = 0;
    // Nullopt when the user cancelled.
    virtual QCoro::Task<std::optional<GoogleAccount>> authenticate() = 0;
};

}  // namespace kv::firebase
