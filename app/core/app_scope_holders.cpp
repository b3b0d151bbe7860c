// The app's holders and how each is made.

#include "app/core/app_scope.h"
#include "app/providers/catalogue/app_metadata_provider.h"
#include "app/providers/catalogue/search_provider.h"
#include "app/providers/posters/collections_provider.h"
#include "app/providers/posters/movies_provider.h"
#include "app/providers/posters/series_provider.h"
#include "app/providers/ui/app_theme_provider.h"
#include "app/providers/user/user_media_metadata_provider.h"
#include "app/providers/user/user_media_views_provider.h"
#include "app/providers/user/user_provider.h"
#include "app/providers/user/user_purchases_provider.h"
#include "platform/async/async.h"

namespace {

template <typename T>
std::unique_ptr<T> construct(AppScope&) {
    return std::make_unique<T>();
}

std::unique_ptr<AppMetadataProvider> makeMetadata(AppScope&) {
    auto holder = std::make_unique<AppMetadataProvider>();
    kv::detach(QStringLiteral("AppMetadataProvider.init"), holder->init());
    return holder;
}

// The derived holders look their sources up in argument order, which makes them in that
// order when they do not exist yet.
std::unique_ptr<SearchProvider> makeSearch(AppScope& scope) {
    CollectionsProvider& collections = scope.get<CollectionsProvider>();
    MoviesProvider& movies = scope.get<MoviesProvider>();
    SeriesProvider& series = scope.get<SeriesProvider>();
    return std::make_unique<SearchProvider>(collections, movies, series);
}

std::unique_ptr<UserMediaViewsProvider> makeMediaViews(AppScope& scope) {
    CollectionsProvider& collections = scope.get<CollectionsProvider>();
    UserMediaMetadataProvider& metadata = scope.get<UserMediaMetadataProvider>();
    MoviesProvider& movies = scope.get<MoviesProvider>();
    SeriesProvider& series = scope.get<SeriesProvider>();
    return std::make_unique<UserMediaViewsProvider>(collections, metadata, movies, series);
}

}  // namespace

void AppScope::registerAppHolders() {
    setFactory<AppMetadataProvider>(makeMetadata);
    setFactory<UserProvider>(construct<UserProvider>);
    setFactory<UserMediaMetadataProvider>(construct<UserMediaMetadataProvider>);
    setFactory<UserPurchasesProvider>(construct<UserPurchasesProvider>);
    setFactory<AppThemeProvider>(construct<AppThemeProvider>);
    setFactory<MoviesProvider>(construct<MoviesProvider>);
    setFactory<SeriesProvider>(construct<SeriesProvider>);
    setFactory<CollectionsProvider>(construct<CollectionsProvider>);
    setFactory<SearchProvider>(makeSearch);
    setFactory<UserMediaViewsProvider>(makeMediaViews);
}
