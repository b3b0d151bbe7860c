/*
 * Sends a POST and turns its outcome into either a BackendReply or an exception whose type tells a
 * timeout from a bad status or a missing answer. postToBackend does the exchange; postWithIdToken
 * hands it to kv::firebase::withBearerToken as a repeatable attempt and judges the status only
 * after the last one. No state is kept between calls: a request and its reply live in the
 * coroutine that handles them.
 */
#include "app/services/backend_http.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QPointer>
#include <algorithm>
#include <memory>

#include "platform/net/http_exchange.h"

namespace {

bool succeeded(const BackendReply& reply) {
    return reply.status >= 200 && reply.status <= 299;
}

// The body is filled in last, so a "%1" inside it stays as it is.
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
    // An empty body fails to parse and comes back as an empty string; `{ "a": 1 }` becomes
    // `{"a":1}`.
    if (error.error == QJsonParseError::NoError && !document.isNull())
        return QString::fromUtf8(document.toJson(QJsonDocument::Compact));
    return QString::fromUtf8(body);
}

QJsonObject BackendReply::jsonObject() const {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // A valid JSON array is refused too, as is an empty body. The status plays no part here.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw std::runtime_error("FormatException: the reply is not a JSON object");
    return document.object();
}

QList<QPair<QByteArray, QByteArray>> bearerJsonHeaders(const QString& idToken) {
    return {{QByteArrayLiteral("Authorization"), QByteArrayLiteral("Bearer ") + idToken.toUtf8()},
            {QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")}};
}

QCoro::Task<BackendReply> postToBackend(QNetworkAccessManager& manager, BackendRequest request) {
    kv::net::HttpRequest exchange{.url = request.url, .verb = "POST", .headers = request.headers};
    exchange.body = std::move(request.body);
    exchange.bodyDevice = request.upload;
    exchange.onUploadProgress = std::move(request.onUploadProgress);
    // A total limit wins over an idle one. If the helper's idle default were 30 s, a 120 s timeout
    // would raise it to 120 s, while a 10 s timeout would leave it at 30 s.
    if (request.timeout) {
        exchange.totalTimeout = *request.timeout;
        // The caller's limit is the one that fails the request, so its text holds.
        exchange.idleTimeout = std::max(exchange.idleTimeout, *request.timeout);
    } else if (request.idleTimeout) {
        exchange.idleTimeout = *request.idleTimeout;
    }
    // Copied now because the exchange is moved away by the send, and the timeout text below needs
    // it.
    const std::chrono::milliseconds idle = exchange.idleTimeout;
    const kv::net::HttpResponse answer = co_await kv::net::send(manager, std::move(exchange));
    // Tested before answered(), so that a timeout keeps its own type. Dividing by 1000.0 keeps
    // fractions: 1500 ms reads as 1.5 s.
    if (answer.timedOut) {
        if (request.timeout)
            throw HttpTimeoutError(
                QStringLiteral("TimeoutException after %1 s: the request did not complete")
                    .arg(request.timeout->count() / 1000.0)
                    .toStdString());
        throw HttpTimeoutError(QStringLiteral("TimeoutException: nothing moved for %1 s")
                                   .arg(idle.count() / 1000.0)
                                   .toStdString());
    }
    // The helper's text names the error, never the URL.
    if (!answer.answered())
        throw HttpClientError(0, QStringLiteral("ClientException: %1").arg(answer.failureText()));
    BackendReply out;
    out.status = answer.status;
    out.body = answer.body;
    if (!request.anyStatus && !succeeded(out)) throw statusError(out);
    co_return out;
}

QCoro::Task<BackendReply> postWithIdToken(QNetworkAccessManager& manager, BackendRequest request,
                                          std::shared_ptr<kv::firebase::BearerTokens> tokens,
                                          std::optional<QString> idToken) {
    // In a coroutine this reaches the caller when the task is awaited, not at the call.
    if (request.upload) throw std::logic_error("a streamed upload cannot carry an ID token");
    const bool anyStatus = request.anyStatus;
    // Every status comes back here, so a 401 can be retried; the caller's rule comes after.
    request.anyStatus = true;
    // The owner of the manager may go while a token is fetched or renewed.
    QPointer<QNetworkAccessManager> network(&manager);
    // Named, not a temporary of the co_await expression, which GCC 12 mishandles.
    std::function<QCoro::Task<BackendReply>(QString)> attempt = [network, request](QString token) {
        if (!network) throw std::runtime_error("the network client was closed");
        // A fresh copy for each attempt, since postToBackend moves the body out and a second
        // attempt needs it whole.
        BackendRequest sent = request;
        sent.headers = bearerJsonHeaders(token) + request.headers;
        return postToBackend(*network, std::move(sent));
    };
    auto exchange =
        kv::firebase::withBearerToken<BackendReply>(std::move(tokens), std::move(attempt), idToken);
    const BackendReply reply = co_await std::move(exchange);
    // With the caller's own rule back in force, a second 401 throws here, or is returned if
    // anyStatus was set.
    if (!anyStatus && !succeeded(reply)) throw statusError(reply);
    co_return reply;
}
