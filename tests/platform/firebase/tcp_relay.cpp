/*
 * Pairs each accepted socket with one to the target port, copies bytes both ways and adds the
 * client's half to sent_, which the request count searches. Signals drive all of it, so nothing
 * moves unless the event loop of the relay's thread runs.
 */
#include "tests/platform/firebase/tcp_relay.h"

#include <QPointer>
#include <QTcpSocket>
#include <memory>

namespace kv::test {

TcpRelay::TcpRelay(const QString& target) {
    targetPort_ = quint16(target.section(QLatin1Char(':'), -1).toUInt());
    // Port 0 lets the system pick a free one. Once the server is closed serverPort() gives 0, so
    // host() has to be read before refuseNew().
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, &TcpRelay::onConnection);
}

TcpRelay::~TcpRelay() {
    server_.close();
}

QString TcpRelay::host() const {
    return QStringLiteral("127.0.0.1:%1").arg(server_.serverPort());
}

int TcpRelay::requestsStartingWith(const QByteArray& requestLine) const {
    // A request line cannot occur inside the form and JSON bodies these clients send.
    return int(sent_.count(requestLine));
}

void TcpRelay::onConnection() {
    // One newConnection may stand for several waiting sockets, hence the loop.
    while (QTcpSocket* client = server_.nextPendingConnection()) {
        client->setParent(this);
        auto* upstream = new QTcpSocket(this);
        QPointer<QTcpSocket> in(client), out(upstream);
        // What the client sent before the upstream connection was up.
        auto early = std::make_shared<QByteArray>();
        connect(client, &QTcpSocket::readyRead, this, [this, in, out, early] {
            const QByteArray bytes = in->readAll();
            sent_ += bytes;
            if (out && out->state() == QAbstractSocket::ConnectedState)
                out->write(bytes);
            else
                *early += bytes;
        });
        connect(upstream, &QTcpSocket::connected, this, [out, early] {
            out->write(*early);
            early->clear();
        });
        connect(upstream, &QTcpSocket::readyRead, this, [in, out] {
            if (in) in->write(out->readAll());
        });
        // A closing side lets the other flush what it holds before it closes too.
        connect(client, &QTcpSocket::disconnected, this, [in, out] {
            if (out) out->disconnectFromHost();
            in->deleteLater();
        });
        // A refused connection raises errorOccurred without disconnected, so both lead here. It
        // may run twice for one socket, which deleteLater allows.
        auto upstreamGone = [in, out] {
            if (in) in->disconnectFromHost();
            if (out) out->deleteLater();
        };
        connect(upstream, &QTcpSocket::disconnected, this, upstreamGone);
        connect(upstream, &QTcpSocket::errorOccurred, this, upstreamGone);
        upstream->connectToHost(QHostAddress::LocalHost, targetPort_);
    }
}

}  // namespace kv::test
