// The libmpv player with null outputs on clips made with ffmpeg, served by a loopback HTTP
// server that honours ranges and refuses on demand.

#include "platform/media/media_player.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <memory>

#include "platform/media/url_redaction.h"
#include "tests/platform/firebase/loopback_http.h"
#include "tests/support/run_task.h"

using kv::media::MediaPlayer;
using kv::media::PlayerConfig;
using kv::test::HttpExchange;
using kv::test::HttpReply;
using kv::test::runTask;
using kv::test::spin;
using kv::test::spinUntil;
using namespace std::chrono_literals;

namespace {

// A 320x180 test picture with a tone, `seconds` long.
QByteArray makeClip(const QTemporaryDir& dir, int seconds) {
    const QString path = dir.filePath(QStringLiteral("clip-%1.mp4").arg(seconds));
    QProcess ffmpeg;
    ffmpeg.start("/usr/bin/ffmpeg", {"-v",
                                     "error",
                                     "-y",
                                     "-f",
                                     "lavfi",
                                     "-i",
                                     QStringLiteral("testsrc2=s=320x180:r=24:d=%1").arg(seconds),
                                     "-f",
                                     "lavfi",
                                     "-i",
                                     QStringLiteral("sine=frequency=440:duration=%1").arg(seconds),
                                     "-c:v",
                                     "libx264",
                                     "-preset",
                                     "ultrafast",
                                     "-pix_fmt",
                                     "yuv420p",
                                     "-c:a",
                                     "aac",
                                     "-shortest",
                                     "-movflags",
                                     "+faststart",
                                     path});
    EXPECT_TRUE(ffmpeg.waitForFinished(120'000));
    EXPECT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// The bytes of `body` that a request's Range asks for, as the object store answers them.
HttpReply ranged(const HttpExchange& request, const QByteArray& body) {
    HttpReply reply;
    reply.headers = {{"Content-Type", "video/mp4"}, {"Accept-Ranges", "bytes"}};
    static const QRegularExpression pattern(QStringLiteral(R"(^bytes=(\d*)-(\d*)$)"));
    const auto match = pattern.match(QString::fromLatin1(request.header("range")).trimmed());
    if (!match.hasMatch() || match.captured(1).isEmpty()) {
        reply.body = body;
        return reply;
    }
    const qsizetype start = match.captured(1).toLongLong();
    qsizetype end = match.captured(2).isEmpty() ? body.size() - 1 : match.captured(2).toLongLong();
    end = std::min(end, body.size() - 1);
    if (start > end) {
        reply.status = 416;
        reply.headers.append({"Content-Range", "bytes */" + QByteArray::number(body.size())});
        return reply;
    }
    reply.status = 206;
    reply.body = body.mid(start, end - start + 1);
    reply.headers.append({"Content-Range", "bytes " + QByteArray::number(start) + "-" +
                                               QByteArray::number(end) + "/" +
                                               QByteArray::number(body.size())});
    return reply;
}

PlayerConfig nullOutputs() {
    PlayerConfig config;
    config.vo = QStringLiteral("null");
    config.ao = QStringLiteral("null");
    return config;
}

// What a player reported, in order.
struct Reports {
    explicit Reports(MediaPlayer& player) {
        QObject::connect(&player, &MediaPlayer::errorOccurred,
                         [this](const QString& message) { errors.append(message); });
        QObject::connect(&player, &MediaPlayer::warningOccurred,
                         [this](const QString& message) { warnings.append(message); });
        QObject::connect(&player, &MediaPlayer::completedChanged, [this](bool completed) {
            if (completed) ++completions;
        });
        QObject::connect(&player, &MediaPlayer::durationChanged,
                         [this](qint64 ms) { duration = ms; });
        QObject::connect(&player, &MediaPlayer::positionChanged,
                         [this](qint64 ms) { position = ms; });
        QObject::connect(&player, &MediaPlayer::playingChanged,
                         [this](bool playing) { this->playing = playing; });
    }
    QStringList errors;
    QStringList warnings;
    int completions = 0;
    qint64 duration = 0;
    qint64 position = 0;
    bool playing = false;
};

class Player : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        clipDir = new QTemporaryDir;
        longClip = new QByteArray(makeClip(*clipDir, 40));
        shortClip = new QByteArray(makeClip(*clipDir, 9));
    }
    static void TearDownTestSuite() {
        delete longClip;
        delete shortClip;
        delete clipDir;
    }
    void SetUp() override {
        server = std::make_unique<kv::test::LoopbackHttp>([this](const HttpExchange& request) {
            if (refuse) return HttpReply{refuse, "{\"code\":\"refused\"}"};
            if (request.path() == "/hang") return HttpReply{200, {}, true};
            // The first 60 % of the long clip, as a connection cut short delivers it.
            if (request.path() == "/cut.mp4")
                return ranged(request, longClip->left(longClip->size() * 6 / 10));
            if (request.path() == "/stalling.mp4") return stalled(request, *longClip, 5);
            return ranged(request, request.path() == "/short.mp4" ? *shortClip : *longClip);
        });
    }
    // The clip's first `tenths` tenths as ranged() answers them, the rest never sent: the
    // connection stays open, its reply unfinished, so the player holds only what came.
    static HttpReply stalled(const HttpExchange& request, const QByteArray& body, int tenths) {
        HttpReply reply = ranged(request, body);
        qsizetype start = 0;  // "bytes S-E/N" on a 206
        for (const auto& [name, value] : reply.headers)
            if (name == "Content-Range") start = value.mid(6, value.indexOf('-') - 6).toLongLong();
        const qsizetype sent = std::max<qsizetype>(0, body.size() * tenths / 10 - start);
        if (reply.status >= 300 || sent >= reply.body.size()) return reply;
        reply.headers.append({"Content-Length", QByteArray::number(reply.body.size())});
        reply.body.truncate(sent);
        return reply;
    }
    // What an expired signature does: every request from now on is refused, and the
    // connections still sending are cut (the player must ask again for what it lacks).
    void refuseFromNow(int status) {
        refuse = status;
        server->dropConnections();
    }
    QUrl url(const QString& path) const {
        return QUrl(server->base() + path + "?exp=99&sig=s3cr3tsignature");
    }

    static inline QTemporaryDir* clipDir = nullptr;
    static inline QByteArray* longClip = nullptr;
    static inline QByteArray* shortClip = nullptr;
    std::unique_ptr<kv::test::LoopbackHttp> server;
    int refuse = 0;  // a status to answer every request with, or 0
};

bool mpvMapped() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/libmpv.so");
}

// Linked without it, the program maps libmpv (and the codecs it brings) only once a player
// is made. First in this file, before any other test has made one.
TEST(MpvLibrary, IsOpenedByTheFirstPlayerOnly) {
    EXPECT_FALSE(mpvMapped());
    MediaPlayer player(nullOutputs());
    EXPECT_TRUE(mpvMapped());
}

TEST_F(Player, ReportsDurationPositionAndSeeksThenCompletesOnce) {
    MediaPlayer player(nullOutputs());
    Reports reports(player);
    runTask(player.open(url("/long.mp4")), 30s);
    ASSERT_TRUE(player.isLoaded()) << reports.errors.join('\n').toStdString();
    ASSERT_TRUE(spinUntil([&] { return reports.duration > 0; }, 10s));
    EXPECT_NEAR(double(reports.duration), 40'000.0, 100.0);
    EXPECT_FALSE(reports.playing);  // loaded paused

    runTask(player.seek(25'000), 30s);
    EXPECT_TRUE(spinUntil([&] { return std::abs(reports.position - 25'000) < 500; }, 10s))
        << reports.position;

    // A second open replaces the first: the replaced load reports nothing, the new one
    // starts from nothing and plays to its end once.
    runTask(player.open(url("/short.mp4")), 30s);
    ASSERT_TRUE(spinUntil([&] { return reports.duration > 0; }, 10s));
    EXPECT_NEAR(double(reports.duration), 9'000.0, 100.0);
    EXPECT_LT(reports.position, 1'000);
    runTask(player.seek(7'000), 30s);
    runTask(player.play());
    EXPECT_TRUE(spinUntil([&] { return reports.playing; }, 10s));
    EXPECT_TRUE(spinUntil([&] { return reports.completions > 0; }, 30s));
    spin(500ms);
    EXPECT_EQ(reports.completions, 1);
    EXPECT_TRUE(reports.errors.isEmpty()) << reports.errors.join('\n').toStdString();
    EXPECT_FALSE(reports.playing);
    // Nothing is loaded any more: a seek resolves at once.
    runTask(player.seek(1'000), 5s);
}

// The audio output as the app leaves it (libmpv's choice among the system's outputs; on a
// machine without sound none opens) and one that never opens: either way the clip plays to
// its end, twice over, with no error, and a missing output is one warning that says why.
TEST_F(Player, PlaysToTheEndWithOrWithoutAnAudioOutput) {
    struct Case {
        const char* ao;
        bool mustWarn;
    };
    for (const Case c : {Case{"", false}, Case{"no-such-output", true}}) {
        SCOPED_TRACE(c.ao);
        PlayerConfig config;
        config.vo = QStringLiteral("null");
        config.ao = QString::fromLatin1(c.ao);
        MediaPlayer player(config);
        Reports reports(player);
        for (int round = 1; round <= 2; ++round) {
            runTask(player.open(url("/short.mp4")), 30s);
            ASSERT_TRUE(player.isLoaded()) << reports.errors.join('\n').toStdString();
            runTask(player.seek(7'000), 30s);
            runTask(player.play());
            ASSERT_TRUE(spinUntil([&] { return reports.completions == round; }, 30s))
                << reports.errors.join('\n').toStdString();
        }
        EXPECT_TRUE(reports.errors.isEmpty()) << reports.errors.join('\n').toStdString();
        EXPECT_LE(reports.warnings.size(), 1);
        if (c.mustWarn) {
            ASSERT_EQ(reports.warnings.size(), 1);
            EXPECT_TRUE(reports.warnings.first().contains("no-such-output"));
        } else {
            // The app names no output libmpv does not know.
            for (const QString& warning : reports.warnings)
                EXPECT_FALSE(warning.contains("not found")) << warning.toStdString();
        }
    }
}

TEST_F(Player, RefusalsAreOneErrorEachWithoutTheQueryString) {
    struct Case {
        int status;
        const char* code;
    };
    for (const Case c : {Case{403, "403"}, Case{404, "404"}}) {
        SCOPED_TRACE(c.status);
        refuse = c.status;
        MediaPlayer player(nullOutputs());
        Reports reports(player);
        runTask(player.open(url("/long.mp4")), 30s);
        ASSERT_TRUE(spinUntil([&] { return !reports.errors.isEmpty(); }, 10s));
        spin(600ms);
        ASSERT_EQ(reports.errors.size(), 1);
        const QString message = reports.errors.first();
        EXPECT_TRUE(message.contains(QLatin1String(c.code))) << message.toStdString();
        EXPECT_FALSE(message.contains("s3cr3t") || message.contains("sig="))
            << message.toStdString();
        // A missing file is no expiry: no number in it reads as 401 or 403 (a port may hold
        // those digits).
        static const QRegularExpression refusal(QStringLiteral(R"((?<!\d)40[13](?!\d))"));
        EXPECT_EQ(message.contains(refusal), c.status != 404) << message.toStdString();
        EXPECT_EQ(reports.completions, 0);
        EXPECT_FALSE(player.isLoaded());
    }
}

// A cache well under the clip, so a far seek must ask the server again, yet above one
// interleaved chunk of it: below that mpv's packet queue overflows after a seek and it
// ends the file there.
PlayerConfig smallCache() {
    PlayerConfig config = nullOutputs();
    config.demuxerMaxBytes = 1024 * 1024;
    return config;
}

// Only half the clip is ever sent before the refusal: however much the socket buffers would
// hold, the seek past it needs a request of its own.
TEST_F(Player, ARefusalMidPlayIsAnErrorAndTheNextLoadStartsClean) {
    MediaPlayer player(smallCache());
    Reports reports(player);
    runTask(player.open(url("/stalling.mp4")), 30s);
    ASSERT_TRUE(player.isLoaded());
    runTask(player.play());
    ASSERT_TRUE(spinUntil([&] { return reports.position > 300; }, 20s));
    refuseFromNow(403);
    runTask(player.seek(30'000), 30s);
    ASSERT_TRUE(spinUntil([&] { return !reports.errors.isEmpty(); }, 30s));
    EXPECT_TRUE(reports.errors.first().contains("403")) << reports.errors.first().toStdString();
    EXPECT_FALSE(reports.errors.first().contains("s3cr3t"));

    // What a re-sign does: open again at once, while the refused stream may still be
    // retrying. Its refusals are not the new load's: it plays to its end, once.
    refuse = 0;
    runTask(player.open(url("/long.mp4")), 30s);
    ASSERT_TRUE(player.isLoaded()) << reports.errors.join('\n').toStdString();
    runTask(player.seek(36'000), 30s);
    runTask(player.play());
    ASSERT_TRUE(
        spinUntil([&] { return reports.completions > 0 || reports.errors.size() > 1; }, 30s));
    spin(500ms);
    EXPECT_EQ(reports.errors.size(), 1) << reports.errors.join('\n').toStdString();
    EXPECT_EQ(reports.completions, 1);
}

TEST_F(Player, AStreamCutShortIsAnErrorNotACompletion) {
    MediaPlayer player(smallCache());
    Reports reports(player);
    runTask(player.open(url("/cut.mp4")), 30s);
    ASSERT_TRUE(player.isLoaded()) << reports.errors.join('\n').toStdString();
    ASSERT_TRUE(spinUntil([&] { return reports.duration > 0; }, 10s));
    runTask(player.seek(20'000), 30s);
    runTask(player.play());
    ASSERT_TRUE(
        spinUntil([&] { return reports.completions > 0 || !reports.errors.isEmpty(); }, 40s));
    spin(500ms);
    EXPECT_EQ(reports.completions, 0);
    ASSERT_EQ(reports.errors.size(), 1);
    EXPECT_TRUE(reports.errors.first().contains("of 0:40")) << reports.errors.first().toStdString();
}

TEST_F(Player, DestroyingItMidLoadResumesTheWaitAndReportsNothing) {
    auto player = std::make_unique<MediaPlayer>(nullOutputs());
    Reports reports(*player);
    auto opening = player->open(url("/hang"));
    spin(300ms);
    player.reset();
    runTask(std::move(opening), 10s);
    spin(300ms);
    EXPECT_TRUE(reports.errors.isEmpty());
    EXPECT_EQ(reports.completions, 0);
}

TEST(UrlRedaction, RemovesQueriesAndFragmentsOfEveryUrl) {
    EXPECT_EQ(kv::media::withoutUrlQueries(
                  "Failed to open http://127.0.0.1:9/file/a%20b.mp4?exp=1&sig=abc. And "
                  "'https://x.y/z#t=1' too"),
              "Failed to open http://127.0.0.1:9/file/a%20b.mp4 And 'https://x.y/z' too");
    EXPECT_EQ(kv::media::withoutUrlQueries("no url ?here"), "no url ?here");
}

}  // namespace
