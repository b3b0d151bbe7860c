#pragma once

#include <QString>

namespace kv::firebase {

// Where the REST services are. An emulator host in the environment
// (FIREBASE_AUTH_EMULATOR_HOST, FIRESTORE_EMULATOR_HOST: "host:port") wins over the
// build's deployment values; an empty deployment value means the live service.
struct ServiceHosts {
    // e.g. "http://127.0.0.1:9099/identitytoolkit.googleapis.com/v1"
    QString identityToolkit;
    // e.g. "http://127.0.0.1:9099/securetoken.googleapis.com/v1"
    QString secureToken;
    // e.g. "http://127.0.0.1:8090" (the documents live under /v1/projects/...)
    QString firestore;

    static ServiceHosts fromEnvironment();
    // "127.0.0.1:9099" -> "http://127.0.0.1:9099"; a URL with a scheme is kept.
    static QString baseUrl(const QString& host);
};

}  // namespace kv::firebase
