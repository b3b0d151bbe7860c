/*
 * Reads the local cloud's addresses from a file of NAME=value lines and derives the service URLs
 * from them. A caller gets either a complete CloudEnv or nothing, so the URL builders need no
 * checks of their own.
 */
#include "tests/support/cloud_env.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>

namespace kv::test {

std::optional<CloudEnv> readCloudEnv(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return std::nullopt;
    QHash<QString, QString> values;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        const qsizetype eq = line.indexOf(u'=');
        // Skips lines with no '=' (-1) or no name (0). The first '=' splits, so "A=b=c" gives A
        // the value "b=c"; a repeated name keeps its last value.
        if (eq > 0) values.insert(line.left(eq), line.mid(eq + 1));
    }
    CloudEnv env;
    env.authEmulatorHost = values.value(QStringLiteral("FIREBASE_AUTH_EMULATOR_HOST"));
    env.firestoreHost = values.value(QStringLiteral("FIRESTORE_EMULATOR_HOST"));
    env.devcloudUrl = QUrl(values.value(QStringLiteral("KORVANE_DEVCLOUD_URL")));
    env.projectId = values.value(QStringLiteral("KORVANE_PROJECT_ID"));
    if (env.authEmulatorHost.isEmpty() || env.firestoreHost.isEmpty() ||
        !env.devcloudUrl.isValid() || env.devcloudUrl.isEmpty() || env.projectId.isEmpty()) {
        return std::nullopt;
    }
    return env;
}

std::optional<CloudEnv> cloudEnv() {
    const QString path = qEnvironmentVariable("KORVANE_CLOUD_ENV");
    if (path.isEmpty()) return std::nullopt;
    return readCloudEnv(path);
}

QUrl CloudEnv::namespaceUrl(const QString& name) const {
    // Plain concatenation: the name is not escaped.
    return QUrl(devcloudUrl.toString() + QStringLiteral("/ns/") + name);
}

QUrl CloudEnv::adminUrl(const QUrl& base) {
    return QUrl(base.toString() + QStringLiteral("/__admin"));
}

QUrl CloudEnv::identityToolkitUrl() const {
    return QUrl(
        QStringLiteral("http://%1/identitytoolkit.googleapis.com/v1").arg(authEmulatorHost));
}

QUrl CloudEnv::documentsUrl(const QUrl& base) const {
    return QUrl(base.toString() +
                QStringLiteral("/v1/projects/%1/databases/(default)/documents").arg(projectId));
}

QString uniqueNamespace(const QString& prefix) {
    // The process id separates programs running at once, the random number separates calls within
    // one. It is padded to eight hex digits: 0x1a2b3c becomes 001a2b3c.
    return QStringLiteral("%1-%2-%3")
        .arg(prefix)
        .arg(QCoreApplication::applicationPid())
        .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

}  // namespace kv::test
