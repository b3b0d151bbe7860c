#include "app/screens/viewer/series_details/series_details_screen.h"

#include <QEasingCurve>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>

#include "app/constants/image_stores.h"
#include "app/models/enum_parser.h"
#include "app/models/ui/purchase_item_summary.h"
#include "app/models/ui/video_player_args.h"
#include "app/providers/posters/series_provider.h"
#include "app/providers/user/user_media_metadata_provider.h"
#include "app/providers/user/user_provider.h"
#include "app/providers/user/user_purchases_provider.h"
#include "app/screens/viewer/series_details/season_list.h"
#include "app/utils/access_rule.h"
#include "app/utils/number_formatter.h"
#include "app/utils/share_helper.h"
#include "app/utils/string_casing.h"
#include "app/widgets/details/details_toast.h"
#include "app/widgets/details/quick_actions_sheet.h"
#include "app/widgets/posters/poster_labels.h"
#include "platform/async/async.h"
#include "platform/log/log.h"
#include "toolkit/ui/navigation/post_frame.h"

namespace {
const QColor kStar(0xFFFFC107);
const QColor kHeart(0xFFE53935);
// Each loading placeholder is this share of the window's height.
constexpr qreal kPlaceholderShare = 0.08;
}  // namespace

SeriesDetailsScreen::SeriesDetailsScreen(QWidget* parent)
    : DetailsScreen(QStringLiteral("/series-screen"), parent) {
    setObjectName(QStringLiteral("seriesDetailsScreen"));
}

SeriesDetailsScreen::~SeriesDetailsScreen() = default;

bool SeriesDetailsScreen::lookUp(const QString& id) {
    series_ = app_.holder<SeriesProvider>().getSeriesById(id);
    if (!series_ || series_->title.isEmpty()) return false;
    const UserMediaMetadataProvider& metadata = app_.holder<UserMediaMetadataProvider>();
    isPremium_ = AccessRule::isPremium(app_.holder<UserProvider>().currentUser());
    canPlay_ = AccessRule::canPlay(app_.holder<UserPurchasesProvider>(),
                                   {series_->id, series_->price, series_->status}, isPremium_);
    inWatchlist_ = metadata.isInWatchlist(id);
    downloaded_ = metadata.isInDownloads(id);
    return true;
}

void SeriesDetailsScreen::started() {
    if (fetchStarted_ || !titleId()) return;
    fetchStarted_ = true;
    kv::detach(QStringLiteral("series seasons"), fetchSeriesData(*titleId()));
}

QCoro::Task<> SeriesDetailsScreen::fetchSeriesData(QString seriesId) {
    QPointer<SeriesDetailsScreen> self(this);
    QPointer<SeriesProvider> provider(&app_.holder<SeriesProvider>());
    try {
        QList<Season> seasons = co_await provider->getSeasons(seriesId);
        if (!self) co_return;
        if (seasons.isEmpty()) {
            seasons_ = QList<Season>{};
            loading_ = false;
            refresh();
            co_return;
        }
        std::stable_sort(seasons.begin(), seasons.end(), [](const Season& a, const Season& b) {
            return a.seasonNumber < b.seasonNumber;
        });
        QHash<QString, QList<Episode>> episodes;
        for (const Season& season : seasons) {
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
        kv::log(QStringLiteral("❌ SeriesDetailsScreen: Error fetching series data: ") +
                kv::describeException(std::current_exception()));
        if (!self) co_return;
        seasons_ = QList<Season>{};
        loading_ = false;
        refresh();
    }
}

QList<Episode> SeriesDetailsScreen::episodesOf(const Season& season) const {
    return series_
               ? episodesBySeason_.value(SeriesProvider::getEpisodeMapKey(series_->id, season.id))
               : QList<Episode>{};
}

std::optional<Episode> SeriesDetailsScreen::firstEpisode() const {
    if (!seasons_ || seasons_->isEmpty()) return std::nullopt;
    const QList<Episode> episodes = episodesOf(seasons_->first());
    if (episodes.isEmpty()) return std::nullopt;
    return episodes.first();
}

std::unique_ptr<DetailsPage> SeriesDetailsScreen::makePage(DetailsPage::Form form) {
    DetailsActions actions = baseActions();
    actions.play = [this] { handleButtonPressed(); };
    actions.watchlist = [this] { toggleWatchlist(); };
    actions.share = [this] {
        if (series_)
            kv::detach(QStringLiteral("share"), ShareHelper::showShareSheet(this, *series_));
    };
    actions.download = [this] { handleDownloadPressed(); };
    actions.openRelated = [this](const RelatedItem& item) { handleRelatedContentTap(item.id); };
    actions.relatedQuickActions = [this](const RelatedItem& item) {
        kv::detach(QStringLiteral("quick actions"), showQuickActions(item.id));
    };
    DetailsPage::Options options;
    options.form = form;
    options.store = &ImageStores::seriesCacheManager();
    options.wideHeaderShare = 0.85;
    options.wideTextShare = 0.5;
    options.relatedInWide = false;
    auto page = std::make_unique<DetailsPage>(options, std::move(actions));
    if (series_) fill(*page);
    return page;
}

DetailsContent SeriesDetailsScreen::content() const {
    DetailsContent c;
    if (!series_) return c;
    const Series& s = *series_;
    c.title = toTitleCase(s.title);
    c.djLine = toTitleCase(s.djName);
    c.imagePath = s.posterUrl;
    c.facts = {
        {QStringLiteral("star"), PosterLabels::rating(s.rating), kStar},
        {QStringLiteral("tv"), QStringLiteral("%1 seasons").arg(s.seasonsCount)},
        {QStringLiteral("visibility"), NumberFormatter::format(s.views) + QStringLiteral(" views")},
        {QStringLiteral("favorite"), NumberFormatter::format(s.likes) + QStringLiteral(" likes"),
         kHeart},
    };
    c.metaTag = QString(enumName(s.quality)).toUpper();
    if (s.rating > 0)
        c.metaFacts.append({QStringLiteral("star"), QString::number(s.rating, 'f', 1), kStar});
    c.metaFacts.append({QStringLiteral("visibility"), NumberFormatter::format(s.views)});
    c.metaFacts.append({QStringLiteral("tv"), QStringLiteral("%1 Seasons").arg(s.seasonsCount)});
    c.genres = s.genres;
    c.canPlay = canPlay_;
    c.widePlayLabel = QStringLiteral("Play S1:E1");
    const bool hasSeasons = seasons_ && !seasons_->isEmpty();
    // With access there must be an episode to play; Buy needs only the seasons.
    c.playEnabled = hasSeasons && (!canPlay_ || firstEpisode().has_value());
    c.widePlayShown = hasSeasons;
    c.inWatchlist = inWatchlist_;
    c.downloaded = downloaded_;
    c.downloadBusy = loading_;
    c.infoRows = InfoRows::common(s.quality, s.contentRating, s.price, isPremium_);
    c.sectionHeading = QStringLiteral("Seasons");
    c.wideSectionHeading = QStringLiteral("Episodes");
    return c;
}

std::unique_ptr<QWidget> SeriesDetailsScreen::seasonList() {
    const int placeholder = std::max(40, int(window()->height() * kPlaceholderShare));
    auto list = std::make_unique<SeasonList>(
        placeholder, [this](int index) { toggleSeasonExpansion(index); },
        [this](int index, const Episode& episode) {
            if (seasons_ && index >= 0 && index < seasons_->size())
                playEpisode(seasons_->at(index), episode);
        });
    QList<SeasonEntry> entries;
    if (loading_) {
        for (int i = 0; i < 3; ++i) entries.append(SeasonEntry{});
    } else if (seasons_) {
        const UserMediaMetadataProvider& metadata = app_.holder<UserMediaMetadataProvider>();
        for (int i = 0; i < seasons_->size(); ++i) {
            const Season& season = seasons_->at(i);
            SeasonEntry card;
            card.kind = SeasonEntry::Kind::season;
            card.seasonIndex = i;
            card.season = season;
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
    }
    list->setEntries(std::move(entries));
    return list;
}

QList<RelatedItem> SeriesDetailsScreen::related() const {
    QList<RelatedItem> items;
    for (const Series& s : app_.holder<SeriesProvider>().getSimilarSeries(*series_)) {
        items.append(RelatedItem{
            .id = s.id,
            .title = toTitleCase(s.title),
            .imagePath = s.posterUrl,
            .price = s.price,
            .status = s.status,
            .rating = s.rating,
            .detailIcon = QStringLiteral("tv"),
            .detail = QStringLiteral("%1 Seasons").arg(s.seasonsCount),
            .sheetLine = QStringLiteral("🕓 %1 Seasons • ⭐ %2")
                             .arg(s.seasonsCount)
                             .arg(PosterLabels::rating(s.rating)),
        });
    }
    return items;
}

void SeriesDetailsScreen::fill(DetailsPage& page) {
    page.setContent(content(), seasonList());
    page.setRelated(related());
}

void SeriesDetailsScreen::toggleSeasonExpansion(int index) {
    const bool opening = expanded_ != index;
    expanded_ = opening ? std::optional<int>(index) : std::nullopt;
    refresh();
    DetailsPage* shown = page();
    if (!opening || !shown || shown->form() != DetailsPage::Form::narrow) return;
    // Only the narrow page follows an opened season; the wide one stays where it is.
    QPointer<QScrollBar> bar(shown->scrollArea()->verticalScrollBar());
    kv::addPostFrameCallback(shown, [bar] {
        if (!bar) return;
        auto* animation = new QPropertyAnimation(bar, "value", bar);
        animation->setDuration(kExpandScrollMs);
        animation->setEasingCurve(QEasingCurve::OutCubic);
        animation->setStartValue(bar->value());
        animation->setEndValue(bar->value() + kExpandScroll);
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

void SeriesDetailsScreen::handleButtonPressed() {
    if (!series_ || !seasons_ || seasons_->isEmpty()) return;
    if (!canPlay_) {
        handlePurchasePressed();
        return;
    }
    const std::optional<Episode> episode = firstEpisode();
    if (!episode || playGate_.busy()) return;
    DetailsToast::show(this, QStringLiteral("Opening video player..."));
    playEpisode(seasons_->first(), *episode);
}

void SeriesDetailsScreen::playEpisode(const Season& season, const Episode& episode) {
    if (!series_ || playGate_.busy()) return;
    if (!SeasonRules::canTap(episode, canPlay_)) return;
    const QString mediaId = QStringList{series_->id, season.id, episode.id}.join(QLatin1Char(':'));
    const std::optional<MediaMetadata> record =
        app_.holder<UserMediaMetadataProvider>().getById(mediaId);
    VideoPlayerArgs args;
    args.mediaId = mediaId;
    args.title = series_->title;
    args.subtitle =
        QStringLiteral("Season %1 Episode %2").arg(episode.seasonNumber).arg(episode.episodeNumber);
    args.startPositionMs = record ? record->lastPosition : 0;
    args.itemType = MediaItemType::episode;
    playGate_.pushHeld(this, QStringLiteral("/video-player-screen"), QVariant::fromValue(args));
}

void SeriesDetailsScreen::handlePurchasePressed() {
    if (!series_ || buyGate_.busy()) return;
    PurchaseItemSummary summary;
    summary.itemId = series_->id;
    summary.itemType = MediaItemType::series;
    summary.itemName = series_->title;
    summary.imageUrl = series_->posterUrl;
    summary.price = series_->price;
    summary.imageCache = &ImageStores::seriesCacheManager();
    summary.isSubscription = false;
    buyGate_.pushHeld(this, QStringLiteral("/payment-screen"), QVariant::fromValue(summary));
}

void SeriesDetailsScreen::handleDownloadPressed() {
    if (!series_ || loading_) return;
    if (!canPlay_) {
        DetailsToast::show(this, QStringLiteral("Purchase content first to download"));
        return;
    }
    if (downloaded_) {
        DetailsToast::show(this, QStringLiteral("Content already downloaded"));
        return;
    }
    loading_ = true;
    kv::detach(QStringLiteral("download mark"),
               app_.holder<UserMediaMetadataProvider>().toggleDownload(series_->id,
                                                                       MediaItemType::series));
    loading_ = false;
    refresh();
    DetailsToast::show(this, QStringLiteral("Download completed!"));
}

void SeriesDetailsScreen::toggleWatchlist() {
    if (!series_) return;
    kv::detach(QStringLiteral("watchlist"),
               app_.holder<UserMediaMetadataProvider>().toggleWatchlist(series_->id,
                                                                        MediaItemType::series));
    refresh();
}

void SeriesDetailsScreen::toggleRelatedWatchlist(const QString& seriesId) {
    const std::optional<Series> other = app_.holder<SeriesProvider>().getSeriesById(seriesId);
    if (!other) return;
    UserMediaMetadataProvider& metadata = app_.holder<UserMediaMetadataProvider>();
    kv::detach(QStringLiteral("watchlist"),
               metadata.toggleWatchlist(seriesId, MediaItemType::series));
    DetailsToast::show(
        this, DetailsToast::watchlistMessage(metadata.isInWatchlist(seriesId), other->title));
    refresh();
}

void SeriesDetailsScreen::handleRelatedContentTap(const QString& seriesId) {
    push(QStringLiteral("/series-details-screen"), seriesId);
}

QCoro::Task<> SeriesDetailsScreen::showQuickActions(QString seriesId) {
    const std::optional<Series> other = app_.holder<SeriesProvider>().getSeriesById(seriesId);
    if (!other) co_return;
    QPointer<SeriesDetailsScreen> self(this);
    QuickActionsInfo info;
    info.title = toTitleCase(other->title);
    info.imagePath = other->posterUrl;
    info.line = QStringLiteral("🕓 %1 Seasons • ⭐ %2")
                    .arg(other->seasonsCount)
                    .arg(PosterLabels::rating(other->rating));
    info.canPlay = AccessRule::quickSheetCanPlay(app_.holder<UserPurchasesProvider>(),
                                                 {other->id, other->price, other->status});
    info.inWatchlist = app_.holder<UserMediaMetadataProvider>().isInWatchlist(seriesId);
    info.store = &ImageStores::collectionsCacheManager();
    const QuickAction action = co_await QuickActionsSheet::ask(this, info);
    if (!self) co_return;
    if (action == QuickAction::open) handleRelatedContentTap(seriesId);
    if (action == QuickAction::watchlist) toggleRelatedWatchlist(seriesId);
}
