#pragma once

// One JSON exchange with the backend service or the object store, for the signing,
// payment and upload services, sent through kv::net::send. Error texts never hold the
// URL: signed and upload URLs carry their credentials in it.

#include <QByteArray>
#include <QCoroTask>
#include <QIODevice>
#include <QJsonObject>
#include <QList>
#include <QNetworkReply>
#include <QPair>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include "platform/firebase/core/rest_transport.h"

class QNetworkAccessManager;

// The HTTP client's error: a failing status, or no answer at all.
class HttpClientError : public std::runtime_error {
public:
    HttpClientError(int status, const QString& message);
    // 0 when no HTTP answer came.
    int status() const { return status_; }

private:
    int status_;
};

class HttpTimeoutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct BackendReply {
    int status = 0;
    QByteArray body;

    // The body as one text for error messages: compact JSON, else the bytes as sent.
    [[nodiscard]] QString replyData() const;
    // The body as a JSON object; throws std::runtime_error when it is none.
    [[nodiscard]] QJsonObject jsonObject() const;
};

struct BackendRequest {
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;              // sent when `upload` is null
    QIODevice* upload = nullptr;  // streamed instead of `body`; not owned
    // Fails with HttpTimeoutError and aborts the request when it has not finished.
    std::optional<std::chrono::milliseconds> timeout;
    // Fails with HttpTimeoutError when no byte has moved either way for this long; only
    // without `timeout` (the HTTP helper's default when unset).
    std::optional<std::chrono::milliseconds> idleTimeout;
    std::function<void(qint64 sent, qint64 total)> onUploadProgress;
    // Gives the reply of every HTTP status; only a missing answer throws.
    bool anyStatus = false;
};

// POSTs the request and gives the reply of a status in 200..299; throws HttpClientError
// for another status (unless `anyStatus`) or a transport failure.
QCoro::Task<BackendReply> postToBackend(QNetworkAccessManager& manager, BackendRequest request);

// {"Authorization", "Bearer <token>"} and {"Content-Type", "application/json"}.
QList<QPair<QByteArray, QByteArray>> bearerJsonHeaders(const QString& idToken);

// postToBackend with bearerJsonHeaders of the token from `tokens` (`idToken` when given)
// before the request's own headers. A 401 renews the token and sends once more
// (kv::firebase::withBearerToken); what the second answer says is final. Only for a body in
// `body`: a streamed upload cannot be sent twice.
QCoro::Task<BackendReply> postWithIdToken(QNetworkAccessManager& manager, BackendRequest request,
                                          std::shared_ptr<kv::firebase::BearerTokens> tokens,
                                          std::optional<QString> idToken = std::nullopt);
