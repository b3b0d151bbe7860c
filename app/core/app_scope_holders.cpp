// The app's holders and how each is made: over the services of the scope's screen context,
// which are the process's own unless a test set its own.

#include <QPointer>
#include <optional>

#include "app/core/app_scope.h"
#include "app/core/screen_context.h"
#include "app/providers/catalogue/app_metadata_provider.h"
#include "app/providers/catalogue/search_provider.h"
#include "app/providers/posters/collections_provider.h"
#include "app/providers/posters/movies_provider.h"
#include "app/providers/posters/series_provider.h"
#include "app/providers/ui/app_theme_provider.h"
#include "app/providers/uploads/upload_draft_provider.h"
#include "app/providers/user/payment_follower.h"
#include "app/providers/user/user_media_metadata_provider.h"
#include "app/providers/user/user_media_views_provider.h"
#include "app/providers/user/user_provider.h"
#include "app/providers/user/user_purchases_provider.h"
#include "platform/async/async.h"

namespace {

// Both flushes run at once; each ends when its own saves have.
QCoro::Task<> flushBoth(QPointer<UserPurchasesProvider> purchases,
                        QPointer<UserMediaMetadataProvider> metadata) {
    std::optional<QCoro::Task<>> first;
    std::optional<QCoro::Task<>> second;
    if (purchases) first = purchases->flushSaves();
    if (metadata) second = metadata->flushSaves();
    if (first) co_await std::move(*first);
    if (second) co_await std::move(*second);
}

// A holder over the scope's box store.
template <typename T>
std::unique_ptr<T> overBoxes(AppScope& scope) {
    return std::make_unique<T>(scope.context().boxes());
}

// A collection's movies are mostly records of the movies holder too: whichever of the two
// holders is made second ties them, so that the collections keep those texts once.
std::unique_ptr<MoviesProvider> makeMovies(AppScope& scope) {
    auto movies = overBoxes<MoviesProvider>(scope);
    if (CollectionsProvider* collections = scope.existing<CollectionsProvider>())
        collections->shareTextsWith(*movies);
    return movies;
}

std::unique_ptr<CollectionsProvider> makeCollections(AppScope& scope) {
    auto collections = overBoxes<CollectionsProvider>(scope);
    if (const MoviesProvider* movies = scope.existing<MoviesProvider>())
        collections->shareTextsWith(*movies);
    return collections;
}

std::unique_ptr<UserProvider> makeUser(AppScope& scope) {
    ScreenContext::Services& services = scope.context().services();
    return std::make_unique<UserProvider>(scope.context().boxes(), FirestoreService(),
                                          services.connectivity, services.authentication);
}

std::unique_ptr<AppThemeProvider> makeTheme(AppScope& scope) {
    return std::make_unique<AppThemeProvider>(scope.context().services().prefs);
}

std::unique_ptr<AppMetadataProvider> makeMetadata(AppScope& scope) {
    auto holder = std::make_unique<AppMetadataProvider>(scope.context().boxes());
    kv::detach(QStringLiteral("AppMetadataProvider.init"), holder->init());
    return holder;
}

// The derived holders look their sources up in argument order, which makes them in that
// order when they do not exist yet.
std::unique_ptr<SearchProvider> makeSearch(AppScope& scope) {
    CollectionsProvider& collections = scope.get<CollectionsProvider>();
    MoviesProvider& movies = scope.get<MoviesProvider>();
    SeriesProvider& series = scope.get<SeriesProvider>();
    return std::make_unique<SearchProvider>(collections, movies, series,
                                            scope.context().services().prefs);
}

std::unique_ptr<UserMediaViewsProvider> makeMediaViews(AppScope& scope) {
    CollectionsProvider& collections = scope.get<CollectionsProvider>();
    UserMediaMetadataProvider& metadata = scope.get<UserMediaMetadataProvider>();
    MoviesProvider& movies = scope.get<MoviesProvider>();
    SeriesProvider& series = scope.get<SeriesProvider>();
    return std::make_unique<UserMediaViewsProvider>(collections, metadata, movies, series);
}

// Made when the payment screen first asks; it needs the two holders a success changes.
std::unique_ptr<PaymentFollower> makePaymentFollower(AppScope& scope) {
    UserProvider& users = scope.get<UserProvider>();
    UserPurchasesProvider& purchases = scope.get<UserPurchasesProvider>();
    const ScreenContext::Services& services = scope.context().services();
    PaymentFollower::Options options;
    options.auth = services.authentication;
    options.payments.paymentUrl = services.paymentUrl;
    if (services.paymentPollInterval.count() > 0)
        options.payments.pollInterval = services.paymentPollInterval;
    if (services.paymentFollowLimit.count() > 0) options.timeLimit = services.paymentFollowLimit;
    return std::make_unique<PaymentFollower>(users, purchases, std::move(options));
}

}  // namespace

void AppScope::registerAppHolders() {
    setFactory<AppMetadataProvider>(makeMetadata);
    setFactory<UserProvider>(makeUser);
    setFactory<UserMediaMetadataProvider>(overBoxes<UserMediaMetadataProvider>);
    setFactory<UserPurchasesProvider>(overBoxes<UserPurchasesProvider>);
    setFactory<AppThemeProvider>(makeTheme);
    setFactory<MoviesProvider>(makeMovies);
    setFactory<SeriesProvider>(overBoxes<SeriesProvider>);
    setFactory<CollectionsProvider>(makeCollections);
    setFactory<SearchProvider>(makeSearch);
    setFactory<UserMediaViewsProvider>(makeMediaViews);
    setFactory<PaymentFollower>(makePaymentFollower);
    setFactory<UploadDraftProvider>(overBoxes<UploadDraftProvider>);
}

QCoro::Task<bool> AppScope::flushUserSaves(std::chrono::milliseconds limit) {
    auto flushTask = kv::withTimeout(
        flushBoth(existing<UserPurchasesProvider>(), existing<UserMediaMetadataProvider>()), limit);
    co_return co_await std::move(flushTask);
}
