/*
 * Checks how poster records are read from a MapView and written back out as a QVariantMap. Most
 * reader tests hand a JSON text to forBothSources, which runs the same assertions over a
 * JSON-backed view and over a variant-map view, so a rule that holds for just one of them shows up
 * as a failure. The writer tests work the other way: they fill records in memory, call toMap and
 * inspect the keys, and some feed the map back through fromFirestore. The tests share no mutable
 * state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <functional>
#include <string>

#include "app/models/map_view/record_error.h"
#include "app/models/posters/collection.h"
#include "app/models/posters/episode.h"
#include "app/models/posters/movie.h"
#include "app/models/posters/season.h"
#include "app/models/posters/series.h"
#include "tests/app/support/json_source.h"

namespace {

using kv::test::JsonSource;

// Runs `check` over the library-file source and the Firestore-map source of one document.
void forBothSources(const std::string& json, const std::function<void(const MapView&)>& check) {
    // Both views come from this one parsed text, so a result that differs between the two blocks
    // is due to the kind of source and not to the data.
    const JsonSource source(json);
    {
        // A trace lasts until its enclosing block ends. The separate braces keep this label from
        // also being printed for failures in the second run.
        SCOPED_TRACE("JSON source");
        check(source.view());
    }
    {
        SCOPED_TRACE("QVariantMap source");
        check(MapView::fromVariantMap(source.variantMap()));
    }
}

// A name must match in full and in case. Padding, a type prefix, a number, an invalid QVariant and
// even a list holding a valid name yield the fallback without throwing.
TEST(EnumParser, MatchesWholeCaseSensitiveNamesOnly) {
    const auto values = enumValues<PosterStatus>();
    // The fallback differs from each name parsed successfully below, so a match cannot be mistaken
    // for a fallback.
    const PosterStatus fallback = PosterStatus::draft;
    EXPECT_EQ(EnumParser::parse(QVariant("premium"), values, fallback), PosterStatus::premium);
    // Public and Private are capitalised in C++ because the lower-case words are keywords; the
    // stored text stays lower case.
    EXPECT_EQ(EnumParser::parse(QVariant("public"), values, fallback), PosterStatus::Public);
    EXPECT_EQ(EnumParser::parse(QVariant("private"), values, fallback), PosterStatus::Private);
    for (const QVariant& other :
         {QVariant("Premium"), QVariant("PosterStatus.premium"), QVariant(" premium"), QVariant(""),
          QVariant(3), QVariant(), QVariant(QVariantList{"premium"})}) {
        EXPECT_EQ(EnumParser::parse(other, values, fallback), fallback)
            << other.toString().toStdString();
    }
    // A value that already has the enum type passes through unchanged, whether given directly or
    // wrapped in a QVariant, with no text involved.
    EXPECT_EQ(EnumParser::parse(PosterStatus::rejected, values, fallback), PosterStatus::rejected);
    EXPECT_EQ(EnumParser::parse(QVariant::fromValue(PosterStatus::rejected), values, fallback),
              PosterStatus::rejected);
    // enumText adds the type name in front. The parser rejects that form, as the
    // "PosterStatus.premium" case above shows, so this text must not be stored where a reader
    // expects a plain name.
    EXPECT_EQ(enumText(PosterStatus::Public), "PosterStatus.public");
}

TEST(VideoQuality, DisplayLabels) {
    // Indexed by enumIndex, so the labels must stay in the enum's order. Adding a quality without
    // adding a label here would shift the pairs or read past the tenth entry. Neighbouring
    // qualities may share a label, as the first two do with LD.
    const char* labels[] = {"LD", "LD", "SD", "SD", "SD+", "HD", "FHD", "2K", "4K", "8K"};
    for (VideoQuality quality : enumValues<VideoQuality>()) {
        EXPECT_EQ(displayLabel(quality), labels[enumIndex(quality)]);
    }
}

// Documents that must fail to read, per reader.
struct FailCase {
    const char* name;
    // Must be one of the kinds that readAs compares against, since it selects the reader.
    const char* kind;
    const char* json;
};

// Reads the map with the reader chosen by kind and drops the record, because only the exception
// matters. An unknown kind matches no branch and returns quietly, which makes the caller's
// EXPECT_THROW fail instead of hiding the mistake.
void readAs(const char* kind, const MapView& map) {
    const std::string k = kind;
    if (k == "movie") (void)Movie::fromFirestore(map, "m1");
    if (k == "series") (void)Series::fromFirestore(map, "s1");
    if (k == "collection") (void)Collection::fromFirestore(map, "c1");
    if (k == "collectionMovie") (void)CollectionMovie::fromMap(map);
    if (k == "season") (void)Season::fromFirestore(map, "sea1");
    if (k == "episode") (void)Episode::fromFirestore(map, "e1");
}

// Each document holds little more than the one bad value. Absent keys get fallbacks and do not
// throw, so the error has to come from the value under test. A bad value inside a nested movie
// fails the whole collection. The number 150.0 counts as a double although it is whole, which is
// why the strict movie price refuses it.
TEST(CatalogueReaders, WrongTypesFailTheRecord) {
    const FailCase cases[] = {
        {"strict price as a JSON fraction", "movie", R"({"price": 150.0})"},
        {"strict price as a text", "movie", R"({"price": "150"})"},
        {"likes as a bool", "movie", R"({"likes": true})"},
        {"title as a number", "movie", R"({"title": 7})"},
        {"genres holding a number", "movie", R"({"genres": ["drama", 3]})"},
        {"genres as a text", "movie", R"({"genres": "drama"})"},
        {"bool flag as a text", "movie", R"({"isPopular": "true"})"},
        {"isDirty as a number", "movie", R"({"isDirty": 1})"},
        {"b2FileId as a number", "movie", R"({"b2FileId": 5})"},
        {"seasonsCount as a text", "series", R"({"seasonsCount": "3"})"},
        {"b2ClipId as a bool", "series", R"({"b2ClipId": false})"},
        {"collectionCount as a fraction", "collection", R"({"collectionCount": 4.0})"},
        {"movies as a map", "collection", R"({"movies": {"movieId": "m"}})"},
        {"movies holding a text", "collection", R"({"movies": ["m1"]})"},
        {"nested movie with a bad price", "collection", R"({"movies": [{"price": "9"}]})"},
        {"djNames holding null", "collection", R"({"djNames": ["a", null]})"},
        {"collection movie price as a text", "collectionMovie", R"({"price": "150"})"},
        {"season number as a text", "season", R"({"seasonNumber": "1"})"},
        {"season seriesId as a number", "season", R"({"seriesId": 4})"},
        {"episode title as a list", "episode", R"({"title": []})"},
    };
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.name);
        forBothSources(c.json,
                       [&](const MapView& map) { EXPECT_THROW(readAs(c.kind, map), RecordError); });
    }
}

// The reader puts the id passed by its caller and the quoted key into the message, so a failing
// document can be found from the text alone.
TEST(CatalogueReaders, ErrorNamesTheItemAndKey) {
    const JsonSource source(R"({"price": 150.0})");
    try {
        (void)Movie::fromFirestore(source.view(), "m42");
        // Reached only when the read did not throw; without it the test would pass with no
        // assertion run.
        FAIL() << "no error";
    } catch (const RecordError& error) {
        EXPECT_TRUE(error.message().contains("m42")) << error.message().toStdString();
        EXPECT_TRUE(error.message().contains("\"price\"")) << error.message().toStdString();
    }
}

TEST(CatalogueReaders, EmptyDocumentGivesEveryFallback) {
    forBothSources("{}", [](const MapView& map) {
        // The fallback for createdAt is the current time, which cannot be compared with a fixed
        // value. Taking the clock before and after the read gives a range it must fall into.
        const QDateTime before = QDateTime::currentDateTime();
        const Movie movie = Movie::fromFirestore(map, "m1");
        const QDateTime after = QDateTime::currentDateTime();
        EXPECT_EQ(movie.id, "m1");
        EXPECT_EQ(movie.category, PosterCategory::movies);
        EXPECT_EQ(movie.status, PosterStatus::Public);
        EXPECT_EQ(movie.contentRating, ContentRating::ge);
        EXPECT_EQ(movie.quality, VideoQuality::hd_720p);
        EXPECT_EQ(movie.title, "");
        EXPECT_TRUE(movie.genres.isEmpty());
        EXPECT_EQ(movie.price, 0);
        EXPECT_EQ(movie.rating, 0.0);
        EXPECT_FALSE(movie.isPopular);
        EXPECT_GE(movie.createdAt, before);
        EXPECT_LE(movie.createdAt, after);
        EXPECT_EQ(movie.createdAt.timeSpec(), Qt::LocalTime);
        // Unlike createdAt, a missing updatedAt stays empty and is not replaced by the current
        // time.
        EXPECT_FALSE(movie.updatedAt.has_value());
        EXPECT_FALSE(movie.b2FileId.has_value());

        EXPECT_EQ(Series::fromFirestore(map, "s").category, PosterCategory::series);
        const Collection collection = Collection::fromFirestore(map, "c");
        EXPECT_EQ(collection.category, PosterCategory::collections);
        EXPECT_EQ(collection.collectionCount, 0);
        EXPECT_TRUE(collection.movies.isEmpty());

        const Season season = Season::fromFirestore(map, "sea");
        // Seasons and episodes without a status become draft, while a movie in the same situation
        // becomes Public.
        EXPECT_EQ(season.status, PosterStatus::draft);
        // A season's createdAt is optional, yet the reader still fills it. The ASSERT leaves the
        // lambda before the dereference below if it is empty.
        ASSERT_TRUE(season.createdAt.has_value());
        EXPECT_GE(*season.createdAt, before);
        EXPECT_FALSE(season.updatedAt.has_value());
        EXPECT_EQ(Episode::fromFirestore(map, "e").status, PosterStatus::draft);
    });
}

TEST(CatalogueReaders, NumbersFollowTheirRule) {
    // The rule depends on the field: seasonsCount accepts 3.0 as 3, whereas a movie's price and
    // collectionCount refuse a double. An integer rating is widened to a double.
    forBothSources(R"({"price": 150, "seasonsCount": 3.0, "rating": 4})", [](const MapView& map) {
        EXPECT_EQ(Movie::fromFirestore(map, "m").price, 150);
        EXPECT_EQ(Series::fromFirestore(map, "s").seasonsCount, 3);
        EXPECT_EQ(Movie::fromFirestore(map, "m").rating, 4.0);
    });
    // The price of a movie inside a collection is lenient and drops the fraction: 150.9 gives 150,
    // where rounding would give 151.
    forBothSources(R"({"price": 150.9})",
                   [](const MapView& map) { EXPECT_EQ(CollectionMovie::fromMap(map).price, 150); });
    // Negative values show that the cut goes towards zero: -2.7 becomes -2 and -1.5 becomes -1,
    // where rounding down would give -3 and -2.
    forBothSources(R"({"price": -2.7, "seasonNumber": -1.5})", [](const MapView& map) {
        EXPECT_EQ(Season::fromFirestore(map, "x").price, -2);
        EXPECT_EQ(Season::fromFirestore(map, "x").seasonNumber, -1);
    });
}

// Rating never fails the record in these cases. Text counts if the whole of it is a number once
// outer spaces are removed, so " 3 " gives 3 and "1e1" gives 10, but "4.5 stars" gives 0 and not
// 4.5. Other types, null and a missing key also give 0.
TEST(CatalogueReaders, RatingTable) {
    const std::pair<const char*, double> cases[] = {
        {R"({"rating": 4})", 4.0},           {R"({"rating": 4.5})", 4.5},
        {R"({"rating": "4.5"})", 4.5},       {R"({"rating": " 3 "})", 3.0},
        {R"({"rating": "1e1"})", 10.0},      {R"({"rating": "four"})", 0.0},
        {R"({"rating": "4.5 stars"})", 0.0}, {R"({"rating": true})", 0.0},
        {R"({"rating": null})", 0.0},        {R"({})", 0.0},
        {R"({"rating": [5]})", 0.0},
    };
    for (const auto& [json, expected] : cases) {
        SCOPED_TRACE(json);
        forBothSources(json, [&](const MapView& map) {
            EXPECT_DOUBLE_EQ(Movie::fromFirestore(map, "m").rating, expected);
        });
    }
}

TEST(CatalogueReaders, EnumerationsFallBackOnUnknownNames) {
    forBothSources(
        R"({"quality": "fullHd_1080p", "status": "Premium", "category": "series",
            "contentRating": "r18"})",
        [](const MapView& map) {
            const Movie movie = Movie::fromFirestore(map, "m");
            EXPECT_EQ(displayLabel(movie.quality), "FHD");
            // "Premium" differs from the stored name only in case, so it counts as unknown and the
            // movie's default status applies.
            EXPECT_EQ(movie.status, PosterStatus::Public);
            // A category in the document wins over the kind's own.
            EXPECT_EQ(movie.category, PosterCategory::series);
            EXPECT_EQ(movie.contentRating, ContentRating::r18);
        });
}

TEST(CatalogueReaders, DateTimes) {
    forBothSources(R"({"createdAt": "2024-03-01T10:20:30.5Z", "updatedAt": "2024-03-02 08:00"})",
                   [](const MapView& map) {
                       const Movie movie = Movie::fromFirestore(map, "m");
                       // The trailing Z makes the value UTC, and the fraction .5 is half a second,
                       // hence the 500 milliseconds expected below.
                       EXPECT_EQ(movie.createdAt.timeSpec(), Qt::UTC);
                       EXPECT_EQ(movie.createdAt,
                                 QDateTime(QDate(2024, 3, 1), QTime(10, 20, 30, 500), Qt::UTC));
                       ASSERT_TRUE(movie.updatedAt.has_value());
                       // Text without a zone is read as local time, so the same text means a
                       // different instant on a machine in another zone.
                       EXPECT_EQ(movie.updatedAt->timeSpec(), Qt::LocalTime);
                       EXPECT_EQ(*movie.updatedAt,
                                 QDateTime(QDate(2024, 3, 2), QTime(8, 0), Qt::LocalTime));
                   });
    // Text that is no valid date, such as month 13, does not fail the record as a wrong type
    // would. It acts like a missing key: createdAt becomes the current time and updatedAt stays
    // empty.
    forBothSources(R"({"createdAt": "yesterday", "updatedAt": "2024-13-01"})",
                   [](const MapView& map) {
                       const QDateTime before = QDateTime::currentDateTime();
                       const Episode episode = Episode::fromFirestore(map, "e");
                       EXPECT_GE(*episode.createdAt, before);
                       EXPECT_FALSE(episode.updatedAt.has_value());
                   });
    // Firestore timestamps arrive as QDateTime and are taken as local time.
    const QDateTime utc(QDate(2023, 5, 6), QTime(7, 8, 9, 10), Qt::UTC);
    const Season season = Season::fromFirestore(MapView::fromVariantMap({{"createdAt", utc}}), "s");
    EXPECT_EQ(season.createdAt->timeSpec(), Qt::LocalTime);
    // QDateTime equality compares instants, not clock readings. Together with the check above,
    // this proves the value was converted to local time and not merely relabelled, which would
    // shift it by the zone's offset.
    EXPECT_EQ(*season.createdAt, utc);
}

TEST(CatalogueReaders, CollectionCountAndMovies) {
    const char* fourMovies = R"([{"movieId": "a"}, {"movieId": "b"}, {}, {}])";
    forBothSources(std::string(R"({"movies": )") + fourMovies + "}", [](const MapView& map) {
        const Collection collection = Collection::fromFirestore(map, "c");
        // With no collectionCount in the document, the count is the number of movies. The two
        // empty maps are entries too and get default fields, so the result is 4 and not 2.
        EXPECT_EQ(collection.collectionCount, 4);
        ASSERT_EQ(collection.movies.size(), 4);
        EXPECT_EQ(collection.movies[1].movieId, "b");
        EXPECT_EQ(collection.movies[2].status, PosterStatus::Public);
    });
    // A stored count wins even when it disagrees with the list: 7 is kept beside four movies.
    forBothSources(std::string(R"({"collectionCount": 7, "movies": )") + fourMovies + "}",
                   [](const MapView& map) {
                       EXPECT_EQ(Collection::fromFirestore(map, "c").collectionCount, 7);
                   });
    // Null is treated like a missing key for both fields, so the count falls back to the size of
    // an empty list.
    forBothSources(R"({"collectionCount": null, "movies": null})", [](const MapView& map) {
        EXPECT_EQ(Collection::fromFirestore(map, "c").collectionCount, 0);
    });
}

TEST(CatalogueReaders, MapOnlyFieldsAndDirtyFlag) {
    forBothSources(R"({"b2FileId": "f1", "isDirty": true, "b2PosterId": "p", "b2ClipId": null})",
                   [](const MapView& map) {
                       const Movie movie = Movie::fromFirestore(map, "m");
                       EXPECT_EQ(movie.b2FileId, "f1");
                       // The movie reader does not take over a stored true, although a value of
                       // the wrong type under this key still fails the record.
                       EXPECT_FALSE(movie.isDirty);
                       const Series series = Series::fromFirestore(map, "s");
                       EXPECT_EQ(series.b2PosterId, "p");
                       EXPECT_FALSE(series.b2ClipId.has_value());
                       // Episodes never read their file id.
                       EXPECT_FALSE(Episode::fromFirestore(map, "e").b2FileId.has_value());
                   });
}

// Builds a collection whose fields hold distinctive values, so that one lost in a round trip shows
// up as a difference. The two movies differ in id and name, which lets a test check their order.
Collection sampleCollection() {
    Collection collection;
    collection.id = "c1";
    collection.category = PosterCategory::collections;
    collection.title = "Best of";
    collection.genres = {"action"};
    collection.djNames = {"DJ A"};
    collection.posterUrls = {"posters/a.jpg", "posters/b.jpg"};
    collection.createdAt = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 6), Qt::UTC);
    for (const char* id : {"m1", "m2"}) {
        CollectionMovie movie;
        movie.movieId = id;
        movie.movieName = QStringLiteral("Movie %1").arg(id);
        movie.price = 50;
        movie.status = PosterStatus::premium;
        movie.videoPath = "videos/x.mp4";
        movie.fileSize = "12 MB";
        movie.duration = "1:30:00";
        movie.b2FileId = "b2";
        collection.movies.append(movie);
    }
    // Taken after the loop so that the count agrees with the list.
    collection.collectionCount = collection.movies.size();
    return collection;
}

TEST(CatalogueWriters, CollectionMapRoundTripsItsMovies) {
    const Collection written = sampleCollection();
    const QVariantMap map = written.toMap();
    const QVariantList movies = map.value("movies").toList();
    ASSERT_EQ(movies.size(), 2);
    const QVariantMap first = movies[0].toMap();
    EXPECT_EQ(first.value("movieId"), "m1");
    // The status is written as the plain name, the only text form the parser accepts, and not in
    // the prefixed form of enumText.
    EXPECT_EQ(first.value("status"), "premium");
    EXPECT_EQ(first.value("fileSize"), "12 MB");
    EXPECT_EQ(first.value("duration"), "1:30:00");

    const Collection read = Collection::fromFirestore(MapView::fromVariantMap(map), "c1");
    ASSERT_EQ(read.movies.size(), 2);
    EXPECT_EQ(read.movies[1].movieId, "m2");
    EXPECT_EQ(read.movies[1].movieName, "Movie m2");
    EXPECT_EQ(read.movies[1].price, 50);
    EXPECT_EQ(read.movies[1].fileSize, "12 MB");
    EXPECT_EQ(read.movies[1].b2FileId, "b2");
    EXPECT_EQ(read.posterUrls, written.posterUrls);
    EXPECT_EQ(read.createdAt, written.createdAt);
    EXPECT_EQ(read.collectionCount, 2);
}

TEST(CatalogueWriters, KeysAndForms) {
    Movie movie;
    movie.id = "m1";
    movie.price = 150;
    movie.status = PosterStatus::Private;
    movie.createdAt = QDateTime::currentDateTime();
    const QVariantMap map = movie.toMap();
    EXPECT_EQ(map.value("isDirty"), false);
    EXPECT_EQ(map.value("status"), "private");
    // The integer type matters: a price stored as a double would be refused by the movie's own
    // strict reader.
    EXPECT_EQ(map.value("price").typeId(), QMetaType::LongLong);
    EXPECT_EQ(map.value("createdAt").typeId(), QMetaType::QDateTime);
    // An empty updatedAt is written as a key with an invalid value, not left out.
    // QVariantMap::value returns an invalid QVariant for a missing key as well, so contains is
    // needed to tell the two apart.
    EXPECT_TRUE(map.contains("updatedAt"));
    EXPECT_FALSE(map.value("updatedAt").isValid());
    EXPECT_TRUE(map.contains("b2FileId"));
    // Pins the whole key set, so a field added to or dropped from toMap must be reflected here.
    EXPECT_EQ(map.size(), 25);
    // A movie read back from its own map keeps its price as an integer.
    EXPECT_EQ(Movie::fromFirestore(MapView::fromVariantMap(map), "m1").price, 150);

    Season season;
    // Set on purpose: the key must be absent even when there is a value to write.
    season.updatedAt = QDateTime::currentDateTime();
    EXPECT_FALSE(season.toMap().contains("updatedAt"));
    EXPECT_EQ(season.toMap().size(), 9);
    Episode episode;
    episode.updatedAt = QDateTime::currentDateTime();
    EXPECT_FALSE(episode.toMap().contains("updatedAt"));
    // The writer emits this key although the reader leaves the field empty, so a file id does not
    // survive a round trip through an episode.
    EXPECT_TRUE(episode.toMap().contains("b2FileId"));
    EXPECT_EQ(episode.toMap().size(), 12);
    // A fileSize that was never set leaves its key out, while the sample collection above shows
    // that a set one is written.
    EXPECT_FALSE(CollectionMovie().toJson().contains("fileSize"));
}

}  // namespace
