#pragma once

// What the upload screens' tests pick: real files made once per program in a temporary
// folder (a poster, an MP4 of two seconds made by ffmpeg, the same as a ".mov", files that
// only look like videos), handed out by a picker that answers each pick from a queue.

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <deque>
#include <stdexcept>

#include "app/core/screen_context.h"
#include "app/widgets/uploads/media_picker.h"

namespace kv::test {

struct UploadMedia {
    QString folder;
    QString poster;  // a 400 x 600 PNG
    QString video;   // an MP4 of two seconds
    QString mov;     // the same video named ".mov"
};
const UploadMedia& uploadMedia();

// Files named as videos whose duration cannot be read, made once per program beside the
// media: what a publish must refuse before anything is sent.
struct UnplayableVideo {
    const char* what;
    QString path;
};
const QList<UnplayableVideo>& unplayableVideos();

// What a pick of a video is checked with: each unplayable file (refused), then `playable`
// (taken).
struct PickedVideo {
    const char* what;
    QString path;
    bool taken;
};
QList<PickedVideo> pickedVideos(const QString& playable);

// Answers each pick with the next path of its queue, nothing when the queue is empty, or
// throws what `failure` holds.
class QueuedPicker : public MediaPicker {
public:
    std::deque<QString> images;
    std::deque<QString> videos;
    QString failure;

    QCoro::Task<std::optional<QString>> pickImage(QWidget*, QSize, int) override {
        co_return next(images);
    }
    QCoro::Task<std::optional<QString>> pickVideo(QWidget*, std::chrono::seconds) override {
        co_return next(videos);
    }

private:
    std::optional<QString> next(std::deque<QString>& queue) {
        if (!failure.isEmpty()) throw std::runtime_error(failure.toStdString());
        if (queue.empty()) return std::nullopt;
        QString path = queue.front();
        queue.pop_front();
        return path;
    }
};

// Makes the screens opened after it pick through a new QueuedPicker (`picker` points at the
// latest) and fetch their upload tokens from the devcloud namespace at `cloudBase`.
void useQueuedPicker(ScreenContext::Services& services, const QUrl& cloudBase,
                     QueuedPicker*& picker);

// Of devcloud's recorded requests (its answer to GET /requests), the paths that reached the
// backend's token route or the store's upload call.
QStringList uploadRequestPaths(const QJsonObject& requests);

}  // namespace kv::test
