#include "platform/net/http_exchange.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <utility>

#include "tests/support/run_task.h"

using namespace std::chrono_literals;
using kv::net::HttpRequest;
using kv::net::HttpResponse;
using kv::test::runTask;

namespace {

// How long any exchange here may take on a loaded machine before it counts as hanging.
constexpr auto kPrompt = 10s;
const QByteArray kHello = "hello";
const QByteArray kNotFound = R"({"error":{"code":404,"message":"NOT_FOUND"}})";
// Larger than one read of the socket, and no run of it repeats a neighbour's.
const QByteArray kLarge = [] {
    QByteArray bytes;
    for (int i = 0; bytes.size() < 300'000; ++i) bytes += QByteArray::number(i) + ',';
    return bytes;
}();

struct SeenRequest {
    QByteArray method;
    QString path;
    QHash<QByteArray, QByteArray> headers;  // names in lower case
    QByteArray body;
};

// A loopback HTTP/1.1 server on the test's thread, plain or over TLS, answering by path:
//   /ok       200 "hello"
//   /echo     200 with the request's body
//   /silent   reads the request and never answers
//   /trickle  the headers, then one body byte every 100 ms for as long as the peer stays
//   redirects 302 to the Location in `redirects`, with a body that must not reach the caller
//   anything else: 404 with a JSON error body
class LoopbackServer {
public:
    explicit LoopbackServer(std::unique_ptr<QTcpServer> listener = std::make_unique<QTcpServer>())
        : listener_(std::move(listener)),
          scheme_(qobject_cast<QSslServer*>(listener_.get()) ? "https" : "http") {
        // pendingConnectionAvailable rather than newConnection: a TLS connection becomes
        // pending only once its handshake is done.
        QObject::connect(listener_.get(), &QTcpServer::pendingConnectionAvailable, listener_.get(),
                         [this] { accept(); });
        EXPECT_TRUE(listener_->listen(QHostAddress::LocalHost, 0));
    }

    QUrl url(const QString& path) const {
        return QUrl(QStringLiteral("%1://127.0.0.1:%2%3")
                        .arg(scheme_)
                        .arg(listener_->serverPort())
                        .arg(path));
    }

    QList<SeenRequest> seen;
    QHash<QString, QByteArray> redirects{{"/moved", "/ok"}, {"/loop", "/loop"}};

private:
    void accept() {
        while (QTcpSocket* socket = listener_->nextPendingConnection()) {
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                *buffer += socket->readAll();
                while (std::optional<SeenRequest> request = take(*buffer)) answer(socket, *request);
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    static std::optional<SeenRequest> take(QByteArray& buffer) {
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0) return std::nullopt;
        SeenRequest request;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
        request.method = requestLine.value(0);
        request.path = QUrl::fromEncoded(requestLine.value(1)).path();
        for (const QByteArray& line : lines.mid(1)) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                request.headers.insert(line.left(colon).trimmed().toLower(),
                                       line.mid(colon + 1).trimmed());
        }
        const qsizetype length = request.headers.value("content-length").toLongLong();
        if (buffer.size() < headerEnd + 4 + length) return std::nullopt;
        request.body = buffer.mid(headerEnd + 4, length);
        buffer.remove(0, headerEnd + 4 + length);
        return request;
    }

    void answer(QTcpSocket* socket, const SeenRequest& request) {
        seen.append(request);
        if (request.path == "/silent") return;
        if (request.path == "/trickle") {
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n");
            auto* drip = new QTimer(socket);  // ends with the connection
            QObject::connect(drip, &QTimer::timeout, socket, [socket] { socket->write("x"); });
            drip->start(100ms);
            return;
        }
        // The large body in four parts a moment apart, with its length or until the close.
        if (request.path == "/parts" || request.path == "/unsized") {
            const bool sized = request.path == "/parts";
            socket->write(sized ? "HTTP/1.1 200 OK\r\nContent-Length: " +
                                      QByteArray::number(kLarge.size()) + "\r\n\r\n"
                                : QByteArray("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n"));
            const qsizetype part = kLarge.size() / 4 + 1;
            for (int i = 0; i < 4; ++i) {
                QTimer::singleShot(i * 20ms, socket, [socket, part, i, sized] {
                    socket->write(kLarge.mid(i * part, part));
                    if (i == 3 && !sized) socket->disconnectFromHost();
                });
            }
            return;
        }
        if (redirects.contains(request.path))
            return respond(socket, 302, "moved", "Location: " + redirects.value(request.path));
        if (request.path == "/ok") return respond(socket, 200, kHello);
        if (request.path == "/echo") return respond(socket, 200, request.body);
        respond(socket, 404, kNotFound, "Content-Type: application/json");
    }

    static void respond(QTcpSocket* socket, int status, const QByteArray& body,
                        const QByteArray& header = {}) {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + " X\r\n";
        head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        if (!header.isEmpty()) head += header + "\r\n";
        socket->write(head + "\r\n" + body);
    }

    std::unique_ptr<QTcpServer> listener_;  // owns the connections
    QString scheme_;
};

HttpRequest get(const QUrl& url) {
    HttpRequest request;
    request.url = url;
    return request;
}

int requestsTo(const LoopbackServer& server, const QString& path) {
    return int(std::count_if(server.seen.begin(), server.seen.end(),
                             [&](const SeenRequest& r) { return r.path == path; }));
}

class HttpExchangeTest : public ::testing::Test {
protected:
    LoopbackServer server;
    QNetworkAccessManager network;
};

struct ExchangeCase {
    const char* name;
    const char* path;
    std::chrono::milliseconds idle = 30s;
    std::chrono::milliseconds total = 0ms;
    int maxRedirects = 5;
    int status = 0;
    QByteArray body{};
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    bool timedOut = false;
    QString failure{};  // empty: the exchange succeeds
    // The time-out that has to run out first, less the 5% a coarse timer may fire early.
    std::chrono::milliseconds atLeast = 0ms;
    // Requests to `path`, fewest and most.
    std::pair<int, int> requests{1, 1};
};

TEST_F(HttpExchangeTest, AnswersStallsAndRedirects) {
    const ExchangeCase cases[] = {
        {.name = "ok", .path = "/ok", .status = 200, .body = kHello},
        {.name = "large body in parts", .path = "/parts", .status = 200, .body = kLarge},
        {.name = "large body of no stated length",
         .path = "/unsized",
         .status = 200,
         .body = kLarge},
        {.name = "error body kept with its status",
         .path = "/missing",
         .status = 404,
         .body = kNotFound,
         .error = QNetworkReply::ContentNotFoundError,
         .failure = "HTTP 404"},
        {.name = "peer that never answers",
         .path = "/silent",
         .idle = 300ms,
         .error = QNetworkReply::OperationCanceledError,
         .timedOut = true,
         .failure = "timed out",
         .atLeast = 250ms},
        // Bytes keep coming, so only the total limit can end it; an idle timer that
        // progress did not restart would fire at 400 ms.
        {.name = "peer that trickles forever",
         .path = "/trickle",
         .idle = 400ms,
         .total = 800ms,
         .error = QNetworkReply::OperationCanceledError,
         .timedOut = true,
         .failure = "timed out",
         .atLeast = 750ms},
        // Qt 6.4 now and then writes a GET whose 302 it follows a second time on the old
        // connection before moving on; harmless for a GET, and Qt's own doing.
        {.name = "relative redirect followed",
         .path = "/moved",
         .status = 200,
         .body = kHello,
         .requests = {1, 2}},
        {.name = "redirect loop",
         .path = "/loop",
         .maxRedirects = 3,
         .status = 302,
         .error = QNetworkReply::TooManyRedirectsError,
         .failure = "too many redirects",
         // Every allowed hop is followed; with the repeats above and a hop Qt may send
         // before it stops there can be more, but nowhere near its own default limit of 50.
         // Last, as those may come late.
         .requests = {4, 12}},
    };
    for (const ExchangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        server.seen.clear();
        QElapsedTimer clock;
        clock.start();
        HttpRequest request = get(server.url(c.path));
        request.idleTimeout = c.idle;
        request.totalTimeout = c.total;
        request.maxRedirects = c.maxRedirects;
        const HttpResponse response = runTask(kv::net::send(network, request));
        const auto took = std::chrono::milliseconds(clock.elapsed());

        EXPECT_EQ(response.status, c.status);
        EXPECT_EQ(response.body, c.body);
        EXPECT_EQ(response.networkError, c.error);
        EXPECT_EQ(response.timedOut, c.timedOut);
        EXPECT_EQ(response.ok(), c.failure.isEmpty());
        if (!c.failure.isEmpty()) {
            EXPECT_EQ(response.failureText(), c.failure);
        }
        EXPECT_GE(requestsTo(server, c.path), c.requests.first);
        EXPECT_LE(requestsTo(server, c.path), c.requests.second);
        EXPECT_GE(took, c.atLeast);
        EXPECT_LT(took, kPrompt);
    }
}

TEST_F(HttpExchangeTest, PostCarriesBodyAndHeaders) {
    const HttpRequest request{
        .url = server.url("/echo"),
        .verb = "POST",
        .headers = {{"Content-Type", "application/json"}, {"X-Korvane-Probe", "probe-1"}},
        .body = R"({"n":1})"};
    const HttpResponse response = runTask(kv::net::send(network, request));

    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, request.body);
    ASSERT_EQ(server.seen.size(), 1);
    EXPECT_EQ(server.seen[0].method, "POST");
    EXPECT_EQ(server.seen[0].headers.value("x-korvane-probe"), "probe-1");
    EXPECT_EQ(server.seen[0].body, request.body);
}

TEST_F(HttpExchangeTest, StreamedBodyAndSinkedDownload) {
    QByteArray payload(256 * 1024, 'u');
    QBuffer upload(&payload);
    ASSERT_TRUE(upload.open(QIODevice::ReadOnly));
    QByteArray stored;
    QBuffer sink(&stored);
    ASSERT_TRUE(sink.open(QIODevice::WriteOnly));
    // The most reported: Qt may end with a (0, 0) report.
    qint64 lastSent = 0;
    qint64 lastReceived = 0;
    HttpRequest request{.url = server.url("/echo"), .verb = "PUT"};
    request.headers = {{"Content-Length", QByteArray::number(payload.size())}};
    request.bodyDevice = &upload;
    request.sink = &sink;
    request.onUploadProgress = [&](qint64 sent, qint64) { lastSent = std::max(lastSent, sent); };
    request.onDownloadProgress = [&](qint64 received, qint64) {
        lastReceived = std::max(lastReceived, received);
    };
    const HttpResponse response = runTask(kv::net::send(network, request));

    EXPECT_EQ(response.status, 200);
    EXPECT_TRUE(response.body.isEmpty());
    EXPECT_EQ(stored, payload);
    EXPECT_EQ(lastSent, payload.size());
    EXPECT_EQ(lastReceived, payload.size());
    EXPECT_EQ(response.header("content-length"), QByteArray::number(payload.size()));

    // An error body is kept for the caller, never written where the download goes.
    stored.clear();
    sink.seek(0);
    const HttpResponse missing =
        runTask(kv::net::send(network, {.url = server.url("/missing"), .sink = &sink}));
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.body, kNotFound);
    EXPECT_TRUE(stored.isEmpty());

    // Handed over piece by piece instead: the same bytes, in order; an error body still kept.
    upload.seek(0);
    QByteArrayList pieces;
    HttpRequest pieced{.url = server.url("/echo"), .verb = "PUT"};
    pieced.headers = request.headers;
    pieced.bodyDevice = &upload;
    pieced.onBodyPiece = [&](QByteArray piece) { pieces.append(std::move(piece)); };
    const HttpResponse handed = runTask(kv::net::send(network, pieced));
    EXPECT_EQ(handed.status, 200);
    EXPECT_TRUE(handed.body.isEmpty());
    EXPECT_EQ(pieces.join(), payload);
    EXPECT_FALSE(pieces.contains(QByteArray()));
    pieces.clear();
    const HttpResponse refused = runTask(kv::net::send(
        network, {.url = server.url("/missing"),
                  .onBodyPiece = [&](QByteArray piece) { pieces.append(std::move(piece)); }}));
    EXPECT_EQ(refused.body, kNotFound);
    EXPECT_TRUE(pieces.isEmpty());
}

TEST_F(HttpExchangeTest, AbortHandleEndsTheExchange) {
    auto handle = std::make_shared<kv::net::AbortHandle>();
    HttpRequest request = get(server.url("/silent"));
    request.abortHandle = handle;
    // Idle time-out far off: only the abort can end it in time.
    request.idleTimeout = 60s;
    QCoro::Task<HttpResponse> pending = kv::net::send(network, request);
    // Aborted once the request is on the wire, not before.
    ASSERT_TRUE(kv::test::spinUntil([&] { return server.seen.size() == 1; }));
    handle->abort();
    const HttpResponse response = runTask(std::move(pending));
    EXPECT_TRUE(response.aborted);
    EXPECT_FALSE(response.timedOut);
    EXPECT_FALSE(response.answered());
    EXPECT_EQ(response.failureText(), "aborted");

    // An aborted handle sends nothing more.
    const HttpResponse later = runTask(kv::net::send(network, request));
    EXPECT_TRUE(later.aborted);
    EXPECT_EQ(server.seen.size(), 1);
}

TEST_F(HttpExchangeTest, FailureTextKeepsTheUrlOut) {
    // Nothing listens on the discard port of the loopback interface.
    const HttpResponse response =
        runTask(kv::net::send(network, get(QUrl("http://user:pw@127.0.0.1:9/x?sig=secret"))));

    EXPECT_FALSE(response.answered());
    EXPECT_EQ(response.networkError, QNetworkReply::ConnectionRefusedError);
    const QString text = response.failureText();
    EXPECT_FALSE(text.isEmpty());
    for (const char* part : {"secret", "127.0.0.1", "pw"})
        EXPECT_FALSE(text.contains(QLatin1String(part))) << text.toStdString();
}

TEST_F(HttpExchangeTest, ManagerDestroyedWhileWaiting) {
    auto doomed = std::make_unique<QNetworkAccessManager>();
    HttpRequest request = get(server.url("/silent"));
    request.idleTimeout = 200ms;
    request.totalTimeout = 400ms;
    // Never resumed once the reply is gone, and never waited on here; it lives to the end
    // so that only the reply's destruction is under test.
    QCoro::Task<HttpResponse> pending = kv::net::send(*doomed, request);
    ASSERT_TRUE(kv::test::spinUntil([&] { return server.seen.size() == 1; }));

    doomed.reset();
    // Past both time-outs: a timer still aimed at the reply would touch freed memory.
    kv::test::spin(800ms);
}

TEST(LoggableUrl, DropsUserInfoQueryAndFragment) {
    const struct {
        const char* url;
        const char* shown;
    } cases[] = {
        {"http://user:pw@h/p?sig=1#f", "http://h/p"},
        {"http://token@h/", "http://h/"},
        {"https://h:8443/o/a%2Fb.json?alt=media&token=t", "https://h:8443/o/a%2Fb.json"},
        {"https://h/p?", "https://h/p"},
        {"https://h/p#access_token=t", "https://h/p"},
        {"https://h", "https://h"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kv::net::loggableUrl(QUrl(c.url)), QString::fromLatin1(c.shown)) << c.url;
}

// A TLS server with a throw-away self-signed certificate that the client trusts for the
// test's duration.
class HttpsExchangeTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString openssl = QStandardPaths::findExecutable("openssl");
        if (openssl.isEmpty()) GTEST_SKIP() << "openssl not installed: no certificate to serve";
        ASSERT_TRUE(QSslSocket::supportsSsl());
        ASSERT_TRUE(dir_.isValid());
        QProcess process;
        process.setWorkingDirectory(dir_.path());
        process.start(openssl, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                                "key.pem", "-out", "cert.pem", "-days", "1", "-subj",
                                "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
        ASSERT_TRUE(process.waitForFinished(60'000));
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();

        const QList<QSslCertificate> certificate =
            QSslCertificate::fromPath(dir_.filePath("cert.pem"));
        ASSERT_EQ(certificate.size(), 1);
        QFile keyFile(dir_.filePath("key.pem"));
        ASSERT_TRUE(keyFile.open(QIODevice::ReadOnly));
        const QSslKey key(&keyFile, QSsl::Rsa);
        ASSERT_FALSE(key.isNull());

        QSslConfiguration serving = QSslConfiguration::defaultConfiguration();
        serving.setLocalCertificate(certificate.first());
        serving.setPrivateKey(key);
        auto listener = std::make_unique<QSslServer>();
        listener->setSslConfiguration(serving);
        tls_.emplace(std::move(listener));

        saved_ = QSslConfiguration::defaultConfiguration();
        QSslConfiguration trusting = *saved_;
        trusting.addCaCertificates(certificate);
        QSslConfiguration::setDefaultConfiguration(trusting);
    }

    void TearDown() override {
        if (saved_) QSslConfiguration::setDefaultConfiguration(*saved_);
    }

    QTemporaryDir dir_;
    std::optional<QSslConfiguration> saved_;
    std::optional<LoopbackServer> tls_;
    QNetworkAccessManager network_;
};

TEST_F(HttpsExchangeTest, RedirectWithinHttpsIsFollowed) {
    tls_->redirects.insert("/hop", tls_->url("/ok").toEncoded());
    const HttpResponse response = runTask(kv::net::send(network_, get(tls_->url("/hop"))));

    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, kHello);
    EXPECT_EQ(requestsTo(*tls_, "/ok"), 1);
    // Once, or twice when Qt repeats a followed GET (see the plain redirect case).
    EXPECT_GE(requestsTo(*tls_, "/hop"), 1);
    EXPECT_LE(requestsTo(*tls_, "/hop"), 2);
}

TEST_F(HttpsExchangeTest, RedirectToPlainHttpIsRefused) {
    LoopbackServer plain;
    tls_->redirects.insert("/downgrade", plain.url("/ok").toEncoded());
    const HttpResponse response = runTask(kv::net::send(network_, get(tls_->url("/downgrade"))));

    EXPECT_FALSE(response.ok());
    EXPECT_FALSE(response.timedOut);
    EXPECT_EQ(response.networkError, QNetworkReply::InsecureRedirectError);
    EXPECT_EQ(response.failureText(), "redirect from https to http refused");
    EXPECT_EQ(requestsTo(*tls_, "/downgrade"), 1);
    EXPECT_TRUE(plain.seen.isEmpty());
}

}  // namespace
