// The series and collections grids over real holders and boxes in a temporary folder,
// posters from a loopback server: the pulsing cells added while a pass runs, the columns,
// the refresh actions and their one toast, the grid/list switch, collection posters and DJ
// lines, and PNG snapshots of both forms in both themes (in <build>/snapshots).

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QLabel>
#include <QPromise>
#include <QPushButton>
#include <QTest>
#include <QtConcurrent>
#include <memory>

#include "app/constants/app_theme.h"
#include "app/providers/posters/collections_provider.h"
#include "app/providers/posters/series_provider.h"
#include "app/screens/viewer/collections/collections_screen.h"
#include "app/screens/viewer/series/series_screen.h"
#include "app/services/box_service.h"
#include "app/widgets/catalogue/empty_state_widget.h"
#include "app/widgets/grid/catalogue_cards.h"
#include "app/widgets/grid/poster_grid_delegate.h"
#include "app/widgets/grid/poster_grid_view.h"
#include "app/widgets/posters/delegate_image_source.h"
#include "app/widgets/posters/poster_labels.h"
#include "platform/images/image_cache.h"
#include "tests/app/support/sample_records.h"
#include "tests/app/support/screen_environments.h"
#include "tests/app/support/screen_scope.h"
#include "tests/support/run_task.h"
#include "tests/toolkit/ui/ui_fixture.h"
#include "toolkit/ui/controls/skeleton.h"
#include "toolkit/ui/theme/theme_manager.h"

using kv::test::runTask;
using kv::test::spin;
using kv::test::spinUntil;
using kv::test::useTheme;

namespace {

// googletest takes ownership of the environment, so nothing here deletes it. The variable exists
// only to make the call run during static initialisation, before the tests start; nothing reads
// it, hence the attribute.
[[maybe_unused]] auto* const gEnvironment =
    ::testing::AddGlobalTestEnvironment(new kv::test::PosterServerEnvironment);

// Poster file names without the extension. Both builders below pick one with the index modulo 6,
// so the modulus and the number of entries have to change together.
const char* const kColours[] = {"c62828", "1565c0", "2e7d32", "6a1b9a", "ef6c00", "00838f"};

// The fields vary with the index, so a test can work out the record it expects. Index 4, for
// example, gives id s4, two seasons, rating 4.0, price 0 and the poster ef6c00.
QList<Series> someSeries(int count) {
    QList<Series> out;
    for (int i = 0; i < count; ++i) {
        Series s = kv::test::sampleSeries(QStringLiteral("s%1").arg(i));
        s.title = QStringLiteral("series number %1").arg(i);
        s.djName = QStringLiteral("dj afro");
        s.posterUrl = QStringLiteral("posters/%1.png").arg(QLatin1String(kColours[i % 6]));
        s.seasonsCount = i % 3 + 1;
        s.rating = i % 2 ? 4.5 : 4.0;
        s.price = i % 4 == 0 ? 0 : 120;
        s.isTrending = i % 3 == 0;
        s.contentRating = ContentRating(i % 4);
        // One day later per index, so the last series of the list is the newest and no two share a
        // date.
        s.createdAt = QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC).addDays(i);
        out.append(s);
    }
    return out;
}

QList<Collection> someCollections(int count) {
    QList<Collection> out;
    for (int i = 0; i < count; ++i) {
        Collection c = kv::test::sampleCollection(QStringLiteral("c%1").arg(i));
        c.title = QStringLiteral("collection number %1").arg(i);
        // The first address has no picture behind it, the second has one.
        // CollectionPostersAndDjLines relies on this pair to show that the card takes the second.
        c.posterUrls = {QStringLiteral("posters/nothere.png"),
                        QStringLiteral("posters/%1.png").arg(QLatin1String(kColours[i % 6]))};
        c.djNames = i % 2 ? QStringList{"DJ AFRO", "dj mo"} : QStringList{};
        c.collectionCount = i + 1;
        c.price = i % 3 == 0 ? 0 : 300;
        c.createdAt = QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC).addDays(i);
        out.append(c);
    }
    return out;
}

// googletest builds a new fixture for each test, so every test starts with its own scope. Tests
// that hold a pass open swap the worker runner after seeding, so that seeding still runs to its
// end.
class Grids : public ::testing::Test {
protected:
    SeriesProvider& series() { return scope.scope().context().holder<SeriesProvider>(); }
    CollectionsProvider& collections() {
        return scope.scope().context().holder<CollectionsProvider>();
    }
    void seedSeries(const QList<Series>& list) {
        BoxService boxes(scope.boxes());
        runTask(boxes.saveAll<Series>(BoxService::kSeriesBox, list,
                                      [](const Series& s) { return s.id; }));
        // Has to follow the save: the provider reads the box here, and loading first would miss
        // the new records.
        runTask(series().loadFromCache());
    }
    void seedCollections(const QList<Collection>& list) {
        BoxService boxes(scope.boxes());
        runTask(boxes.saveAll<Collection>(BoxService::kCollectionsBox, list,
                                          [](const Collection& c) { return c.id; }));
        runTask(collections().loadFromCache());
    }
    // Returns once the window is exposed, so later checks on geometry and painting have a real
    // surface. The caller owns the screen. The check is an EXPECT because googletest's ASSERT
    // macros need a function that returns void.
    template <typename Screen>
    std::unique_ptr<Screen> show(int width, int height = 800) {
        auto screen = std::make_unique<Screen>();
        screen->resize(width, height);
        screen->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
        return screen;
    }
    // Polls until the grid has asked for at least one picture and none is outstanding. Without the
    // first condition the wait could end before anything was asked for, when pending is still 0.
    // It repaints on each round because cells ask for pictures as they are drawn. A list in which
    // no card has a poster would time out.
    static bool imagesSettled(CatalogueGridScreen* screen) {
        return spinUntil([&] {
            screen->grid()->viewport()->repaint();
            QCoreApplication::processEvents();
            return screen->images()->requested() > 0 && screen->images()->pending() == 0;
        });
    }

    // Outlives the screens: they are locals of the test body and are destroyed before the
    // fixture's members, while their providers still exist.
    kv::test::ScreenScope scope;
};

TEST_F(Grids, APassAddsTwoPulsingCellsAfterTheItemsWithoutAReset) {
    seedSeries(someSeries(10));
    // A QPromise cannot be copied, so the runner and the test share it through a pointer. As long
    // as the test does not finish it, the pass stays in the loading state.
    auto held = std::make_shared<QPromise<RecordList<Series>>>();
    std::optional<FilterParams<Series>> asked;
    series().setWorkerRunner([&, held](FilterParams<Series> params) {
        asked = params;
        held->start();
        return held->future();
    });
    auto screen = show<SeriesScreen>(900);
    int resets = 0;
    // Connected after the screen is shown, so that only resets caused by the pass are counted. A
    // reset would make the view forget its current cell and selection, which inserted rows do not.
    QObject::connect(&screen->model(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    EXPECT_EQ(screen->model().rowCount(), 10);
    series().setSort(CatalogueSortType::rating);
    ASSERT_TRUE(spinUntil([&] { return asked.has_value(); }));
    EXPECT_EQ(screen->body(), CatalogueGridScreen::Body::grid);
    // The ten items stay in place while loading and the two placeholders come behind them: 10 + 2
    // = 12.
    EXPECT_EQ(screen->model().rowCount(), 12);
    EXPECT_EQ(screen->model().skeletonCount(), 2);
    EXPECT_EQ(resets, 0);
    EXPECT_TRUE(screen->grid()->gridDelegate()->isPulsing());
    EXPECT_TRUE(kv::SkeletonPulse::shared().isRunning());
    // Answers as the worker would, by running the filter on the captured parameters. A sort drops
    // nothing, so all ten series come back and the row count falls from 12 to 10.
    held->addResult(performUniversalFilter(*asked));
    held->finish();
    ASSERT_TRUE(spinUntil([&] { return !series().isLoading(); }));
    EXPECT_EQ(screen->model().rowCount(), 10);
    EXPECT_FALSE(screen->grid()->gridDelegate()->isPulsing());
}

TEST_F(Grids, WithNoItemsTheEmptyStateShowsEvenWhileLoading) {
    auto screen = show<CollectionsScreen>(900);
    EXPECT_EQ(screen->body(), CatalogueGridScreen::Body::empty);
    EXPECT_EQ(screen->emptyState()->titleLabel()->text(), "No collections found");
    EXPECT_EQ(screen->emptyState()->button()->text(), "Browse All Collections");
    // A pass held open while the list is empty: still the empty state, no placeholders. (An
    // empty box runs no worker, so one series is searched away first.)
    seedSeries(someSeries(1));
    series().setSearchText("nothing like this");
    ASSERT_TRUE(spinUntil([&] { return !series().isLoading(); }));
    ASSERT_TRUE(series().items().isEmpty());
    auto held = std::make_shared<QPromise<RecordList<Series>>>();
    series().setWorkerRunner([held](FilterParams<Series>) {
        held->start();
        return held->future();
    });
    auto seriesScreen = show<SeriesScreen>(900);
    // The new sort starts a pass that the held promise keeps open, and isLoading is already true
    // when the call returns, so no wait is needed before the next checks.
    series().setSort(CatalogueSortType::rating);
    ASSERT_TRUE(series().isLoading());
    EXPECT_EQ(seriesScreen->body(), CatalogueGridScreen::Body::empty);
    EXPECT_EQ(seriesScreen->model().rowCount(), 0);
    EXPECT_EQ(seriesScreen->emptyState()->titleLabel()->text(), "No series found");
    held->addResult(RecordList<Series>{});
    held->finish();
    ASSERT_TRUE(spinUntil([&] { return !series().isLoading(); }));
}

TEST_F(Grids, SeriesStartSixColumnsAt1240AndCollectionsAt1200) {
    seedSeries(someSeries(12));
    seedCollections(someCollections(12));
    auto seriesScreen = show<SeriesScreen>(900);
    auto collectionsScreen = show<CollectionsScreen>(900);
    // Width, series columns, collection columns. The widths come in pairs on either side of a
    // step: 599 and 600, 1199 and 1200, 1239 and 1240. At 1200 and 1239 the two screens differ, 4
    // against 6.
    const std::tuple<int, int, int> cases[] = {{1199, 4, 4}, {1200, 4, 6}, {1239, 4, 6},
                                               {1240, 6, 6}, {599, 2, 2},  {600, 3, 3}};
    for (const auto& [width, seriesColumns, collectionColumns] : cases) {
        seriesScreen->resize(width, 800);
        collectionsScreen->resize(width, 800);
        // Waits for the grid's own width, since the layout may pass the new size on later than the
        // resize call. The capture copies width under the same name because a structured binding
        // could not be captured before C++20.
        ASSERT_TRUE(spinUntil([&, width = width] {
            return seriesScreen->grid()->width() == width &&
                   collectionsScreen->grid()->width() == width;
        }));
        EXPECT_EQ(seriesScreen->grid()->columns(), seriesColumns) << width;
        EXPECT_EQ(collectionsScreen->grid()->columns(), collectionColumns) << width;
    }
}

TEST_F(Grids, OnePullRunsBothSeriesActionsAndOneToastEach) {
    seedSeries(someSeries(4));
    seedCollections(someCollections(4));
    auto seriesScreen = show<SeriesScreen>(900);
    QStringList toasts;
    QObject::connect(seriesScreen.get(), &CatalogueGridScreen::toastShown,
                     [&](const QString& message) { toasts.append(message); });
    int passes = 0;
    QObject::connect(&series(), &ContentProviderBase::passesSettled, [&] { ++passes; });
    runTask(seriesScreen->refreshArea()->refresh());
    ASSERT_TRUE(spinUntil([&] { return !series().isLoading(); }));
    EXPECT_EQ(toasts, QStringList{"Series updated"});
    EXPECT_GE(passes, 1);
    EXPECT_TRUE(seriesScreen->window()->findChild<QLabel*>("catalogueToast"));

    auto collectionsScreen = show<CollectionsScreen>(900);
    QObject::connect(collectionsScreen.get(), &CatalogueGridScreen::toastShown,
                     [&](const QString& message) { toasts.append(message); });
    runTask(collectionsScreen->refreshArea()->refresh());
    // The spinner ends at once; the reload runs on.
    EXPECT_FALSE(collectionsScreen->refreshArea()->isRefreshing());
    ASSERT_TRUE(spinUntil([&] { return !collections().isLoading(); }));
    // The list is still the one from the series screen, so the new toast is second. The extra
    // parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(toasts, (QStringList{"Series updated", "Collections updated"}));
}

TEST_F(Grids, TheLayoutSwitchRedrawsTheSameItemsAsAList) {
    seedCollections(someCollections(6));
    auto screen = show<CollectionsScreen>(900);
    const RecordList<Collection> before = screen->model().items();
    EXPECT_FALSE(screen->isListForm());
    screen->toggleLayout();
    EXPECT_TRUE(screen->isListForm());
    EXPECT_TRUE(screen->grid()->isListForm());
    EXPECT_EQ(screen->grid()->columns(), 1);
    EXPECT_EQ(screen->model().rowCount(), before.size());
    EXPECT_EQ(screen->model().at(0).id, before.at(0).id);
    // In the grid form the first two cards would share their top edge; as a list they share the
    // left edge and the second lies lower.
    const QRect first = screen->grid()->visualRect(screen->model().index(0, 0));
    const QRect second = screen->grid()->visualRect(screen->model().index(1, 0));
    EXPECT_EQ(first.left(), second.left());  // one card a row
    EXPECT_GT(second.top(), first.top());
    screen->toggleLayout();
    EXPECT_FALSE(screen->isListForm());
}

TEST_F(Grids, CollectionPostersAndDjLines) {
    Collection none = someCollections(1).first();
    none.posterUrls.clear();
    EXPECT_EQ(CatalogueCards::collectionPoster(none), "");
    EXPECT_EQ(CatalogueCards::collectionPoster(someCollections(1).first()), "posters/c62828.png");
    EXPECT_EQ(PosterLabels::djNames({}), "Dj Unknown");
    EXPECT_EQ(PosterLabels::djNames({"DJ AFRO", "dj mo"}), "Dj Afro, Dj Mo");

    // A collection without posters paints the no-image picture, without a request.
    QList<Collection> list = someCollections(3);
    list[2].posterUrls.clear();  // the newest: the first cell
    seedCollections(list);
    auto screen = show<CollectionsScreen>(900);
    ASSERT_TRUE(imagesSettled(screen.get()));
    EXPECT_EQ(screen->model().at(0).id, list[2].id);
    EXPECT_EQ(screen->images()->statusOf(""), DelegateImageSource::Status::failed);
    EXPECT_EQ(screen->images()->statusOf(
                  CatalogueCards::posterSource(CatalogueCards::collectionPoster(list[1]))),
              DelegateImageSource::Status::shown);
    for (const auto& request : kv::test::PosterServerEnvironment::server().requests)
        EXPECT_FALSE(request.path().endsWith("nothere.png"));  // the first poster is never used
}

TEST_F(Grids, Snapshots) {
    QList<Series> seriesList = someSeries(9);
    seriesList[8].title = "a series with a rather long title that wraps onto two lines";
    seedSeries(seriesList);
    QList<Collection> collectionList = someCollections(9);
    // Index 8 has the latest date, 9 January 2024. With the newest first, as the previous test
    // shows for collections, this card without posters opens the grid.
    collectionList[8].posterUrls.clear();
    seedCollections(collectionList);
    const QString dir = QStringLiteral(KV_SNAPSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    for (const bool dark : {false, true}) {
        useTheme(dark);
        const QString theme = dark ? "dark" : "light";
        for (const bool list : {false, true}) {
            const QString form = list ? "list" : "grid";
            auto seriesScreen = show<SeriesScreen>(1300, 900);
            seriesScreen->setAutoFillBackground(true);
            if (list) seriesScreen->toggleLayout();
            ASSERT_TRUE(imagesSettled(seriesScreen.get()));
            EXPECT_TRUE(seriesScreen->grab().save(
                QStringLiteral("%1/series-%2-%3.png").arg(dir, form, theme)));
            auto collectionsScreen = show<CollectionsScreen>(list ? 700 : 1300, 900);
            collectionsScreen->setAutoFillBackground(true);
            if (list) collectionsScreen->toggleLayout();
            ASSERT_TRUE(imagesSettled(collectionsScreen.get()));
            EXPECT_TRUE(collectionsScreen->grab().save(
                QStringLiteral("%1/collections-%2-%3.png").arg(dir, form, theme)));
        }
    }
    // Loading: the items, then two pulsing cells.
    auto held = std::make_shared<QPromise<RecordList<Series>>>();
    series().setWorkerRunner([held](FilterParams<Series>) {
        held->start();
        return held->future();
    });
    // The loop ended with the dark theme and nothing has changed it since, which is why the file
    // below is named dark.
    auto screen = show<SeriesScreen>(1300, 900);
    screen->setAutoFillBackground(true);
    series().setSort(CatalogueSortType::rating);
    ASSERT_TRUE(imagesSettled(screen.get()));
    // The two pulsing cells come after the nine items, so the view goes to its end to bring them
    // into the picture; the short spin leaves time for them to be painted.
    screen->grid()->scrollToBottom();
    spin(std::chrono::milliseconds(50));
    EXPECT_TRUE(screen->grab().save(QStringLiteral("%1/series-loading-dark.png").arg(dir)));
    held->addResult(RecordList<Series>{});
    held->finish();
    ASSERT_TRUE(spinUntil([&] { return !series().isLoading(); }));
    // The theme is not part of the fixture, so it is put back for tests that run later in the same
    // process.
    useTheme(false);
}

}  // namespace
