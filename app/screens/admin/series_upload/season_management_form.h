#pragma once

// The Seasons tab: the season cards (at most one open, showing its episodes), their edit and
// delete dialogs, and the episode video choice. The page only reads the screen's season list
// and calls the screen's operations; it keeps nothing but the open season's id.

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "app/screens/admin/series_upload/episode_list_view.h"
#include "app/screens/admin/series_upload/season_data.h"

class MediaPicker;
class QScrollArea;

namespace series_upload {

// The screen's season and episode operations, in the order the page receives them.
struct SeasonOperations {
    std::function<void()> addSeason;
    std::function<void(const SeasonData&)> updateSeason;
    std::function<void(const QString& seasonId)> deleteSeason;
    std::function<void(const QString& seasonId)> addEpisode;
    std::function<void(const QString& seasonId, const EpisodeData&)> updateEpisode;
    std::function<void(const QString& seasonId, const QString& episodeId)> deleteEpisode;
    std::function<void(const QString& seasonId, const QString& episodeId, const QString& path)>
        uploadEpisodeVideo;
};

class SeasonManagementForm : public QWidget {
    Q_OBJECT
public:
    // `picker` gives the screen's picker each time it is needed (a test may replace it).
    SeasonManagementForm(SeasonOperations operations, std::function<MediaPicker&()> picker,
                         QWidget* parent = nullptr);

    // Rebuilds the cards from the screen's list.
    void setSeasons(const QList<SeasonData>& seasons);
    // An episode's upload progress and duration, repainted in place: progress comes about
    // ten times a second, and a rebuild would redo every card each time.
    void showEpisodeProgress(const QString& seasonId, const QString& episodeId,
                             std::optional<UploadProgress> progress, const QString& duration);
    [[nodiscard]] const QList<SeasonData>& seasons() const { return seasons_; }

    // Opening a season closes the one that was open; the open one's button closes it.
    void toggleSeason(const QString& seasonId);
    [[nodiscard]] QString openSeasonId() const { return openSeasonId_; }
    // The episode list of the open season, or null.
    [[nodiscard]] EpisodeListView* openEpisodeList() const { return openList_; }

    // The dialogs and the video choice, as the cards' buttons run them.
    QCoro::Task<> editSeason(QString seasonId);
    QCoro::Task<> confirmDeleteSeason(QString seasonId);
    QCoro::Task<> editEpisode(QString seasonId, QString episodeId);
    QCoro::Task<> confirmDeleteEpisode(QString seasonId, QString episodeId);
    QCoro::Task<> pickEpisodeVideo(QString seasonId, EpisodeData episode);
    // Moves an episode of a season (positions before the move) and hands the season over.
    void reorderEpisodes(const QString& seasonId, int from, int to);

signals:
    // The cards were made anew.
    void rebuilt();

private:
    void rebuild();
    QWidget* buildEmptyState();
    QWidget* buildSeasonCard(const SeasonData& season);
    [[nodiscard]] const EpisodeData* episodeOf(const QString& seasonId,
                                               const QString& episodeId) const;

    SeasonOperations operations_;
    std::function<MediaPicker&()> picker_;
    QList<SeasonData> seasons_;
    QString openSeasonId_;
    QScrollArea* scroll_;
    QPointer<EpisodeListView> openList_;
};

}  // namespace series_upload
