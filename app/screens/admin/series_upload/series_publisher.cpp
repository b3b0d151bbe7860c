/*
 * Sends a series' files to the object store one after another, then writes its documents, and
 * undoes the work when a step throws. Each stored object is noted in a list as soon as its reply
 * arrives; the list gives the documents their paths and tells the clean-up what to delete. After
 * each wait of the upload phase the owner is checked before the upload service or the hooks are
 * used again, since both depend on it.
 */
#include "app/screens/admin/series_upload/series_publisher.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QJsonObject>
#include <QStringList>
#include <exception>

#include "app/services/direct_upload_service.h"
#include "app/services/firestore_service.h"
#include "platform/async/async.h"
#include "platform/log/log.h"

namespace series_upload {

namespace {

// An object this publish put in the store, as the store's reply named it.
struct SentFile {
    // The name becomes the file's path in the documents; name and id together are what deleteFile
    // is given.
    QString fileName;
    QString fileId;
};

SentFile sentFile(const QJsonObject& reply) {
    return {reply.value(QStringLiteral("fileName")).toString(),
            reply.value(QStringLiteral("fileId")).toString()};
}

// Logs the error and goes no further with it, so that a failed removal does not take the place of
// the failure that started the clean-up.
void logLeftBehind(const QString& what, std::exception_ptr error) {
    kv::log(QStringLiteral("Series publish: could not remove %1: %2")
                .arg(what, kv::describeException(error)));
}

}  // namespace

// Every task is kept in a variable before it is awaited: GCC destroys the temporaries of a
// co_await expression (argument copies included) twice.
QCoro::Task<std::optional<Series>> publishWholeSeries(SeriesPublish job) {
    // These references stay valid across the waits: a parameter taken by value lives in the
    // coroutine's frame until the coroutine ends.
    const SeriesFormValues& values = job.values;
    const PublishHooks& hooks = job.hooks;
    QList<SentFile> sent;
    // Set just before the documents are written. From then on a failure may leave some of them
    // behind, so the clean-up has to deal with them before the files.
    bool writing = false;
    // co_await is not allowed in a catch handler, so the handler only stores the exception and the
    // clean-up runs after it.
    std::exception_ptr failure;
    try {
        hooks.status(QStringLiteral("Compressing & Uploading poster..."));
        auto compressing = job.upload->compressPoster(values.posterPath);
        const QString poster = co_await std::move(compressing);
        if (!job.owner) co_return std::nullopt;
        auto sendingPoster =
            job.upload->uploadFile(poster, hooks.posterProgress, posterObjectKey(job.seriesId));
        const QJsonObject posterReply = co_await std::move(sendingPoster);
        if (!job.owner) co_return std::nullopt;
        // The poster has to be the first entry, since buildSeries below gets its path from
        // sent.first().
        sent.append(sentFile(posterReply));

        QString clipPath;
        if (!values.clipPath.isEmpty()) {
            hooks.status(QStringLiteral("Uploading trailer..."));
            auto sendingClip = job.upload->uploadFile(values.clipPath, hooks.clipProgress,
                                                      clipObjectKey(job.seriesId));
            const QJsonObject clipReply = co_await std::move(sendingClip);
            if (!job.owner) co_return std::nullopt;
            sent.append(sentFile(clipReply));
            clipPath = sent.last().fileName;
        }

        QHash<QString, EpisodeFiles> files;  // by episode id
        for (const SeasonData& season : values.seasons) {
            for (const EpisodeData& episode : season.episodes) {
                EpisodeFiles episodeFiles;
                // An episode without a video keeps the duration it came with; one with a video
                // gets the probed duration further down.
                episodeFiles.duration = episode.duration;
                if (episode.hasVideo()) {
                    // Season 2, episode 5 gives "S2 E5".
                    const QString tag = QStringLiteral("S%1 E%2")
                                            .arg(season.seasonNumber)
                                            .arg(episode.episodeNumber);
                    hooks.status(QStringLiteral("Uploading %1...").arg(tag));
                    const QString seasonId = season.id;
                    const QString episodeId = episode.id;
                    // The callback holds its own copies of the hook and the ids. It reports an
                    // empty duration, which is not known until the probe below.
                    auto sendingVideo = job.upload->uploadFile(
                        episode.videoPath,
                        [report = hooks.episodeProgress, seasonId, episodeId](
                            const UploadProgress& p) { report(seasonId, episodeId, p, QString()); },
                        episodeObjectKey(job.seriesId, season.seasonNumber, episode.episodeNumber));
                    const QJsonObject reply = co_await std::move(sendingVideo);
                    if (!job.owner) co_return std::nullopt;
                    // Noted before the probe, so that this video is also deleted when the probe
                    // throws.
                    sent.append(sentFile(reply));
                    episodeFiles.videoPath = sent.last().fileName;
                    episodeFiles.fileId = sent.last().fileId;
                    hooks.status(QStringLiteral("Probing %1 metadata...").arg(tag));
                    auto probing = job.upload->getVideoMetadata(episode.videoPath);
                    const QVariantMap metadata = co_await std::move(probing);
                    if (!job.owner) co_return std::nullopt;
                    episodeFiles.duration =
                        metadata.value("duration", QStringLiteral("00:00")).toString();
                    episodeFiles.fileSize = fileSizeText(QFileInfo(episode.videoPath).size());
                    hooks.episodeProgress(seasonId, episodeId, std::nullopt, episodeFiles.duration);
                }
                files.insert(episode.id, episodeFiles);
            }
        }

        hooks.status(QStringLiteral("Saving series metadata..."));
        // One moment is taken for the whole publish, so that the series, its seasons and its
        // episodes are all built with the same time.
        const QDateTime now = QDateTime::currentDateTime();
        QList<Season> seasons;
        QList<Episode> episodes;
        for (const SeasonData& season : values.seasons) {
            seasons.append(buildSeason(values, season, job.seriesId, now));
            for (const EpisodeData& episode : season.episodes) {
                episodes.append(buildEpisode(values, episode, season.id, job.seriesId,
                                             files.value(episode.id), now));
            }
        }
        writing = true;
        const Series series =
            buildSeries(values, job.seriesId, job.uploaderId, sent.first().fileName, clipPath, now);
        auto writingDocuments = job.firestore->uploadWholeSeries(series, seasons, episodes);
        // No owner check follows: the documents are written by now, so the record is returned even
        // if the owner went away during the wait.
        co_await std::move(writingDocuments);
        co_return series;
    } catch (...) {
        failure = std::current_exception();
    }

    // The owner gone, its upload service is too: what was sent stays (no document names it).
    if (job.owner) {
        hooks.status(QStringLiteral("Removing what was sent..."));
        // Documents that may still be there keep their files: a series that did get written
        // whole must not lose its videos.
        bool documentsGone = true;
        // A failure during the uploads comes before any document is written, so there is nothing
        // to remove here and the files can go at once.
        if (writing) {
            QStringList seasonIds;
            QStringList episodeIds;
            for (const SeasonData& season : values.seasons) {
                seasonIds.append(season.id);
                for (const EpisodeData& episode : season.episodes) episodeIds.append(episode.id);
            }
            auto removing = job.firestore->removeWholeSeries(job.seriesId, seasonIds, episodeIds);
            try {
                co_await std::move(removing);
            } catch (...) {
                documentsGone = false;
                logLeftBehind(
                    QStringLiteral("the documents of series %1 (its files stay)").arg(job.seriesId),
                    std::current_exception());
            }
        }
        // If there is no trailer and the second video fails to upload, the list holds the poster
        // and the first video, and these two are deleted.
        for (const SentFile& file : sent) {
            // Checked before each delete, because the owner, and the upload service with it, may
            // have gone during the previous wait.
            if (!job.owner || !documentsGone) break;
            auto deleting =
                job.upload->deleteFile(QJsonObject{{QStringLiteral("fileName"), file.fileName},
                                                   {QStringLiteral("fileId"), file.fileId}});
            try {
                co_await std::move(deleting);
            } catch (...) {
                // The loop carries on, so one object that cannot be deleted does not keep the rest
                // in the store.
                logLeftBehind(file.fileName, std::current_exception());
            }
        }
    }
    // Only a throw leads here, as the other ways out return inside the try block, so `failure` is
    // set.
    std::rethrow_exception(failure);
}

}  // namespace series_upload
