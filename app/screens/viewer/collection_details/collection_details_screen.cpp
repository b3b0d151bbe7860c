#include "app/screens/viewer/collection_details/collection_details_screen.h"

#include "app/constants/image_stores.h"
#include "app/models/ui/purchase_item_summary.h"
#include "app/models/ui/video_player_args.h"
#include "app/providers/posters/collections_provider.h"
#include "app/providers/user/user_media_metadata_provider.h"
#include "app/providers/user/user_provider.h"
#include "app/providers/user/user_purchases_provider.h"
#include "app/screens/viewer/collection_details/collection_movie_list.h"
#include "app/utils/access_rule.h"
#include "app/utils/number_formatter.h"
#include "app/utils/parsed_media_id.h"
#include "app/utils/share_helper.h"
#include "app/utils/string_casing.h"
#include "app/widgets/details/details_toast.h"
#include "app/widgets/details/quick_actions_sheet.h"
#include "app/widgets/posters/poster_labels.h"
#include "platform/async/async.h"

namespace {
const QColor kStar(0xFFFFC107);
const QColor kHeart(0xFFE53935);

// The collection's image is the last of its posters; none leaves the error image.
QString imageOf(const Collection& collection) {
    return collection.posterUrls.isEmpty() ? QString() : collection.posterUrls.last();
}
}  // namespace

CollectionDetailsScreen::CollectionDetailsScreen(QWidget* parent)
    : DetailsScreen(QStringLiteral("/collections-screen"), parent) {
    setObjectName(QStringLiteral("collectionDetailsScreen"));
}

CollectionDetailsScreen::~CollectionDetailsScreen() = default;

bool CollectionDetailsScreen::lookUp(const QString& id) {
    collection_ = app_.holder<CollectionsProvider>().getCollectionById(id);
    if (!collection_) return false;
    const UserMediaMetadataProvider& metadata = app_.holder<UserMediaMetadataProvider>();
    isPremium_ = AccessRule::isPremium(app_.holder<UserProvider>().currentUser());
    // One purchase covers the whole collection: it is looked up under the collection's id.
    canPlay_ =
        AccessRule::canPlay(app_.holder<UserPurchasesProvider>(),
                            {collection_->id, collection_->price, collection_->status}, isPremium_);
    inWatchlist_ = metadata.isInWatchlist(id);
    downloaded_ = metadata.isInDownloads(id);
    return true;
}

std::unique_ptr<DetailsPage> CollectionDetailsScreen::makePage(DetailsPage::Form form) {
    DetailsActions actions = baseActions();
    actions.play = [this] { handleButtonPressed(); };
    actions.watchlist = [this] { toggleWatchlist(); };
    actions.share = [this] {
        if (collection_)
            kv::detach(QStringLiteral("share"), ShareHelper::showShareSheet(this, *collection_));
    };
    actions.download = [this] { handleDownloadPressed(); };
    actions.openRelated = [this](const RelatedItem& item) { handleRelatedContentTap(item.id); };
    actions.relatedQuickActions = [this](const RelatedItem& item) {
        kv::detach(QStringLiteral("quick actions"), showQuickActions(item.id));
    };
    DetailsPage::Options options;
    options.form = form;
    options.store = &ImageStores::collectionsCacheManager();
    options.wideHeaderShare = 0.85;
    options.wideTextShare = 6.0 / 11;
    auto page = std::make_unique<DetailsPage>(options, std::move(actions));
    if (collection_) fill(*page);
    return page;
}

DetailsContent CollectionDetailsScreen::content() const {
    DetailsContent c;
    if (!collection_) return c;
    const Collection& col = *collection_;
    c.title = toTitleCase(col.title);
    c.djLine = toTitleCase(col.djNames.join(QStringLiteral(", ")));
    c.imagePath = imageOf(col);
    c.facts = {
        {QStringLiteral("star"), PosterLabels::rating(col.rating), kStar},
        {QStringLiteral("video_library"), QStringLiteral("%1 movies").arg(col.collectionCount)},
        {QStringLiteral("visibility"),
         NumberFormatter::format(col.views) + QStringLiteral(" views")},
        {QStringLiteral("favorite"), NumberFormatter::format(col.likes) + QStringLiteral(" likes"),
         kHeart},
    };
    c.metaTag = displayLabel(col.quality);
    if (col.rating > 0)
        c.metaFacts.append({QStringLiteral("star"), QString::number(col.rating, 'f', 1), kStar});
    c.metaFacts.append({QStringLiteral("visibility"), NumberFormatter::format(col.views)});
    c.metaFacts.append(
        {QStringLiteral("video_library"), QStringLiteral("%1 Movies").arg(col.collectionCount)});
    c.genres = col.genres;
    c.canPlay = canPlay_;
    c.widePlayLabel = QStringLiteral("Play First Movie");
    // Nothing to play: Play stays off, while Buy (without access) still opens the payment.
    c.playEnabled = !canPlay_ || !col.movies.isEmpty();
    c.widePlayShown = !col.movies.isEmpty();
    c.inWatchlist = inWatchlist_;
    c.downloaded = downloaded_;
    c.infoRows = InfoRows::common(col.quality, col.contentRating, col.price, isPremium_);
    c.sectionHeading = QStringLiteral("Movies in this Collection");
    c.wideSectionHeading = QStringLiteral("Movies in Collection");
    return c;
}

std::unique_ptr<QWidget> CollectionDetailsScreen::movieRows() {
    const QString id = collection_->id;
    auto rows = std::make_unique<CollectionMovieList>(
        ImageStores::collectionsCacheManager(),
        [this, id](const CollectionMovie& movie) {
            return app_.holder<UserMediaMetadataProvider>().isInDownloads(
                ParsedMediaId::create(id, movie.movieId));
        },
        [this](const CollectionMovie& movie) { playCollectionMovie(movie); });
    rows->setMovies(collection_->movies);
    return rows;
}

QList<RelatedItem> CollectionDetailsScreen::related() const {
    QList<RelatedItem> items;
    for (const Collection& col :
         app_.holder<CollectionsProvider>().getSimilarCollections(*collection_)) {
        items.append(RelatedItem{
            .id = col.id,
            .title = toTitleCase(col.title),
            .imagePath = imageOf(col),
            .price = col.price,
            .status = col.status,
            .rating = col.rating,
            .detailIcon = QStringLiteral("video_library"),
            .detail = QStringLiteral("%1 Movies").arg(col.collectionCount),
            .sheetLine = QStringLiteral("🕓 %1 Collections • ⭐ %2")
                             .arg(col.collectionCount)
                             .arg(PosterLabels::rating(col.rating)),
        });
    }
    return items;
}

void CollectionDetailsScreen::fill(DetailsPage& page) {
    page.setContent(content(), movieRows());
    page.setRelated(related());
}

void CollectionDetailsScreen::handleButtonPressed() {
    if (!collection_) return;
    if (!canPlay_) {
        handlePurchasePressed();
        return;
    }
    if (collection_->movies.isEmpty() || playGate_.busy()) return;
    DetailsToast::show(this, QStringLiteral("Opening video player..."));
    playCollectionMovie(collection_->movies.first());
}

void CollectionDetailsScreen::playCollectionMovie(const CollectionMovie& movie) {
    if (!collection_ || !canPlay_ || playGate_.busy()) return;
    const QString mediaId = ParsedMediaId::create(collection_->id, movie.movieId);
    const std::optional<MediaMetadata> record =
        app_.holder<UserMediaMetadataProvider>().getById(mediaId);
    VideoPlayerArgs args;
    args.mediaId = mediaId;
    args.title = movie.movieName;
    args.startPositionMs = record ? record->lastPosition : 0;
    args.itemType = MediaItemType::collectionMovie;
    playGate_.pushHeld(this, QStringLiteral("/video-player-screen"), QVariant::fromValue(args));
}

void CollectionDetailsScreen::handlePurchasePressed() {
    if (!collection_ || buyGate_.busy()) return;
    PurchaseItemSummary summary;
    summary.itemId = collection_->id;
    summary.itemType = MediaItemType::collection;
    summary.itemName = collection_->title;
    summary.imageUrl = imageOf(*collection_);
    summary.price = collection_->price;
    summary.imageCache = &ImageStores::collectionsCacheManager();
    summary.isSubscription = false;
    buyGate_.pushHeld(this, QStringLiteral("/payment-screen"), QVariant::fromValue(summary));
}

void CollectionDetailsScreen::handleDownloadPressed() {
    if (!collection_) return;
    if (!canPlay_) {
        DetailsToast::show(this, QStringLiteral("Purchase content first to download"));
        return;
    }
    if (downloaded_) {
        DetailsToast::show(this, QStringLiteral("Content already downloaded"));
        return;
    }
    kv::detach(QStringLiteral("download mark"),
               app_.holder<UserMediaMetadataProvider>().toggleDownload(collection_->id,
                                                                       MediaItemType::collection));
    refresh();
    DetailsToast::show(this, QStringLiteral("Download completed!"));
}

void CollectionDetailsScreen::toggleWatchlist() {
    if (!collection_) return;
    kv::detach(QStringLiteral("watchlist"),
               app_.holder<UserMediaMetadataProvider>().toggleWatchlist(collection_->id,
                                                                        MediaItemType::collection));
    refresh();
}

void CollectionDetailsScreen::toggleRelatedWatchlist(const QString& collectionId) {
    const std::optional<Collection> other =
        app_.holder<CollectionsProvider>().getCollectionById(collectionId);
    if (!other) return;
    UserMediaMetadataProvider& metadata = app_.holder<UserMediaMetadataProvider>();
    kv::detach(QStringLiteral("watchlist"),
               metadata.toggleWatchlist(collectionId, MediaItemType::collection));
    DetailsToast::show(
        this, DetailsToast::watchlistMessage(metadata.isInWatchlist(collectionId), other->title));
    refresh();
}

void CollectionDetailsScreen::handleRelatedContentTap(const QString& collectionId) {
    push(QStringLiteral("/collection-details-screen"), collectionId);
}

QCoro::Task<> CollectionDetailsScreen::showQuickActions(QString collectionId) {
    const std::optional<Collection> other =
        app_.holder<CollectionsProvider>().getCollectionById(collectionId);
    if (!other) co_return;
    QPointer<CollectionDetailsScreen> self(this);
    QuickActionsInfo info;
    info.title = toTitleCase(other->title);
    info.imagePath = imageOf(*other);
    info.line = QStringLiteral("🕓 %1 Collections • ⭐ %2")
                    .arg(other->collectionCount)
                    .arg(PosterLabels::rating(other->rating));
    info.canPlay = AccessRule::quickSheetCanPlay(app_.holder<UserPurchasesProvider>(),
                                                 {other->id, other->price, other->status});
    info.inWatchlist = app_.holder<UserMediaMetadataProvider>().isInWatchlist(collectionId);
    info.store = &ImageStores::collectionsCacheManager();
    const QuickAction action = co_await QuickActionsSheet::ask(this, info);
    if (!self) co_return;
    if (action == QuickAction::open) handleRelatedContentTap(collectionId);
    if (action == QuickAction::watchlist) toggleRelatedWatchlist(collectionId);
}
