/*
 * Links route names and shell page ids to the widgets that show them, and resets navigation to the
 * role gate. One table, built on first use, holds a builder per name; `buildScreen` runs a builder
 * from it directly, while `onGenerateRoute` covers details names that carry a query. `gotoAppGate`
 * stands apart from the table: it finds the caller's navigator, decides whether a new gate would
 * change anything, and then replaces the whole stack.
 */
#include "app/routes/app_routes.h"

#include <QUrl>

#include "app/gates/app_gate.h"
#include "app/gates/dev_gate.h"
#include "app/screens/admin/analytics_screen/analytics_screen.h"
#include "app/screens/admin/collection_upload/collection_upload_screen.h"
#include "app/screens/admin/movie_upload/movie_upload_screen.h"
#include "app/screens/admin/series_upload/series_upload_screen.h"
#include "app/screens/admin/support_screen/support_screen.h"
#include "app/screens/admin/upload/upload_screen.h"
#include "app/screens/app/login/login_screen.h"
#include "app/screens/app/onboarding/onboarding_welcome_screen.h"
#include "app/screens/app/sign_up/signup_screen.h"
#include "app/screens/app/splash/splash_screen.h"
#include "app/screens/owner/analytics_screen/analytics_screen.h"
#include "app/screens/owner/management_screen/management_screen.h"
#include "app/screens/owner/settings_screen/settings_screen.h"
#include "app/screens/viewer/collection_details/collection_details_screen.h"
#include "app/screens/viewer/collections/collections_screen.h"
#include "app/screens/viewer/home/home_screen.h"
#include "app/screens/viewer/movie_details/movie_details_screen.h"
#include "app/screens/viewer/movies/movies_screen.h"
#include "app/screens/viewer/payment/payment_screen.h"
#include "app/screens/viewer/profile/profile_screen.h"
#include "app/screens/viewer/search/search_screen.h"
#include "app/screens/viewer/series/series_screen.h"
#include "app/screens/viewer/series_details/series_details_screen.h"
#include "app/screens/viewer/video_player/video_player_screen.h"
#include "platform/async/async.h"
#include "platform/log/log.h"
#include "toolkit/ui/navigation/navigator.h"
#include "toolkit/ui/navigation/page_route.h"

namespace AppRoutes {

namespace {

// Makes a builder that ignores the route settings, so `Screen` must be a QWidget that can be
// constructed without arguments. Each call of the builder makes a new widget, which the caller
// owns.
template <typename Screen>
kv::ScreenBuilder screen() {
    return [](const kv::RouteSettings&) -> std::unique_ptr<QWidget> {
        return std::make_unique<Screen>();
    };
}

// The login entry calls `makeLoginScreen`, so the named route and other callers of that function
// get the same widget.
kv::RouteTable buildTable() {
    // clang-format off
    return kv::RouteTable{
        {QStringLiteral("/dev"), screen<DevGate>()},
        {QStringLiteral("/splash-screen"), screen<SplashScreen>()},
        {QStringLiteral("/signup-screen"), screen<SignupScreen>()},
        {QStringLiteral("/onboarding-welcome-screen"), screen<OnboardingWelcomeScreen>()},
        {QStringLiteral("/login-screen"), [](const kv::RouteSettings&) { return makeLoginScreen(); }},
        {QStringLiteral("/home-screen"), screen<HomeScreen>()},
        {QStringLiteral("/search-screen"), screen<SearchScreen>()},
        {QStringLiteral("/movie-details-screen"), screen<MovieDetailsScreen>()},
        {QStringLiteral("/series-details-screen"), screen<SeriesDetailsScreen>()},
        {QStringLiteral("/video-player-screen"), screen<VideoPlayerScreen>()},
        {QStringLiteral("/profile-screen"), screen<ProfileScreen>()},
        {QStringLiteral("/payment-screen"), screen<PaymentScreen>()},
        {QStringLiteral("/collections-screen"), screen<CollectionsScreen>()},
        {QStringLiteral("/collection-details-screen"), screen<CollectionDetailsScreen>()},
        {QStringLiteral("/series-screen"), screen<SeriesScreen>()},
        {QStringLiteral("/movies-screen"), screen<MoviesScreen>()},
        {QStringLiteral("/admin-upload-screen"), screen<UploadScreen>()},
        {QStringLiteral("/movie-upload-screen"), screen<MovieUploadScreen>()},
        {QStringLiteral("/series-upload-screen"), screen<SeriesUploadScreen>()},
        {QStringLiteral("/collection-upload-screen"), screen<CollectionUploadScreen>()},
        {QStringLiteral("/analytics-insights-screen"), screen<admin::AnalyticsScreen>()},
    };
    // clang-format on
}

}  // namespace

const kv::RouteTable& routes() {
    // A function-local static is built once, on the first call, even if several threads arrive
    // together. The reference, and the builder pointers found through it, stay usable afterwards.
    static const kv::RouteTable table = buildTable();
    return table;
}

std::unique_ptr<QWidget> makeLoginScreen() {
    return std::make_unique<LoginScreen>();
}

std::unique_ptr<QWidget> makeAppGate() {
    return std::make_unique<AppGate>();
}

std::unique_ptr<kv::Route> onGenerateRoute(const kv::RouteSettings& settings) {
    if (settings.name.isEmpty()) return nullptr;
    // Only the path decides; the query is kept in the name and read by nobody.
    const QString path = QUrl(settings.name).path();
    kv::ScreenBuilder builder;
    // For "/movie-details-screen?id=7" the path is "/movie-details-screen", so the first branch is
    // taken; comparing the full name would miss it.
    if (path == QLatin1String("/movie-details-screen")) {
        builder = screen<MovieDetailsScreen>();
    } else if (path == QLatin1String("/series-details-screen")) {
        builder = screen<SeriesDetailsScreen>();
    } else if (path == QLatin1String("/collection-details-screen")) {
        builder = screen<CollectionDetailsScreen>();
    } else {
        // The other names get no such leniency: "/home-screen?x=1" gives null here although the
        // table holds "/home-screen".
        return nullptr;
    }
    return std::make_unique<kv::PageRoute>(std::move(builder), settings);
}

std::unique_ptr<QWidget> buildShellPage(ShellPage page) {
    // There is no default case, so a compiler can warn when a new page is left out. The null below
    // is reached only by a value outside the four enumerators.
    switch (page) {
        case ShellPage::adminSupport:
            return std::make_unique<admin::SupportScreen>();
        case ShellPage::ownerAnalytics:
            return std::make_unique<owner::AnalyticsScreen>();
        case ShellPage::ownerManagement:
            return std::make_unique<owner::ManagementScreen>();
        case ShellPage::ownerSettings:
            return std::make_unique<owner::SettingsScreen>();
    }
    return nullptr;
}

std::unique_ptr<QWidget> buildScreen(const QString& name) {
    const kv::ScreenBuilder* builder = routes().find(name);
    // The builder receives the name and otherwise empty settings.
    return builder ? (*builder)(kv::RouteSettings{name, {}}) : nullptr;
}

void gotoAppGate(QWidget* context) {
    kv::Navigator* navigator = kv::Navigator::of(context);
    if (!navigator) {
        kv::log(QStringLiteral("gotoAppGate: no navigator above the caller"));
        return;
    }
    const QList<kv::Route*> stack = navigator->routes();
    // The repeat check applies only to a lone route. With anything stacked on it, the stack is
    // replaced even if a gate lies at the bottom. The cast gives null when the content is not an
    // AppGate, and then the replacement goes ahead too.
    if (stack.size() == 1) {
        auto* gate = qobject_cast<AppGate*>(stack.first()->content());
        if (gate && gate->wouldRepeatLogin()) {
            kv::log(
                QStringLiteral("Gate: still no usable user record for the signed-in "
                               "account; staying on the login screen"));
            return;
        }
    }
    auto route = std::make_unique<kv::PageRoute>(
        [](const kv::RouteSettings&) -> std::unique_ptr<QWidget> { return makeAppGate(); });
    // `noRoute` is the predicate that lets no old route stay. The navigation is asynchronous and
    // detached, so this function returns without waiting for it; the label identifies the work.
    kv::detach(QStringLiteral("gotoAppGate"),
               navigator->pushAndRemoveUntil(std::move(route), kv::Navigator::noRoute()));
}

}  // namespace AppRoutes
