#pragma once

// The seasons of a series' details, with the open season's episodes under its card: one
// list painted by a delegate. A season card shows "Season <n>", a PREMIUM tag, the stored
// episode count and an expand arrow; an episode card a picture with the duration, "Episode
// <n>", the premium badge where the viewer may not play it, and the download marks. While
// the seasons load, three grey placeholders stand in. The list is as tall as its entries.
// SeasonCardDelegate paints the design's SeasonCardWidget and EpisodeCardWidget.

#include <QStyledItemDelegate>
#include <functional>
#include <optional>

#include "app/models/posters/episode.h"
#include "app/models/posters/season.h"
#include "app/widgets/details/section_list_view.h"
#include "toolkit/ui/lists/value_list_model.h"

struct SeasonEntry {
    enum class Kind { placeholder, season, episode };
    Kind kind = Kind::placeholder;
    int seasonIndex = -1;
    Season season{};
    Episode episode{};
    bool expanded = false;     // a season card
    bool access = false;       // an episode card: the viewer may play the series
    bool inWatchlist = false;  // an episode card, by the episode's own id
    bool downloaded = false;   // an episode card, by the episode's own id
};

namespace SeasonRules {
// A season of status premium carries the tag.
[[nodiscard]] bool isPremium(PosterStatus status);
// The badge stands where the viewer may not play the episode: without access, on every
// episode but the first of season 1 (the preview the backend signs for anyone). An
// episode's premium status opens nothing by itself: premium is for subscribers and buyers,
// who have access to the whole series.
[[nodiscard]] bool showsPremiumBadge(const Episode& episode, bool access);
// A card plays exactly when it shows no badge.
[[nodiscard]] bool canTap(const Episode& episode, bool access);
}  // namespace SeasonRules

class SeasonCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kSeasonHeight = 72;
    static constexpr int kEpisodeHeight = 120;
    static constexpr int kGap = 10;

    SeasonCardDelegate(const kv::ValueListModel<SeasonEntry>& model, int placeholderHeight,
                       QObject* parent = nullptr);
    [[nodiscard]] int heightOf(const SeasonEntry& entry) const;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    void paintSeason(QPainter& painter, const QRectF& rect, const SeasonEntry& entry) const;
    void paintEpisode(QPainter& painter, const QRectF& rect, const SeasonEntry& entry) const;

    const kv::ValueListModel<SeasonEntry>& model_;
    int placeholderHeight_;
};

class SeasonList : public SectionListView {
    Q_OBJECT
public:
    using SeasonTap = std::function<void(int seasonIndex)>;
    using EpisodeTap = std::function<void(int seasonIndex, const Episode& episode)>;

    SeasonList(int placeholderHeight, SeasonTap onSeason, EpisodeTap onEpisode,
               QWidget* parent = nullptr);

    // Updates the rows in place (no reset), from inside the list's own handlers too.
    void setEntries(QList<SeasonEntry> entries);
    [[nodiscard]] const QList<SeasonEntry>& entries() const { return model_.items(); }
    // What a tap on entry `row` does (an episode only when SeasonRules::canTap holds).
    void tap(int row) override;

private:
    kv::ValueListModel<SeasonEntry> model_;
    SeasonCardDelegate* delegate_;
    SeasonTap onSeason_;
    EpisodeTap onEpisode_;
};
