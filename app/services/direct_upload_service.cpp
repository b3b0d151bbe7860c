/*
 * Sends a file in two requests: the backend, asked with the user's ID token, names an upload URL
 * and token, and the file is then streamed to that URL. Deletes go to the backend alone. The calls
 * are coroutines that may resume after the service is destroyed, so each keeps what it needs in
 * its own frame and tests a weak pointer to lifetime_ before touching members again. Poster work
 * runs on a pool thread and reaches no member.
 */
#include "app/services/direct_upload_service.h"

#include <QCoroFuture>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QJsonDocument>
#include <QTemporaryFile>
#include <QtConcurrent>
#include <cmath>
#include <stdexcept>

#include "app/services/backend_http.h"
#include "platform/config/deployment_choice.h"
#include "platform/firebase/auth/authentication.h"
#include "platform/firebase/auth/id_token_bearer.h"
#include "platform/log/log.h"
#include "platform/media/duration_probe.h"
#include "toolkit/engine/plugin_registry.h"

namespace {

// Decoding and encoding run off the UI thread; the result is a plain path.
QString preparePoster(const QString& imagePath, const QString& folder) {
    QImageReader reader(imagePath);
    // Phones store portrait shots sideways with an EXIF turn; apply it before measuring,
    // since the JPEG written below carries no EXIF.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    // An image that cannot be decoded is no error: the caller gets the original path and can go on
    // with that file.
    if (image.isNull()) return imagePath;
    constexpr int kWidth = DirectUploadService::Options::kPosterWidth;
    // Wider images shrink in proportion, so 4000x3000 becomes 1200x900; narrower ones keep their
    // size.
    if (image.width() > kWidth) {
        const int height =
            static_cast<int>(std::lround(image.height() * double(kWidth) / image.width()));
        // A very flat image can round to no height at all: 5000x1 gives 0.24, so 0, and scaling to
        // that would leave a null image. The height is therefore kept at 1 or more.
        image = image.scaled(kWidth, std::max(1, height), Qt::IgnoreAspectRatio,
                             Qt::SmoothTransformation);
    }
    // A unique name made exclusively: nobody can plant a file or link under it first.
    QTemporaryFile file(QDir(folder).filePath(
        QStringLiteral("poster_%1_XXXXXX.jpg").arg(QDateTime::currentMSecsSinceEpoch())));
    // The path is used after this object is gone; with automatic removal on, the file would vanish
    // on return.
    file.setAutoRemove(false);
    if (!file.open())
        throw std::runtime_error("Cannot create the poster file: " +
                                 file.errorString().toStdString());
    QImageWriter writer(&file, "jpeg");
    writer.setQuality(85);
    if (!writer.write(image.convertToFormat(QImage::Format_RGB888))) {
        // Automatic removal is off, so a partly written file has to be removed by hand.
        file.remove();
        throw std::runtime_error("Cannot write the poster: " + writer.errorString().toStdString());
    }
    return file.fileName();
}

}  // namespace

DirectUploadService::DirectUploadService(Options options)
    : options_(std::move(options)), network_(std::make_unique<QNetworkAccessManager>()) {
    // Filled in once here, since deleteFile derives its own route from this URL as well.
    if (options_.tokenUrl.isEmpty()) options_.tokenUrl = QUrl(kv::deployment::uploadTokenUrl());
}

kv::firebase::Authentication& DirectUploadService::auth() const {
    if (options_.auth) return *options_.auth;
    return kv::PluginRegistry::instance().get<kv::firebase::Authentication>();
}

std::shared_ptr<kv::firebase::BearerTokens> DirectUploadService::idTokens() const {
    return std::make_shared<kv::firebase::IdTokenBearer>(
        options_.auth ? options_.auth
                      : kv::PluginRegistry::instance().find<kv::firebase::Authentication>());
}

// Only the suffix decides, in either case: "Clip.MOV" gives video/quicktime, and a name without a
// known suffix gives the general binary type. The file is not opened.
QString DirectUploadService::_getContentType(const QString& filePath) {
    const QString suffix = QFileInfo(filePath).suffix().toLower();
    if (suffix == u"jpg" || suffix == u"jpeg") return QStringLiteral("image/jpeg");
    if (suffix == u"png") return QStringLiteral("image/png");
    if (suffix == u"mp4") return QStringLiteral("video/mp4");
    if (suffix == u"mov") return QStringLiteral("video/quicktime");
    return QStringLiteral("application/octet-stream");
}

QByteArray DirectUploadService::encodeObjectKey(const QString& objectKey) {
    // The slash is not among the kept characters, so "posters/a b.jpg" becomes
    // "posters%2Fa%20b.jpg". Characters outside ASCII are encoded as their UTF-8 bytes, which
    // keeps the header value plain ASCII.
    return QUrl::toPercentEncoding(objectKey, QByteArrayLiteral("!*'()"));
}

std::optional<UploadProgress> DirectUploadService::progressReport(qint64 sent, qint64 total,
                                                                  qint64 elapsedMs) {
    if (total <= 0) return std::nullopt;
    const qint64 elapsed = elapsedMs / 1000;  // whole seconds, truncated
    UploadProgress report;
    report.progress = double(sent) / double(total);
    // Speed is the average since the start, in bytes per second. For 3,000,000 of 12,000,000 bytes
    // after 2,900 ms, elapsed is 2, the speed 1,500,000, the progress 0.25 and the time left 6 s.
    // Within the first second the speed is 0 and timeLeft stays as constructed, which also avoids
    // a division by zero.
    report.speed = elapsed >= 1 ? double(sent) / double(elapsed) : 0.0;
    if (report.speed > 0)
        report.timeLeft = std::chrono::seconds(std::llround(double(total - sent) / report.speed));
    return report;
}

QString DirectUploadService::formatDuration(double seconds) {
    // Fractions are cut off, so 59.9 gives "00:59". Zero, negative values and NaN all fail the
    // comparison and give "00:00".
    const qint64 whole = seconds > 0 ? static_cast<qint64>(seconds) : 0;
    return QStringLiteral("%1:%2")
        .arg(whole / 60, 2, 10, QChar(u'0'))
        .arg(whole % 60, 2, 10, QChar(u'0'));
}

QCoro::Task<QJsonObject> DirectUploadService::_getUploadToken(QString objectKey) {
    if (!auth().currentUser()) throw std::runtime_error("User not authenticated");
    // Copied into the coroutine's frame before the first wait, because lifetime_ itself cannot be
    // read once the service is gone.
    const std::weak_ptr<int> alive = lifetime_;
    BackendRequest request;
    request.url = options_.tokenUrl;
    request.body = QJsonDocument(QJsonObject{{QStringLiteral("fileName"), objectKey}})
                       .toJson(QJsonDocument::Compact);
    // Every status comes back, so that a refusal reads as this call's own failure.
    request.anyStatus = true;
    const BackendReply reply = co_await postWithIdToken(*network_, std::move(request), idTokens());
    if (alive.expired()) throw std::runtime_error("The upload service was closed");
    if (reply.status != 200)
        throw HttpClientError(reply.status,
                              QStringLiteral("Failed to get B2 token: ") + reply.replyData());
    co_return reply.jsonObject();
}

QCoro::Task<QJsonObject> DirectUploadService::uploadFile(QString filePath,
                                                         ProgressCallback onProgress,
                                                         QString objectKey) {
    const std::weak_ptr<int> alive = lifetime_;
    const QJsonObject token = co_await _getUploadToken(objectKey);
    // The service may have gone between the token call's end and this resumption, and options_ and
    // network_ are used below.
    if (alive.expired()) throw std::runtime_error("The upload service was closed");
    // From here on: the token's round trip is not counted, the connection set-up is.
    QElapsedTimer started;
    started.start();
    // The request holds only a raw pointer to the file, so this frame owns it until the reply has
    // arrived.
    auto file = std::make_unique<QFile>(filePath);
    if (!file->open(QIODevice::ReadOnly))
        throw std::runtime_error(
            ("Cannot read " + QFileInfo(filePath).fileName() + ": " + file->errorString())
                .toStdString());

    BackendRequest request;
    request.url = QUrl(token.value(QStringLiteral("uploadUrl")).toString());
    // This request carries the one-time upload token in place of the user's ID token, which is why
    // it goes through postToBackend. With "do_not_verify" no SHA-1 has to be computed, so the file
    // need not be read through before it is streamed.
    request.headers = {
        {QByteArrayLiteral("Authorization"),
         token.value(QStringLiteral("uploadAuthToken")).toString().toUtf8()},
        {QByteArrayLiteral("X-Bz-File-Name"), encodeObjectKey(objectKey)},
        {QByteArrayLiteral("Content-Type"), _getContentType(filePath).toUtf8()},
        {QByteArrayLiteral("Content-Length"), QByteArray::number(file->size())},
        {QByteArrayLiteral("X-Bz-Content-Sha1"), QByteArrayLiteral("do_not_verify")},
    };
    request.upload = file.get();
    request.idleTimeout = options_.uploadIdleTimeout;
    request.anyStatus = true;
    if (onProgress) {
        // The timer is captured by value, and the copy keeps the same starting point.
        request.onUploadProgress = [onProgress, started](qint64 sent, qint64 total) {
            if (const auto report = progressReport(sent, total, started.elapsed()))
                onProgress(*report);
        };
    }
    // Nothing after this wait touches a member, so no lifetime test follows it.
    const BackendReply reply = co_await postToBackend(*network_, std::move(request));
    if (reply.status != 200)
        throw HttpClientError(reply.status, QStringLiteral("Upload failed: ") + reply.replyData());
    co_return reply.jsonObject();
}

QCoro::Task<> DirectUploadService::deleteFile(QJsonObject uploaded) {
    if (!auth().currentUser()) throw std::runtime_error("User not authenticated");
    const QString fileName = uploaded.value(QStringLiteral("fileName")).toString();
    const std::weak_ptr<int> alive = lifetime_;
    BackendRequest request;
    // Resolving a relative name replaces the last path segment: a token path of /api/token leads
    // to /api/b2-delete.
    request.url = options_.tokenUrl.resolved(QUrl(QStringLiteral("b2-delete")));
    request.body = QJsonDocument(QJsonObject{{QStringLiteral("fileName"), fileName},
                                             {QStringLiteral("fileId"),
                                              uploaded.value(QStringLiteral("fileId"))}})
                       .toJson(QJsonDocument::Compact);
    request.anyStatus = true;
    const BackendReply reply = co_await postWithIdToken(*network_, std::move(request), idTokens());
    if (alive.expired()) throw std::runtime_error("The upload service was closed");
    if (reply.status != 200)
        throw HttpClientError(
            reply.status,
            QStringLiteral("Failed to delete %1: %2").arg(fileName, reply.replyData()));
}

// The list is taken by value, so its objects stay valid across the waits. The try block sits
// inside the loop, which lets one refused delete pass without ending the rest.
QCoro::Task<> DirectUploadService::deleteFiles(QList<QJsonObject> uploaded) {
    const std::weak_ptr<int> alive = lifetime_;
    for (const QJsonObject& object : uploaded) {
        try {
            // Kept in a variable before it is awaited: GCC destroys a co_await expression's
            // temporaries twice.
            auto deleting = deleteFile(object);
            co_await std::move(deleting);
        } catch (const std::exception& error) {
            kv::log(QStringLiteral("Could not remove an unpublished upload: %1")
                        .arg(QString::fromUtf8(error.what())));
        }
        // The next deleteFile would run on a destroyed service, so the loop ends quietly and the
        // remaining objects are left.
        if (alive.expired()) co_return;
    }
}

QCoro::Task<QString> DirectUploadService::compressPoster(QString imagePath) {
    // The folder is settled before the job starts; the pool thread then works on its own copies of
    // both paths.
    const QString folder = temporaryFolder_.isEmpty() ? QDir::tempPath() : temporaryFolder_;
    co_return co_await QtConcurrent::run(preparePoster, imagePath, folder);
}

QCoro::Task<QVariantMap> DirectUploadService::getVideoMetadata(QString videoPath) {
    // The limit is read before the wait and formatDuration is static, so the service may go away
    // while the probe runs.
    const double seconds = co_await kv::media::probeDuration(videoPath, options_.probeLimit);
    co_return QVariantMap{{QStringLiteral("duration"), formatDuration(seconds)}};
}
