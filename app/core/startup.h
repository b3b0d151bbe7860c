#pragma once

// The app's start-up sequence: libmpv, the device flags, Firebase, the box store, the
// background sync tier, the ".env" configuration and Google sign-in, then the app-lifetime
// scope and the root view. Every step that may fail offline is guarded and logs one line,
// so the app always opens and the splash screen decides where to go.

#include <QCoroTask>
#include <QString>
#include <chrono>

#include "app/core/app_scope.h"
#include "app/core/korvane_app.h"

namespace korvane {

struct StartupOptions {
    // How long the Firebase initialisation, the token claims and the second Firebase
    // initialisation (inside the box store start-up) are waited for.
    std::chrono::milliseconds firebaseTimeout{5000};
    std::chrono::milliseconds tokenTimeout{3000};
    std::chrono::milliseconds fastInitTimeout{5000};
    // The ".env" configuration compiled into the app.
    QString envPath = QStringLiteral(":/.env");
    // Tests replace holders and the post-first-frame sync.
    AppScope::Configure configureScope{};
    KorvaneApp::InitSync initSync{};
};

// Runs the sequence once; completes when the root view has been handed to the engine.
QCoro::Task<> main(StartupOptions options = {});

// Logs whether a user is signed in to Firebase Authentication (never the token).
QCoro::Task<> printMyToken();

// Loads the ".env" file at `path` into the process's configuration. Throws when it cannot
// be read, is malformed, or holds no settings at all.
void loadDotEnv(const QString& path);

}  // namespace korvane
