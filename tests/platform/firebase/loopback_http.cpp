/*
 * Gathers the bytes of each connection in buffers_, cuts them into requests, passes each one to
 * the handler and writes its reply back. Everything is driven by socket signals, so the thread's
 * event loop must run for anything to be served. A connection stays open after a reply and can
 * carry further requests; one whose reply hangs is marked, so that its later disconnect can be
 * counted.
 */
#include "tests/platform/firebase/loopback_http.h"

#include <QTcpSocket>

namespace kv::test {

LoopbackHttp::LoopbackHttp(Handler handler) : handler_(std::move(handler)) {
    // Port 0 lets the system pick a free port, which port() then reports.
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, &LoopbackHttp::onConnection);
}

LoopbackHttp::~LoopbackHttp() {
    close();
}

void LoopbackHttp::close() {
    server_.close();
    dropConnections();
}

void LoopbackHttp::dropConnections() {
    const auto sockets = buffers_.keys();
    // Entries and signal connections go before the abort, so that drops made by the server itself
    // are not counted as abandoned.
    buffers_.clear();
    for (QTcpSocket* socket : sockets) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}

void LoopbackHttp::onConnection() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        buffers_.insert(socket, {});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            buffers_[socket] += socket->readAll();
            serve(socket);
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // remove is true only for a socket still on record, and a peer leaving without a
            // hanging request does not count.
            if (buffers_.remove(socket) && socket->property("hanging").toBool()) ++abandoned;
            socket->deleteLater();
        });
    }
}

void LoopbackHttp::serve(QTcpSocket* socket) {
    QByteArray& buffer = buffers_[socket];
    // One read may bring several requests or part of one, so this loops until no complete request
    // is left.
    for (;;) {
        const int headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0) return;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        HttpExchange exchange;
        const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
        exchange.method = requestLine.value(0);
        exchange.target = requestLine.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const int colon = lines[i].indexOf(':');
            if (colon > 0)
                exchange.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                        lines[i].mid(colon + 1).trimmed());
        }
        const int length = exchange.headers.value("content-length").toInt();
        // The 4 is the blank line's "\r\n\r\n": with headers ending at 60 and a length of 10, 74
        // bytes are needed. Until then the buffer stays untouched.
        if (buffer.size() < headerEnd + 4 + length) return;
        exchange.body = buffer.mid(headerEnd + 4, length);
        buffer.remove(0, headerEnd + 4 + length);
        requests.append(exchange);

        const HttpReply reply = handler_ ? handler_(exchange) : HttpReply{404, {}};
        // The socket stays open without an answer, leaving it to the client to give up.
        if (reply.hang) {
            socket->setProperty("hanging", true);
            return;
        }
        QByteArray response = "HTTP/1.1 " + QByteArray::number(reply.status) + " X\r\n";
        bool typed = false;
        bool sized = false;
        for (const auto& [name, value] : reply.headers) {
            response += name + ": " + value + "\r\n";
            typed = typed || name.compare("Content-Type", Qt::CaseInsensitive) == 0;
            sized = sized || name.compare("Content-Length", Qt::CaseInsensitive) == 0;
        }
        if (!typed) response += "Content-Type: application/json\r\n";
        if (!sized) response += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
        response += "Connection: keep-alive\r\n\r\n";
        response += reply.body;
        socket->write(response);
    }
}

}  // namespace kv::test
