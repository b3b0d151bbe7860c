#pragma once

// One HTTP exchange with a REST service, awaited on the Qt event loop. A request that
// has not finished within the time-out is aborted. Nothing here logs: URLs and bodies can
// hold tokens.

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QString>
#include <chrono>
#include <memory>
#include <utility>

class QNetworkAccessManager;

namespace kv::firebase {

struct HttpResponse {
    int status = 0;  // 0 when no HTTP answer came (refused, reset, timed out, aborted)
    QByteArray body;
    QNetworkReply::NetworkError networkError = QNetworkReply::NoError;
    bool timedOut = false;
    bool aborted = false;

    bool answered() const { return status != 0; }
    bool ok() const { return status >= 200 && status < 300; }
    // A short text for a transport failure ("ConnectionRefusedError", "timed out"),
    // free of the URL.
    QString transportError() const;
};

// Lets its owner abort the request it was handed to (a cancelled snapshot stream).
class RequestHandle {
public:
    void abort();
    bool aborted() const { return aborted_; }

private:
    friend class RestTransport;
    QPointer<QNetworkReply> reply_;
    bool aborted_ = false;
};

class RestTransport {
public:
    explicit RestTransport(std::chrono::milliseconds timeout = std::chrono::seconds(30));
    ~RestTransport();
    RestTransport(const RestTransport&) = delete;
    RestTransport& operator=(const RestTransport&) = delete;

    void setTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }

    // `verb` is GET, POST, PATCH or DELETE. Never throws for HTTP or network failures:
    // the response says what happened.
    QCoro::Task<HttpResponse> send(QNetworkRequest request, QByteArray verb, QByteArray body = {},
                                   std::shared_ptr<RequestHandle> handle = {});

private:
    QNetworkAccessManager* manager();

    std::chrono::milliseconds timeout_;
    QPointer<QNetworkAccessManager> manager_;
};

// "a=1&b=x%2By": every name and value percent-encoded, "+" included (servers read a bare
// "+" as a space, and base64 tokens hold them). For URL queries and form bodies.
QByteArray encodeQuery(const QList<std::pair<QString, QString>>& items);
// Sets the query of `url` to encodeQuery(items).
void setQuery(QUrl& url, const QList<std::pair<QString, QString>>& items);

// A JSON request with the given bearer token (none when empty).
QNetworkRequest jsonRequest(const QUrl& url, const QString& bearerToken = {});

}  // namespace kv::firebase
