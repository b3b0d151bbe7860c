#pragma once

// One series ("/series-details-screen", argument: its id as text). Its seasons are fetched
// once, when the screen starts (through the series holder, which downloads the season file
// when the local copy is missing or stale), sorted by number, with each season's episodes;
// one season at a time opens into its episode cards. With access the main button plays the
// first episode of the first season and any episode card plays; without it the button opens
// the payment screen for the series and only episode 1 of season 1 and episodes of premium
// status play. The main button waits for the seasons, and with access it also needs a first
// episode to play.

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <optional>

#include "app/models/posters/episode.h"
#include "app/models/posters/season.h"
#include "app/models/posters/series.h"
#include "app/widgets/details/details_screen.h"

struct SeasonEntry;

class SeriesDetailsScreen : public DetailsScreen {
    Q_OBJECT
public:
    // An opened season scrolls the narrow page this far, this fast.
    static constexpr int kExpandScroll = 100;
    static constexpr int kExpandScrollMs = 300;

    explicit SeriesDetailsScreen(QWidget* parent = nullptr);
    ~SeriesDetailsScreen() override;

    // Loads the seasons and their episodes; never fails (an error is logged and leaves no
    // seasons).
    QCoro::Task<> fetchSeriesData(QString seriesId);
    void toggleSeasonExpansion(int index);
    // Play with access (a toast, then S1:E1), Buy without; ignored while either runs.
    void handleButtonPressed();
    void playEpisode(const Season& season, const Episode& episode);

    [[nodiscard]] bool isLoading() const { return loading_; }
    [[nodiscard]] const std::optional<QList<Season>>& seasons() const { return seasons_; }
    [[nodiscard]] std::optional<int> expandedSeasonIndex() const { return expanded_; }
    [[nodiscard]] DetailsContent content() const override;

protected:
    std::optional<DetailsTitle> lookUp(const QString& id) override;
    std::unique_ptr<QWidget> section() override;
    void updateSection(QWidget& section) override;
    [[nodiscard]] QList<RelatedItem> related() const override;
    [[nodiscard]] std::optional<RelatedItem> relatedById(const QString& id) const override;
    void play() override { handleButtonPressed(); }
    [[nodiscard]] bool busy() const override { return loading_; }
    void started() override;

private:
    [[nodiscard]] QList<Episode> episodesOf(const Season& season) const;
    [[nodiscard]] std::optional<Episode> firstEpisode() const;
    // The season cards, the open one followed by its episodes; placeholders while loading.
    [[nodiscard]] QList<SeasonEntry> seasonEntries() const;

    std::optional<Series> series_;
    bool loading_ = true;  // the season fetch
    bool fetchStarted_ = false;
    std::optional<QList<Season>> seasons_;
    QHash<QString, QList<Episode>> episodesBySeason_;  // by SeriesProvider::getEpisodeMapKey
    std::optional<int> expanded_;
};
