/*
 * Makes the media fixtures on disk and points the screens' services at test doubles. The first use
 * of either media list runs ffmpeg, because the unplayable files are written into the folder that
 * uploadMedia() owns and one of them is cut from its video. pickedVideos() turns that list into
 * cases.
 */
#include "tests/app/screens/admin/support/upload_test_media.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>

namespace kv::test {

const UploadMedia& uploadMedia() {
    // Declared before `made` so that it outlives it; the directory and its files are removed when
    // this static is destroyed at exit.
    static QTemporaryDir folder;
    static const UploadMedia made = [] {
        UploadMedia m;
        m.folder = folder.path();
        m.poster = folder.filePath(QStringLiteral("poster.png"));
        QImage image(400, 600, QImage::Format_RGB32);
        image.fill(QColor(0xFF3F51B5));
        image.save(m.poster);
        m.video = folder.filePath(QStringLiteral("movie.mp4"));
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                      "testsrc=duration=2:size=160x120:rate=10", "-pix_fmt", "yuv420p", m.video});
        // waitForFinished() is also false when ffmpeg could not be started, so a machine without
        // it ends here. The throw leaves `made` uninitialised, and the next call tries again; "-y"
        // then lets ffmpeg overwrite a leftover file without asking.
        if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
            throw std::runtime_error("ffmpeg could not make the test video");
        m.mov = folder.filePath(QStringLiteral("trailer.mov"));
        QFile::copy(m.video, m.mov);
        return m;
    }();
    return made;
}

const QList<UnplayableVideo>& unplayableVideos() {
    static const QList<UnplayableVideo> made = [] {
        const auto head = [](const QString& path) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("no test video");
            return file.read(4096);
        };
        const auto write = [](const QString& name, const QByteArray& bytes) {
            const QString path = uploadMedia().folder + u'/' + name;
            QFile file(path);
            // A short write counts as a failure too, so a truncated fixture cannot pass for the
            // intended one.
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
                file.write(bytes) != bytes.size())
                throw std::runtime_error("could not write a test file");
            return path;
        };
        return QList<UnplayableVideo>{
            {"an empty file", write(QStringLiteral("empty.mp4"), QByteArray())},
            {"a text file", write(QStringLiteral("notes.mp4"),
                                  QByteArrayLiteral("Shot list: intro, chase, credits.\n"))},
            // A copy that broke off: the index the player needs comes last in the file.
            {"a video cut short", write(QStringLiteral("cut.mp4"), head(uploadMedia().video))},
        };
    }();
    return made;
}

void useQueuedPicker(ScreenContext::Services& services, const QUrl& cloudBase,
                     QueuedPicker*& picker) {
    // The factory keeps a reference to the caller's pointer, so that variable must outlive it. The
    // pointer owns nothing and is set only when a picker is requested: fill the queues after that.
    services.mediaPicker = [&picker] {
        auto queued = std::make_unique<QueuedPicker>();
        picker = queued.get();
        return std::unique_ptr<MediaPicker>(std::move(queued));
    };
    // Joined as text to keep the namespace path of `cloudBase`, which resolving an absolute path
    // would drop; a trailing slash there would be doubled.
    services.uploadTokenUrl = QUrl(cloudBase.toString() + QStringLiteral("/v1/auth/b2-token"));
}

QList<PickedVideo> pickedVideos(const QString& playable) {
    QList<PickedVideo> out;
    for (const UnplayableVideo& video : unplayableVideos())
        out.append({video.what, video.path, false});
    out.append({"a real clip", playable, true});
    return out;
}

QStringList uploadRequestPaths(const QJsonObject& requests) {
    QStringList out;
    // Order and repeats are kept, and a missing "requests" array gives an empty list.
    for (const QJsonValue& r : requests.value(QStringLiteral("requests")).toArray()) {
        const QString path = r.toObject().value(QStringLiteral("path")).toString();
        if (path.startsWith(QLatin1String("/v1/auth/")) ||
            path.startsWith(QLatin1String("/b2api/")))
            out.append(path);
    }
    return out;
}

}  // namespace kv::test
