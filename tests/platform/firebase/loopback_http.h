#pragma once

// A small HTTP/1.1 server on 127.0.0.1 that lives on the test's thread: each request is
// answered by the test's handler, and every request is kept for the test to inspect.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QUrl>
#include <QUrlQuery>
#include <functional>

namespace kv::test {

struct HttpExchange {
    QByteArray method;
    QByteArray target;                      // path and query, as sent
    QHash<QByteArray, QByteArray> headers;  // names in lower case
    QByteArray body;

    QString path() const { return QUrl::fromEncoded(target).path(); }
    QUrlQuery query() const { return QUrlQuery(QUrl::fromEncoded(target)); }
    QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
};

struct HttpReply {
    int status = 200;
    QByteArray body;
    bool hang = false;  // never answer
    // Sent after the status line; a "Content-Type" here replaces the JSON default, and a
    // "Content-Length" the body's own (a longer one leaves the reply hanging unfinished).
    QList<std::pair<QByteArray, QByteArray>> headers{};
};

class LoopbackHttp : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<HttpReply(const HttpExchange&)>;

    explicit LoopbackHttp(Handler handler = {});
    ~LoopbackHttp() override;

    quint16 port() const { return server_.serverPort(); }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }
    void setHandler(Handler handler) { handler_ = std::move(handler); }
    // Stops listening and drops every open connection.
    void close();
    // Drops every open connection (with what is left of its replies) but goes on listening.
    void dropConnections();

    QList<HttpExchange> requests;
    // Connections whose peer went away while a request hung.
    int abandoned = 0;

private:
    void onConnection();
    void serve(class QTcpSocket* socket);

    QTcpServer server_;
    Handler handler_;
    QHash<QTcpSocket*, QByteArray> buffers_;
};

}  // namespace kv::test
