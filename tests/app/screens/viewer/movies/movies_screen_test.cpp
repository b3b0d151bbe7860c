// The movies grid over a real holder and box in a temporary folder, posters served by a
// loopback server through the image cache's default store: the column rule, the badges,
// the loading, empty and grid bodies, search, chips, the kept offset, which posters are
// fetched, and PNG snapshots in both themes (in <build>/snapshots).

#include "app/screens/viewer/movies/movies_screen.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPromise>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QtConcurrent>
#include <memory>

#include "app/constants/app_theme.h"
#include "app/gates/tab_shell.h"
#include "app/providers/posters/movies_provider.h"
#include "app/screens/viewer/home/home_screen.h"
#include "app/screens/viewer/home/trending_carousel_widget.h"
#include "app/screens/viewer/movies/movie_context_menu_widget.h"
#include "app/services/box_service.h"
#include "app/widgets/catalogue/empty_state_widget.h"
#include "app/widgets/grid/card_badges.h"
#include "app/widgets/grid/catalogue_cards.h"
#include "app/widgets/grid/grid_columns.h"
#include "app/widgets/grid/poster_grid_delegate.h"
#include "app/widgets/grid/poster_grid_model.h"
#include "app/widgets/grid/poster_grid_view.h"
#include "app/widgets/posters/delegate_image_source.h"
#include "app/widgets/posters/poster_labels.h"
#include "platform/images/image_cache.h"
#include "platform/images/image_store.h"
#include "tests/app/support/sample_records.h"
#include "tests/app/support/screen_environments.h"
#include "tests/app/support/screen_scope.h"
#include "tests/support/run_task.h"
#include "tests/toolkit/ui/ui_fixture.h"
#include "toolkit/ui/controls/text_field.h"
#include "toolkit/ui/lists/card_strip.h"
#include "toolkit/ui/theme/theme_manager.h"

using kv::test::runTask;
using kv::test::spin;
using kv::test::spinUntil;
using kv::test::useTheme;
using F = CatalogueFilterType;

namespace {

// Posters are PNGs of one colour named by their file: "posters/<hex colour>.png".
[[maybe_unused]] auto* const gEnvironment =
    ::testing::AddGlobalTestEnvironment(new kv::test::PosterServerEnvironment);

kv::test::LoopbackHttp& server() {
    return kv::test::PosterServerEnvironment::server();
}

const char* const kColours[] = {"c62828", "1565c0", "2e7d32", "6a1b9a", "ef6c00", "00838f",
                                "ad1457", "4e342e", "283593", "f9a825", "558b2f", "5d4037"};

Movie movie(int i, const QString& title, qint64 price = 100, const QString& prefix = "posters") {
    Movie m = kv::test::sampleMovie(QStringLiteral("m%1").arg(i));
    m.title = title;
    m.price = price;
    m.djName = QStringLiteral("dj afro");
    m.duration = QStringLiteral("1h 45m");
    m.posterUrl = QStringLiteral("%1/%2.png").arg(prefix, QLatin1String(kColours[i % 12]));
    m.createdAt = QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC).addDays(i);
    m.genres = {i % 2 ? QStringLiteral("Action") : QStringLiteral("Comedy")};
    return m;
}

QList<Movie> manyMovies(int count, const QString& prefix = "posters") {
    QList<Movie> out;
    for (int i = 0; i < count; ++i)
        out.append(movie(i, QStringLiteral("title %1").arg(i), 100, prefix));
    return out;
}

QStringList titlesOf(const RecordList<Movie>& items) {
    QStringList out;
    for (const Movie& m : items) out.append(m.title);
    return out;
}

// Counts the wheel turns that reach a widget.
class WheelCounter : public QObject {
public:
    explicit WheelCounter(QWidget* target) { target->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Wheel) ++count;
        return false;
    }
};

class MoviesGrid : public ::testing::Test {
protected:
    MoviesProvider& movies() { return scope.scope().context().holder<MoviesProvider>(); }

    void seed(const QList<Movie>& list) {
        BoxService boxes(scope.boxes());
        runTask(boxes.saveAll<Movie>(BoxService::kMoviesBox, list,
                                     [](const Movie& m) { return m.id; }));
        runTask(movies().loadFromCache());
    }

    MoviesScreen* show(int width = 900, int height = 800) {
        screen = std::make_unique<MoviesScreen>();
        screen->resize(width, height);
        screen->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
        return screen.get();
    }

    bool settled() {
        return spinUntil([&] { return !movies().isLoading(); });
    }

    // Waits until every image asked for so far has arrived and been painted.
    bool imagesSettled() {
        return spinUntil([&] {
            screen->grid()->viewport()->repaint();
            QCoreApplication::processEvents();
            return screen->images()->requested() > 0 && screen->images()->pending() == 0;
        });
    }

    kv::test::ScreenScope scope;
    std::unique_ptr<MoviesScreen> screen;
};

TEST(GridKit, ColumnsFollowTheGridsOwnWidth) {
    struct Case {
        int width;
        int columns;
        int seriesColumns;
    };
    const Case cases[] = {{599, 2, 2},  {600, 3, 3},  {899, 3, 3},  {900, 4, 4},
                          {1199, 4, 4}, {1200, 6, 4}, {1239, 6, 4}, {1240, 6, 6}};
    for (const Case& c : cases) {
        EXPECT_EQ(GridColumns::columnsFor(c.width), c.columns) << c.width;
        EXPECT_EQ(GridColumns::columnsFor(c.width, GridColumns::kSeriesSixColumnsFrom),
                  c.seriesColumns)
            << c.width;
    }
    // A real view lays that many cells on its first row, with or without a scroll bar, and
    // cells of the grid's aspect.
    PosterGridModel<Movie> model;
    model.setItems(manyMovies(40));
    PosterGridView view(new PosterGridDelegate(model, {}));
    view.setModel(&model);
    view.show();
    for (const Case& c : cases) {
        for (const int height : {4000, 400}) {  // no scroll bar, then one
            view.resize(c.width, height);
            // The view lays its cells out after the resize events have run.
            const auto onFirstRow = [&] {
                const int top = view.visualRect(model.index(0, 0)).top();
                int count = 0;
                for (int row = 0; row < model.rowCount(); ++row)
                    count += view.visualRect(model.index(row, 0)).top() == top ? 1 : 0;
                return count;
            };
            spinUntil([&] { return onFirstRow() == c.columns; });
            EXPECT_EQ(onFirstRow(), c.columns) << c.width << "x" << height;
            EXPECT_EQ(view.columns(), c.columns);
            const QSize cell = view.visualRect(model.index(0, 0)).size();
            EXPECT_NEAR(double(cell.width()) / cell.height(), GridColumns::kCellAspect, 0.01);
        }
    }
}

TEST(GridKit, HitTestsKeysAndScrollingFollowTheCells) {
    PosterGridModel<Movie> model;
    model.setItems(manyMovies(10));
    PosterGridView view(new PosterGridDelegate(model, {}));
    view.setModel(&model);
    view.resize(700, 700);  // three columns, four rows of which two show
    view.show();
    spinUntil([&] { return view.columns() == 3 && view.verticalScrollBar()->maximum() > 0; });
    ASSERT_EQ(view.columns(), 3);
    const QSize cell = view.visualRect(model.index(0, 0)).size();
    EXPECT_EQ(view.verticalScrollBar()->maximum(), 4 * cell.height() - view.viewport()->height());
    for (int row = 0; row < model.rowCount(); ++row)
        EXPECT_EQ(view.indexAt(view.visualRect(model.index(row, 0)).center()).row(), row) << row;
    // Past the last column, and where row 10 would be, there is no cell.
    EXPECT_FALSE(view.indexAt(QPoint(3 * cell.width() + 1, 5)).isValid());
    EXPECT_FALSE(view.indexAt(QPoint(cell.width() + 5,
                                     3 * cell.height() + 5 - view.verticalScrollBar()->value()))
                     .isValid());

    struct Step {
        Qt::Key key;
        int row;
    };
    // A step off the grid (the end of a row, below the last cell) stays on the cell.
    const Step steps[] = {{Qt::Key_Right, 1}, {Qt::Key_Down, 4}, {Qt::Key_Right, 5},
                          {Qt::Key_Right, 5}, {Qt::Key_Down, 8}, {Qt::Key_Down, 8},
                          {Qt::Key_Left, 7},  {Qt::Key_Up, 4},   {Qt::Key_End, 9},
                          {Qt::Key_Home, 0}};
    view.setCurrentIndex(model.index(0, 0));
    for (const Step& step : steps) {
        QTest::keyClick(&view, step.key);
        EXPECT_EQ(view.currentIndex().row(), step.row) << step.key;
        // The current cell is scrolled into view.
        EXPECT_TRUE(view.viewport()->rect().contains(view.visualRect(view.currentIndex())))
            << step.key;
    }
}

TEST(GridKit, PriceBadgeMatrixRatingAndCountTexts) {
    using CardBadges::Card;
    using CardBadges::Tone;
    struct Case {
        Card card;
        qint64 price;
        bool owned;
        bool premium;
        std::optional<CardBadges::PriceBadge> badge;
    };
    const CardBadges::PriceBadge free{"FREE", Tone::free};
    const CardBadges::PriceBadge owned{"Owned", Tone::owned};
    const CardBadges::PriceBadge priced{"KES 150", Tone::price};
    const Case cases[] = {
        {Card::movieGrid, 150, false, true, priced},  // movie cards show prices to premium
        {Card::movieGrid, 0, true, false, free},      // FREE beats Owned
        {Card::movieGrid, 150, true, false, owned},
        {Card::movieGrid, 150, false, false, priced},
        {Card::catalogueGrid, 150, true, true, std::nullopt},
        {Card::catalogueGrid, 0, false, false, free},
        {Card::catalogueGrid, 150, true, false, owned},
        {Card::catalogueGrid, 150, false, false, priced},
        {Card::catalogueList, 0, true, true, std::nullopt},
        {Card::catalogueList, 0, false, false, free},
        {Card::catalogueList, 150, true, false, priced},  // a list card never says Owned
        {Card::catalogueList, 150, false, false, priced},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CardBadges::priceBadge(c.card, c.price, c.owned, c.premium), c.badge)
            << int(c.card) << " " << c.price << " " << c.owned << " " << c.premium;
    }
    EXPECT_EQ(PosterLabels::rating(4.0), "4.0");
    EXPECT_EQ(PosterLabels::rating(0.0), "0.0");
    EXPECT_EQ(PosterLabels::rating(3.75), "3.75");
    EXPECT_EQ(CatalogueCards::seasonsText(1), "1 Seasons");
    EXPECT_EQ(CatalogueCards::moviesText(1), "1 Movies");
    // Asset paths are shown as they are, never as bucket URLs; no path asks for nothing.
    EXPECT_EQ(CatalogueCards::posterSource("assets/images/broken-image.webp"),
              "assets/images/broken-image.webp");
    EXPECT_EQ(CatalogueCards::posterSource(""), "");
    EXPECT_TRUE(CatalogueCards::posterSource("posters/a.png").endsWith("/bucket/posters/a.png"));
}

TEST(GridKit, PlaceholderRowsAreInsertedAndRemovedWithoutAReset) {
    PosterGridModel<Movie> model;
    model.setItems(manyMovies(10));
    int resets = 0;
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
    model.setSkeletonCount(2);
    EXPECT_EQ(model.rowCount(), 12);
    EXPECT_TRUE(model.isSkeleton(10));
    model.setSkeletonCount(0);
    EXPECT_EQ(model.rowCount(), 10);
    model.setItems(model.items());  // the same list: nothing to do
    EXPECT_EQ(resets, 0);
}

TEST_F(MoviesGrid, SixStaticSkeletonsWhileAPassRunsEvenWithItems) {
    seed(manyMovies(12));
    auto held = std::make_shared<QPromise<RecordList<Movie>>>();
    bool holdNext = true;
    movies().setWorkerRunner([&, held](FilterParams<Movie> params) {
        if (std::exchange(holdNext, false)) {
            held->start();
            return held->future();
        }
        return QtConcurrent::run([params] { return performUniversalFilter(params); });
    });
    show();
    EXPECT_EQ(screen->body(), CatalogueGridScreen::Body::grid);
    EXPECT_EQ(screen->model().rowCount(), 12);
    movies().setSearchText("title 1");
    EXPECT_EQ(screen->body(), CatalogueGridScreen::Body::skeleton);
    EXPECT_EQ(screen->skeletonGrid()->model()->rowCount(), 6);
    EXPECT_EQ(screen->skeletonGrid()->gridDelegate()->isPulsing(), false);
    held->addResult(RecordList<Movie>{});
    held->finish();
    ASSERT_TRUE(settled());
    // The held pass's empty answer was followed by none: the screen shows what it gave.
    EXPECT_EQ(screen->body(), CatalogueGridScreen::Body::empty);
    EXPECT_EQ(screen->emptyState()->titleLabel()->text(), "No Movies Found");
}

TEST_F(MoviesGrid, TypingNarrowsTheGridAndFastTypingEndsOnTheWholeText) {
    QList<Movie> list = manyMovies(6);
    list[1].title = "night raid";
    list[3].title = "nightfall";
    list[4].title = "nine lives";
    seed(list);
    show();
    QLineEdit* edit = screen->header()->searchField()->lineEdit();
    edit->setFocus();
    QTest::keyClicks(edit, "ni");
    ASSERT_TRUE(settled());
    EXPECT_EQ(screen->model().rowCount(), 3);
    // Each key starts a pass while the last still runs; the list ends on the whole text.
    QTest::keyClicks(edit, "ght");
    ASSERT_TRUE(settled());
    EXPECT_EQ(movies().searchText(), "night");
    QStringList titles = titlesOf(screen->model().items());
    titles.sort();
    EXPECT_EQ(titles, (QStringList{"night raid", "nightfall"}));

    // "Clear Filters" on the empty state clears the holder's text; the field keeps its own.
    QTest::keyClicks(edit, "zzz");
    ASSERT_TRUE(settled());
    ASSERT_EQ(screen->body(), CatalogueGridScreen::Body::empty);
    QTest::mouseClick(screen->emptyState()->button(), Qt::LeftButton);
    ASSERT_TRUE(settled());
    EXPECT_EQ(movies().searchText(), "");
    EXPECT_EQ(screen->model().rowCount(), 6);
    EXPECT_EQ(edit->text(), "nightzzz");
    EXPECT_TRUE(screen->header()->clearButton()->isVisible());
    // The clear button empties the field and the holder's text.
    QTest::mouseClick(screen->header()->clearButton(), Qt::LeftButton);
    EXPECT_EQ(edit->text(), "");
    EXPECT_FALSE(screen->header()->clearButton()->isVisible());
}

TEST_F(MoviesGrid, ChipsFollowTheMapInOrderAndRemoveWhatTheyShow) {
    seed(manyMovies(6));
    show();
    EXPECT_FALSE(screen->header()->filterRow()->isVisible());
    EXPECT_FALSE(screen->header()->isFilterButtonLit());
    movies().setFilters({{F::isPopular, true},
                         {F::genre, QStringList{"Comedy", "Action"}},
                         {F::contentRating, QVariantList{QVariant::fromValue(ContentRating::pg)}}});
    ASSERT_TRUE(settled());
    const auto labels = [&] {
        QStringList out;
        for (FilterChipWidget* chip : screen->header()->filterRow()->chips())
            out.append(chip->text());
        return out;
    };
    EXPECT_EQ(labels(), (QStringList{"Popular", "Comedy", "Action", "pg"}));
    EXPECT_TRUE(screen->header()->filterRow()->clearAllButton()->isVisible());
    EXPECT_TRUE(screen->header()->isFilterButtonLit());

    const auto removeChip = [&](const QString& label) {
        for (FilterChipWidget* chip : screen->header()->filterRow()->chips()) {
            if (chip->text() != label) continue;
            QTest::mouseClick(chip, Qt::LeftButton, {}, chip->removeButtonRect().center());
            return;
        }
        ADD_FAILURE() << "no chip " << label.toStdString();
    };
    removeChip("Popular");
    ASSERT_TRUE(settled());
    EXPECT_FALSE(movies().filters().contains(F::isPopular));
    removeChip("Comedy");
    ASSERT_TRUE(settled());
    EXPECT_EQ(movies().filters().value(F::genre).toStringList(), QStringList{"Action"});
    removeChip("Action");
    ASSERT_TRUE(settled());
    EXPECT_FALSE(movies().filters().contains(F::genre));
    EXPECT_EQ(labels(), QStringList{"pg"});

    // A switch turned off and an empty list set no chip, but the row and the lit button stay.
    movies().setFilters({{F::isPopular, false}, {F::contentRating, QVariantList{}}});
    ASSERT_TRUE(settled());
    EXPECT_TRUE(labels().isEmpty());
    EXPECT_TRUE(screen->header()->filterRow()->isVisible());
    EXPECT_TRUE(screen->header()->isFilterButtonLit());
    QTest::mouseClick(screen->header()->filterRow()->clearAllButton(), Qt::LeftButton);
    ASSERT_TRUE(settled());
    EXPECT_TRUE(movies().filters().isEmpty());
    EXPECT_FALSE(screen->header()->filterRow()->isVisible());
    EXPECT_FALSE(screen->header()->isFilterButtonLit());
}

// A dozen genres overflow the chip row: it shows its thin bar, and a plain wheel turned over
// it moves the chips sideways until "Clear All" is whole. While the row fits, and at either
// end, the turn goes on to the page.
TEST_F(MoviesGrid, AnOverflowingChipRowScrollsSidewaysByAPlainWheel) {
    seed(manyMovies(6));
    show(600, 800);
    ActiveFilterRow* row = screen->header()->filterRow();
    QWidget* viewport = row->scrollArea()->viewport();
    QScrollBar* bar = row->scrollArea()->horizontalScrollBar();
    WheelCounter page(screen.get());  // turns that reached the screen around the row
    int& toPage = page.count;
    // A turn over the middle of the row, to whatever lies there.
    const auto turn = [&](QPoint angle) {
        const QPoint middle = viewport->rect().center();
        QWidget* under = viewport->childAt(middle);
        QWidget* target = under ? under : viewport;
        return kv::test::turnWheel(target, target->mapFrom(viewport, middle), angle);
    };
    const QPoint down(0, -120);

    movies().setFilters({{F::genre, QStringList{"Comedy"}}});
    ASSERT_TRUE(settled());
    ASSERT_TRUE(spinUntil([&] { return row->isVisible(); }));
    EXPECT_FALSE(bar->isVisible());
    EXPECT_FALSE(turn(down));
    EXPECT_EQ(toPage, 1);

    const QStringList genres{"Action", "Comedy", "Drama",       "Horror", "Thriller",  "Romance",
                             "Sci-Fi", "Crime",  "Documentary", "Family", "Animation", "Adventure"};
    movies().setFilters({{F::genre, genres}});
    ASSERT_TRUE(settled());
    ASSERT_TRUE(spinUntil([&] { return row->chips().size() == 12 && bar->isVisible(); }));
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_LE(bar->height(), 6);
    QPushButton* clearAll = row->clearAllButton();
    const auto clearAllWhole = [&] {
        return viewport->rect().contains(
            QRect(clearAll->mapTo(viewport, QPoint()), clearAll->size()));
    };
    EXPECT_FALSE(clearAllWhole());

    struct Step {
        const char* name;
        QPoint angle;
        bool taken;
    };
    const Step steps[] = {
        {"up at the start", QPoint(0, 120), false},
        {"down", down, true},
        {"down again", down, true},
        {"tilted back", QPoint(120, 0), true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const int before = bar->value();
        const int pageBefore = toPage;
        EXPECT_EQ(turn(step.angle), step.taken);
        EXPECT_EQ(bar->value() != before, step.taken);
        EXPECT_EQ(toPage, pageBefore + (step.taken ? 0 : 1));
    }
    EXPECT_GT(bar->value(), 0);
    for (int i = 0; i < 40 && !clearAllWhole(); ++i) EXPECT_TRUE(turn(down));
    ASSERT_TRUE(clearAllWhole());
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_FALSE(turn(down));  // at the end

    QTest::mouseClick(clearAll, Qt::LeftButton);
    ASSERT_TRUE(settled());
    EXPECT_TRUE(movies().filters().isEmpty());
}

// A grid's search lives with its field. A tab change destroys the grid, and its search goes
// with it: home's rows read the whole list, and the grid opens again with an empty field over
// the whole list. A grid that opens over a search set elsewhere empties it too.
TEST_F(MoviesGrid, ASearchGoesWithTheGridThatShowedIt) {
    QList<Movie> list = manyMovies(6);
    for (Movie& m : list) m.isTrending = true;
    list[1].title = "night raid";
    seed(list);
    TabShell shell({{{"home", "Home"}, [] { return std::make_unique<HomeScreen>(); }},
                    {{"movie", "Movies"}, [] { return std::make_unique<MoviesScreen>(); }}},
                   {.hasTVLayout = false, .followsWidth = false});
    shell.resize(900, 800);
    shell.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shell));
    const auto grid = [&] { return qobject_cast<MoviesScreen*>(shell.currentScreen()); };
    const auto trendingShown = [&] {
        auto* home = qobject_cast<HomeScreen*>(shell.currentScreen());
        auto* row =
            home && home->rows() ? home->rows()->findChild<TrendingCarouselWidget*>() : nullptr;
        return row ? row->strip()->model()->rowCount() : -1;
    };
    ASSERT_TRUE(spinUntil([&] { return trendingShown() == 6; }));

    shell.selectTab(1);
    ASSERT_TRUE(grid());
    QLineEdit* edit = grid()->header()->searchField()->lineEdit();
    edit->setFocus();
    QTest::keyClicks(edit, "night");
    ASSERT_TRUE(settled());
    EXPECT_EQ(grid()->model().rowCount(), 1);

    shell.selectTab(0);
    ASSERT_TRUE(spinUntil([&] { return trendingShown() == 6; }))
        << "home's trending row holds " << trendingShown();
    EXPECT_EQ(movies().searchText(), "");

    shell.selectTab(1);
    ASSERT_TRUE(settled());
    EXPECT_EQ(grid()->header()->searchField()->lineEdit()->text(), "");
    EXPECT_EQ(grid()->model().rowCount(), 6);

    shell.selectTab(0);
    ASSERT_TRUE(spinUntil([&] { return trendingShown() == 6; }));
    movies().setSearchText("night");
    ASSERT_TRUE(settled());
    shell.selectTab(1);
    ASSERT_TRUE(settled());
    EXPECT_EQ(movies().searchText(), "");
    EXPECT_EQ(grid()->header()->searchField()->lineEdit()->text(), "");
    EXPECT_EQ(grid()->model().rowCount(), 6);
}

TEST_F(MoviesGrid, TheGridComesBackAtItsOffsetAfterAPass) {
    seed(manyMovies(60));
    show(900, 700);
    QScrollBar* bar = screen->grid()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 1000);
    bar->setValue(900);
    // The pass is held open, so that the skeleton grid surely replaces the poster grid.
    auto held = std::make_shared<QPromise<RecordList<Movie>>>();
    std::optional<FilterParams<Movie>> asked;
    movies().setWorkerRunner([&, held](FilterParams<Movie> params) {
        asked = params;
        held->start();
        return held->future();
    });
    movies().setSort(CatalogueSortType::alphabetical, SortOrder::asc);
    ASSERT_TRUE(spinUntil([&] { return asked.has_value(); }));
    EXPECT_EQ(screen->body(), CatalogueGridScreen::Body::skeleton);
    held->addResult(performUniversalFilter(*asked));
    held->finish();
    ASSERT_TRUE(settled());
    EXPECT_EQ(screen->body(), CatalogueGridScreen::Body::grid);
    EXPECT_EQ(screen->model().at(0).title, "title 0");
    EXPECT_EQ(bar->value(), 900);
    EXPECT_EQ(screen->keptScrollOffset(), 900);
}

TEST_F(MoviesGrid, OnlyCellsOnScreenFetchTheirPostersEachOnceAndA404ShowsTheErrorImage) {
    // Posters under a folder no other test asks for, so that these requests are this test's.
    QList<Movie> list = manyMovies(48, "visible");
    list[47].posterUrl = "visible/nothere.png";  // the newest: the first cell
    seed(list);
    show(900, 700);
    ASSERT_TRUE(imagesSettled());
    const auto fetched = [&] {
        QSet<QString> out;
        for (const auto& request : server().requests) {
            if (request.path().startsWith("/bucket/visible/")) out.insert(request.path());
        }
        return out;
    };
    int onScreen = 0;
    for (int row = 0; row < screen->model().rowCount(); ++row) {
        if (screen->grid()->viewport()->rect().intersects(
                screen->grid()->visualRect(screen->model().index(row, 0))))
            ++onScreen;
    }
    ASSERT_LT(onScreen, 20);
    EXPECT_EQ(screen->images()->requested(), onScreen);
    // Twelve colours repeat every twelve movies; the requests are the distinct URLs shown.
    EXPECT_LE(fetched().size(), std::min(onScreen, 12));
    int requests = 0;
    for (const auto& request : server().requests)
        requests += request.path().startsWith("/bucket/visible/") ? 1 : 0;
    EXPECT_EQ(requests, fetched().size());  // each once

    // The first card's poster (404) shows the error image, not a pulsing block.
    using Status = DelegateImageSource::Status;
    EXPECT_EQ(
        screen->images()->statusOf(CatalogueCards::posterSource(screen->model().at(0).posterUrl)),
        Status::failed);
    EXPECT_EQ(
        screen->images()->statusOf(CatalogueCards::posterSource(screen->model().at(1).posterUrl)),
        Status::shown);
    const QRect cell = screen->grid()->visualRect(screen->model().index(0, 0));
    const QImage shot = screen->grid()->viewport()->grab().toImage();
    EXPECT_NE(shot.pixelColor(cell.left() + cell.width() / 2, cell.top() + 60),
              QColor(u'#' + QLatin1String(kColours[47 % 12])));
    EXPECT_EQ(kv::ImageCache::defaultStoreConfig().maxConcurrentDownloads, 10);
}

// A poster grid over `count` movies whose posters come from a server of the test's,
// through a store of its own. By default the server never answers: every download stays in
// flight until the server is closed.
struct HangingGrid {
    HangingGrid(
        const QString& storeKey, int count, QSize size,
        kv::test::LoopbackHttp::Handler reply =
            [](const kv::test::HttpExchange&) {
                return kv::test::HttpReply{.status = 200, .body = {}, .hang = true};
            })
        : hanging(std::move(reply)),
          store(kv::ImageCache::instance().store({.key = storeKey, .indexName = storeKey})) {
        model.setItems(manyMovies(count));
        view = std::make_unique<PosterGridView>(new PosterGridDelegate(
            model,
            [this](QPainter&, const QRectF& rect, const PosterGridDelegate::CellContext& cell) {
                (void)images->image(urlOf(cell.index.row()), rect.size().toSize(), cell.index);
            }));
        images = new DelegateImageSource(store, view.get());
        view->setModel(&model);
        view->resize(size);
        view->show();
    }
    ~HangingGrid() {
        view.reset();
        hanging.close();
        EXPECT_TRUE(spinUntil([&] { return store.runningDownloads() == 0; }));
    }
    [[nodiscard]] QString urlOf(int row) const {
        return QStringLiteral("%1/p/%2.png").arg(hanging.base()).arg(row);
    }

    kv::test::LoopbackHttp hanging;
    kv::ImageStore& store;
    PosterGridModel<Movie> model;
    std::unique_ptr<PosterGridView> view;
    DelegateImageSource* images = nullptr;
};

TEST(GridKit, NeverMoreThanTheStoresLimitOfDownloadsAtOnce) {
    HangingGrid grid("gridFlights", 40, QSize(1300, 2000));  // 6 columns, about 20 on screen
    kv::ImageStore& store = grid.store;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.view.get()));
    // The network layer itself opens at most six connections to one host, so the store's
    // own count is what shows its limit.
    int most = 0;
    ASSERT_TRUE(spinUntil([&] {
        most = std::max(most, store.runningDownloads());
        return store.runningDownloads() == 10;
    }));
    for (int i = 0; i < 30; ++i) {
        spin(std::chrono::milliseconds(10));
        most = std::max(most, store.runningDownloads());
    }
    EXPECT_EQ(most, 10);
    EXPECT_GE(store.queuedDownloads(), 8);
    EXPECT_LE(grid.hanging.requests.size(), 10);
}

TEST(GridKit, CellsScrolledAwayGiveUpTheirQueuedDownloads) {
    // Every download hangs, so what a fast scroll asked for stays queued unless it is given
    // up: ten run, and only the cells where the scroll stops may wait behind them.
    HangingGrid grid("gridScroll", 1200, QSize(1300, 900));
    kv::ImageStore& store = grid.store;
    PosterGridModel<Movie>& model = grid.model;
    PosterGridView* view = grid.view.get();
    DelegateImageSource* images = grid.images;
    const auto urlOf = [&](int row) { return grid.urlOf(row); };
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    ASSERT_TRUE(spinUntil([&] { return store.runningDownloads() == 10; }));
    const auto onScreen = [&] {
        QList<int> rows;
        for (int row = 0; row < model.rowCount(); ++row) {
            if (view->viewport()->rect().intersects(view->visualRect(model.index(row, 0))))
                rows.append(row);
        }
        return rows;
    };
    const qsizetype screenful = onScreen().size();
    ASSERT_GT(screenful, 10);

    // A fast scroll through a hundred screenfuls, each painted on its way.
    QScrollBar* bar = view->verticalScrollBar();
    for (int step = 1; step <= 100; ++step) {
        bar->setValue(step * view->viewport()->height());
        view->viewport()->repaint();
        spin(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(spinUntil([&] { return images->pending() <= screenful; }));
    // What waits is the screenful it stopped on; the cells passed by asked and gave up.
    EXPECT_LE(store.queuedDownloads(), screenful);
    EXPECT_LE(images->pending(), screenful);
    EXPECT_LE(grid.hanging.requests.size(), 10);
    for (const int row : onScreen())
        EXPECT_EQ(images->statusOf(urlOf(row)), DelegateImageSource::Status::loading) << row;
    EXPECT_FALSE(images->statusOf(urlOf(onScreen().first() - 600)).has_value());

    // The first cells ask again when they come back.
    bar->setValue(0);
    view->viewport()->repaint();
    ASSERT_TRUE(spinUntil([&] { return !images->statusOf(urlOf(1199)).has_value(); }));
    for (const int row : onScreen())
        EXPECT_EQ(images->statusOf(urlOf(row)), DelegateImageSource::Status::loading) << row;
    EXPECT_LE(store.queuedDownloads(), screenful);
}

TEST(GridKit, AScrollThroughAThousandPostersKeepsAFewScreensOfImages) {
    QImage picture(300, 450, QImage::Format_RGB32);
    picture.fill(QColor(0x3949ab));
    QByteArray png;
    QBuffer buffer(&png);
    picture.save(&buffer, "PNG");
    HangingGrid grid("gridBudget", 1200, QSize(1300, 900), [png](const kv::test::HttpExchange&) {
        return kv::test::HttpReply{
            .status = 200, .body = png, .headers = {{"Content-Type", "image/png"}}};
    });
    PosterGridView* view = grid.view.get();
    DelegateImageSource* images = grid.images;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    const auto onScreen = [&] {
        QList<int> rows;
        for (int row = 0; row < grid.model.rowCount(); ++row) {
            if (view->viewport()->rect().intersects(view->visualRect(grid.model.index(row, 0))))
                rows.append(row);
        }
        return rows;
    };
    const auto allShown = [&] {
        view->viewport()->repaint();
        const QList<int> rows = onScreen();
        return images->pending() == 0 && std::all_of(rows.cbegin(), rows.cend(), [&](int row) {
                   return images->statusOf(grid.urlOf(row)) == DelegateImageSource::Status::shown;
               });
    };
    // Every screenful shown whole on the way down: what is kept stays within the budget
    // (and its slack), while the images passed by would fill hundreds of megabytes.
    QScrollBar* bar = view->verticalScrollBar();
    qint64 most = 0;
    for (int value = 0; value < bar->maximum(); value += view->viewport()->height()) {
        bar->setValue(value);
        ASSERT_TRUE(spinUntil(allShown)) << value;
        most = std::max(most, images->keptBytes());
    }
    EXPECT_LE(most, images->budgetBytes() + images->budgetBytes() / 4);
    EXPECT_LT(images->requested(), 200);
    // Far back up: the first cards are read again and shown.
    bar->setValue(0);
    ASSERT_TRUE(spinUntil(allShown));
    // Hidden for a moment (a catalogue grid behind its skeleton during a search pass), the
    // grid keeps everything; hidden for longer, those it painted last, less than shown.
    const qint64 shown = images->keptBytes();
    view->hide();
    QCoreApplication::processEvents();
    view->show();
    EXPECT_EQ(images->keptBytes(), shown);
    view->hide();
    EXPECT_TRUE(spinUntil([&] {
        return images->keptBytes() <= std::max<qint64>(4LL << 20, images->budgetBytes() * 2 / 3);
    }));
    EXPECT_LT(images->keptBytes(), shown);
    view->show();
    for (const int row : onScreen())
        EXPECT_EQ(images->statusOf(grid.urlOf(row)), DelegateImageSource::Status::shown) << row;
}

TEST(MovieMenu, OptionsFollowTheRecordAndDownloadedIsInert) {
    int downloads = 0;
    MovieContextMenuWidget::Actions actions;
    actions.download = [&](const Movie&) { ++downloads; };
    Movie inception = movie(1, "inception");
    inception.posterUrl.clear();  // no download left running when the test ends
    MovieContextMenuWidget menu(inception, true, true, actions);
    QStringList texts;
    for (QPushButton* option : menu.options()) texts.append(option->text());
    EXPECT_EQ(texts, (QStringList{"Remove from Watchlist", "Downloaded", "Share Movie",
                                  "Similar Movies"}));
    menu.QWidget::show();
    QTest::mouseClick(menu.options()[1], Qt::LeftButton);
    EXPECT_EQ(downloads, 0);
    MovieContextMenuWidget fresh(inception, false, false, actions);
    EXPECT_EQ(fresh.options()[0]->text(), "Add to Watchlist");
    EXPECT_EQ(fresh.options()[1]->text(), "Download for Offline");
}

TEST_F(MoviesGrid, Snapshots) {
    QList<Movie> list = manyMovies(14);
    list[0].title = "the lion king";
    list[1].title = "fast and furious seven: the long road home with a very long title";
    list[2].price = 0;
    list[3].posterUrl = "posters/nothere.png";
    seed(list);
    const QString dir = QStringLiteral(KV_SNAPSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    for (const int width : {1300, 700}) {
        for (const bool dark : {false, true}) {
            useTheme(dark);
            movies().setFilters({{F::isPopular, false}, {F::genre, QStringList{"Action"}}});
            ASSERT_TRUE(settled());
            movies().setFilters({});
            ASSERT_TRUE(settled());
            show(width, 900);
            screen->setAutoFillBackground(true);
            ASSERT_TRUE(imagesSettled());
            EXPECT_TRUE(screen->grab().save(QStringLiteral("%1/movies-grid-%2-%3.png")
                                                .arg(dir)
                                                .arg(width)
                                                .arg(dark ? "dark" : "light")));
        }
    }
    // The loading look, with chips.
    auto never = std::make_shared<QPromise<RecordList<Movie>>>();
    movies().setWorkerRunner([never](FilterParams<Movie>) {
        never->start();
        return never->future();
    });
    movies().setFilters({{F::isPopular, true}, {F::genre, QStringList{"Action", "Comedy"}}});
    ASSERT_EQ(screen->body(), CatalogueGridScreen::Body::skeleton);
    spin(std::chrono::milliseconds(50));
    EXPECT_TRUE(screen->grab().save(QStringLiteral("%1/movies-grid-loading.png").arg(dir)));
    screen.reset();
    never->addResult(RecordList<Movie>{});
    never->finish();
    ASSERT_TRUE(settled());
    useTheme(false);
}

}  // namespace
