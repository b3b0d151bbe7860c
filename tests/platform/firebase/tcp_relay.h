#pragma once

// Passes every TCP connection made to it on 127.0.0.1 through to another local port, both
// ways, and keeps what the clients sent: a test counts the HTTP requests that reached a real
// server (the token refreshes of the Authentication emulator) without standing in for it.
// Lives on the test's thread.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTcpServer>

namespace kv::test {

class TcpRelay : public QObject {
    Q_OBJECT
public:
    // `target` is "127.0.0.1:<port>" or "<port>".
    explicit TcpRelay(const QString& target);
    ~TcpRelay() override;

    // "127.0.0.1:<port>" of the relay itself.
    [[nodiscard]] QString host() const;
    // How many requests so far began with `requestLine` ("POST /securetoken.googleapis.com").
    [[nodiscard]] int requestsStartingWith(const QByteArray& requestLine) const;
    void clear() { sent_.clear(); }
    // Refuses new connections from now on (a server that went away); open ones go on.
    void refuseNew() { server_.close(); }

private:
    void onConnection();

    QTcpServer server_;
    quint16 targetPort_ = 0;
    QByteArray sent_;  // every byte the clients sent
};

}  // namespace kv::test
