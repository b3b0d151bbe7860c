/*
 * Sends HTTP requests through kv::net::send and boils each answer down to status, body and failure
 * flags. Clients can build a request with setQuery() and jsonRequest(), then await send(), which
 * copies it into the network layer's own form. The network manager is created on first use and
 * kept for later requests of the same transport.
 */
#include "platform/firebase/core/rest_transport.h"

#include <QCoreApplication>
#include <QMetaEnum>
#include <QNetworkAccessManager>

namespace kv::firebase {

QString HttpResponse::transportError() const {
    if (timedOut) return QStringLiteral("timed out");
    if (aborted) return QStringLiteral("aborted");
    // valueToKey() gives null for a number the enum does not name; such an error is shown by its
    // number instead.
    const char* key = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(networkError);
    return key ? QString::fromLatin1(key) : QStringLiteral("network error %1").arg(networkError);
}

RestTransport::RestTransport(std::chrono::milliseconds timeout) : timeout_(timeout) {}

RestTransport::~RestTransport() {
    // The pointer is null when nothing was ever sent or the application has already deleted its
    // child, and deleting null does nothing.
    delete manager_.data();
}

QNetworkAccessManager* RestTransport::manager() {
    if (!manager_) {
        // Parented to the application, so a transport that outlives it (a plugin held by
        // a static registry) finds its manager already gone instead of crashing.
        manager_ = new QNetworkAccessManager(QCoreApplication::instance());
    }
    return manager_;
}

QCoro::Task<HttpResponse> RestTransport::send(QNetworkRequest request, QByteArray verb,
                                              QByteArray body,
                                              std::shared_ptr<RequestHandle> handle) {
    kv::net::HttpRequest exchange{.url = request.url(), .verb = std::move(verb)};
    // Just the URL, verb, raw headers and body go along; attributes set on the QNetworkRequest are
    // not carried over. A content type set through setHeader() is among the raw headers.
    for (const QByteArray& name : request.rawHeaderList())
        exchange.headers.append({name, request.rawHeader(name)});
    exchange.body = std::move(body);
    // One limit for the whole exchange, as before; the idle limit never cuts it shorter.
    exchange.idleTimeout = timeout_;
    exchange.totalTimeout = timeout_;
    exchange.abortHandle = std::move(handle);
    const kv::net::HttpResponse answer = co_await kv::net::send(*manager(), std::move(exchange));

    HttpResponse response;
    response.status = answer.status;
    response.body = answer.body;
    response.networkError = answer.networkError;
    response.timedOut = answer.timedOut;
    response.aborted = answer.aborted;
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
    // The text is already encoded and StrictMode takes it as such: %2B stays %2B, where
    // DecodedMode would encode the percent sign again and give %252B.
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
