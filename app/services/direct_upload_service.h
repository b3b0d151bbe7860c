#pragma once

// Publishes files straight to the object store: a one-time upload URL and token from the
// backend per file, then the file streamed to that URL with the store's upload headers
// and progress reports. Also prepares posters and reads video durations. Each upload
// screen owns its instance; several uploads may run at once.
//
// The upload URL and token are credentials: neither is logged or put in an error text.

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QNetworkAccessManager>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "app/models/ui/upload_progress.h"

namespace kv::firebase {
class Authentication;
class BearerTokens;
}  // namespace kv::firebase

class DirectUploadService {
public:
    using ProgressCallback = std::function<void(const UploadProgress&)>;

    struct Options {
        // The registered plugin when null.
        std::shared_ptr<kv::firebase::Authentication> auth;
        // The compiled-in backend route when empty.
        QUrl tokenUrl;
        std::chrono::milliseconds probeLimit = std::chrono::seconds(5);
        // An upload fails when the store has taken no byte and sent none for this long; a
        // large file may take any time while it keeps moving.
        std::chrono::milliseconds uploadIdleTimeout = std::chrono::seconds(30);
        static constexpr int kPosterWidth = 1200;
    };

    DirectUploadService() : DirectUploadService(Options{}) {}
    explicit DirectUploadService(Options options);

    // Gives the store's reply. Fails with "User not authenticated", the HTTP client's
    // error (HttpTimeoutError for a stalled upload, "ClientException: ..." for no answer),
    // or, as an HttpClientError of the refusing status, "Failed to get B2 token: <reply>"
    // or "Upload failed: <reply>".
    QCoro::Task<QJsonObject> uploadFile(QString filePath, ProgressCallback onProgress,
                                        QString objectKey);
    // Removes an object that uploadFile sent (its reply's "fileName" and "fileId") through
    // the backend's delete route beside the token route ("b2-delete"): the store's delete
    // rights stay with the backend. Fails as _getUploadToken does, a refusal reading
    // "Failed to delete <fileName>: <reply>".
    QCoro::Task<> deleteFile(QJsonObject uploaded);
    // deleteFile for each in turn; a failure is logged and the others still go. For a
    // publish that failed after some of its files were sent.
    QCoro::Task<> deleteFiles(QList<QJsonObject> uploaded);
    // {"uploadUrl", "uploadAuthToken"} for one object.
    QCoro::Task<QJsonObject> _getUploadToken(QString objectKey);
    [[nodiscard]] static QString _getContentType(const QString& filePath);

    // A JPEG (quality 85, at most 1,200 px wide, EXIF orientation applied) in a new file
    // of the temporary folder; the given path when the image cannot be decoded.
    QCoro::Task<QString> compressPoster(QString imagePath);
    // {"duration": "MM:SS"}; "00:00" when no duration can be read.
    QCoro::Task<QVariantMap> getVideoMetadata(QString videoPath);

    // One report for `sent` of `total` bytes `elapsedMs` after the start; none for a
    // total of 0 or less.
    [[nodiscard]] static std::optional<UploadProgress> progressReport(qint64 sent, qint64 total,
                                                                      qint64 elapsedMs);
    // Minutes (two digits at least), a colon, two digits of seconds: 3725 s gives "62:05".
    [[nodiscard]] static QString formatDuration(double seconds);
    // The key as a URI component: unreserved characters and !*'() stay, all else is %XX.
    [[nodiscard]] static QByteArray encodeObjectKey(const QString& objectKey);

    // Where posters are written (the system's temporary folder unless set).
    void setTemporaryFolder(QString folder) { temporaryFolder_ = std::move(folder); }

private:
    kv::firebase::Authentication& auth() const;
    // The signed-in user's ID tokens, renewed once when the backend refuses one.
    std::shared_ptr<kv::firebase::BearerTokens> idTokens() const;

    Options options_;
    QString temporaryFolder_;
    std::unique_ptr<QNetworkAccessManager> network_;
    // Expires with the service, so a resumed call can tell it is gone.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};
