#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "platform/firebase/core/subscription.h"

class AppScope;

namespace kv {
class Messenger;
class Navigator;
}  // namespace kv

// The root view: the app's navigator (the named routes, the details-route rule, the initial
// route "/splash-screen") under one app-wide messenger, in the theme that AppThemeProvider
// holds. After its first frame it starts the app-wide sync duties once (_initSync), and the
// UI stall probe when the environment asks for it (app/core/ui_stall_probe.h).
//
// When the registered authentication ends a remembered sign-in because its credential is no
// longer accepted, every route gives way to "/login-screen" (during start-up the splash
// screen goes there itself) and the messenger says why (kSessionExpiredMessage).
//
// It owns the app-lifetime scope and destroys every view before it.
class KorvaneApp : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kTitle = "Korvane";
    static constexpr const char* kInitialRoute = "/splash-screen";
    static constexpr const char* kLoginRoute = "/login-screen";
    static constexpr const char* kSessionExpiredMessage =
        "Your session has expired. Please sign in again.";

    // What runs after the first frame; _initSync unless a test says otherwise.
    using InitSync = std::function<void(AppScope& scope)>;

    explicit KorvaneApp(std::unique_ptr<AppScope> scope, InitSync initSync = {},
                        QWidget* parent = nullptr);
    ~KorvaneApp() override;

    [[nodiscard]] kv::Navigator* navigator() const { return navigator_; }
    [[nodiscard]] kv::Messenger* messenger() const { return messenger_.get(); }
    [[nodiscard]] AppScope& scope() const { return *scope_; }

    // Attaches the push-triggered re-syncs and runs a full library sync, neither waited for.
    static void _initSync(AppScope& scope);

private:
    void applyTheme();
    void onSessionExpired();
    void showSessionExpired();
    // The splash screen is still the first route.
    [[nodiscard]] bool startingUp() const;

    std::unique_ptr<AppScope> scope_;
    kv::Navigator* navigator_;
    std::unique_ptr<kv::Messenger> messenger_;
    kv::firebase::Subscription sessionWatch_;
    // Holds the expiry message until start-up has left the splash screen.
    QMetaObject::Connection sessionMessageWait_;
};
