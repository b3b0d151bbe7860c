#pragma once

#include <QSet>
#include <QString>

// Keeps one sign-in to one post-auth flow, process-wide.
//
// - A sign-in handler (a button, the password's Enter, the TV keyboard) holds a SignIn for
//   as long as it runs: meanwhile no authentication-state listener starts a flow, so a
//   covered screen cannot run a second one for a sign-in made above it.
// - Every post-auth flow records its user's id. A listener continues a user automatically
//   only when no flow has run for that id since the last sign-in was started. So a role
//   gate that sends a signed-in user back to the login screen (no record, banned, inactive)
//   gets no endless round of flows: the user stays on the login screen until they sign in.
class AuthFlowGuard {
public:
    class [[nodiscard]] SignIn {
    public:
        SignIn();
        ~SignIn();
        SignIn(const SignIn&) = delete;
        SignIn& operator=(const SignIn&) = delete;
    };

    [[nodiscard]] static bool signInInProgress();
    // Called by the post-auth flow for the user it continues.
    static void recordFlow(const QString& uid);
    // Whether an authentication-state listener may start a flow for `uid` now.
    [[nodiscard]] static bool mayContinueAutomatically(const QString& uid);

    // Tests start from a clean process state.
    static void resetForTests();

private:
    static int& active();
    static QSet<QString>& continued();
};
