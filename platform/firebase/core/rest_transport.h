#pragma once

// One HTTP exchange with a REST service, awaited on the Qt event loop, sent through
// kv::net::send. A request that has not finished within the time-out is aborted. Nothing
// here logs: URLs and bodies can hold tokens.

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "platform/net/http_exchange.h"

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
class RequestHandle : public kv::net::AbortHandle {};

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

// Where the bearer token of a service's requests comes from, and what replaces one the
// service refused. Implementations never log a token.
class BearerTokens {
public:
    virtual ~BearerTokens() = default;
    // The token to send; empty for none.
    virtual QCoro::Task<QString> token() = 0;
    // `rejected` drew a 401: the token to send once more instead, or nullopt when there is
    // none to try (the 401 stands). Throws when no token can be had (offline, or the
    // credential itself is dead). Concurrent callers with the same rejected token share one
    // renewal.
    virtual QCoro::Task<std::optional<QString>> renew(QString rejected) = 0;
    // `renewed`, just given by renew(), drew a 401 as well: the credential is not accepted.
    virtual void refused(QString renewed) = 0;
};

// One exchange that carries a bearer token: `attempt` sends the request with the token it
// is given (`sent` when set, else tokens->token()) and gives the reply, whose `status` is
// read. A 401 to a request that carried a token renews it and sends once more; a 401 to
// that second request is reported to `tokens` and handed back. Never more than one retry.
template <typename Reply>
QCoro::Task<Reply> withBearerToken(std::shared_ptr<BearerTokens> tokens,
                                   std::function<QCoro::Task<Reply>(QString token)> attempt,
                                   std::optional<QString> sent = std::nullopt) {
    QString token;
    if (sent) {
        token = *sent;
    } else if (tokens) {
        token = co_await tokens->token();
    }
    Reply reply = co_await attempt(token);
    if (!tokens || token.isEmpty() || reply.status != 401) co_return reply;
    const std::optional<QString> renewed = co_await tokens->renew(token);
    if (!renewed || renewed->isEmpty()) co_return reply;
    reply = co_await attempt(*renewed);
    if (reply.status == 401) tokens->refused(*renewed);
    co_return reply;
}

// "a=1&b=x%2By": every name and value percent-encoded, "+" included (servers read a bare
// "+" as a space, and base64 tokens hold them). For URL queries and form bodies.
QByteArray encodeQuery(const QList<std::pair<QString, QString>>& items);
// Sets the query of `url` to encodeQuery(items).
void setQuery(QUrl& url, const QList<std::pair<QString, QString>>& items);

// A JSON request with the given bearer token (none when empty).
QNetworkRequest jsonRequest(const QUrl& url, const QString& bearerToken = {});

}  // namespace kv::firebase
