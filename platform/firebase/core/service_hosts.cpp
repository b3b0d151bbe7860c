/*
 * Works out the base URLs of the REST services: a configured host if there is one, otherwise the
 * live Google endpoint. fromEnvironment() asks kv::deployment::chosen() for each host and passes a
 * non-empty answer through baseUrl().
 */
#include "platform/firebase/core/service_hosts.h"

#include <QtGlobal>

#include "platform/config/deployment.h"
#include "platform/config/deployment_choice.h"

namespace kv::firebase {

namespace {

QString withScheme(const QString& host) {
    return host.contains(QLatin1String("://")) ? host : QStringLiteral("http://") + host;
}

}  // namespace

QString ServiceHosts::baseUrl(const QString& host) {
    QString base = withScheme(host);
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    return base;
}

ServiceHosts ServiceHosts::fromEnvironment() {
    ServiceHosts hosts;
    const QString auth =
        kv::deployment::chosen("FIREBASE_AUTH_EMULATOR_HOST", kv::deployment::kAuthEmulatorHost);
    if (auth.isEmpty()) {
        hosts.identityToolkit = QStringLiteral("https://identitytoolkit.googleapis.com/v1");
        hosts.secureToken = QStringLiteral("https://securetoken.googleapis.com/v1");
    } else {
        // One auth host serves both APIs, told apart by the live host name as the first path
        // segment.
        const QString base = baseUrl(auth);
        hosts.identityToolkit = base + QStringLiteral("/identitytoolkit.googleapis.com/v1");
        hosts.secureToken = base + QStringLiteral("/securetoken.googleapis.com/v1");
    }
    const QString firestore =
        kv::deployment::chosen("FIRESTORE_EMULATOR_HOST", kv::deployment::kFirestoreHost);
    hosts.firestore = firestore.isEmpty() ? QStringLiteral("https://firestore.googleapis.com")
                                          : baseUrl(firestore);
    return hosts;
}

}  // namespace kv::firebase
