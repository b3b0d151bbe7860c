#pragma once

#include <QString>

namespace kv::firebase {

// The options of a Firebase app, in the order the project console lists them.
struct FirebaseOptions {
    QString apiKey;
    QString appId;
    QString messagingSenderId;
    QString projectId;
    QString authDomain;
    QString storageBucket;
    QString measurementId;

    // The values compiled into this build (platform/config/deployment.h).
    static FirebaseOptions fromDeployment();

    bool operator==(const FirebaseOptions&) const = default;
};

}  // namespace kv::firebase
