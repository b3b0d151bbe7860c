/*
 * Gets the box store and Firebase ready for code such as the background task. The store steps
 * stand outside the try block, so an exception there reaches the caller, while Firebase comes last
 * and its failure is only logged.
 */
#include "app/core/init/app_init.h"

#include <exception>

#include "app/models/identity/identity_adapters.h"
#include "app/models/posters/poster_adapters.h"
#include "platform/async/async.h"
#include "platform/files/app_folders.h"
#include "platform/firebase/core/firebase_core.h"
#include "platform/log/log.h"
#include "toolkit/engine/plugin_registry.h"

QCoro::Task<> AppInit::fastInit(kv::BoxStore& store) {
    // A QCoro::Task starts running at the call, so the store is set up before the first
    // suspension, even if the caller does not wait.
    store.init(kv::files::appDataFolder());
    registerAdapters(store);
    try {
        auto& core = kv::PluginRegistry::instance().get<kv::firebase::FirebaseCore>();
        (void)co_await core.initializeApp(kv::firebase::FirebaseOptions::fromDeployment());
    } catch (...) {
        // Swallowing the failure lets runBackgroundTask() go on to its sync without Firebase.
        kv::log(QStringLiteral("⚠️ Firebase Init Error (already initialized?): %1")
                    .arg(kv::describeException(std::current_exception())));
    }
}

void AppInit::registerAdapters(kv::BoxStore& store) {
    // The users adapter stands for the whole set: a caller that registered just that one
    // beforehand would leave the other 17 out.
    if (store.isAdapterRegistered(UsersAdapter::kTypeId)) return;
    // The order is fixed: 19, 22, 24, 21, 25, 23, 20, 31, 32, 33, 34, 0, 1, 2, 3, 6, 4, 5.
    store.registerAdapter(std::make_shared<UserRoleAdapter>());
    store.registerAdapter(std::make_shared<MediaMetadataAdapter>());
    store.registerAdapter(std::make_shared<PurchasesAdapter>());
    store.registerAdapter(std::make_shared<MediaItemTypeAdapter>());
    store.registerAdapter(std::make_shared<DevicePlatformAdapter>());
    store.registerAdapter(std::make_shared<PurchaseStatusAdapter>());
    store.registerAdapter(std::make_shared<UsersAdapter>());
    store.registerAdapter(std::make_shared<PosterCategoryAdapter>());
    store.registerAdapter(std::make_shared<PosterStatusAdapter>());
    store.registerAdapter(std::make_shared<ContentRatingAdapter>());
    store.registerAdapter(std::make_shared<VideoQualityAdapter>());
    store.registerAdapter(std::make_shared<BasePosterModelAdapter>());
    store.registerAdapter(std::make_shared<MovieAdapter>());
    store.registerAdapter(std::make_shared<SeriesAdapter>());
    store.registerAdapter(std::make_shared<CollectionAdapter>());
    store.registerAdapter(std::make_shared<CollectionMovieAdapter>());
    store.registerAdapter(std::make_shared<SeasonAdapter>());
    store.registerAdapter(std::make_shared<EpisodeAdapter>());
}
