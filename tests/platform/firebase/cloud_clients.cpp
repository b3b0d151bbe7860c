/*
 * Builds sets of Firebase clients for tests that run against a local cloud, and sends the plain
 * HTTP calls that drive that cloud's test controls. start() picks a fresh namespace and hands it
 * to join(), which creates the core, the authentication client and the Firestore client in that
 * order. restart() makes a second set over the same namespace and session folder. The environment,
 * base address and session folder stored by join() feed each configuration, so they are set before
 * any client is built.
 */
#include "tests/platform/firebase/cloud_clients.h"

#include <QCoroNetworkReply>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>

#include "platform/firebase/firebase_plugins.h"

namespace kv::test {

using namespace kv::firebase;

// The parameters are taken by value because the coroutine still needs them after it suspends. An
// HTTP error does not throw: the caller gets its status, or 0 when no reply came, and `json` is
// empty when the body is not a JSON object.
QCoro::Task<HttpResult> httpCall(QByteArray verb, QUrl url, QJsonObject body) {
    // Declared before the reply so that it is destroyed after it. The manager is the reply's
    // parent and would otherwise delete it first, leaving the unique_ptr to delete it again.
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    const QByteArray data =
        body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact);
    std::unique_ptr<QNetworkReply> reply(manager.sendCustomRequest(request, verb, data));
    co_await qCoro(reply.get()).waitForFinished(std::chrono::seconds(30));
    HttpResult result;
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.json = QJsonDocument::fromJson(reply->readAll()).object();
    co_return result;
}

std::unique_ptr<CloudClients> CloudClients::start(const QString& namespacePrefix) {
    const auto found = cloudEnv();
    if (!found) return nullptr;
    return join(found->namespaceUrl(uniqueNamespace(namespacePrefix)), QString());
}

std::unique_ptr<CloudClients> CloudClients::join(const QUrl& base, const QString& sessionFolder) {
    auto found = cloudEnv();
    if (!found) return nullptr;
    auto clients = std::make_unique<CloudClients>();
    // options(), authConfig() and firestoreFor() read these members, so they must be filled in
    // before the calls below.
    clients->env = *found;
    clients->base = base;
    clients->joinedSession_ = sessionFolder;
    clients->core = std::make_shared<LocalFirebaseCore>();
    clients->core->initializeAppNow(clients->options(), QString::fromUtf8(kDefaultAppName));
    clients->auth = std::make_shared<RestAuthentication>(clients->core, clients->authConfig());
    clients->db = clients->firestoreFor(clients->auth, clients->core);
    return clients;
}

QString CloudClients::sessionFolder() const {
    // A joined folder wins. Otherwise the session lives in this object's temporary folder and
    // disappears with it, so clients from restart() should not outlive this object.
    return joinedSession_.isEmpty() ? folder.filePath(QStringLiteral("firebase")) : joinedSession_;
}

FirebaseOptions CloudClients::options() const {
    FirebaseOptions options = FirebaseOptions::fromDeployment();
    options.apiKey = QStringLiteral("demo-api-key");
    options.projectId = env.projectId;
    return options;
}

AuthConfig CloudClients::authConfig() const {
    AuthConfig config;
    config.identityToolkit = env.identityToolkitUrl().toString();
    config.secureToken =
        QStringLiteral("http://%1/securetoken.googleapis.com/v1").arg(env.authEmulatorHost);
    config.sessionFolder = sessionFolder();
    return config;
}

std::shared_ptr<RestFirestore> CloudClients::firestoreFor(
    std::shared_ptr<RestAuthentication> user, std::shared_ptr<FirebaseCore> appCore) const {
    FirestoreConfig config;
    config.host = base.toString();
    // A short interval keeps tests that wait for a watched change quick.
    config.pollInterval = std::chrono::milliseconds(100);
    return std::make_shared<RestFirestore>(std::move(appCore), config, tokenSourceFor(user));
}

CloudClients::Restart CloudClients::restart() const {
    Restart again;
    again.core = std::make_shared<LocalFirebaseCore>();
    // The client is created before the app is initialised, the reverse of join(), so the saved
    // session has to be picked up when the app appears.
    again.auth = std::make_shared<RestAuthentication>(again.core, authConfig());
    again.core->initializeAppNow(options(), QString::fromUtf8(kDefaultAppName));
    again.db = firestoreFor(again.auth, again.core);
    return again;
}

QString CloudClients::uniqueEmail(const QString& prefix) {
    // Adds 64 random bits in hexadecimal, so that accounts left by earlier tests do not clash.
    return QStringLiteral("%1-%2@korvane.test")
        .arg(prefix)
        .arg(QRandomGenerator::global()->generate64(), 0, 16);
}

QCoro::Task<HttpResult> CloudClients::admin(QByteArray verb, QString route,
                                            QJsonObject body) const {
    // The route is appended as it stands and so must begin with a slash, as "/payments" does.
    const QUrl url(CloudEnv::adminUrl(base).toString() + route);
    co_return co_await httpCall(std::move(verb), url, std::move(body));
}

QCoro::Task<HttpResult> CloudClients::completedPayment(QString uid, QString itemId) const {
    QJsonObject body;
    body.insert(QStringLiteral("uid"), uid);
    // A random id keeps several payments of one user apart.
    body.insert(
        QStringLiteral("checkoutRequestId"),
        QStringLiteral("ws_CO_test%1").arg(QRandomGenerator::global()->generate64(), 0, 16));
    body.insert(QStringLiteral("status"), QStringLiteral("COMPLETED"));
    body.insert(QStringLiteral("fields"), QJsonObject{{QStringLiteral("item_id"), itemId}});
    co_return co_await admin(QByteArrayLiteral("POST"), QStringLiteral("/payments"), body);
}

QCoro::Task<QJsonArray> CloudClients::oobCodes() const {
    const QUrl url(QStringLiteral("http://%1/emulator/v1/projects/%2/oobCodes")
                       .arg(env.authEmulatorHost, env.projectId));
    const HttpResult result = co_await httpCall(QByteArrayLiteral("GET"), url);
    // A missing list reads as an empty array, so a failed call looks the same as no codes sent.
    co_return result.json.value(QStringLiteral("oobCodes")).toArray();
}

}  // namespace kv::test
