/*
 * Runs performUniversalFilter() over small in-memory lists and checks which records come back and
 * in what order. The helpers build records and reduce a result to its ids, so that one comparison
 * covers both the selection and the sort. The first tests fix the sort to title A-Z and vary
 * filters and search text; the later ones drop the filters and vary the sort key. The rest check
 * how a result shares its input's records, that input already in the default order gives the same
 * answers as input in read order, and that FilterMap keeps its keys in order.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QStringList>

#include "app/utils/filter_utils.h"

namespace {

// Left at its default, the price of 0 makes the record match the "free" filter; tests that need a
// paid record pass a price.
Movie movie(const QString& id, const QString& title, const QStringList& genres = {},
            const QString& dj = {}, qint64 price = 0) {
    Movie m;
    m.id = id;
    m.title = title;
    m.genres = genres;
    m.djName = dj;
    m.price = price;
    // The same fixed time for all records, so a test that sorts by time has to set createdAt
    // itself.
    m.createdAt = QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
    return m;
}

// Takes a QList or a RecordList alike and keeps the iteration order, so comparing ids also checks
// the sort.
QStringList idsOf(const auto& items) {
    QStringList out;
    for (const auto& item : items) out.append(item.id);
    return out;
}

// The three records differ in the fields the filters read, so a wrong match shows up as an extra
// or missing id. The genres are the subtle part: "action" and "ACTION" are equal when case is
// ignored, while "Action Comedy" only contains the word and must not match a filter for "Action".
QList<Movie> catalogue() {
    Movie action = movie("action", "Night Raid", {"action"}, "DJ Afro", 50);
    action.isTrending = true;
    action.status = PosterStatus::premium;
    action.contentRating = ContentRating::r16;
    action.quality = VideoQuality::fullHd_1080p;
    Movie shout = movie("shout", "Loud", {"ACTION", "Drama"}, "Mixmaster dj K", 0);
    shout.isPopular = true;
    shout.quality = VideoQuality::hd_720p;
    Movie comedy = movie("comedy", "Laughs", {"Action Comedy"}, "Sanga", 0);
    comedy.contentRating = ContentRating::pg;
    comedy.status = PosterStatus::draft;
    comedy.quality = VideoQuality::low_360p;
    return {action, shout, comedy};
}

QStringList run(const FilterMap& filters, const QString& search = {}) {
    // The sort is pinned to title A-Z, so an expected list depends only on the filters and the
    // search text, not on the order in catalogue().
    FilterParams<Movie> params{catalogue(), search, filters, CatalogueSortType::alphabetical,
                               SortOrder::asc};
    return idsOf(performUniversalFilter(params));
}

using F = CatalogueFilterType;

// Every key, with the values that set no condition, through one table. Results are sorted
// A-Z by title: Laughs (comedy), Loud (shout), Night Raid (action).
TEST(CatalogueFilterWorker, EveryFilterKey) {
    // Title order, which is the reverse of the order in which catalogue() returns the records.
    const QStringList all{"comedy", "shout", "action"};
    struct Case {
        const char* name;
        FilterMap filters;
        QStringList expected;
    };
    // A bare false and a list holding false differ: the bare value is ignored and gives all three
    // records, while the list selects records whose flag is false, which drops "action". In a list
    // of texts one match is enough, so "free" with "paid" lets everything through, but separate
    // keys must all hold: genre "action" leaves shout and action, and price "free" then leaves
    // shout.
    const QList<Case> cases{
        {"no filters", {}, all},
        {"null value", {{F::genre, QVariant()}}, all},
        {"false value", {{F::isTrending, false}}, all},
        {"empty list", {{F::genre, QVariantList{}}}, all},
        {"list holding false", {{F::isTrending, QVariantList{false}}}, {"comedy", "shout"}},
        {"trending true", {{F::isTrending, true}}, {"action"}},
        {"popular true", {{F::isPopular, true}}, {"shout"}},
        {"premium ignores value", {{F::premium, QStringLiteral("anything")}}, {"action"}},
        {"price free", {{F::price, QStringLiteral("Free")}}, {"comedy", "shout"}},
        {"price paid", {{F::price, QStringLiteral("paid")}}, {"action"}},
        {"price either", {{F::price, QStringList{"free", "paid"}}}, all},
        {"status text", {{F::status, QStringList{"Draft"}}}, {"comedy"}},
        {"status enum", {{F::status, QVariant::fromValue(PosterStatus::premium)}}, {"action"}},
        {"rating enum", {{F::contentRating, QVariant::fromValue(ContentRating::r16)}}, {"action"}},
        {"rating text list", {{F::contentRating, QStringList{"pg", "r16"}}}, {"comedy", "action"}},
        {"quality label", {{F::quality, QStringLiteral("fhd")}}, {"action"}},
        {"quality enum", {{F::quality, QVariant::fromValue(VideoQuality::hd_720p)}}, {"shout"}},
        {"genre is equality, any case",
         {{F::genre, QStringLiteral("Action")}},
         {"shout", "action"}},
        {"genre list", {{F::genre, QStringList{"drama", "action comedy"}}}, {"comedy", "shout"}},
        {"dj is substring, any case", {{F::djName, QStringLiteral("Dj")}}, {"shout", "action"}},
        {"every entry must hold",
         {{F::genre, QStringLiteral("action")}, {F::price, QStringLiteral("free")}},
         {"shout"}},
    };
    // The row's name is streamed because all rows fail on this same line.
    for (const Case& c : cases) EXPECT_EQ(run(c.filters), c.expected) << c.name;
}

// The search text matches part of a title, genre or DJ name, ignoring case.
TEST(CatalogueFilterWorker, SearchCoversTitleGenresAndDj) {
    EXPECT_EQ(run({}, "night"), QStringList{"action"});  // title
    EXPECT_EQ(run({}, "drama"), QStringList{"shout"});   // genre
    EXPECT_EQ(run({}, "sanga"), QStringList{"comedy"});  // dj
    EXPECT_EQ(run({}, "afro"), QStringList{"action"});
    EXPECT_TRUE(run({}, "zzz").isEmpty());
    // Search and filter are both applied: the genre leaves shout and action, and "loud" then
    // matches only the title of shout.
    EXPECT_EQ(run({{F::genre, QStringLiteral("action")}}, "loud"), QStringList{"shout"});

    // A collection has a list of DJ names instead of one. Only the second name contains "night",
    // and "dj n" is a part of that same name, so both conditions depend on looking past the first
    // entry.
    Collection c;
    c.id = "c";
    c.title = "Pack";
    c.djNames = {"Alpha", "DJ Night"};
    FilterParams<Collection> params{{c}, "night", {{F::djName, QStringLiteral("dj n")}}};
    EXPECT_EQ(idsOf(performUniversalFilter(params)), QStringList{"c"});
}

// Text outside ASCII is lower-cased by QString, as ASCII text is by hand.
TEST(CatalogueFilterWorker, MatchingOutsideAsciiLowerCasesToo) {
    // Record a has capitals outside ASCII in its title, genre and DJ name; b is the plain ASCII
    // counterpart that must stay out of the results.
    const QList<Movie> items{
        movie("a", QStringLiteral("\u00c4RGER im Dorf"), {QStringLiteral("A\u00c7\u00c3O")},
              QStringLiteral("DJ \u00d6z")),
        movie("b", "Plain", {"Action"}, "DJ Oz")};
    const auto ids = [&](const QString& search, const FilterMap& filters) {
        FilterParams<Movie> params{items, search, filters, CatalogueSortType::alphabetical,
                                   SortOrder::asc};
        return idsOf(performUniversalFilter(params));
    };
    EXPECT_EQ(ids(QStringLiteral("\u00e4rger"), {}), QStringList{"a"});
    EXPECT_EQ(ids(QStringLiteral("a\u00e7"), {}), QStringList{"a"});  // genre
    // A genre filter needs the whole genre, unlike the search above, which finds it by its first
    // two letters.
    EXPECT_EQ(ids({}, {{F::genre, QStringLiteral("a\u00e7\u00e3o")}}), QStringList{"a"});
    EXPECT_EQ(ids({}, {{F::djName, QStringLiteral("\u00f6z")}}), QStringList{"a"});
    // Lower-casing does not strip accents: "oz" finds "DJ Oz" but not the name with the umlaut.
    EXPECT_EQ(ids({}, {{F::djName, QStringLiteral("oz")}}), QStringList{"b"});
}

// The values of a, b and c are chosen without ties, so for a given key the descending list is
// exactly the ascending one reversed.
TEST(CatalogueFilterWorker, SortTable) {
    auto at = [](int day) { return QDateTime(QDate(2024, 1, day), QTime(0, 0), Qt::UTC); };
    // The scores noted on these records are the popularity weights at work: a view counts 1, a
    // like 3 and a purchase 10. So 11 purchases (110) beat 100 views, which beat 10 likes with 10
    // views (40).
    Movie a = movie("a", "apple", {}, {}, 30);
    a.createdAt = at(2);
    a.rating = 4.5;
    a.views = 100;  // score 100
    Movie b = movie("b", "Banana", {}, {}, 10);
    b.createdAt = at(3);
    b.rating = 2.25;
    b.likes = 10;  // score 30 + 10 = 40
    b.views = 10;
    Movie c = movie("c", "cherry", {}, {}, 20);
    c.createdAt = at(1);
    c.rating = 3.0;
    c.purchases = 11;  // score 110
    const QList<Movie> items{a, b, c};

    using S = CatalogueSortType;
    struct Case {
        S key;
        SortOrder order;
        QStringList expected;
    };
    const QList<Case> cases{
        {S::latest, SortOrder::desc, {"b", "a", "c"}},
        {S::latest, SortOrder::asc, {"c", "a", "b"}},
        {S::newest, SortOrder::desc, {"b", "a", "c"}},
        {S::newest, SortOrder::asc, {"c", "a", "b"}},
        {S::price, SortOrder::desc, {"a", "c", "b"}},
        {S::price, SortOrder::asc, {"b", "c", "a"}},
        {S::rating, SortOrder::desc, {"a", "c", "b"}},
        {S::rating, SortOrder::asc, {"b", "c", "a"}},
        {S::popular, SortOrder::desc, {"c", "a", "b"}},
        {S::popular, SortOrder::asc, {"b", "a", "c"}},
        // Lower-cased: apple before Banana.
        {S::alphabetical, SortOrder::asc, {"a", "b", "c"}},
        {S::alphabetical, SortOrder::desc, {"c", "b", "a"}},
    };
    // This c hides the Movie of the same name; items already holds its own copy of that record.
    for (const Case& c : cases) {
        FilterParams<Movie> params{items, {}, {}, c.key, c.order};
        EXPECT_EQ(idsOf(performUniversalFilter(params)), c.expected)
            << sortKeyName(c.key).toStdString() << (c.order == SortOrder::asc ? " asc" : " desc");
    }
}

// The input order is the exact reverse of the sorted one, so a result read in storage order
// instead of sorted order fails the checks below.
TEST(CatalogueFilterWorker, AlphabeticalComparesCodeUnits) {
    // Code-unit order puts "_" (0x5F) after digits and before letters, "é" (0xE9) after
    // "z", whatever the locale would say.
    const QList<Movie> items{movie("e", QStringLiteral("\u00e9clair")), movie("z", "zebra"),
                             movie("u", "_under"), movie("d", "9 lives")};
    FilterParams<Movie> params{items, {}, {}, CatalogueSortType::alphabetical, SortOrder::asc};
    const RecordList<Movie> sorted = performUniversalFilter(params);
    EXPECT_EQ(idsOf(sorted), (QStringList{"d", "u", "z", "e"}));
    // A sorted list reads the same records through its own order, whichever way it is read.
    EXPECT_EQ(sorted.records().constData(), items.constData());
    // Positions passed to mid() count in sorted order: 1 and 2 are "u" and "z".
    EXPECT_EQ(idsOf(sorted.mid(1, 2)), (QStringList{"u", "z"}));
    // Asking for five records from position 3 of four gives the one that is left.
    EXPECT_EQ(idsOf(sorted.mid(3, 5)), QStringList{"e"});
    EXPECT_EQ(idsOf(sorted.toList()), idsOf(sorted));
    EXPECT_EQ(sorted.last().id, "e");
    // Iterators also walk the sorted order, so "z" is found at distance 2, although it is stored
    // at index 1.
    EXPECT_EQ(
        std::find_if(sorted.begin(), sorted.end(), [](const Movie& m) { return m.id == "z"; }) -
            sorted.begin(),
        2);
}

// A holder keeps its records in the default order with their read positions: every pass
// over them gives what the same pass over the records in read order gives, ties included,
// and the pass a grid opens with hands the list itself on.
TEST(CatalogueFilterWorker, ThePassOverTheDefaultOrderMatchesThePassOverTheReadOrder) {
    using S = CatalogueSortType;
    QList<Movie> read;
    // Titles alternate between two values, prices and days cycle through three and ratings through
    // four. Twelve records therefore hold every combination of the title and rating cycles they
    // can reach, with repeats under each key.
    for (int i = 0; i < 12; ++i) {
        // Few distinct values, so that every key has ties.
        Movie m = movie(QStringLiteral("m%1").arg(i), i % 2 ? "night" : "Day", {"action"}, {},
                        50 * (i % 3));
        m.rating = double(i % 4);
        m.views = i % 2;
        m.createdAt = QDateTime(QDate(2024, 1, 1 + i % 3), QTime(0, 0), Qt::UTC);
        if (i == 5) m.createdAt = QDateTime();  // an invalid time comes first
        read.append(m);
    }
    const DefaultOrdered<Movie> ordered = defaultOrdered(read);
    // Stops the test here on a size mismatch, because the loop below uses origin as an index
    // table: origin[i] is the place in read of the record now at items[i].
    ASSERT_EQ(ordered.origin->size(), size_t(read.size()));
    for (qsizetype i = 0; i < read.size(); ++i)
        EXPECT_EQ(ordered.items[i].id, read[qsizetype((*ordered.origin)[size_t(i)])].id);

    // No condition keeps all twelve records, "nig" keeps the six odd ones titled "night", and
    // "free" keeps m0, m3, m6 and m9, whose price is 0.
    const QList<std::pair<FilterMap, QString>> queries{
        {{}, {}}, {{}, "nig"}, {{{F::price, QStringList{"free"}}}, {}}};
    for (const auto& [filters, search] : queries) {
        // Keys are walked as integers from 0 to alphabetical; a key declared after it would not be
        // run here.
        for (int key = 0; key <= int(S::alphabetical); ++key) {
            for (const SortOrder order : {SortOrder::asc, SortOrder::desc}) {
                FilterParams<Movie> inRead{read, search, filters, S(key), order};
                // The origin goes in with the reordered items, since the items alone no longer
                // tell in which order tied records were read.
                FilterParams<Movie> inDefault{ordered.items, search,  filters,       S(key),
                                              order,         nullptr, ordered.origin};
                EXPECT_EQ(idsOf(performUniversalFilter(inDefault)),
                          idsOf(performUniversalFilter(inRead)))
                    << sortKeyName(S(key)).toStdString() << " " << int(order) << " "
                    << search.toStdString();
            }
        }
    }
    FilterParams<Movie> opening{ordered.items, {}, {}, S::latest, SortOrder::desc, nullptr,
                                ordered.origin};
    // Nothing is filtered out and the items already are in latest-first order, so the result
    // points at the same storage and carries no order of its own.
    const RecordList<Movie> opened = performUniversalFilter(opening);
    EXPECT_EQ(opened.records().constData(), ordered.items.constData());
    EXPECT_FALSE(opened.order());
}

TEST(CatalogueFilterWorker, FilterMapKeepsInsertionOrder) {
    FilterMap map;
    map.insert(F::quality, QStringList{"hd"});
    map.insert(F::genre, QStringList{"a"});
    map.insert(F::isPopular, true);
    map.insert(F::genre, QStringList{"b"});  // keeps its place
    EXPECT_EQ(map.keys(), (QList<F>{F::quality, F::genre, F::isPopular}));
    EXPECT_EQ(map.value(F::genre).toStringList(), QStringList{"b"});
    // remove() reports whether the key was there, so the second call for the same key returns
    // false.
    EXPECT_TRUE(map.remove(F::quality));
    EXPECT_FALSE(map.remove(F::quality));
    EXPECT_EQ(map.keys(), (QList<F>{F::genre, F::isPopular}));
}

}  // namespace
