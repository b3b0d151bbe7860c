/*
 * Drives the details page of one series, from a title lookup through an asynchronous season fetch
 * to the player or the payment flow. The lookup stores the series, the start hook launches a
 * single fetch, and the fetch publishes seasons and episodes together before it asks for a
 * refresh. The page content, the season list and the main button are then derived from that stored
 * state. Season indexes passed between the list and the screen refer to positions in the sorted
 * seasons, so sorting comes before anything is published.
 */
#include "app/screens/viewer/series_details/series_details_screen.h"

#include <QEasingCurve>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>

#include "app/constants/image_stores.h"
#include "app/models/enum_parser.h"
#include "app/models/ui/video_player_args.h"
#include "app/providers/posters/series_provider.h"
#include "app/providers/user/user_media_metadata_provider.h"
#include "app/screens/viewer/series_details/season_list.h"
#include "app/widgets/details/details_toast.h"
#include "app/widgets/posters/poster_labels.h"
#include "platform/async/async.h"
#include "platform/log/log.h"
#include "toolkit/ui/navigation/post_frame.h"

namespace {
// Each loading placeholder is this share of the window's height.
constexpr qreal kPlaceholderShare = 0.08;

RelatedItem cardOf(const Series& s) {
    return DetailsScreen::relatedCard(s, s.posterUrl, QStringLiteral("tv"),
                                      QStringLiteral("%1 Seasons").arg(s.seasonsCount),
                                      QStringLiteral("🕓 %1 Seasons • ⭐ %2")
                                          .arg(s.seasonsCount)
                                          .arg(PosterLabels::rating(s.rating)));
}
}  // namespace

SeriesDetailsScreen::SeriesDetailsScreen(QWidget* parent)
    : DetailsScreen(
          Kind{
              .route = QStringLiteral("/series-details-screen"),
              .fallbackRoute = QStringLiteral("/series-screen"),
              .itemType = MediaItemType::series,
              .store = &ImageStores::seriesCacheManager,
              .sheetStore = &ImageStores::collectionsCacheManager,
              .page = {.wideHeaderShare = 0.85, .wideTextShare = 0.5, .relatedInWide = false},
          },
          parent) {
    setObjectName(QStringLiteral("seriesDetailsScreen"));
}

SeriesDetailsScreen::~SeriesDetailsScreen() = default;

std::optional<DetailsTitle> SeriesDetailsScreen::lookUp(const QString& id) {
    // The stored copy is what the other methods read later; a missing or untitled series is
    // reported as not found.
    series_ = app_.holder<SeriesProvider>().getSeriesById(id);
    if (!series_ || series_->title.isEmpty()) return std::nullopt;
    return DetailsTitle{*series_, series_->djName, series_->posterUrl};
}

void SeriesDetailsScreen::started() {
    // The flag is set only once there is an id, so a call made too early does not use up the one
    // fetch.
    if (fetchStarted_ || !titleId()) return;
    fetchStarted_ = true;
    kv::detach(QStringLiteral("series seasons"), fetchSeriesData(*titleId()));
}

// The id is taken by value because the coroutine outlives the call that started it; a reference
// could dangle after the first suspension.
QCoro::Task<> SeriesDetailsScreen::fetchSeriesData(QString seriesId) {
    // Screen and provider can both be destroyed while a request is pending. The guarded pointers
    // turn null then, so self is tested after each co_await before a member is touched.
    QPointer<SeriesDetailsScreen> self(this);
    QPointer<SeriesProvider> provider(&app_.holder<SeriesProvider>());
    try {
        QList<Season> seasons = co_await provider->getSeasons(seriesId);
        if (!self) co_return;
        if (seasons.isEmpty()) {
            // An empty list means "loaded, none found", while nullopt means the fetch has not
            // finished.
            seasons_ = QList<Season>{};
            loading_ = false;
            refresh();
            co_return;
        }
        // Index 0 must be the lowest season number, since the main button plays from the first
        // season. Seasons with equal numbers keep the provider's order.
        std::stable_sort(seasons.begin(), seasons.end(), [](const Season& a, const Season& b) {
            return a.seasonNumber < b.seasonNumber;
        });
        // Episodes are gathered locally and published after the last await, so the page does not
        // show seasons whose episodes are still on the way.
        QHash<QString, QList<Episode>> episodes;
        for (const Season& season : seasons) {
            // The provider can vanish between two requests; throwing sends this case through the
            // same cleanup as a failed download.
            if (!provider) throw std::runtime_error("the app scope was closed");
            QList<Episode> list = co_await provider->getEpisodes(season.id);
            if (!self) co_return;
            if (!list.isEmpty())
                episodes.insert(SeriesProvider::getEpisodeMapKey(seriesId, season.id), list);
        }
        seasons_ = seasons;
        episodesBySeason_ = episodes;
        loading_ = false;
        kv::log(QStringLiteral("🎬 SeriesDetailsScreen: Finalized season sync. Loaded %1 seasons.")
                    .arg(seasons.size()));
        refresh();
    } catch (...) {
        // Logging uses no member, so it may come before the check that the screen still exists.
        kv::log(QStringLiteral("❌ SeriesDetailsScreen: Error fetching series data: ") +
                kv::describeException(std::current_exception()));
        if (!self) co_return;
        // A failure discards partial results too: if the third season's episodes fail, the two
        // already fetched are not shown either.
        seasons_ = QList<Season>{};
        loading_ = false;
        refresh();
    }
}

// A season without episodes has no key in the hash, and value() then yields an empty list.
QList<Episode> SeriesDetailsScreen::episodesOf(const Season& season) const {
    return series_
               ? episodesBySeason_.value(SeriesProvider::getEpisodeMapKey(series_->id, season.id))
               : QList<Episode>{};
}

// Looks at the first season alone. If that one is empty there is no first episode, even when the
// second season has some.
std::optional<Episode> SeriesDetailsScreen::firstEpisode() const {
    if (!seasons_ || seasons_->isEmpty()) return std::nullopt;
    const QList<Episode> episodes = episodesOf(seasons_->first());
    if (episodes.isEmpty()) return std::nullopt;
    return episodes.first();
}

DetailsContent SeriesDetailsScreen::content() const {
    if (!series_) return {};
    const Series& s = *series_;
    DetailsContent c =
        commonContent({QStringLiteral("tv"), QStringLiteral("%1 seasons").arg(s.seasonsCount)},
                      {QStringLiteral("tv"), QStringLiteral("%1 Seasons").arg(s.seasonsCount)});
    c.metaTag = QString(enumName(s.quality)).toUpper();
    c.widePlayLabel = QStringLiteral("Play S1:E1");
    // For two seasons of which the first has no episodes, Buy is enabled without access, but Play
    // is disabled with it.
    const bool hasSeasons = seasons_ && !seasons_->isEmpty();
    // With access there must be an episode to play; Buy needs only the seasons.
    c.playEnabled = hasSeasons && (!canPlay_ || firstEpisode().has_value());
    c.widePlayShown = hasSeasons;
    c.sectionHeading = QStringLiteral("Seasons");
    c.wideSectionHeading = QStringLiteral("Episodes");
    return c;
}

std::unique_ptr<QWidget> SeriesDetailsScreen::section() {
    // A window 800 high gives placeholders of 64; one 400 high would give 32 and is raised to 40.
    const int placeholder = std::max(40, int(window()->height() * kPlaceholderShare));
    return std::make_unique<SeasonList>(
        placeholder, [this](int index) { toggleSeasonExpansion(index); },
        [this](int index, const Episode& episode) {
            if (seasons_ && index >= 0 && index < seasons_->size())
                playEpisode(seasons_->at(index), episode);
        });
}

void SeriesDetailsScreen::updateSection(QWidget& section) {
    if (auto* list = qobject_cast<SeasonList*>(&section)) list->setEntries(seasonEntries());
}

QList<SeasonEntry> SeriesDetailsScreen::seasonEntries() const {
    QList<SeasonEntry> entries;
    // A default SeasonEntry already has the placeholder kind, so three of them are enough.
    if (loading_) {
        for (int i = 0; i < 3; ++i) entries.append(SeasonEntry{});
        return entries;
    }
    if (!seasons_) return entries;
    const UserMediaMetadataProvider& metadata = app_.holder<UserMediaMetadataProvider>();
    // Rows and season indexes drift apart once a season is open. With season 0 open on two
    // episodes, rows 1 and 2 are its episodes and season 1 sits at row 3, which is why each entry
    // carries its own seasonIndex.
    for (int i = 0; i < seasons_->size(); ++i) {
        const Season& season = seasons_->at(i);
        SeasonEntry card;
        card.kind = SeasonEntry::Kind::season;
        card.seasonIndex = i;
        card.season = season;
        // An empty optional equals no index, so with nothing open each card is collapsed.
        card.expanded = expanded_ == i;
        entries.append(card);
        if (!card.expanded) continue;
        for (const Episode& episode : episodesOf(season)) {
            SeasonEntry row;
            row.kind = SeasonEntry::Kind::episode;
            row.seasonIndex = i;
            row.season = season;
            row.episode = episode;
            row.access = canPlay_;
            row.inWatchlist = metadata.isInWatchlist(episode.id);
            row.downloaded = metadata.isInDownloads(episode.id);
            entries.append(row);
        }
    }
    return entries;
}

QList<RelatedItem> SeriesDetailsScreen::related() const {
    QList<RelatedItem> items;
    if (!series_) return items;
    for (const Series& s : app_.holder<SeriesProvider>().getSimilarSeries(*series_))
        items.append(cardOf(s));
    return items;
}

std::optional<RelatedItem> SeriesDetailsScreen::relatedById(const QString& id) const {
    const std::optional<Series> other = app_.holder<SeriesProvider>().getSeriesById(id);
    return other ? std::optional(cardOf(*other)) : std::nullopt;
}

// One index holds the open season, so opening 2 while 0 is open closes 0, and a second tap on 2
// closes it. The choice is kept even without a page, because seasonEntries reads it on the next
// update.
void SeriesDetailsScreen::toggleSeasonExpansion(int index) {
    const bool opening = expanded_ != index;
    expanded_ = opening ? std::optional<int>(index) : std::nullopt;
    DetailsPage* shown = page();
    if (!shown) return;
    // Only the list changes, and in place: this runs inside the list's own click or key
    // handler, and the card keeps the focus.
    if (QWidget* list = shown->section()) updateSection(*list);
    if (!opening || shown->form() != DetailsPage::Form::narrow) return;
    // Only the narrow page follows an opened season; the wide one stays where it is.
    QPointer<QScrollBar> bar(shown->scrollArea()->verticalScrollBar());
    // The scroll waits for the next frame so that the bar's range can include the new episode
    // cards; started here, it could stop at the old maximum.
    kv::addPostFrameCallback(shown, [bar] {
        if (!bar) return;
        // Parented to the bar, the animation cannot outlive its target, and it deletes itself when
        // it ends.
        auto* animation = new QPropertyAnimation(bar, "value", bar);
        animation->setDuration(kExpandScrollMs);
        animation->setEasingCurve(QEasingCurve::OutCubic);
        animation->setStartValue(bar->value());
        // The scroll bar clamps to its range: from 950 with a maximum of 1000 the move ends at
        // 1000, not 1050.
        animation->setEndValue(bar->value() + kExpandScroll);
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

void SeriesDetailsScreen::handleButtonPressed() {
    if (!series_ || !seasons_ || seasons_->isEmpty()) return;
    // Buying comes before the episode check, matching the enabled state computed in content().
    if (!canPlay_) {
        handlePurchasePressed();
        return;
    }
    const std::optional<Episode> episode = firstEpisode();
    // The gate is tested before the toast, so a repeated press while a player is opening shows no
    // second message.
    if (!episode || playGate_.busy()) return;
    DetailsToast::show(this, QStringLiteral("Opening video player..."));
    playEpisode(seasons_->first(), *episode);
}

// Episode cards arrive here directly, without passing through the main button, so the gate and the
// access rule are checked again.
void SeriesDetailsScreen::playEpisode(const Season& season, const Episode& episode) {
    if (!series_ || playGate_.busy()) return;
    if (!SeasonRules::canTap(episode, canPlay_)) return;
    // Ids 12, 3 and 45 give "12:3:45". The same key finds the saved position and goes to the
    // player, so both must use this order.
    const QString mediaId = QStringList{series_->id, season.id, episode.id}.join(QLatin1Char(':'));
    VideoPlayerArgs args;
    args.mediaId = mediaId;
    args.title = series_->title;
    args.subtitle =
        QStringLiteral("Season %1 Episode %2").arg(episode.seasonNumber).arg(episode.episodeNumber);
    args.startPositionMs = savedPosition(mediaId);
    args.itemType = MediaItemType::episode;
    openPlayer(args);
}
