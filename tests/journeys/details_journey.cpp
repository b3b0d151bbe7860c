// The details pages: a movie's scrolled to its end, a series' seasons opened by the mouse and
// by Return, a collection's movie row clicked.

#include <QAbstractButton>
#include <QScrollArea>
#include <QScrollBar>

#include "app/models/posters/collection.h"
#include "app/models/posters/movie.h"
#include "app/models/posters/series.h"
#include "app/screens/viewer/series_details/season_list.h"
#include "tests/journeys/support/journey.h"

namespace kv::journey {

namespace {

// Takes one signed-in viewer through three details pages in turn, each opened from its own tab's
// grid, returning to the shell after the first two because the next tab is opened from there. Each
// part first waits for rows in the model behind the grid, then clicks a cell and waits for the
// route. gridModel must be asked for the record type of the tab on show; any other type gives
// null, as does a null grid, so a wait on it simply keeps polling. The season part tells open from
// closed by counting the episode entries currently listed.
template <typename T>
const PosterGridModel<T>* gridModel(QWidget* grid) {
    auto* view = qobject_cast<QAbstractItemView*>(grid);
    return view ? dynamic_cast<const PosterGridModel<T>*>(view->model()) : nullptr;
}

// Zero means the season is closed or absent. seasonIndex is matched against the entry's index, not
// the season's number: the test passes 1 for season number 2. The list must not be null.
int episodeRows(const SeasonList* list, int seasonIndex) {
    int count = 0;
    for (const SeasonEntry& entry : list->entries())
        if (entry.kind == SeasonEntry::Kind::episode && entry.seasonIndex == seasonIndex) ++count;
    return count;
}

}  // namespace

TEST_F(Journey, Details) {
    launch(QSize(800, 600));
    reachLogin();
    signIn(viewer);

    // A movie's details, scrolled: nothing of the page lies beside the back button.
    openTab(QStringLiteral("Movies"));
    auto* grid = qobject_cast<QAbstractItemView*>(waitFor(QStringLiteral("posterGrid")));
    ASSERT_TRUE(waitUntil(
        [&] { return gridModel<Movie>(grid) && gridModel<Movie>(grid)->itemCount() > 0; }));
    // A copy, so the title stays usable whatever the model does later; at(0) relies on the wait
    // above having seen a row.
    const Movie movie = gridModel<Movie>(grid)->at(0);
    clickCell(grid, rowTitled<Movie>(grid, movie.title));
    waitForRoute(QStringLiteral("/movie-details-screen"));
    QWidget* page = waitFor(QStringLiteral("detailsScroll"));
    settle(1s);
    snap(QStringLiteral("movie-details"));
    auto* scroll = qobject_cast<QScrollArea*>(page);
    ASSERT_TRUE(scroll);
    // Stops at the end of the page or after 30 wheel turns. A page that fits the window has a
    // maximum of 0, so the loop never runs and the assertion after it fails.
    for (int i = 0;
         i < 30 && scroll->verticalScrollBar()->value() < scroll->verticalScrollBar()->maximum();
         ++i)
        wheel(scroll->viewport(), -1);
    ASSERT_GT(scroll->verticalScrollBar()->value(), 0);
    snap(QStringLiteral("movie-details-scrolled"));
    QWidget* back = waitFor(QStringLiteral("backButton"));
    ASSERT_TRUE(back);
    QWidget* column = find(QStringLiteral("detailsColumn"));
    // Two probes just outside the button: 8 px past its right edge at mid-height and 2 px under
    // its bottom edge at mid-width. For a 40 by 40 button they are (48, 20) and (20, 42).
    for (const QPoint beside : {QPoint(back->width() + 8, back->height() / 2),
                                QPoint(back->width() / 2, back->height() + 2)}) {
        QWidget* hit = window()->childAt(back->mapTo(window(), beside));
        // isAncestorOf is false for the column itself, so its bare background may lie there; only
        // a widget inside it fails. The message can use hit because it is evaluated only on
        // failure, when hit is set.
        EXPECT_FALSE(hit && column && column->isAncestorOf(hit))
            << "the back button floats over " << hit->metaObject()->className() << " \""
            << hit->objectName().toStdString() << "\"";
    }
    click(back);
    // The tabs live inside the viewer's shell, which is the root's top route again.
    ASSERT_TRUE(waitUntil([&] {
        return route().isEmpty() && find(QStringLiteral("ViewerScreen"));
    })) << "back did not reach the shell; the top is "
        << route().toStdString();

    // A series of two seasons or more: season 2 opened by a click, closed by Return.
    openTab(QStringLiteral("Series"));
    grid = qobject_cast<QAbstractItemView*>(waitFor(QStringLiteral("posterGrid")));
    ASSERT_TRUE(waitUntil(
        [&] { return gridModel<Series>(grid) && gridModel<Series>(grid)->itemCount() > 0; }));
    const QModelIndex seriesCell =
        row<Series>(grid, [](const Series& s) { return s.seasonsCount >= 2; });
    ASSERT_TRUE(seriesCell.isValid()) << "the sample catalogue has a series of two seasons";
    clickCell(grid, seriesCell);
    waitForRoute(QStringLiteral("/series-details-screen"));
    auto* seasons = qobject_cast<SeasonList*>(waitFor(QStringLiteral("seasonList")));
    ASSERT_TRUE(seasons);
    // The number is captured by value, so the returned predicate outlives this call. Checking the
    // kind first keeps episode entries from matching.
    const auto isSeason = [](int number) {
        return [number](const SeasonEntry& e) {
            return e.kind == SeasonEntry::Kind::season && e.season.seasonNumber == number;
        };
    };
    // The list is looked up again on each poll, so a widget replaced while the seasons load is not
    // read through an old pointer.
    ASSERT_TRUE(waitUntil([&] {
        seasons = find<SeasonList>(QStringLiteral("seasonList"));
        return seasons && row<SeasonEntry>(seasons, isSeason(2)).isValid();
    }));
    snap(QStringLiteral("series-details"));
    clickCell(seasons, row<SeasonEntry>(seasons, isSeason(2)));
    ASSERT_TRUE(waitUntil([&] {
        seasons = find<SeasonList>(QStringLiteral("seasonList"));
        return seasons && episodeRows(seasons, 1) > 0;
    })) << "season 2's episodes are not listed";
    snap(QStringLiteral("season-2-open"));

    // The keyboard: Return on the focused season card closes it and keeps the focus there.
    ASSERT_EQ(focused(), seasons) << "the clicked list holds the focus";
    // The count is read straight after the key, with no wait, so the toggle has to be done by the
    // time key returns.
    key(Qt::Key_Return);
    seasons = find<SeasonList>(QStringLiteral("seasonList"));
    ASSERT_TRUE(seasons);
    EXPECT_EQ(episodeRows(seasons, 1), 0) << "Return did not close season 2";
    EXPECT_EQ(focused(), seasons) << "the focus left the season list";
    // This reopens season 2 only if its card is still the current row after the episodes under it
    // went away.
    key(Qt::Key_Return);
    EXPECT_GT(episodeRows(seasons, 1), 0) << "a second Return did not open it again";
    snap(QStringLiteral("season-2-by-keys"));
    click(QStringLiteral("backButton"));
    ASSERT_TRUE(waitUntil([&] {
        return route().isEmpty() && find(QStringLiteral("ViewerScreen"));
    })) << "back did not reach the shell; the top is "
        << route().toStdString();

    // A collection: a click on one of its movie rows.
    openTab(QStringLiteral("Collections"));
    grid = qobject_cast<QAbstractItemView*>(waitFor(QStringLiteral("posterGrid")));
    ASSERT_TRUE(waitUntil([&] {
        return gridModel<Collection>(grid) && gridModel<Collection>(grid)->itemCount() > 0;
    }));
    clickCell(grid, grid->model()->index(0, 0));
    waitForRoute(QStringLiteral("/collection-details-screen"));
    auto* movies = qobject_cast<QAbstractItemView*>(waitFor(QStringLiteral("collectionMovies")));
    ASSERT_TRUE(movies);
    ASSERT_TRUE(waitUntil([&] { return movies->model() && movies->model()->rowCount() > 0; }));
    settle(800ms);
    snap(QStringLiteral("collection-details"));
    clickCell(movies, movies->model()->index(0, 0));
    settle(1500ms);
    snap(QStringLiteral("collection-movie-clicked"));
    // An empty route stands for the shell, so this fails if the click dropped the viewer back to
    // the tabs.
    EXPECT_FALSE(route().isEmpty());
}

}  // namespace kv::journey
