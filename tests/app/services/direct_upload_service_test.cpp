// Direct uploads against devcloud's backend and object store, posters from real image
// files, and durations probed from generated media.

#include "app/services/direct_upload_service.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include "app/services/backend_http.h"
#include "app/services/playable_video.h"
#include "tests/platform/firebase/cloud_clients.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"

using kv::test::CloudClients;
using kv::test::errorOf;
using kv::test::runTask;

namespace {

// The file closes when the QFile goes out of scope, so the bytes are on disk before the caller
// uses the path. A failed open is reported with EXPECT because gtest's ASSERT cannot be used in a
// function that returns a value.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
}

// These static helpers need no cloud and no files, so their rounding and fallback rules are
// checked directly with numbers.
TEST(DirectUploadPure, ContentTypesKeysProgressAndDurations) {
    const std::pair<const char*, const char*> types[] = {{"a/poster.jpg", "image/jpeg"},
                                                         {"b.JPEG", "image/jpeg"},
                                                         {"c.png", "image/png"},
                                                         {"d.mp4", "video/mp4"},
                                                         {"CLIP.MOV", "video/quicktime"},
                                                         {"e.webp", "application/octet-stream"},
                                                         {"noext", "application/octet-stream"}};
    // The type comes from the extension in either case, as JPEG and MOV show. An extension outside
    // the known ones, or none at all, gives application/octet-stream.
    for (const auto& [path, type] : types)
        EXPECT_EQ(DirectUploadService::_getContentType(path), type) << path;

    // The whole key is encoded as one piece, so the slash becomes %2F. Parentheses and the marks
    // -_.!~*' stay as they are, a plus sign becomes %2B, and é becomes its two UTF-8 bytes,
    // %C3%A9.
    EXPECT_EQ(DirectUploadService::encodeObjectKey("posters/my file (1).jpg"),
              "posters%2Fmy%20file%20(1).jpg");
    EXPECT_EQ(DirectUploadService::encodeObjectKey("a-_.!~*'()b é+&"),
              "a-_.!~*'()b%20%C3%A9%2B%26");

    // fraction is sent / total, speed is bytes per whole second elapsed, and timeLeft is the
    // remaining bytes divided by that speed, in rounded seconds.
    struct Progress {
        qint64 sent, total, elapsedMs;
        double fraction, speed;
        qint64 timeLeft;
    };
    // 999 ms counts as 0 whole seconds, so speed and time left are 0 instead of a division by
    // zero. 2,999 ms counts as 2 s, giving 5,000,000 / 2 = 2,500,000. For 2 of 7 bytes in 4 s the
    // speed is 0.5, and the 5 bytes left take 10 s.
    const Progress cases[] = {
        {100, 1000, 999, 0.1, 0, 0},  // first second: no speed yet
        {5'000'000, 10'000'000, 2'000, 0.5, 2'500'000, 2},
        {5'000'000, 10'000'000, 2'999, 0.5, 2'500'000, 2},  // elapsed is truncated
        {3, 8, 2'000, 0.375, 1.5, 3},                       // 5 / 1.5 = 3.33
        {1, 4, 2'000, 0.25, 0.5, 6},                        // exactly 6
        {5, 10, 2'000, 0.5, 2.5, 2},                        // 2.0
        {2, 7, 4'000, 2.0 / 7, 0.5, 10},
        {10, 10, 5'000, 1.0, 2, 0},
    };
    for (const Progress& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sent << "/" << c.total << " at " << c.elapsedMs);
        const auto report = DirectUploadService::progressReport(c.sent, c.total, c.elapsedMs);
        ASSERT_TRUE(report.has_value());
        EXPECT_DOUBLE_EQ(report->progress, c.fraction);
        EXPECT_DOUBLE_EQ(report->speed, c.speed);
        EXPECT_EQ(report->timeLeft.count(), c.timeLeft);
    }
    // Halves round away from zero: 3 bytes left at 2 B/s is 1.5 s.
    EXPECT_EQ(DirectUploadService::progressReport(4, 7, 2'000)->timeLeft.count(), 2);
    // Without a positive total there is no fraction to compute, so no report is made. Qt passes -1
    // as the total when the size is unknown.
    EXPECT_FALSE(DirectUploadService::progressReport(0, 0, 5'000));
    EXPECT_FALSE(DirectUploadService::progressReport(10, -1, 5'000));

    // Minutes are not carried into hours: 3725 s is 62 × 60 + 5, so 62:05. Part seconds are cut
    // off, so 59.99 gives 00:59 and not 01:00.
    const std::pair<double, const char*> durations[] = {{3725, "62:05"},  {9, "00:09"},
                                                        {7500, "125:00"}, {5700, "95:00"},
                                                        {59.99, "00:59"}, {0, "00:00"}};
    for (const auto& [seconds, text] : durations)
        EXPECT_EQ(DirectUploadService::formatDuration(seconds), text);
}

// Sources are written to one folder and the service's results go to another, so whatever appears
// in the second was made by the service.
class PosterTest : public ::testing::Test {
protected:
    PosterTest() { service.setTemporaryFolder(out.path()); }

    QString image(const QString& name, QSize size, const char* format,
                  QImageIOHandler::Transformations turn = QImageIOHandler::TransformationNone) {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        // The red block in the top left corner marks which way up the picture is. The temporary
        // painter ends with this statement, so the drawing is finished before the writer uses the
        // picture.
        QPainter(&picture).fillRect(0, 0, size.width() / 4, size.height() / 4, Qt::red);
        QImageWriter writer(in.filePath(name), format);
        // For JPEG this records an orientation tag and leaves the stored pixels as they are, which
        // is how a source can be stored wide yet shown upright.
        writer.setTransformation(turn);
        EXPECT_TRUE(writer.write(picture)) << writer.errorString().toStdString();
        return in.filePath(name);
    }
    // The size as stored, ignoring any orientation tag.
    static QSize storedSize(const QString& path) {
        QImageReader reader(path);
        // With the transform off, a result that still relied on an orientation tag would show its
        // unturned size and fail the comparison.
        reader.setAutoTransform(false);
        return reader.read().size();
    }

    QTemporaryDir in, out;
    DirectUploadService service;
};

TEST_F(PosterTest, PreparesJpegsAtMostTwelveHundredWide) {
    struct Case {
        const char* name;
        QSize size;
        const char* format;
        QImageIOHandler::Transformations turn;
        QSize expected;
    };
    // The limit applies to the shown width, and the height follows in proportion. 2401 × 1001
    // scales by 1200 / 2401 to a height of about 500.3, stored as 500. The portrait case is 1000
    // wide once turned, so it keeps its size; the landscape case is shown as 3000 × 1000 and
    // becomes 1200 × 400.
    const Case cases[] = {
        {"small.png", {1000, 1500}, "png", QImageIOHandler::TransformationNone, {1000, 1500}},
        {"large.jpg", {2400, 3600}, "jpeg", QImageIOHandler::TransformationNone, {1200, 1800}},
        {"odd.png", {2401, 1001}, "png", QImageIOHandler::TransformationNone, {1200, 500}},
        // Stored wide, shown upright: not resized, and written upright.
        {"portrait.jpg",
         {2000, 1000},
         "jpeg",
         QImageIOHandler::TransformationRotate90,
         {1000, 2000}},
        // Stored narrow, shown wide: resized by its shown width.
        {"landscape.jpg",
         {1000, 3000},
         "jpeg",
         QImageIOHandler::TransformationRotate270,
         {1200, 400}},
    };
    QStringList made;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString source = image(c.name, c.size, c.format, c.turn);
        const QString poster = runTask(service.compressPoster(source));
        // Getting the source path back is the answer for a file that can't be decoded, so even the
        // small PNG, which needs no resizing, must come back as a new JPEG.
        ASSERT_NE(poster, source);
        EXPECT_TRUE(QFileInfo(poster).fileName().startsWith("poster_"));
        EXPECT_TRUE(poster.endsWith(".jpg"));
        EXPECT_EQ(QFileInfo(poster).absolutePath(), QFileInfo(out.path()).absoluteFilePath());
        QImageReader reader(poster);
        EXPECT_EQ(reader.format(), "jpeg");
        EXPECT_EQ(storedSize(poster), c.expected);
        EXPECT_FALSE(made.contains(poster));
        made.append(poster);
    }
    // The red corner ends up where the viewer saw it: top right after a quarter turn clockwise.
    const QImage upright(made[3]);
    // JPEG is lossy, so the red channel is compared with wide limits: near 255 inside the block,
    // near 0 in the dark cyan around it. The samples lie 20 pixels in from the edges.
    EXPECT_GT(qRed(upright.pixel(upright.width() - 20, 20)), 200);
    EXPECT_LT(qRed(upright.pixel(20, 20)), 60);
}

TEST_F(PosterTest, UndecodableFileIsReturnedUnchangedAndNamesNeverRepeat) {
    const QString junk = writeFile(in, "broken.jpg", "not an image");
    // A file that can't be read as an image is not an error here; its own path comes back, and the
    // empty output folder shows that no partial poster was left.
    EXPECT_EQ(runTask(service.compressPoster(junk)), junk);
    EXPECT_TRUE(QDir(out.path()).isEmpty());

    // Many posters within one millisecond still get files of their own.
    const QString source = image("a.png", {50, 50}, "png");
    QSet<QString> names;
    // The same source is used 20 times, so the names must differ by more than the input. A set
    // drops repeats, so a size of 20 means no name came twice.
    for (int i = 0; i < 20; ++i) names.insert(runTask(service.compressPoster(source)));
    EXPECT_EQ(names.size(), 20);
}

TEST(DirectUploadMedia, DurationsOfGeneratedMedia) {
    QTemporaryDir dir;
    // Needs the ffmpeg program on the path. The output name goes last, after the arguments for
    // input and codec, as ffmpeg expects.
    const auto make = [&](const QString& name, QStringList args) {
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg",
                     QStringList{"-v", "error", "-y"} + args + QStringList{dir.filePath(name)});
        EXPECT_TRUE(ffmpeg.waitForFinished(120'000));
        EXPECT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();
        return dir.filePath(name);
    };
    const QString clip =
        make("clip.mp4", {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=5", "-t", "9", "-pix_fmt",
                          "yuv420p", "-c:v", "libx264", "-preset", "ultrafast"});
    // One byte per sample at 2000 Hz keeps more than an hour of sound to about 7.5 MB (3725 × 2000
    // bytes), so a long duration can be tested with a small file.
    const QString longAudio = make("long.wav", {"-f", "lavfi", "-i", "anullsrc=r=2000:cl=mono",
                                                "-t", "3725", "-c:a", "pcm_u8"});
    const QString text = writeFile(dir, "readme.txt", "plain words\n");
    DirectUploadService service;
    const std::pair<QString, const char*> cases[] = {
        {clip, "00:09"}, {longAudio, "62:05"}, {text, "00:00"}};
    // The text file has no duration to probe and must read as 00:00, not raise an error.
    for (const auto& [path, duration] : cases) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(runTask(service.getVideoMetadata(path)), QVariantMap({{"duration", duration}}));
        // The upload forms' check refuses exactly what reads as no duration.
        const std::optional<QString> refused = runTask(checkPlayableVideo(path));
        EXPECT_EQ(refused.has_value(), QByteArray(duration) == "00:00");
    }
}

// Each test starts its own cloud clients and a service that shares their auth object. The tests
// can therefore sign in, or change user, after the service has been built.
class UploadCloud : public ::testing::Test {
protected:
    void SetUp() override {
        cloud = CloudClients::start(QStringLiteral("upload"));
        ASSERT_TRUE(cloud) << "KORVANE_CLOUD_ENV does not name a running cloud";
        DirectUploadService::Options options;
        options.auth = cloud->auth;
        options.tokenUrl = QUrl(cloud->base.toString() + "/v1/auth/b2-token");
        service = std::make_unique<DirectUploadService>(options);
    }
    void signInAs(const char* role) {
        const auto user = runTask(cloud->auth->createUserWithEmailAndPassword(
            CloudClients::uniqueEmail("upload"), "pass-123456"));
        // A new account already counts as a viewer, so a role is written for the others alone.
        if (QByteArray(role) != "viewer") {
            ASSERT_EQ(runTask(cloud->admin("POST", "/users/" + user.uid, {{"role", role}})).status,
                      200);
        }
    }
    // Lists what the store recorded, with the headers it received and a mark on those since
    // deleted, so tests can check its side of an upload.
    QJsonArray uploads() {
        return runTask(cloud->admin("GET", "/uploads")).json.value("uploads").toArray();
    }

    std::unique_ptr<CloudClients> cloud;
    std::unique_ptr<DirectUploadService> service;
    QTemporaryDir dir;
};

TEST_F(UploadCloud, TenMegabytesArriveByteForByteWithProgress) {
    signInAs("dj");
    QByteArray bytes(10 * 1024 * 1024, Qt::Uninitialized);
    // The pattern varies along the file, so a lost, repeated or swapped block changes the hash
    // compared below. The product reaches about 83 billion, which fits a 64-bit qsizetype but
    // would overflow 32 bits.
    for (qsizetype i = 0; i < bytes.size(); ++i) bytes[i] = char((i * 7919) >> 3);
    const QString path = writeFile(dir, "Big Clip.MOV", bytes);
    QList<UploadProgress> reports;
    kv::test::LogCapture log;

    // The target name differs from the local one, so the checks below can tell that the key, and
    // not the file's own name, is what gets stored.
    const QJsonObject reply = runTask(
        service->uploadFile(
            path, [&](const UploadProgress& p) { reports.append(p); }, "clips/my clip (1).MOV"),
        std::chrono::seconds(60));
    EXPECT_EQ(reply.value("fileName"), "clips/my clip (1).MOV");
    EXPECT_EQ(reply.value("contentLength").toInteger(), bytes.size());

    const QJsonArray all = uploads();
    ASSERT_EQ(all.size(), 1);
    const QJsonObject got = all.first().toObject();
    // This is the name as it travelled, percent-encoded, while the reply above gives it decoded.
    EXPECT_EQ(got.value("rawFileName"), "clips%2Fmy%20clip%20(1).MOV");
    EXPECT_EQ(got.value("contentType"), "video/quicktime");
    EXPECT_EQ(got.value("contentLength").toInteger(), bytes.size());
    // The client sends no checksum for the store to compare, so the test itself matches the hash
    // of the received bytes against the one computed from the source.
    EXPECT_EQ(got.value("sha1Header"), "do_not_verify");
    EXPECT_EQ(got.value("sha1").toString(),
              QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());

    ASSERT_FALSE(reports.isEmpty());
    EXPECT_DOUBLE_EQ(reports.last().progress, 1.0);
    // Reports may repeat a value but must not go back, and the last has to be exactly 1.
    for (qsizetype i = 1; i < reports.size(); ++i)
        EXPECT_GE(reports[i].progress, reports[i - 1].progress);
    // The capture began before the upload, so a warning at any step of a successful one would fail
    // here.
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n').toStdString();
}

// The store stops reading part-way through: the upload ends once nothing has moved for its
// idle time-out, not when the total would have taken, and not never.
TEST_F(UploadCloud, StalledUploadFailsAfterItsIdleTimeout) {
    signInAs("dj");
    DirectUploadService::Options options;
    options.auth = cloud->auth;
    options.tokenUrl = QUrl(cloud->base.toString() + "/v1/auth/b2-token");
    // The limit is part of the options given at construction, so this test builds its own service
    // instead of using the fixture's.
    options.uploadIdleTimeout = std::chrono::seconds(1);
    DirectUploadService stalling(options);
    // Far more than the loopback socket buffers hold, so the stall comes mid-way.
    const QString path = writeFile(dir, "huge.mp4", QByteArray(64 * 1024 * 1024, 'v'));
    // The fault covers the store's routes and not the token route, so the upload gets its token
    // normally and hangs while sending.
    runTask(cloud->admin("POST", "/faults", {{"path", "/b2api/*"}, {"hang", true}}));
    double reached = 0;
    QElapsedTimer clock;
    clock.start();

    QString error;
    try {
        runTask(stalling.uploadFile(
                    path, [&](const UploadProgress& p) { reached = p.progress; }, "clips/huge.mp4"),
                std::chrono::seconds(60));
        ADD_FAILURE() << "a stalled upload succeeded";
    } catch (const HttpTimeoutError& e) {
        error = e.what();
    }
    EXPECT_EQ(error, "TimeoutException: nothing moved for 1 s");
    // Some bytes went out and not all of them, which shows that the stall came during the transfer
    // and not before or after it.
    EXPECT_GT(reached, 0.0);
    EXPECT_LT(reached, 1.0);
    // The 50 ms below one second allow for a timer that fires slightly early. The upper bound
    // stays well under the 60 s that runTask is given, so it is the idle limit that ended the
    // call.
    EXPECT_GE(clock.elapsed(), 950);
    EXPECT_LT(clock.elapsed(), 30'000);
    EXPECT_TRUE(uploads().isEmpty());
}

TEST_F(UploadCloud, RefusalsOfTokenAndStore) {
    const QString poster = writeFile(dir, "p.jpg", "jpegish");
    EXPECT_EQ(errorOf(service->uploadFile(poster, {}, "posters/p.jpg")), "User not authenticated");
    // The backend saw no token request, so a missing sign-in is caught before anything is sent.
    EXPECT_TRUE(runTask(cloud->admin("GET", "/requests?path=/v1/auth"))
                    .json.value("requests")
                    .toArray()
                    .isEmpty());

    signInAs("viewer");
    // Uses try instead of errorOf because the status code is checked as well as the text. The
    // message carries the backend's answer unchanged.
    try {
        runTask(service->uploadFile(poster, {}, "posters/p.jpg"));
        ADD_FAILURE() << "a viewer got a token";
    } catch (const HttpClientError& e) {
        EXPECT_EQ(e.status(), 403);
        EXPECT_STREQ(e.what(),
                     R"(Failed to get B2 token: {"error":"Uploads need the dj or admin role"})");
    }

    signInAs("admin");
    struct Case {
        const char* fault;
        int status;
        QString error;
    };
    // Any answer but 200 is the call's own failure, with the body as the store gave it.
    const Case cases[] = {
        {"/v1/auth/b2-token", 202, R"(Failed to get B2 token: {"queued":true})"},
        {"/v1/auth/b2-token", 500, R"(Failed to get B2 token: {"queued":true})"},
        {"/b2api/*", 201, R"(Upload failed: {"queued":true})"},
        {"/b2api/*", 503, R"(Upload failed: {"queued":true})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        // Each fault has to be used up by the one upload after it: the third case needs the token
        // route to work again, and the upload after the loop needs both routes without a fault
        // having been cleared.
        runTask(cloud->admin(
            "POST", "/faults",
            {{"path", c.fault}, {"status", c.status}, {"body", QJsonObject{{"queued", true}}}}));
        EXPECT_EQ(errorOf(service->uploadFile(poster, {}, "posters/p.jpg")), c.error);
    }
    EXPECT_TRUE(uploads().isEmpty());
    EXPECT_EQ(runTask(service->uploadFile(poster, {}, "posters/p.jpg")).value("contentType"),
              "image/jpeg");
}

// What a failed publish sent is taken back: the object is gone from the store, once; a list
// goes on past one that cannot be removed.
TEST_F(UploadCloud, DeleteRemovesWhatWasUploadedOnce) {
    signInAs("dj");
    const QString poster = writeFile(dir, "p.jpg", "jpegish");
    // Reads the object through its public address without signing in, so 200 or 404 shows whether
    // a viewer could still fetch it.
    const auto publicStatus = [&](const QString& key) {
        return runTask(kv::test::httpCall(
                           "GET", QUrl(cloud->base.toString() + "/file/korvane-public/" + key)))
            .status;
    };
    const QJsonObject first = runTask(service->uploadFile(poster, {}, "posters/first.jpg"));
    const QJsonObject second = runTask(service->uploadFile(poster, {}, "posters/second.jpg"));
    ASSERT_EQ(publicStatus("posters/first.jpg"), 200);

    // The upload's reply is what the delete takes, so a caller has to keep it for as long as the
    // publish may still fail.
    runTask(service->deleteFile(first));
    EXPECT_EQ(publicStatus("posters/first.jpg"), 404);
    // A second delete of the same object is an error that names the object and gives the store's
    // reason, not a silent success.
    const QString again = errorOf(service->deleteFile(first));
    EXPECT_TRUE(again.startsWith("Failed to delete posters/first.jpg: ")) << again.toStdString();
    EXPECT_TRUE(again.contains("file_not_present")) << again.toStdString();

    kv::test::LogCapture log;
    // The object already removed comes first in the list, so the second is deleted only if the
    // failure is logged and the loop goes on. No exception reaches the caller.
    runTask(service->deleteFiles({first, second}));
    EXPECT_EQ(publicStatus("posters/second.jpg"), 404);
    EXPECT_TRUE(
        log.contains("Could not remove an unpublished upload: Failed to delete "
                     "posters/first.jpg"))
        << log.lines().join('\n').toStdString();
    // Deleted objects stay in this record with a mark, so it shows that both uploads were removed.
    for (const QJsonValue& sent : uploads()) EXPECT_TRUE(sent.toObject().value("deleted").toBool());
}

}  // namespace
