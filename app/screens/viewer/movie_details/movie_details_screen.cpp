#include "app/screens/viewer/movie_details/movie_details_screen.h"

#include "app/constants/image_stores.h"
#include "app/models/enum_parser.h"
#include "app/models/ui/purchase_item_summary.h"
#include "app/models/ui/video_player_args.h"
#include "app/providers/posters/movies_provider.h"
#include "app/providers/user/user_media_metadata_provider.h"
#include "app/providers/user/user_provider.h"
#include "app/providers/user/user_purchases_provider.h"
#include "app/services/sign_service.h"
#include "app/utils/access_rule.h"
#include "app/utils/number_formatter.h"
#include "app/utils/share_helper.h"
#include "app/utils/string_casing.h"
#include "app/widgets/details/details_toast.h"
#include "app/widgets/details/quick_actions_sheet.h"
#include "app/widgets/posters/poster_labels.h"
#include "platform/async/async.h"
#include "platform/firebase/auth/authentication.h"
#include "platform/log/log.h"
#include "toolkit/ui/navigation/mounted.h"
#include "toolkit/ui/navigation/navigator.h"

namespace {
const QColor kStar(0xFFFFC107);
const QColor kHeart(0xFFE53935);
}  // namespace

MovieDetailsScreen::MovieDetailsScreen(QWidget* parent)
    : DetailsScreen(QStringLiteral("/movies-screen"), parent) {
    setObjectName(QStringLiteral("movieDetailsScreen"));
}

MovieDetailsScreen::~MovieDetailsScreen() = default;

bool MovieDetailsScreen::lookUp(const QString& id) {
    movie_ = app_.holder<MoviesProvider>().getMovieById(id);
    if (!movie_) return false;
    const UserMediaMetadataProvider& metadata = app_.holder<UserMediaMetadataProvider>();
    isPremium_ = AccessRule::isPremium(app_.holder<UserProvider>().currentUser());
    canPlay_ = AccessRule::canPlay(app_.holder<UserPurchasesProvider>(),
                                   {movie_->id, movie_->price, movie_->status}, isPremium_);
    inWatchlist_ = metadata.isInWatchlist(id);
    downloaded_ = metadata.isInDownloads(id);
    return true;
}

std::unique_ptr<DetailsPage> MovieDetailsScreen::makePage(DetailsPage::Form form) {
    DetailsActions actions = baseActions();
    actions.play = [this] { kv::detach(QStringLiteral("movie play"), handleButtonPressed()); };
    actions.watchlist = [this] { toggleWatchlist(); };
    actions.share = [this] {
        if (movie_) kv::detach(QStringLiteral("share"), ShareHelper::showShareSheet(this, *movie_));
    };
    actions.download = [this] { handleDownloadPressed(); };
    actions.openRelated = [this](const RelatedItem& item) { handleRelatedContentTap(item.id); };
    actions.relatedQuickActions = [this](const RelatedItem& item) {
        kv::detach(QStringLiteral("quick actions"), showQuickActions(item.id));
    };
    DetailsPage::Options options;
    options.form = form;
    options.store = &ImageStores::moviesCacheManager();
    options.wideHeaderShare = 0.9;
    options.wideTextShare = 6.0 / 8;
    auto page = std::make_unique<DetailsPage>(options, std::move(actions));
    if (movie_) fill(*page);
    return page;
}

DetailsContent MovieDetailsScreen::content() const {
    DetailsContent c;
    if (!movie_) return c;
    const Movie& m = *movie_;
    c.title = toTitleCase(m.title);
    c.djLine = toTitleCase(m.djName);
    c.imagePath = m.posterUrl;
    c.facts = {
        {QStringLiteral("star"), PosterLabels::rating(m.rating), kStar},
        {QStringLiteral("schedule"), m.duration},
        {QStringLiteral("visibility"), NumberFormatter::format(m.views) + QStringLiteral(" views")},
        {QStringLiteral("favorite"), NumberFormatter::format(m.likes) + QStringLiteral(" likes"),
         kHeart},
    };
    c.metaTag = QString(enumName(m.quality)).toUpper();
    if (m.rating > 0)
        c.metaFacts.append({QStringLiteral("star"), QString::number(m.rating, 'f', 1), kStar});
    c.metaFacts.append({QStringLiteral("visibility"), NumberFormatter::format(m.views)});
    c.metaFacts.append({QStringLiteral("favorite"), NumberFormatter::format(m.likes), kHeart});
    c.genres = m.genres;
    c.canPlay = canPlay_;
    c.inWatchlist = inWatchlist_;
    c.downloaded = downloaded_;
    c.downloadBusy = processing_;
    c.infoRows = InfoRows::common(m.quality, m.contentRating, m.price, isPremium_);
    c.infoRows.append({QStringLiteral("Duration"), m.duration});
    c.infoRows.append({QStringLiteral("Download Size"), m.fileSize});
    return c;
}

QList<RelatedItem> MovieDetailsScreen::related() const {
    QList<RelatedItem> items;
    if (!movie_) return items;
    for (const Movie& m : app_.holder<MoviesProvider>().getSimilarMovies(*movie_)) {
        items.append(RelatedItem{
            .id = m.id,
            .title = toTitleCase(m.title),
            .imagePath = m.posterUrl,
            .price = m.price,
            .status = m.status,
            .rating = m.rating,
            .detailIcon = QStringLiteral("schedule"),
            .detail = m.duration,
            .sheetLine =
                QStringLiteral("🕓 %1 • ⭐ %2").arg(m.duration, PosterLabels::rating(m.rating)),
        });
    }
    return items;
}

void MovieDetailsScreen::fill(DetailsPage& page) {
    page.setContent(content());
    page.setRelated(related());
}

QCoro::Task<> MovieDetailsScreen::handleButtonPressed() {
    if (!movie_) co_return;
    if (!canPlay_) {
        handlePurchasePressed();
        co_return;
    }
    if (!playGate_.begin()) co_return;
    QPointer<MovieDetailsScreen> self(this);
    kv::Mounted mounted(this);
    const Movie movie = *movie_;
    processing_ = true;
    refresh();
    bool pushed = false;
    try {
        const std::optional<MediaMetadata> record =
            app_.holder<UserMediaMetadataProvider>().getById(movie.id);
        const qint64 position = record ? record->lastPosition : 0;
        QString token;
        kv::firebase::Authentication* auth = app_.authentication();
        if (auth && auth->currentUser()) {
            token = co_await auth->getIdToken(false);
            if (!self || !mounted) co_return;
        }
        // Only the cache is wanted: the player's own signing call is then answered from it.
        co_await app_.signing().signMovie(movie.id, token);
        if (!self || !mounted) co_return;
        kv::log(QStringLiteral("signed: ") + movie.id);
        VideoPlayerArgs args;
        args.mediaId = movie.id;
        args.title = movie.title;
        args.subtitle = movie.djName;
        args.startPositionMs = position;
        args.itemType = MediaItemType::movie;
        playGate_.pushHeld(this, QStringLiteral("/video-player-screen"), QVariant::fromValue(args));
        pushed = true;
    } catch (...) {
        kv::log(QStringLiteral("Pre-warm error: ") +
                kv::describeException(std::current_exception()));
    }
    if (!self) co_return;
    if (!pushed) {
        playGate_.end();
        if (mounted) DetailsToast::show(this, QStringLiteral("Error preparing video player"));
    }
    processing_ = false;
    if (mounted) refresh();
}

void MovieDetailsScreen::handlePurchasePressed() {
    if (!movie_ || buyGate_.busy()) return;
    PurchaseItemSummary summary;
    summary.itemId = movie_->id;
    summary.itemType = MediaItemType::movie;
    summary.itemName = movie_->title;
    summary.imageUrl = movie_->posterUrl;
    summary.price = movie_->price;
    summary.imageCache = &ImageStores::moviesCacheManager();
    summary.isSubscription = false;
    buyGate_.pushHeld(this, QStringLiteral("/payment-screen"), QVariant::fromValue(summary));
}

void MovieDetailsScreen::handleDownloadPressed() {
    if (!movie_ || processing_) return;
    if (!canPlay_) {
        DetailsToast::show(this, QStringLiteral("Purchase content first to download"));
        return;
    }
    if (downloaded_) {
        DetailsToast::show(this, QStringLiteral("Content already downloaded"));
        return;
    }
    // The mark reaches memory at once; the box and Firestore writes follow on their own.
    kv::detach(
        QStringLiteral("download mark"),
        app_.holder<UserMediaMetadataProvider>().toggleDownload(movie_->id, MediaItemType::movie));
    refresh();
    DetailsToast::show(this, QStringLiteral("Download completed!"));
}

void MovieDetailsScreen::toggleWatchlist() {
    if (!movie_) return;
    kv::detach(
        QStringLiteral("watchlist"),
        app_.holder<UserMediaMetadataProvider>().toggleWatchlist(movie_->id, MediaItemType::movie));
    refresh();
}

void MovieDetailsScreen::toggleRelatedWatchlist(const QString& movieId) {
    const std::optional<Movie> movie = app_.holder<MoviesProvider>().getMovieById(movieId);
    if (!movie) return;
    UserMediaMetadataProvider& metadata = app_.holder<UserMediaMetadataProvider>();
    kv::detach(QStringLiteral("watchlist"),
               metadata.toggleWatchlist(movieId, MediaItemType::movie));
    DetailsToast::show(
        this, DetailsToast::watchlistMessage(metadata.isInWatchlist(movieId), movie->title));
    refresh();
}

void MovieDetailsScreen::handleRelatedContentTap(const QString& movieId) {
    push(QStringLiteral("/movie-details-screen"), movieId);
}

QCoro::Task<> MovieDetailsScreen::showQuickActions(QString movieId) {
    const std::optional<Movie> movie = app_.holder<MoviesProvider>().getMovieById(movieId);
    if (!movie) co_return;
    QPointer<MovieDetailsScreen> self(this);
    QuickActionsInfo info;
    info.title = toTitleCase(movie->title);
    info.imagePath = movie->posterUrl;
    info.line =
        QStringLiteral("🕓 %1 • ⭐ %2").arg(movie->duration, PosterLabels::rating(movie->rating));
    info.canPlay = AccessRule::quickSheetCanPlay(app_.holder<UserPurchasesProvider>(),
                                                 {movie->id, movie->price, movie->status});
    info.inWatchlist = app_.holder<UserMediaMetadataProvider>().isInWatchlist(movieId);
    info.store = &ImageStores::moviesCacheManager();
    const QuickAction action = co_await QuickActionsSheet::ask(this, info);
    if (!self) co_return;
    if (action == QuickAction::open) handleRelatedContentTap(movieId);
    if (action == QuickAction::watchlist) toggleRelatedWatchlist(movieId);
}
