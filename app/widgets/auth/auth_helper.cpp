/*
 * Carries a sign-in from the provider's request to the app gate, as coroutines on the Qt event
 * loop. runSocialSignIn awaits the request and hands a returned user to performPostAuthFlow, which
 * schedules the catalogue reload, awaits the user's record and the library sync, and then
 * navigates. Widgets and the scope can go away during a wait, so they are held as QPointer and
 * tested again before use. Failures end here as a log line and, while the widget is still mounted,
 * a snack bar.
 */
#include "app/widgets/auth/auth_helper.h"

#include <QTimer>
#include <stdexcept>

#include "app/providers/catalogue/app_metadata_provider.h"
#include "app/providers/posters/collections_provider.h"
#include "app/providers/posters/movies_provider.h"
#include "app/providers/posters/series_provider.h"
#include "app/providers/user/user_provider.h"
#include "app/services/firebase_service.h"
#include "app/services/sync_manager.h"
#include "app/utils/auth/auth_flow_guard.h"
#include "app/utils/auth/auth_preferences.h"
#include "app/widgets/auth/auth_snack_bars.h"
#include "platform/async/async.h"
#include "platform/log/log.h"
#include "toolkit/ui/navigation/mounted.h"

namespace {

const QString kGoogleUnavailable = QStringLiteral(
    "Google sign-in is not available on this device. Please use your email and "
    "password.");

// Callers ask again after a wait: an answer from before a co_await says nothing about the widget
// afterwards.
bool mounted(const QPointer<QWidget>& context) {
    return kv::Mounted::isMounted(context.data());
}

QCoro::Task<> reloadCatalogue(QPointer<MoviesProvider> movies, QPointer<SeriesProvider> series,
                              QPointer<CollectionsProvider> collections) {
    try {
        // Started together, then awaited one by one: QCoro has no when-all.
        std::optional<QCoro::Task<>> m, s, c;
        // A holder destroyed between scheduling and this point is skipped. If one load throws, the
        // loads after it are not awaited and the error is logged instead of the completion line.
        if (movies) m.emplace(movies->loadFromCache());
        if (series) s.emplace(series->loadFromCache());
        if (collections) c.emplace(collections->loadFromCache());
        if (m) co_await std::move(*m);
        if (s) co_await std::move(*s);
        if (c) co_await std::move(*c);
        kv::log(QStringLiteral("✅ Background data refresh complete"));
    } catch (...) {
        kv::log(QStringLiteral("⚠️ Background refresh error: ") +
                kv::describeException(std::current_exception()));
    }
}

QCoro::Task<> resolveUser(UserProvider& user, QString uid) {
    auto resolving = user.resolveUser(std::move(uid));
    (void)co_await std::move(resolving);
}

QCoro::Task<> syncLibrary(SyncManager& sync, AppMetadataProvider& metadata) {
    auto syncing = sync.performLibrarySync(metadata);
    co_await std::move(syncing);
}

}  // namespace

void AuthHelper::_refreshDataContext(QPointer<QWidget> context, ScreenContext& app) {
    if (!mounted(context)) return;
    // The holders are looked up now, while `app` is at hand; the timer's callback captures only
    // these guarded pointers and so never touches `app`.
    QPointer<MoviesProvider> movies(&app.holder<MoviesProvider>());
    QPointer<SeriesProvider> series(&app.holder<SeriesProvider>());
    QPointer<CollectionsProvider> collections(&app.holder<CollectionsProvider>());
    QTimer::singleShot(0, [movies, series, collections] {
        kv::detach(QStringLiteral("catalogue reload"),
                   reloadCatalogue(movies, series, collections));
    });
}

QCoro::Task<> AuthHelper::performPostAuthFlow(QPointer<QWidget> context,
                                              kv::firebase::AuthUser user, BusyFunction setBusy,
                                              bool isSignup, ScreenContext& app) {
    // QCoro tasks start eagerly, so this has run by the time the caller receives the task, before
    // any wait.
    AuthFlowGuard::recordFlow(user.uid);
    // `app` is a plain reference and can't tell whether it is still valid; this pointer turns null
    // with the scope and is tested before navigating.
    const QPointer<AppScope> scope(&app.scope());
    // An empty `setBusy` is allowed in this method; calling an empty std::function directly would
    // throw.
    auto busy = [&setBusy](bool value) {
        if (setBusy) setBusy(value);
    };
    busy(true);
    std::exception_ptr failure;
    try {
        _refreshDataContext(context, app);
        if (mounted(context)) {
            AuthSnackBars::show(
                context,
                AuthSnackBars::success(isSignup ? QStringLiteral("Account created successfully!")
                                                : QStringLiteral("Login successful!")));
            // The record and the sync side by side; a running sync is joined.
            auto record = resolveUser(app.holder<UserProvider>(), user.uid);
            auto library = syncLibrary(app.sync(), app.holder<AppMetadataProvider>());
            // Holds the record's failure so that the sync is still awaited to its end. If only the
            // record fails, its error is rethrown after the sync; if both fail, the sync's
            // exception leaves first and is the one reported.
            std::exception_ptr first;
            try {
                co_await std::move(record);
            } catch (...) {
                first = std::current_exception();
            }
            co_await std::move(library);
            if (first) std::rethrow_exception(first);
            // Reached only when both tasks succeeded. The scope is tested before `app` is used.
            if (scope && mounted(context)) app.gotoAppGate(context);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        const QString error = kv::describeException(failure);
        kv::log(QStringLiteral("Error in post-auth flow: ") + error);
        if (mounted(context)) {
            try {
                AuthSnackBars::show(
                    context,
                    AuthSnackBars::error(QStringLiteral("Post-authentication failed: ") + error));
            } catch (...) {
                // An exception from showing the bar would skip the last busy(false), so busy is
                // cleared here before it goes on to the awaiter.
                busy(false);
                throw;
            }
        }
    }
    busy(false);
}

QCoro::Task<> AuthHelper::runSocialSignIn(QPointer<QWidget> screen, SignInFunction signIn,
                                          BusyFunction setBusy, bool isSignup, ScreenContext& app,
                                          QString logLabel, QString messagePrefix) {
    // Lives in the coroutine's frame, so it spans the whole run, the post-auth flow included.
    const AuthFlowGuard::SignIn signingIn;
    // Must be callable here, unlike in performPostAuthFlow. A successful sign-in on a mounted
    // screen calls it with true, true, false, false, because the flow switches busy itself; the
    // callback should set a state, not count calls.
    setBusy(true);
    try {
        auto request = signIn();
        const std::optional<kv::firebase::AuthUser> user = co_await std::move(request);
        if (!user && mounted(screen) && !app.firebase().isGoogleSignInAvailable()) {
            // Pressing the button must not look like nothing happened.
            AuthSnackBars::show(screen.data(), AuthSnackBars::notice(kGoogleUnavailable));
        }
        if (user && mounted(screen)) {
            auto mark = AuthPreferences::_markOnboardingComplete(&app.prefs());
            // Both tasks are already running before the first is awaited.
            auto flow = performPostAuthFlow(screen, *user, setBusy, isSignup, app);
            co_await std::move(mark);
            co_await std::move(flow);
        }
    } catch (...) {
        const QString error = kv::describeException(std::current_exception());
        kv::log(logLabel + QStringLiteral(": ") + error);
        if (mounted(screen))
            AuthSnackBars::show(screen.data(),
                                AuthSnackBars::error(messagePrefix + QStringLiteral(": ") + error));
    }
    // Called without a mounted test, so the callback itself has to cope with a screen that is
    // gone.
    setBusy(false);
}
