#pragma once

// One HTTP exchange awaited on the Qt event loop, with the rules every caller needs: a
// stalled or overlong exchange is aborted, error bodies are kept, redirects are followed
// unless they lead from https to http, and nothing here logs (URLs and headers can hold
// tokens; loggableUrl() gives the part a log line may show).

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QNetworkReply>
#include <QString>
#include <QUrl>
#include <chrono>
#include <utility>

class QNetworkAccessManager;

namespace kv::net {

struct HttpRequest {
    QUrl url;
    QByteArray verb = "GET";
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // Aborted when no byte has moved either way for this long: a peer that stalls.
    std::chrono::milliseconds idleTimeout = std::chrono::seconds(30);
    // Aborted when the whole exchange takes longer; zero for no limit.
    std::chrono::milliseconds totalTimeout = std::chrono::milliseconds::zero();
    int maxRedirects = 5;
};

struct HttpResponse {
    int status = 0;  // 0 when no HTTP answer came (refused, reset, timed out)
    QByteArray body;
    QNetworkReply::NetworkError networkError = QNetworkReply::NoError;
    bool timedOut = false;

    [[nodiscard]] bool answered() const { return status != 0; }
    [[nodiscard]] bool ok() const { return status >= 200 && status < 300; }
    // "HTTP 404", "timed out", "too many redirects", "ConnectionRefusedError": never the
    // URL, which Qt's own error texts include.
    [[nodiscard]] QString failureText() const;
};

// Sends `request` and gives what came back. Never throws for HTTP or network failures.
// The body is read as it arrives, so a large download never needs one long read.
QCoro::Task<HttpResponse> send(QNetworkAccessManager& network, HttpRequest request);

// Scheme, host, port and path: no user info, query or fragment (signed URLs carry their
// credentials in the query).
[[nodiscard]] QString loggableUrl(const QUrl& url);

}  // namespace kv::net
