#include "platform/firebase/core/rest_transport.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QMetaEnum>
#include <QNetworkAccessManager>

namespace kv::firebase {

QString HttpResponse::transportError() const {
    if (timedOut) return QStringLiteral("timed out");
    if (aborted) return QStringLiteral("aborted");
    const char* key = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(networkError);
    return key ? QString::fromLatin1(key) : QStringLiteral("network error %1").arg(networkError);
}

void RequestHandle::abort() {
    aborted_ = true;
    if (reply_) reply_->abort();
}

RestTransport::RestTransport(std::chrono::milliseconds timeout) : timeout_(timeout) {}

RestTransport::~RestTransport() {
    delete manager_.data();
}

QNetworkAccessManager* RestTransport::manager() {
    if (!manager_) {
        // Parented to the application, so a transport that outlives it (a plugin held by
        // a static registry) finds its manager already gone instead of crashing.
        manager_ = new QNetworkAccessManager(QCoreApplication::instance());
        manager_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    }
    return manager_;
}

QCoro::Task<HttpResponse> RestTransport::send(QNetworkRequest request, QByteArray verb,
                                              QByteArray body,
                                              std::shared_ptr<RequestHandle> handle) {
    HttpResponse response;
    if (handle && handle->aborted()) {
        response.aborted = true;
        response.networkError = QNetworkReply::OperationCanceledError;
        co_return response;
    }
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
        manager()->sendCustomRequest(request, verb, body),
        [](QNetworkReply* r) { r->deleteLater(); });
    if (handle) handle->reply_ = reply.get();

    const bool finished = co_await qCoro(reply.get()).waitForFinished(timeout_);
    if (!finished) {
        response.timedOut = true;
        reply->abort();
    }
    response.networkError = reply->error();
    response.aborted = !response.timedOut && handle && handle->aborted();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!response.timedOut && !response.aborted && status.isValid()) {
        response.status = status.toInt();
        response.body = reply->readAll();
    }
    co_return response;
}

QByteArray encodeQuery(const QList<std::pair<QString, QString>>& items) {
    QByteArray encoded;
    for (const auto& [name, value] : items) {
        if (!encoded.isEmpty()) encoded += '&';
        encoded += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return encoded;
}

void setQuery(QUrl& url, const QList<std::pair<QString, QString>>& items) {
    url.setQuery(QString::fromLatin1(encodeQuery(items)), QUrl::StrictMode);
}

QNetworkRequest jsonRequest(const QUrl& url, const QString& bearerToken) {
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader("Accept", "application/json");
    if (!bearerToken.isEmpty()) {
        request.setRawHeader("Authorization", "Bearer " + bearerToken.toUtf8());
    }
    return request;
}

}  // namespace kv::firebase
