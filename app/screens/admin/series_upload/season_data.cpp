/*
 * Creates, numbers, finds and edits the seasons and episodes of a series held as plain lists.
 * Items are matched by id, while the numbers are worked out from the list as it stands.
 * reorderEpisodes works on its own copy and returns it; the replace and remove functions change
 * the caller's list in place.
 */
#include "app/screens/admin/series_upload/season_data.h"

#include <QUuid>
#include <algorithm>

namespace series_upload {

QString newId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Seasons 1 and 3 give 4, and an empty list gives 1.
int nextSeasonNumber(const QList<SeasonData>& seasons) {
    int highest = 0;
    for (const SeasonData& season : seasons) highest = std::max(highest, season.seasonNumber);
    return highest + 1;
}

int nextEpisodeNumber(const SeasonData& season) {
    int highest = 0;
    for (const EpisodeData& episode : season.episodes)
        highest = std::max(highest, episode.episodeNumber);
    return highest + 1;
}

// The new season is not added to the list. Append it before the next call, or both get the same
// number.
SeasonData makeSeason(const QList<SeasonData>& seasons) {
    SeasonData season;
    season.id = newId();
    season.seasonNumber = nextSeasonNumber(seasons);
    season.title = QStringLiteral("Season %1").arg(season.seasonNumber);
    return season;
}

EpisodeData makeEpisode(const SeasonData& season) {
    EpisodeData episode;
    episode.id = newId();
    episode.episodeNumber = nextEpisodeNumber(season);
    episode.seasonNumber = season.seasonNumber;
    episode.title = QStringLiteral("Episode %1").arg(episode.episodeNumber);
    return episode;
}

QList<EpisodeData> reorderEpisodes(QList<EpisodeData> episodes, int from, int to) {
    const auto count = int(episodes.size());
    if (from >= 0 && from < count && to >= 0 && to <= count) {
        EpisodeData moved = episodes.takeAt(from);
        // Taking the item out shifts the later ones down by one, hence to - 1 when moving forward.
        // In A B C D, moving 0 to 3 gives B C A D, and moving 3 to 1 gives A D B C.
        episodes.insert(from < to ? to - 1 : to, std::move(moved));
    }
    for (int i = 0; i < int(episodes.size()); ++i) {
        episodes[i].episodeNumber = i + 1;
        episodes[i].progress.reset();
    }
    return episodes;
}

// The pointer leads into the caller's list, so use it before items are added or removed. Null
// means no such id.
SeasonData* findSeason(QList<SeasonData>& seasons, const QString& id) {
    auto it = std::find_if(seasons.begin(), seasons.end(),
                           [&](const SeasonData& s) { return s.id == id; });
    return it == seasons.end() ? nullptr : &*it;
}

const SeasonData* findSeason(const QList<SeasonData>& seasons, const QString& id) {
    auto it = std::find_if(seasons.cbegin(), seasons.cend(),
                           [&](const SeasonData& s) { return s.id == id; });
    return it == seasons.cend() ? nullptr : &*it;
}

bool replaceSeason(QList<SeasonData>& seasons, const SeasonData& season) {
    SeasonData* found = findSeason(seasons, season.id);
    if (!found) return false;
    *found = season;
    return true;
}

bool removeSeason(QList<SeasonData>& seasons, const QString& id) {
    return seasons.removeIf([&](const SeasonData& s) { return s.id == id; }) > 0;
}

// Fails without a change when either the season or the episode is unknown.
bool replaceEpisode(QList<SeasonData>& seasons, const QString& seasonId,
                    const EpisodeData& episode) {
    SeasonData* season = findSeason(seasons, seasonId);
    if (!season) return false;
    for (EpisodeData& existing : season->episodes) {
        if (existing.id == episode.id) {
            existing = episode;
            return true;
        }
    }
    return false;
}

bool removeEpisode(QList<SeasonData>& seasons, const QString& seasonId, const QString& episodeId) {
    SeasonData* season = findSeason(seasons, seasonId);
    if (!season) return false;
    // removeIf gives the number of items removed, so false means the id was not there.
    return season->episodes.removeIf([&](const EpisodeData& e) { return e.id == episodeId; }) > 0;
}

int totalEpisodes(const QList<SeasonData>& seasons) {
    int total = 0;
    for (const SeasonData& season : seasons) total += int(season.episodes.size());
    return total;
}

}  // namespace series_upload
