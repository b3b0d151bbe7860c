/*
 * Builds the process's shared Firebase clients as function-local statics, so each is made once, on
 * first call, even when threads race for it. Firestore's setup calls sharedAuthentication(), which
 * calls sharedCore(), so callers may ask for them in whatever order they like. The service hosts
 * are read during that setup; later changes to the environment have no effect on a client already
 * made.
 */
#include "platform/firebase/firebase_plugins.h"

#include "platform/files/app_folders.h"
#include "platform/firebase/auth/id_token_bearer.h"
#include "platform/firebase/auth/rest_authentication.h"
#include "platform/firebase/core/local_firebase_core.h"
#include "platform/firebase/core/service_hosts.h"

namespace kv::firebase {

std::shared_ptr<FirebaseCore> sharedCore() {
    static const auto core = std::make_shared<LocalFirebaseCore>();
    return core;
}

std::shared_ptr<Authentication> sharedAuthentication() {
    static const auto auth = [] {
        const ServiceHosts hosts = ServiceHosts::fromEnvironment();
        AuthConfig config;
        config.identityToolkit = hosts.identityToolkit;
        config.secureToken = hosts.secureToken;
        config.sessionFolder = kv::files::appDataFolder() + QStringLiteral("/firebase");
        return std::make_shared<RestAuthentication>(sharedCore(), config);
    }();
    return auth;
}

std::shared_ptr<Firestore> sharedFirestore() {
    static const auto firestore = [] {
        FirestoreConfig config;
        config.host = ServiceHosts::fromEnvironment().firestore;
        // The shared pointer narrows to a weak one here, so the token source is handed no
        // ownership of the authentication client.
        return std::make_shared<RestFirestore>(sharedCore(), config,
                                               tokenSourceFor(sharedAuthentication()));
    }();
    return firestore;
}

TokenSource tokenSourceFor(std::weak_ptr<Authentication> auth) {
    return std::make_shared<IdTokenBearer>(std::move(auth));
}

}  // namespace kv::firebase
