/*
 * Runs a SyncManager against a namespace of its own on a running cloud. SetUp works out both the
 * namespace's URL and the folder holding its objects, so a test can act through admin requests or
 * change the library's files directly on disk. Seeding comes before a test's own changes, since it
 * resets the namespace, and it clears the request log so that later counts leave out the setup. A
 * sync blocks until the run ends, then lets queued signals reach the event list.
 */
#include "tests/app/sync/sync_fixture.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>

#include "tests/support/cloud_env.h"
#include "tests/support/run_task.h"

namespace kv::test {

void SyncFixture::SetUp() {
    const std::optional<CloudEnv> env = cloudEnv();
    ASSERT_TRUE(env) << "KORVANE_CLOUD_ENV does not name a running cloud";
    const QString name = uniqueNamespace(QStringLiteral("sync"));
    base = env->namespaceUrl(name);
    // devcloud keeps a namespace's objects under its state folder, beside the env file.
    libraryDir = QFileInfo(qEnvironmentVariable("KORVANE_CLOUD_ENV")).absolutePath() + "/data/ns/" +
                 name + "/objects/korvane-public/library";
    makeManager();
}

void SyncFixture::makeManager() {
    manager = std::make_unique<SyncManager>(store(), bucketUrl());
    QObject::connect(manager.get(), &SyncManager::onSyncComplete,
                     [this](const QString& section) { events.append(section); });
}

// Blocks in a local event loop until the reply finishes, so tests can call it like a plain
// function. An empty body sends no bytes at all. An answer that isn't a JSON object gives a null
// value, which requestCount then reads as zero requests.
QJsonValue SyncFixture::admin(const QByteArray& method, const QString& route,
                              const QJsonObject& body) {
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(CloudEnv::adminUrl(base).toString() + route));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply* reply = network.sendCustomRequest(
        request, method, body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson());
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const QByteArray answer = reply->readAll();
    EXPECT_EQ(reply->error(), QNetworkReply::NoError) << answer.toStdString();
    reply->deleteLater();
    const QJsonDocument doc = QJsonDocument::fromJson(answer);
    return doc.isObject() ? QJsonValue(doc.object()) : QJsonValue();
}

void SyncFixture::seed(int movies, int series, int collections) {
    const QJsonObject catalogue{
        {"movies", movies}, {"series", series}, {"collections", collections}};
    (void)admin("POST", "/reset");
    (void)admin("POST", "/seed", {{"catalogue", catalogue}});
    clearRequests();
    ASSERT_TRUE(QFileInfo(libraryDir + "/version.json").isFile()) << libraryDir.toStdString();
}

// QSaveFile writes to a temporary file and renames it on commit, so a reader sees the old contents
// or the new, not a half-written file. Missing parent folders are created first.
void SyncFixture::writeLibraryFile(const QString& path, const QByteArray& bytes) {
    QFileInfo(libraryDir + '/' + path).dir().mkpath(QStringLiteral("."));
    QSaveFile file(libraryDir + '/' + path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    ASSERT_TRUE(file.commit());
}

QJsonObject SyncFixture::manifest() const {
    QFile file(libraryDir + "/version.json");
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QJsonDocument::fromJson(file.readAll()).object();
}

void SyncFixture::writeManifest(const QJsonObject& manifest) {
    writeLibraryFile(QStringLiteral("version.json"), QJsonDocument(manifest).toJson());
}

// The path travels inside a query, so its slashes are encoded too: "/file/" becomes "%2Ffile%2F".
// Entries with a method other than GET, such as HEAD, aren't counted.
int SyncFixture::requestCount(const QString& prefix) {
    const QString path = QStringLiteral("/file/korvane-public/library/") + prefix;
    const QJsonValue answer =
        admin("GET", "/requests?path=" + QString::fromLatin1(QUrl::toPercentEncoding(path)));
    int count = 0;
    for (const QJsonValue& entry : answer[QStringLiteral("requests")].toArray())
        if (entry[QStringLiteral("method")].toString() == u"GET") ++count;
    return count;
}

void SyncFixture::clearRequests() {
    (void)admin("DELETE", "/requests");
}

std::optional<QVariant> SyncFixture::meta(const QString& key) {
    BoxService service = boxes();
    return runTask(service.get<QVariant>(QString::fromLatin1(BoxService::kMetaBox), key));
}

void SyncFixture::sync(std::optional<QString> force) {
    runTask(manager->performLibrarySync(receiver, std::move(force)));
    spin(std::chrono::milliseconds(50));  // queued events
}

}  // namespace kv::test
