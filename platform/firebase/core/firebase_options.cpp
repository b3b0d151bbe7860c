/*
 * Fills the Firebase options from the constants of the deployment configuration, read as UTF-8.
 */
#include "platform/firebase/core/firebase_options.h"

#include "platform/config/deployment.h"

namespace kv::firebase {

FirebaseOptions FirebaseOptions::fromDeployment() {
    using namespace kv::deployment;
    // The values are matched by position, so their order must follow the fields of
    // FirebaseOptions.
    return FirebaseOptions{
        QString::fromUtf8(kFirebaseApiKey),        QString::fromUtf8(kFirebaseAppId),
        QString::fromUtf8(kFirebaseSenderId),      QString::fromUtf8(kFirebaseProjectId),
        QString::fromUtf8(kFirebaseAuthDomain),    QString::fromUtf8(kFirebaseStorageBucket),
        QString::fromUtf8(kFirebaseMeasurementId),
    };
}

}  // namespace kv::firebase
