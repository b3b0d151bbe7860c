// One premium test in every place that reads it: with the flag off, on without an expiry,
// on until tomorrow, and expired, the details screens (access and the price row), the
// quick-action sheet, the collection badges, the home rows' prices, the grid, search and
// the premium banner all agree. An expired subscriber is not premium anywhere: prices show,
// paid titles need buying, and the banner (the way to renew) is there.

#include <gtest/gtest.h>

#include "app/providers/posters/collections_provider.h"
#include "app/providers/posters/movies_provider.h"
#include "app/providers/posters/series_provider.h"
#include "app/screens/viewer/collection_details/collection_details_screen.h"
#include "app/screens/viewer/collection_details/collection_movie_list.h"
#include "app/screens/viewer/home/home_screen.h"
#include "app/screens/viewer/home/premium_promotion_banner.h"
#include "app/screens/viewer/home/trending_carousel_widget.h"
#include "app/screens/viewer/movie_details/movie_details_screen.h"
#include "app/screens/viewer/movies/movies_screen.h"
#include "app/screens/viewer/search/search_screen.h"
#include "app/screens/viewer/series_details/series_details_screen.h"
#include "app/widgets/posters/movie_poster_delegate.h"
#include "tests/app/screens/viewer/details_support/details_fixture.h"
#include "tests/app/support/access_cases.h"
#include "tests/support/run_task.h"

namespace {

using Expiry = kv::test::AccessCase::Expiry;
using kv::test::spinUntil;

// Walks one signed-in viewer through four premium states and holds every screen it opens to a
// single expected boolean per state. The catalogue is seeded once and one paid title of each kind
// is picked from the holders, so the cases differ in nothing but the premium flag and its expiry.
// Each pass sets that state first and then opens the screens one after another, since every open
// replaces what the next lookup of the top screen finds. Waits stand wherever a page or widget
// appears after its screen does.
class PremiumPlaces : public kv::test::DetailsFixture {
protected:
    template <typename T>
    T* topScreen() const {
        return top<T>();
    }
    // The first title of `items` that is paid and public.
    template <typename T>
    static QString paid(const RecordList<T>& items) {
        // Takes the first match in list order and needs both conditions: a free title or one whose
        // status is premium is passed over. With no match the id is empty, which the test checks
        // before it opens anything.
        for (const T& item : items)
            if (item.price > 0 && item.status == PosterStatus::Public) return item.id;
        return {};
    }
};

TEST_F(PremiumPlaces, EveryPlaceReadsTheSamePremiumTest) {
    seedCatalogue(6, 3, 3);
    viewer();
    const QString movie = paid(scope->get<MoviesProvider>().items());
    const QString series = paid(scope->get<SeriesProvider>().items());
    const QString collection = paid(scope->get<CollectionsProvider>().items());
    // An empty id here would send the details screens to a title that does not exist, so the test
    // stops before the loop.
    ASSERT_FALSE(movie.isEmpty() || series.isEmpty() || collection.isEmpty());
    // Built by hand instead of seeded: quickSheetCanPlay is handed the record itself, so this
    // title needs no page of its own.
    RelatedItem premiumTitle;
    premiumTitle.id = QStringLiteral("not-bought");
    premiumTitle.price = 200;
    premiumTitle.status = PosterStatus::premium;

    struct Case {
        const char* name;
        bool flag;
        Expiry expiry;
        // The answer expected everywhere: the flag is on and the expiry is absent or still ahead.
        // With the flag on, a past expiry gives false, the same as no flag at all.
        bool premium;
    };
    const Case cases[] = {
        {"not premium", false, Expiry::absent, false},
        {"premium without expiry", true, Expiry::absent, true},
        {"premium until tomorrow", true, Expiry::future, true},
        {"premium expired", true, Expiry::past, false},
    };
    // Read once, so the future and past expiries of all cases are counted from the same instant.
    const QDateTime now = QDateTime::currentDateTime();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Used just to turn the case's kind of expiry into a date relative to now.
        kv::test::AccessCase timing;
        timing.expiry = c.expiry;
        setPremium(c.flag, timing.expiryAt(now));

        openDetails(QStringLiteral("/movie-details-screen"), movie);
        auto* details = top<MovieDetailsScreen>();
        // The null check comes first because the lambda dereferences the screen; page() stays null
        // until the details have loaded, and the checks below read from it.
        ASSERT_TRUE(details && spinUntil([&] { return details->page() != nullptr; }));
        EXPECT_EQ(details->canPlay(), c.premium);
        // Compares two booleans: a premium viewer must see no price row, anyone else must see one,
        // whatever its text.
        EXPECT_EQ(labelText(details->page(), "info:Price") == "(none)", c.premium);
        EXPECT_EQ(details->quickSheetCanPlay(premiumTitle), c.premium);

        openDetails(QStringLiteral("/series-details-screen"), series);
        auto* seriesDetails = top<SeriesDetailsScreen>();
        ASSERT_TRUE(seriesDetails && spinUntil([&] { return seriesDetails->page() != nullptr; }));
        EXPECT_EQ(seriesDetails->canPlay(), c.premium);

        openDetails(QStringLiteral("/collection-details-screen"), collection);
        auto* collectionDetails = top<CollectionDetailsScreen>();
        ASSERT_TRUE(collectionDetails &&
                    spinUntil([&] { return collectionDetails->page() != nullptr; }));
        EXPECT_EQ(collectionDetails->canPlay(), c.premium);
        auto* rows = collectionDetails->page()->findChild<CollectionMovieList*>();
        ASSERT_TRUE(rows);
        // A premium entry keeps its price badge until the viewer may play the collection.
        for (int row = 0; row < rows->movies().size(); ++row) {
            const CollectionMovie& entry = rows->movies()[row];
            // An entry with premium status and price 200 reads "KSh 200" for the expired
            // subscriber and "Available" for the active one; an entry of any other status reads
            // "Available" in both.
            const bool priced = entry.status == PosterStatus::premium && !c.premium;
            EXPECT_EQ(rows->badge(row), priced ? QStringLiteral("KSh %1").arg(entry.price)
                                               : QStringLiteral("Available"));
        }

        openWithAppRoutes(QStringLiteral("/home-screen"), QSize(900, 800));
        auto* home = top<HomeScreen>();
        ASSERT_TRUE(home);
        TrendingCarouselWidget* trending = nullptr;
        // The lambda stores what it finds, so once the wait succeeds the pointer is set and can be
        // used below.
        ASSERT_TRUE(spinUntil(
            [&] { return (trending = home->findChild<TrendingCarouselWidget*>()) != nullptr; },
            std::chrono::seconds(20)));
        EXPECT_EQ(trending->delegate()->showsPrices(), !c.premium);
        PremiumPromotionBanner* banner = nullptr;
        // The wait is itself the check: it ends when the banner exists and its offer is shown or
        // hidden as the case demands, and fails if that state is not reached in time.
        ASSERT_TRUE(spinUntil(
            [&] {
                banner = home->findChild<PremiumPromotionBanner*>();
                return banner && banner->offerShown() == !c.premium;
            },
            std::chrono::seconds(20)));

        openWithAppRoutes(QStringLiteral("/movies-screen"), QSize(900, 800));
        ASSERT_TRUE(top<MoviesScreen>());
        EXPECT_EQ(top<MoviesScreen>()->viewerIsPremium(), c.premium);

        openWithAppRoutes(QStringLiteral("/search-screen"), QSize(900, 800));
        ASSERT_TRUE(top<SearchScreen>());
        EXPECT_EQ(top<SearchScreen>()->viewerIsPremium(), c.premium);
    }
}

}  // namespace
