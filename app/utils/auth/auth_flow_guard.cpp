/*
 * Holds a process-wide count of running sign-ins and the set of user ids already continued;
 * nothing locks them, so calls belong on one thread.
 */
#include "app/utils/auth/auth_flow_guard.h"

AuthFlowGuard::SignIn::SignIn() {
    // A count, not a flag: when one of two overlapping sign-ins ends, 1 remains.
    ++active();
    // An explicit sign-in is the user's own request: it may be continued again.
    continued().clear();
}

AuthFlowGuard::SignIn::~SignIn() {
    --active();
}

bool AuthFlowGuard::signInInProgress() {
    return active() > 0;
}

void AuthFlowGuard::recordFlow(const QString& uid) {
    continued().insert(uid);
}

bool AuthFlowGuard::mayContinueAutomatically(const QString& uid) {
    return !signInInProgress() && !continued().contains(uid);
}

void AuthFlowGuard::resetForTests() {
    active() = 0;
    continued().clear();
}

int& AuthFlowGuard::active() {
    static int count = 0;
    return count;
}

QSet<QString>& AuthFlowGuard::continued() {
    static QSet<QString> uids;
    return uids;
}
