/*
 * Builds fixed model records for tests to store, read back and compare. The three poster kinds
 * share fillBase() and then add their own fields, while the other records are filled directly. Ids
 * passed in are woven into titles and paths, so records made with different ids also differ there;
 * nearly everything else is constant. The two timestamps are shared by the records, which makes a
 * mix-up between two date fields visible.
 */
#include "tests/app/support/sample_records.h"

namespace kv::test {

namespace {

// Whole milliseconds, one UTC and one local, so a round trip can check both zone flags.
const QDateTime kUtc = QDateTime::fromMSecsSinceEpoch(1'714'557'630'123, Qt::UTC);
// This lies 42,370,333 ms, almost twelve hours, after kUtc. Both constants are set during static
// initialization, so a sample built from another source file's static initializer may see them
// before they have their values.
const QDateTime kLocal = QDateTime::fromMSecsSinceEpoch(1'714'600'000'456, Qt::LocalTime);

// Fills only what the poster kinds have in common. It takes the base by reference, so it writes
// straight into the caller's Movie, Series or Collection.
void fillBase(BasePosterModel& m, const QString& id, PosterCategory category) {
    m.id = id;
    m.category = category;
    m.title = "Title " + id;
    m.status = PosterStatus::premium;
    m.clipUrl = "clips/" + id + ".mp4";
    m.contentRating = ContentRating::r16;
    m.quality = VideoQuality::fullHd_1080p;
    m.uploaderId = "u9";
    m.genres = {"action", "drama"};
    m.price = 150;
    m.likes = 12;
    m.views = 3400;
    m.purchases = 7;
    // 4.5 is exact in binary, so it can be compared for equality even after passing through a
    // float.
    m.rating = 4.5;
    m.isPopular = true;
    m.isTrending = true;
    m.createdAt = kUtc;
    m.updatedAt = kLocal;
}

}  // namespace

Movie sampleMovie(const QString& id) {
    Movie movie;
    fillBase(movie, id, PosterCategory::movies);
    movie.djName = "DJ Afro";
    movie.posterUrl = "posters/" + id + ".jpg";
    movie.videoPath = "videos/" + id + ".mp4";
    movie.duration = "1:45:00";
    movie.fileSize = "700 MB";
    return movie;
}

Series sampleSeries(const QString& id) {
    Series series;
    fillBase(series, id, PosterCategory::series);
    series.djName = "DJ Mo";
    series.posterUrl = "posters/" + id + ".jpg";
    // Only a number: no seasons are made, and a test that needs them calls sampleSeason() with
    // this series' id.
    series.seasonsCount = 2;
    return series;
}

Collection sampleCollection(const QString& id) {
    Collection collection;
    fillBase(collection, id, PosterCategory::collections);
    collection.djNames = {"DJ A", "DJ B"};
    collection.posterUrls = {"posters/a.jpg"};
    // The ids are fixed whatever the collection's id is. "m1" is also sampleMovie()'s default id,
    // but the two disagree on price (80 against 150), status and paths, so a test can tell which
    // record a value came from.
    for (const char* movieId : {"m1", "m2"}) {
        CollectionMovie movie;
        movie.movieId = movieId;
        movie.movieName = QStringLiteral("Movie %1").arg(movieId);
        movie.posterUrl = "posters/x.jpg";
        movie.price = 80;
        movie.status = PosterStatus::rejected;
        movie.videoPath = "videos/x.mp4";
        movie.fileSize = "300 MB";
        movie.duration = "1:10:00";
        collection.movies.append(movie);
    }
    // Set by hand, so it has to change along with the list of ids in the loop above.
    collection.collectionCount = 2;
    return collection;
}

// The caller picks the number, but the count of 8 episodes stays the same and is not tied to the
// episodes a test really makes.
Season sampleSeason(const QString& id, const QString& seriesId, qint64 number) {
    Season season;
    season.id = id;
    season.seasonNumber = number;
    season.episodesCount = 8;
    season.price = 50;
    season.purchases = 3;
    season.seriesId = seriesId;
    season.seriesTitle = "Show " + seriesId;
    season.status = PosterStatus::premium;
    season.createdAt = kUtc;
    season.updatedAt = kLocal;
    return season;
}

Episode sampleEpisode(const QString& id, const QString& seriesId, const QString& seasonId,
                      qint64 number) {
    Episode episode;
    episode.id = id;
    episode.episodeNumber = number;
    // Stays 1 whichever seasonId is given; a test about another season must set it afterwards.
    episode.seasonNumber = 1;
    episode.seasonId = seasonId;
    episode.seriesId = seriesId;
    episode.title = "Episode " + id;
    episode.videoPath = "videos/" + id + ".mp4";
    episode.fileSize = "200 MB";
    episode.duration = "45:00";
    episode.status = PosterStatus::Public;
    // The dates are the other way round from the other catalogue records, so here creation falls
    // after the update. Do not use this sample as it stands where the two must be in order.
    episode.createdAt = kLocal;
    episode.updatedAt = kUtc;
    return episode;
}

Users sampleUser() {
    // Designated initializers must follow the order in which the struct declares its members, so
    // reordering those means reordering these.
    return Users{.uid = "u1",
                 .email = "ann@example.com",
                 .phone = "254700000000",
                 .displayName = "Ann",
                 .isPremium = true,
                 .premiumExpiry = kLocal,
                 .role = UserRole::dj,
                 .profileUrl = "Profile_r2_c2.webp",
                 .isBanned = false,
                 .isActive = true,
                 .createdAt = kUtc,
                 .lastLogin = kLocal,
                 .lastActive = kUtc,
                 .isDirty = false};
}

MediaMetadata sampleMetadata(const QString& id) {
    return MediaMetadata{.id = id,
                         .itemType = MediaItemType::episode,
                         .watchProgress = 0.5,
                         .lastPosition = 90'000,
                         .userRating = 4.0,
                         .isDownloaded = true,
                         .isWatchList = true,
                         .isLiked = true,
                         .lastViewed = kLocal,
                         .updatedAt = kUtc,
                         .isDirty = false};
}

Purchases samplePurchase(const QString& itemId) {
    return Purchases{.itemId = itemId,
                     .itemType = MediaItemType::collection,
                     .amount = 150.0,
                     .currency = "KES",
                     .paymentMethod = "M-PESA",
                     .purchaseStatus = PurchaseStatus::complete,
                     .purchaseDate = kUtc,
                     .receiptData = "TXN1714557630123",
                     .isDirty = false};
}

}  // namespace kv::test
