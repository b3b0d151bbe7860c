#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/core/screen_context.h"
#include "platform/firebase/auth/auth_user.h"

// What every successful sign-in or sign-up runs: a catalogue reload from the boxes (not
// waited for), "Login successful!" or "Account created successfully!", the user's record and
// the library sync side by side, then the role gate in place of the whole route stack.
class AuthHelper {
public:
    using BusyFunction = std::function<void(bool busy)>;
    using SignInFunction = std::function<QCoro::Task<std::optional<kv::firebase::AuthUser>>()>;

    // A social sign-in started from `screen`: busy on, the sign-in, then for a user the
    // onboarding mark and the post-auth flow together; no user ends quietly, unless the
    // platform has no Google sign-in, which the user is told. A failure is
    // logged as "<logLabel>: <error>" and shown as "<messagePrefix>: <error>". Busy off last.
    static QCoro::Task<> runSocialSignIn(QPointer<QWidget> screen, SignInFunction signIn,
                                         BusyFunction setBusy, bool isSignup, ScreenContext& app,
                                         QString logLabel, QString messagePrefix);

    // Completes when the flow has ended and never fails: a failure is logged and shown
    // ("Post-authentication failed: <error>"), and nothing navigates. `setBusy` is called
    // with true first and with false last, also when `context` went away meanwhile. Nothing
    // of `app` is touched after a wait once its scope is gone.
    static QCoro::Task<> performPostAuthFlow(QPointer<QWidget> context, kv::firebase::AuthUser user,
                                             BusyFunction setBusy, bool isSignup = false,
                                             ScreenContext& app = ScreenContext::current());

    // Schedules, right after the current step, the three catalogue holders' reload from
    // their boxes (started together) when `context` is still mounted; returns at once.
    static void _refreshDataContext(QPointer<QWidget> context, ScreenContext& app);
};
