#pragma once

// The seasons and episodes of a series being composed, and the changes the Seasons page
// makes to them, as pure functions over values: each gives the new list and leaves its input
// alone.

#include <QList>
#include <QString>
#include <optional>

#include "app/models/ui/upload_progress.h"

namespace series_upload {

struct EpisodeData {
    QString id;  // a random UUID made when the episode is added
    int episodeNumber = 0;
    int seasonNumber = 0;  // the season's number when the episode was added
    QString title;
    QString duration = QStringLiteral("00:00");
    QString videoPath;                       // empty: no video chosen
    std::optional<UploadProgress> progress;  // only while publishing sends the video

    [[nodiscard]] bool hasVideo() const { return !videoPath.isEmpty(); }
};

struct SeasonData {
    QString id;
    int seasonNumber = 0;
    QString title;
    QList<EpisodeData> episodes;
};

[[nodiscard]] QString newId();

// Numbers name the video objects ("s<n>/e<m>"), so they must stay unique: a new season or
// episode takes the number after the highest one in use, never the count plus one, which
// can repeat a number after a delete.
[[nodiscard]] int nextSeasonNumber(const QList<SeasonData>& seasons);
[[nodiscard]] int nextEpisodeNumber(const SeasonData& season);

// "Season <n>" with a new id and no episodes.
[[nodiscard]] SeasonData makeSeason(const QList<SeasonData>& seasons);
// "Episode <n>", "00:00", no video; the season's number.
[[nodiscard]] EpisodeData makeEpisode(const SeasonData& season);

// Moves the episode at `from` to `to` (positions before the move; `to` may equal the count,
// meaning the end): inserted at to - 1 when from < to. Renumbers from 1 by position, keeps
// ids, titles, season numbers, durations and videos, and drops upload progress. Positions
// out of range give the list renumbered but unmoved.
[[nodiscard]] QList<EpisodeData> reorderEpisodes(QList<EpisodeData> episodes, int from, int to);

[[nodiscard]] SeasonData* findSeason(QList<SeasonData>& seasons, const QString& id);
[[nodiscard]] const SeasonData* findSeason(const QList<SeasonData>& seasons, const QString& id);
// Replace or remove by id; each answers whether anything changed.
bool replaceSeason(QList<SeasonData>& seasons, const SeasonData& season);
bool removeSeason(QList<SeasonData>& seasons, const QString& id);
bool replaceEpisode(QList<SeasonData>& seasons, const QString& seasonId,
                    const EpisodeData& episode);
bool removeEpisode(QList<SeasonData>& seasons, const QString& seasonId, const QString& episodeId);

[[nodiscard]] int totalEpisodes(const QList<SeasonData>& seasons);

}  // namespace series_upload
