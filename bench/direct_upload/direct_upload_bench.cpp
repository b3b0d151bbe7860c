// A large video through the direct upload path: a sparse file of --size bytes (1 GB unless
// given) sent with DirectUploadService to devcloud's object store, as the movie upload
// screen sends it. It prints the throughput beside a plain loopback copy of the same file
// (read in 1 MB blocks and written to a socket whose far end discards it), and the process's
// peak memory growth during the upload, which must stay under 64 MB: the file is streamed
// from disk, never held in memory. Exits with 1 when the limit is passed.
//
//   direct_upload_bench [--size BYTES]
//
// It starts its own cloud (tools/cloud start --test) and stops it at the end.

#include <malloc.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <cstdio>
#include <stdexcept>

#include "app/services/direct_upload_service.h"
#include "bench/support/bench_support.h"
#include "tests/platform/firebase/cloud_clients.h"
#include "tests/support/run_task.h"

// Under AddressSanitizer freed blocks wait in a quarantine of up to 256 MB, which would count
// as growth here; the bench measures what the upload holds, so it keeps none.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=0:thread_local_quarantine_size_kb=0";
}
#endif

namespace {

using kv::bench::fail;

constexpr qint64 kLimitBytes = 64LL * 1024 * 1024;

using kv::bench::resetPeakMemory;

qint64 statusKb(const char* field) {
    return kv::bench::statusKb(QStringLiteral("self"), field);
}

// The file read in 1 MB blocks and written to a loopback socket whose far end discards
// what it reads; the seconds it took.
double loopbackCopy(const QString& path, qint64 size) {
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost)) fail(QStringLiteral("no loopback port"));
    qint64 received = 0;
    QEventLoop loop;
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
        QTcpSocket* peer = server.nextPendingConnection();
        QObject::connect(peer, &QTcpSocket::readyRead, peer, [&, peer] {
            received += peer->readAll().size();
            if (received >= size) loop.quit();
        });
    });
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) fail(QStringLiteral("cannot read %1").arg(path));
    QTcpSocket client;
    QElapsedTimer clock;
    clock.start();
    client.connectToHost(QHostAddress::LocalHost, server.serverPort());
    const auto feed = [&] {
        while (client.bytesToWrite() < 4 * 1024 * 1024 && !file.atEnd())
            client.write(file.read(1024 * 1024));
    };
    QObject::connect(&client, &QTcpSocket::connected, &client, feed);
    QObject::connect(&client, &QTcpSocket::bytesWritten, &client, feed);
    loop.exec();
    return double(clock.nsecsElapsed()) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption sizeOption(QStringLiteral("size"), QStringLiteral("file size in bytes"),
                                  QStringLiteral("bytes"), QStringLiteral("1000000000"));
    parser.addOption(sizeOption);
    parser.process(app);
    const qint64 size = parser.value(sizeOption).toLongLong();

    try {
        kv::bench::Cloud cloud;
        // The cloud clients look for the cloud here.
        qputenv("KORVANE_CLOUD_ENV", cloud.envPath().toUtf8());
        auto clients = kv::test::CloudClients::start(QStringLiteral("uploadbench"));
        if (!clients) fail(QStringLiteral("the cloud's env file is incomplete"));
        const auto user = kv::test::runTask(clients->auth->createUserWithEmailAndPassword(
            kv::test::CloudClients::uniqueEmail(QStringLiteral("bench")),
            QStringLiteral("pass-123456")));
        if (kv::test::runTask(clients->admin("POST", "/users/" + user.uid, {{"role", "dj"}}))
                .status != 200)
            fail(QStringLiteral("could not make the bench's account a DJ"));

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("big.mp4"));
        {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || !file.resize(size))
                fail(QStringLiteral("cannot make the sparse file"));
        }

        DirectUploadService::Options options;
        options.auth = clients->auth;
        options.tokenUrl = QUrl(clients->base.toString() + QStringLiteral("/v1/auth/b2-token"));
        DirectUploadService service(options);

        malloc_trim(0);
        resetPeakMemory();
        const qint64 rssBeforeKb = statusKb("VmRSS:");
        int reports = 0;
        QElapsedTimer clock;
        clock.start();
        const QJsonObject reply =
            kv::test::runTask(service.uploadFile(
                                  path, [&](const UploadProgress&) { ++reports; },
                                  QStringLiteral("videos/movies/bench.mp4")),
                              std::chrono::minutes(30));
        const double uploadSeconds = double(clock.nsecsElapsed()) / 1e9;
        const qint64 peakKb = statusKb("VmHWM:");
        if (reply.value(QStringLiteral("contentLength")).toInteger() != size)
            fail(QStringLiteral("the store took %1 bytes")
                     .arg(reply.value(QStringLiteral("contentLength")).toInteger()));

        const double copySeconds = loopbackCopy(path, size);
        const double mb = double(size) / 1e6;
        const qint64 growth = (peakKb - rssBeforeKb) * 1024;
        std::printf("%-34s %10.0f MB\n", "file (sparse)", mb);
        std::printf("%-34s %10.1f MB/s (%.1f s, %d progress reports)\n",
                    "direct upload to devcloud", mb / uploadSeconds, uploadSeconds, reports);
        std::printf("%-34s %10.1f MB/s (%.1f s)\n", "plain loopback copy", mb / copySeconds,
                    copySeconds);
        std::printf("%-34s %10.1f MB (limit %lld MB)\n", "peak memory growth during upload",
                    double(growth) / 1048576.0, kLimitBytes / 1048576);
        if (growth >= kLimitBytes) {
            std::printf("FAIL: the upload held too much in memory\n");
            return 1;
        }
        std::printf("ok\n");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "direct_upload_bench: %s\n", error.what());
        return 2;
    }
    return 0;
}
