#include "app/services/backend_http.h"

#include <QCoroNetworkReply>
#include <QJsonDocument>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QPointer>
#include <memory>

namespace {

bool succeeded(const BackendReply& reply) {
    return reply.status >= 200 && reply.status <= 299;
}

HttpClientError statusError(const BackendReply& reply) {
    return HttpClientError(reply.status,
                           QStringLiteral("HTTP %1: %2").arg(reply.status).arg(reply.replyData()));
}

}  // namespace

HttpClientError::HttpClientError(int status, const QString& message)
    : std::runtime_error(message.toStdString()), status_(status) {}

QString BackendReply::replyData() const {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error == QJsonParseError::NoError && !document.isNull())
        return QString::fromUtf8(document.toJson(QJsonDocument::Compact));
    return QString::fromUtf8(body);
}

QJsonObject BackendReply::jsonObject() const {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw std::runtime_error("FormatException: the reply is not a JSON object");
    return document.object();
}

QList<QPair<QByteArray, QByteArray>> bearerJsonHeaders(const QString& idToken) {
    return {{QByteArrayLiteral("Authorization"), QByteArrayLiteral("Bearer ") + idToken.toUtf8()},
            {QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")}};
}

QCoro::Task<BackendReply> postToBackend(QNetworkAccessManager& manager, BackendRequest request) {
    QNetworkRequest http(request.url);
    http.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                      QNetworkRequest::ManualRedirectPolicy);
    for (const auto& [name, value] : request.headers) http.setRawHeader(name, value);
    // deleteLater, not delete: the manager may still touch a reply it just finished.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
        request.upload ? manager.post(http, request.upload) : manager.post(http, request.body),
        [](QNetworkReply* r) { r->deleteLater(); });
    if (request.onUploadProgress)
        QObject::connect(reply.get(), &QNetworkReply::uploadProgress, reply.get(),
                         request.onUploadProgress);

    const auto timeout = request.timeout.value_or(std::chrono::milliseconds(-1));
    const bool finished = co_await qCoro(reply.get()).waitForFinished(timeout);
    if (!finished) {
        reply->abort();
        throw HttpTimeoutError(
            QStringLiteral("TimeoutException after %1 s: the request did not complete")
                .arg(request.timeout->count() / 1000.0)
                .toStdString());
    }
    BackendReply out;
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.body = reply->readAll();
    if (out.status == 0) {
        // errorString() names the URL; the enum's name does not.
        const char* name =
            QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(reply->error());
        throw HttpClientError(0, QStringLiteral("ClientException: %1")
                                     .arg(QLatin1String(name ? name : "network error")));
    }
    if (!request.anyStatus && !succeeded(out)) throw statusError(out);
    co_return out;
}

QCoro::Task<BackendReply> postWithIdToken(QNetworkAccessManager& manager, BackendRequest request,
                                          std::shared_ptr<kv::firebase::BearerTokens> tokens,
                                          std::optional<QString> idToken) {
    if (request.upload) throw std::logic_error("a streamed upload cannot carry an ID token");
    const bool anyStatus = request.anyStatus;
    // Every status comes back here, so a 401 can be retried; the caller's rule comes after.
    request.anyStatus = true;
    // The owner of the manager may go while a token is fetched or renewed.
    QPointer<QNetworkAccessManager> network(&manager);
    // Named, not a temporary of the co_await expression, which GCC 12 mishandles.
    std::function<QCoro::Task<BackendReply>(QString)> attempt = [network, request](QString token) {
        if (!network) throw std::runtime_error("the network client was closed");
        BackendRequest sent = request;
        sent.headers = bearerJsonHeaders(token) + request.headers;
        return postToBackend(*network, std::move(sent));
    };
    auto exchange =
        kv::firebase::withBearerToken<BackendReply>(std::move(tokens), std::move(attempt), idToken);
    const BackendReply reply = co_await std::move(exchange);
    if (!anyStatus && !succeeded(reply)) throw statusError(reply);
    co_return reply;
}
