#pragma once

// One HTTP exchange awaited on the Qt event loop, with the rules every caller needs: a
// stalled or overlong exchange is aborted, error bodies are kept, redirects are followed
// unless they lead from https to http, and nothing here logs (URLs and headers can hold
// tokens; loggableUrl() gives the part a log line may show).

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QNetworkReply>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <utility>

class QIODevice;
class QNetworkAccessManager;

namespace kv::net {

struct HttpRequest;
struct HttpResponse;
QCoro::Task<HttpResponse> send(QNetworkAccessManager& network, HttpRequest request);

// Lets its holder abort the exchange it was handed to, from outside (a stream its owner
// cancelled). Once aborted it stays so: an exchange handed it later is not sent at all.
class AbortHandle {
public:
    void abort();
    [[nodiscard]] bool aborted() const { return aborted_; }

private:
    friend QCoro::Task<HttpResponse> send(QNetworkAccessManager&, HttpRequest);
    QPointer<QNetworkReply> reply_;
    bool aborted_ = false;
};

using Progress = std::function<void(qint64 done, qint64 total)>;

struct HttpRequest {
    QUrl url{};
    QByteArray verb = "GET";
    QList<std::pair<QByteArray, QByteArray>> headers{};
    QByteArray body{};
    // Streamed instead of `body` when set; not owned, open for reading until send() ends.
    // A streamed body cannot be sent again, so a redirect that needs it fails the exchange.
    QIODevice* bodyDevice = nullptr;
    // The body of a 2xx answer is written here as it arrives instead of being kept in
    // HttpResponse::body (a download to a file); not owned. Error bodies are still kept.
    QIODevice* sink = nullptr;
    // The same, each piece handed over as it arrives instead (in place of `sink`).
    std::function<void(QByteArray)> onBodyPiece{};
    Progress onUploadProgress{};
    Progress onDownloadProgress{};
    std::shared_ptr<AbortHandle> abortHandle{};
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
    bool aborted = false;                         // by the request's AbortHandle
    QList<QNetworkReply::RawHeaderPair> headers;  // of the answer, as sent

    // The first header of that name (case-insensitive); empty when there is none.
    [[nodiscard]] QByteArray header(QByteArrayView name) const;
    [[nodiscard]] bool answered() const { return status != 0; }
    [[nodiscard]] bool ok() const { return status >= 200 && status < 300; }
    // "HTTP 404", "timed out", "aborted", "too many redirects", "ConnectionRefusedError": never the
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
