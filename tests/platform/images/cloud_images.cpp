/*
 * Uploads images to a devcloud namespace over HTTP and reads back which requests it served. All
 * requests go through call(), which throws on any status but 200, so a step that returns has
 * succeeded. An upload seeds an account if there is no ID token yet, trades that token for an
 * upload token and URL, and then posts the bytes there. The methods that reach the network are
 * coroutines using network_ and base_, so the object must outlive their tasks and an event loop
 * must run.
 */
#include "tests/platform/images/cloud_images.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoroNetworkReply>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <stdexcept>

#include "tests/support/cloud_env.h"

namespace kv::test {

// A fatal gtest assertion cannot be used in a constructor, so the failure is only recorded: the
// test body still runs, with base_ empty.
CloudImages::CloudImages() {
    const auto env = cloudEnv();
    if (!env) {
        ADD_FAILURE() << "no running cloud (KORVANE_CLOUD_ENV)";
        return;
    }
    base_ = env->namespaceUrl(uniqueNamespace(QStringLiteral("images")));
}

// setPath takes the key in decoded form, so a "%" in it is a literal character and not the start
// of an escape.
QUrl CloudImages::urlOf(const QString& key) const {
    QUrl url = base_;
    url.setPath(base_.path() + QStringLiteral("/file/korvane-public/") + key);
    return url;
}

// The parameters are taken by value because the coroutine outlives the caller's expression:
// references to temporaries would dangle after the first suspension.
QCoro::Task<QJsonObject> CloudImages::call(QString method, QUrl url, QByteArray body,
                                           QList<std::pair<QByteArray, QByteArray>> headers) {
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // These come after the default content type so that a caller's own Content-Type replaces it,
    // as upload() needs for its image bytes.
    for (const auto& [name, value] : headers) request.setRawHeader(name, value);
    QNetworkReply* reply = network_.sendCustomRequest(request, method.toLatin1(), body);
    co_await reply;
    // Deletion waits for the event loop, and there is no further suspension below, so the reply
    // can still be read.
    reply->deleteLater();
    // A request that got no HTTP answer has no status attribute; toInt() then gives 0 and the call
    // throws like any other failure.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray answer = reply->readAll();
    if (status != 200) {
        throw std::runtime_error(QStringLiteral("%1 %2 answered %3: %4")
                                     .arg(method, url.toString())
                                     .arg(status)
                                     .arg(QString::fromUtf8(answer))
                                     .toStdString());
    }
    co_return QJsonDocument::fromJson(answer).object();
}

QCoro::Task<> CloudImages::ensureUploader() {
    // The token doubles as the mark that the account exists, so later uploads reuse it. If the
    // seed answer holds no token it stays empty, and the next upload seeds again.
    if (!idToken_.isEmpty()) co_return;
    const QString email =
        uniqueNamespace(QStringLiteral("uploader")) + QStringLiteral("@korvane.test");
    const QJsonObject seed{
        {QStringLiteral("users"),
         QJsonArray{QJsonObject{{QStringLiteral("email"), email},
                                {QStringLiteral("password"), QStringLiteral("uploader-pass-1")},
                                {QStringLiteral("role"), QStringLiteral("dj")}}}}};
    QUrl url = base_;
    url.setPath(base_.path() + QStringLiteral("/__admin/seed"));
    // Each call is named before it is awaited: GCC 12 destroys a co_await expression's braced
    // temporaries twice.
    auto seeding = call(QStringLiteral("POST"), url, QJsonDocument(seed).toJson(), {});
    const QJsonObject answer = co_await std::move(seeding);
    idToken_ = answer[QStringLiteral("users")][0][QStringLiteral("idToken")].toString();
}

QCoro::Task<QUrl> CloudImages::upload(QString key, QByteArray bytes, QString contentType) {
    co_await ensureUploader();
    QUrl tokenUrl = base_;
    tokenUrl.setPath(base_.path() + QStringLiteral("/v1/auth/b2-token"));
    const QByteArray tokenBody =
        QJsonDocument(QJsonObject{{QStringLiteral("fileName"), key}}).toJson();
    QList<std::pair<QByteArray, QByteArray>> bearer;
    bearer.append({QByteArray("Authorization"), QByteArray("Bearer ") + idToken_.toUtf8()});
    const QString post = QStringLiteral("POST");
    const QJsonObject token = co_await call(post, tokenUrl, tokenBody, bearer);
    QList<std::pair<QByteArray, QByteArray>> headers;
    // The upload call is authorised by the token just issued for this file name, not by the
    // account's bearer token.
    headers.append({QByteArray("Authorization"),
                    token[QStringLiteral("uploadAuthToken")].toString().toUtf8()});
    // Slashes stay as they are and the rest is escaped: "a b/c.png" is sent as "a%20b/c.png".
    headers.append({QByteArray("X-Bz-File-Name"), QUrl::toPercentEncoding(key, "/")});
    headers.append({QByteArray("Content-Type"), contentType.toUtf8()});
    // B2's marker for an upload whose checksum is not to be checked.
    headers.append({QByteArray("X-Bz-Content-Sha1"), QByteArray("do_not_verify")});
    const QUrl uploadUrl(token[QStringLiteral("uploadUrl")].toString());
    co_await call(post, uploadUrl, bytes, headers);
    co_return urlOf(key);
}

QCoro::Task<QUrl> CloudImages::uploadImage(QString key, QImage image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    co_return co_await upload(key, bytes, QStringLiteral("image/png"));
}

QByteArray CloudImages::png(const QSize& size, const QColor& color) {
    QImage image(size, QImage::Format_ARGB32);
    // ARGB32 has an alpha channel, so a translucent colour keeps its transparency in the PNG.
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QCoro::Task<QStringList> CloudImages::requestedPaths(QString prefix) {
    QUrl url = base_;
    url.setPath(base_.path() + QStringLiteral("/__admin/requests"));
    // The prefix is escaped whole, so "&" or "%" in it cannot be taken for query syntax;
    // StrictMode keeps the escapes as written. "/a%20b" goes out as "%2Fa%2520b".
    url.setQuery(QStringLiteral("path=") + QString::fromLatin1(QUrl::toPercentEncoding(prefix)),
                 QUrl::StrictMode);
    auto asking = call(QStringLiteral("GET"), url, {}, {});
    const QJsonObject answer = co_await std::move(asking);
    QStringList paths;
    for (const auto& item : answer[QStringLiteral("requests")].toArray()) {
        if (item[QStringLiteral("method")].toString() == u"GET") {
            paths.append(item[QStringLiteral("path")].toString());
        }
    }
    co_return paths;
}

QCoro::Task<int> CloudImages::requestCount(QString key) {
    // Cuts the namespace off the front, leaving "/file/korvane-public/grid/a.png" for the key
    // "grid/a.png". The length comes from the decoded base path, so the namespace must hold no
    // character that needs escaping.
    const QString path = urlOf(key).path(QUrl::FullyEncoded).mid(base_.path().size());
    const QStringList paths = co_await requestedPaths(path);
    // Counting exact matches leaves out longer paths that merely begin the same way, such as
    // "grid/a.png.bak".
    co_return static_cast<int>(paths.count(path));
}

QCoro::Task<> CloudImages::addFault(QJsonObject fault) {
    QUrl url = base_;
    url.setPath(base_.path() + QStringLiteral("/__admin/faults"));
    auto adding = call(QStringLiteral("POST"), url, QJsonDocument(fault).toJson(), {});
    co_await std::move(adding);
}

}  // namespace kv::test
