/*
 * Fills the shared details screen with one collection. lookUp() stores the collection, and the
 * content, movie list, related cards and play actions all read that stored copy, so each of them
 * first checks that it is there. Playing goes through playCollectionMovie() whether it starts from
 * the main button or from a row, which keeps the access check and the media id the same for both.
 */
#include "app/screens/viewer/collection_details/collection_details_screen.h"

#include "app/constants/image_stores.h"
#include "app/models/ui/video_player_args.h"
#include "app/providers/posters/collections_provider.h"
#include "app/providers/user/user_media_metadata_provider.h"
#include "app/screens/viewer/collection_details/collection_movie_list.h"
#include "app/utils/parsed_media_id.h"
#include "app/widgets/details/details_toast.h"
#include "app/widgets/posters/poster_labels.h"
#include "platform/async/async.h"

namespace {
// The collection's image is the last of its posters; none leaves the error image.
QString imageOf(const Collection& collection) {
    return collection.posterUrls.isEmpty() ? QString() : collection.posterUrls.last();
}

// Both the similar list and the single look-up by id build their cards here, so the same
// collection gets the same card either way.
RelatedItem cardOf(const Collection& col) {
    return DetailsScreen::relatedCard(col, imageOf(col), QStringLiteral("video_library"),
                                      QStringLiteral("%1 Movies").arg(col.collectionCount),
                                      QStringLiteral("🕓 %1 Collections • ⭐ %2")
                                          .arg(col.collectionCount)
                                          .arg(PosterLabels::rating(col.rating)));
}
}  // namespace

CollectionDetailsScreen::CollectionDetailsScreen(QWidget* parent)
    : DetailsScreen(
          Kind{
              .route = QStringLiteral("/collection-details-screen"),
              .fallbackRoute = QStringLiteral("/collections-screen"),
              .itemType = MediaItemType::collection,
              .store = &ImageStores::collectionsCacheManager,
              .sheetStore = &ImageStores::collectionsCacheManager,
              .page = {.wideHeaderShare = 0.85, .wideTextShare = 6.0 / 11},
          },
          parent) {
    setObjectName(QStringLiteral("collectionDetailsScreen"));
}

CollectionDetailsScreen::~CollectionDetailsScreen() = default;

std::optional<DetailsTitle> CollectionDetailsScreen::lookUp(const QString& id) {
    // The result is assigned even on a miss, which clears an earlier collection and makes
    // content() and related() come back empty.
    collection_ = app_.holder<CollectionsProvider>().getCollectionById(id);
    if (!collection_) return std::nullopt;
    return DetailsTitle{*collection_, collection_->djNames.join(QStringLiteral(", ")),
                        imageOf(*collection_)};
}

DetailsContent CollectionDetailsScreen::content() const {
    if (!collection_) return {};
    const Collection& col = *collection_;
    // The labels count with collectionCount, while the play rules below test the movies list
    // itself. A count of 12 gives "12 movies" and "12 Movies".
    DetailsContent c = commonContent(
        {QStringLiteral("video_library"), QStringLiteral("%1 movies").arg(col.collectionCount)},
        {QStringLiteral("video_library"), QStringLiteral("%1 Movies").arg(col.collectionCount)});
    c.metaTag = displayLabel(col.quality);
    c.widePlayLabel = QStringLiteral("Play First Movie");
    // Nothing to play: Play stays off, while Buy (without access) still opens the payment.
    c.playEnabled = !canPlay_ || !col.movies.isEmpty();
    c.widePlayShown = !col.movies.isEmpty();
    c.sectionHeading = QStringLiteral("Movies in this Collection");
    c.wideSectionHeading = QStringLiteral("Movies in Collection");
    return c;
}

std::unique_ptr<QWidget> CollectionDetailsScreen::section() {
    // Both callbacks capture this screen, so the list must not outlive it. The download test looks
    // the movie up at each call, so a repaint shows the current state.
    return std::make_unique<CollectionMovieList>(
        ImageStores::collectionsCacheManager(),
        [this](const CollectionMovie& movie) {
            return collection_ && app_.holder<UserMediaMetadataProvider>().isInDownloads(
                                      ParsedMediaId::create(collection_->id, movie.movieId));
        },
        [this](const CollectionMovie& movie) { playCollectionMovie(movie); });
}

void CollectionDetailsScreen::updateSection(QWidget& section) {
    // Movies and access are passed together, so the badges in the rows match what a tap is allowed
    // to do.
    if (auto* rows = qobject_cast<CollectionMovieList*>(&section); rows && collection_)
        rows->setMovies(collection_->movies, canPlay_);
}

QList<RelatedItem> CollectionDetailsScreen::related() const {
    QList<RelatedItem> items;
    if (!collection_) return items;
    for (const Collection& col :
         app_.holder<CollectionsProvider>().getSimilarCollections(*collection_))
        items.append(cardOf(col));
    return items;
}

std::optional<RelatedItem> CollectionDetailsScreen::relatedById(const QString& id) const {
    const std::optional<Collection> other =
        app_.holder<CollectionsProvider>().getCollectionById(id);
    return other ? std::optional(cardOf(*other)) : std::nullopt;
}

void CollectionDetailsScreen::handleButtonPressed() {
    if (!collection_) return;
    // This comes before the test for an empty list, because a collection without movies can still
    // be bought.
    if (!canPlay_) {
        handlePurchasePressed();
        return;
    }
    // Testing the gate here, before the toast, keeps a repeated press from announcing a player
    // that is already being opened.
    if (collection_->movies.isEmpty() || playGate_.busy()) return;
    DetailsToast::show(this, QStringLiteral("Opening video player..."));
    playCollectionMovie(collection_->movies.first());
}

void CollectionDetailsScreen::playCollectionMovie(const CollectionMovie& movie) {
    // Rows call this directly, without passing handleButtonPressed(), so the access and busy
    // checks are needed here too.
    if (!collection_ || !canPlay_ || playGate_.busy()) return;
    // One id serves the saved position and the player, and it is built the same way as in the
    // download check; a different format in one place would break the match.
    const QString mediaId = ParsedMediaId::create(collection_->id, movie.movieId);
    VideoPlayerArgs args;
    args.mediaId = mediaId;
    args.title = movie.movieName;
    args.startPositionMs = savedPosition(mediaId);
    args.itemType = MediaItemType::collectionMovie;
    openPlayer(args);
}
