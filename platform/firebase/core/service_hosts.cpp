#include "platform/firebase/core/service_hosts.h"

#include <QtGlobal>

#include "platform/config/deployment.h"

namespace kv::firebase {

namespace {

QString chosenHost(const char* variable, const char* deployed) {
    const QString fromEnvironment = qEnvironmentVariable(variable).trimmed();
    if (!fromEnvironment.isEmpty()) return fromEnvironment;
    return QString::fromUtf8(deployed).trimmed();
}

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
        chosenHost("FIREBASE_AUTH_EMULATOR_HOST", kv::deployment::kAuthEmulatorHost);
    if (auth.isEmpty()) {
        hosts.identityToolkit = QStringLiteral("https://identitytoolkit.googleapis.com/v1");
        hosts.secureToken = QStringLiteral("https://securetoken.googleapis.com/v1");
    } else {
        const QString base = baseUrl(auth);
        hosts.identityToolkit = base + QStringLiteral("/identitytoolkit.googleapis.com/v1");
        hosts.secureToken = base + QStringLiteral("/securetoken.googleapis.com/v1");
    }
    const QString firestore = chosenHost("FIRESTORE_EMULATOR_HOST", kv::deployment::kFirestoreHost);
    hosts.firestore = firestore.isEmpty() ? QStringLiteral("https://firestore.googleapis.com")
                                          : baseUrl(firestore);
    return hosts;
}

}  // namespace kv::firebase
