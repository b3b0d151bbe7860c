// The sort and filter sheets of the catalogue grids, opened as bottom sheets on a real
// navigator over a real movies holder and box in a temporary folder: the (key, order)
// pairs, the maps that apply, reset and a drag-dismiss leave in the holder, the option
// lists, and PNG snapshots of both sheets in both themes (in <build>/snapshots).

#include <gtest/gtest.h>

#include <QDir>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>
#include <memory>

#include "app/constants/app_theme.h"
#include "app/providers/catalogue/app_metadata_provider.h"
#include "app/providers/posters/movies_provider.h"
#include "app/screens/viewer/movies/movies_screen.h"
#include "app/services/box_service.h"
#include "app/widgets/catalogue/filter_bottom_sheet_widget.h"
#include "app/widgets/catalogue/sort_bottom_sheet_widget.h"
#include "tests/app/support/sample_records.h"
#include "tests/app/support/screen_environments.h"
#include "tests/app/support/screen_scope.h"
#include "tests/support/run_task.h"
#include "tests/toolkit/ui/ui_fixture.h"
#include "toolkit/ui/controls/chips.h"
#include "toolkit/ui/controls/toggle_switch.h"
#include "toolkit/ui/messenger/messenger.h"
#include "toolkit/ui/navigation/navigator.h"
#include "toolkit/ui/overlays/bottom_sheet_route.h"
#include "toolkit/ui/theme/theme_manager.h"

using kv::test::runTask;
using kv::test::spin;
using kv::test::spinUntil;
using F = CatalogueFilterType;

namespace {

// The initialiser runs before main, which is when googletest wants an environment registered: its
// SetUp then precedes the first test. googletest owns the object and deletes it, so the pointer
// must not be deleted here; it exists only to give the call a place to run.
[[maybe_unused]] auto* const gEnvironment =
    ::testing::AddGlobalTestEnvironment(new kv::test::AppThemeEnvironment);

// Fixes just the fields the tests compare and takes the rest from the sample record. Each movie
// gets the rating pg, so a filter on pg keeps all three and the genre and DJ options still come
// from the whole seed.
Movie movie(const QString& id, const QString& title, const QStringList& genres, const QString& dj) {
    Movie m = kv::test::sampleMovie(id);
    m.title = title;
    m.genres = genres;
    m.djName = dj;
    m.posterUrl.clear();
    m.contentRating = ContentRating::pg;
    return m;
}

// Each test gets its own records, window and navigator, with the movies screen as the first route
// and a sheet, when open, as the second. The helpers rest on that count: two routes mean that
// something lies over the screen, one means that it has gone.
class Sheets : public ::testing::Test {
protected:
    // The order matters: the records go into the box, the holder loads them, and only then is the
    // screen built, so it starts with a filled list. The route table must be set before the
    // initial route, which is looked up in it. A failed assertion here makes googletest skip the
    // test body.
    void SetUp() override {
        BoxService boxes(scope.boxes());
        runTask(boxes.saveAll<Movie>(
            BoxService::kMoviesBox,
            {movie("m1", "one", {"Comedy", "drama"}, "DJ Mo"),
             movie("m2", "two", {"Action"}, "dj afro"), movie("m3", "three", {"Bongo"}, "DJ Mo")},
            [](const Movie& m) { return m.id; }));
        runTask(movies().loadFromCache());
        window.resize(800, 900);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        navigator = new kv::Navigator(&window);
        layout->addWidget(navigator);
        navigator->setRouteTable(kv::RouteTable{{"/movies-screen", [](const kv::RouteSettings&) {
                                                     return std::make_unique<MoviesScreen>();
                                                 }}});
        window.show();
        navigator->setInitialRoute("/movies-screen");
        ASSERT_TRUE(spinUntil([&] { return screen() != nullptr; }));
    }

    MoviesProvider& movies() { return scope.scope().context().holder<MoviesProvider>(); }
    // Reads the first route, not the current one, so the screen stays reachable while a sheet
    // covers it. Null until the route exists and holds a MoviesScreen, which lets SetUp poll it.
    MoviesScreen* screen() const {
        kv::Route* route = navigator->routes().isEmpty() ? nullptr : navigator->routes().first();
        return route ? qobject_cast<MoviesScreen*>(route->content()) : nullptr;
    }
    // Null while no second route exists, while the top route is not a bottom sheet, or when it
    // holds another kind of sheet. That makes it fit for polling: the tests repeat it until the
    // pointer is there.
    template <typename Sheet>
    Sheet* openSheet() const {
        if (navigator->routes().size() < 2) return nullptr;
        auto* route = qobject_cast<kv::BottomSheetRoute*>(navigator->currentRoute());
        return route ? route->findChild<Sheet*>() : nullptr;
    }
    // Waits until only the screen's route is left. Called between two openings, it also keeps
    // openSheet from finding the previous sheet again.
    bool sheetClosed() const {
        return spinUntil([&] { return navigator->routes().size() == 1; });
    }
    // A change of sort, filter or search may leave the holder loading, so the tests wait here
    // before they read its state. Returns at once when nothing is loading.
    bool settled() {
        return spinUntil([&] { return !movies().isLoading(); });
    }
    // Uses EXPECT because googletest's ASSERT macros need a function returning void. The result
    // can therefore be null after a failure, and callers assert on it before use.
    FilterBottomSheetWidget* openFilters() {
        screen()->showFilterSheet();
        FilterBottomSheetWidget* sheet = nullptr;
        EXPECT_TRUE(
            spinUntil([&] { return (sheet = openSheet<FilterBottomSheetWidget>()) != nullptr; }));
        return sheet;
    }
    // Compares the label exactly, case included, so "Bongo" and "bongo" are two chips. Callers
    // look a chip up anew for each use instead of keeping the pointer, as the sheet's options can
    // change while it is open. A label not found is recorded as a failure and gives null.
    static kv::FilterChip* chip(FilterBottomSheetWidget* sheet, F key, const QString& label) {
        for (kv::FilterChip* c : sheet->chipsOf(key)) {
            if (c->text() == label) return c;
        }
        ADD_FAILURE() << "no chip " << label.toStdString();
        return nullptr;
    }

    // Members are destroyed in reverse order: the window goes first, taking the navigator and its
    // screens along as children, while the scope with the holders they use is still alive. Keep
    // the scope declared before the window.
    kv::test::ScreenScope scope;
    QWidget window;
    kv::Navigator* navigator = nullptr;
};

TEST_F(Sheets, EachSortOptionGivesItsKeyAndOrderAndClosesTheSheet) {
    struct Case {
        const char* row;
        CatalogueSortType sort;
        SortOrder order;
    };
    const Case cases[] = {
        {"newest", CatalogueSortType::newest, SortOrder::desc},
        {"popular", CatalogueSortType::popular, SortOrder::desc},
        {"price_low", CatalogueSortType::price, SortOrder::asc},
        {"price_high", CatalogueSortType::price, SortOrder::desc},
        {"alphabetical", CatalogueSortType::alphabetical, SortOrder::asc},
        {"rating", CatalogueSortType::rating, SortOrder::desc},
    };
    // Ties the table above to the sheet: an option added there fails here until it gets a case of
    // its own.
    ASSERT_EQ(SortBottomSheetWidget::options().size(), 6);
    for (const Case& c : cases) {
        QTest::mouseClick(screen()->sortButton(), Qt::LeftButton);
        SortBottomSheetWidget* sheet = nullptr;
        ASSERT_TRUE(
            spinUntil([&] { return (sheet = openSheet<SortBottomSheetWidget>()) != nullptr; }));
        EXPECT_EQ(sheet->layoutButton(), nullptr);  // the movies copy has no layout switch
        // Rows are found by object name, which is the option's key, so the test does not depend on
        // the visible label.
        auto* row = sheet->findChild<QPushButton*>(QString::fromLatin1(c.row));
        ASSERT_NE(row, nullptr) << c.row;
        QTest::mouseClick(row, Qt::LeftButton);
        ASSERT_TRUE(sheetClosed()) << c.row;
        ASSERT_TRUE(settled());
        EXPECT_EQ(movies().sortType(), c.sort) << c.row;
        // The step from price_low to price_high leaves the type at price; only this check shows
        // that the second click did anything.
        EXPECT_EQ(movies().sortOrder(), c.order) << c.row;
    }
    // The selected look needs key and order; the two price rows differ only in order.
    struct Look {
        std::optional<CatalogueSortType> sort;
        SortOrder order;
        QString selected;
    };
    // The last three match no row: alphabetical is offered in ascending order only, no sort is
    // chosen at all, and latest is not among the options. Each must give an empty key, not the
    // nearest row.
    const Look looks[] = {{CatalogueSortType::price, SortOrder::asc, "price_low"},
                          {CatalogueSortType::price, SortOrder::desc, "price_high"},
                          {CatalogueSortType::alphabetical, SortOrder::desc, ""},
                          {std::nullopt, SortOrder::desc, ""},
                          {CatalogueSortType::latest, SortOrder::desc, ""}};
    for (const Look& look : looks) {
        SortBottomSheetWidget sheet("Sort Movies", look.sort, look.order, {});
        EXPECT_EQ(sheet.selectedKey(), look.selected);
    }
}

// However short the window, the sort sheet stays within 70 % of it and scrolls: each row
// keeps its height, none overlaps another, and the last one, brought up by the wheel turned
// over the rows, takes a click.
TEST_F(Sheets, InShortWindowsTheSortSheetScrollsWithEveryRowWhole) {
    for (const int height : {900, 600, 480, 360}) {
        SCOPED_TRACE(height);
        window.resize(800, height);
        // The new height reaches the navigator through the window's layout, so the sheet is opened
        // only once it has arrived; otherwise its limit could be measured against the old height.
        ASSERT_TRUE(spinUntil([&] { return navigator->height() == height; }));
        QTest::mouseClick(screen()->sortButton(), Qt::LeftButton);
        SortBottomSheetWidget* sheet = nullptr;
        ASSERT_TRUE(
            spinUntil([&] { return (sheet = openSheet<SortBottomSheetWidget>()) != nullptr; }));
        spin(std::chrono::milliseconds(30));
        QWidget* surface =
            qobject_cast<kv::BottomSheetRoute*>(navigator->currentRoute())->surface();
        // For a height of 600 the limit is 420. At 360 it is about 252, less than the 312 that six
        // rows of 52 need, so there the rows cannot all fit and must scroll.
        EXPECT_LE(surface->height(), int(height * 0.7));
        const QList<QPushButton*> rows = sheet->rows();
        ASSERT_EQ(rows.size(), 6);
        // Positions are taken in the surface's coordinates, since a row's own y counts from its
        // parent and could not be compared with the surface's edges.
        const auto top = [&](QWidget* row) { return row->mapTo(surface, QPoint()).y(); };
        for (qsizetype i = 0; i < rows.size(); ++i) {
            EXPECT_GE(rows[i]->height(), 52) << i;
            if (i > 0) {
                EXPECT_GE(top(rows[i]), top(rows[i - 1]) + rows[i - 1]->height()) << i;
            }
        }
        // The whole rectangle must lie inside: a row cut by a single pixel counts as not shown.
        const auto shown = [&](QWidget* row) {
            return surface->rect().contains(QRect(row->mapTo(surface, QPoint()), row->size()));
        };
        // A turn down over the middle of the sheet, to whatever lies there.
        const auto wheelOverSheet = [&] {
            // The event goes to the deepest widget under the middle, as a real wheel would, and
            // has to find its way from there to whatever scrolls. The point is mapped into that
            // widget's coordinates, and -120 is one notch down.
            const QPoint middle = surface->rect().center();
            QWidget* under = surface->childAt(middle);
            QWidget* target = under ? under : surface;
            return kv::test::turnWheel(target, target->mapFrom(surface, middle), QPoint(0, -120));
        };
        // A tall window shows the whole sheet at its own height: nothing to scroll.
        if (height == 900) {
            EXPECT_TRUE(shown(rows.last()));
            EXPECT_EQ(surface->height(), sheet->sizeHint().height());
            EXPECT_FALSE(wheelOverSheet());
        } else if (height <= 480) {
            EXPECT_FALSE(shown(rows.last()));
        }
        // The bound of 20 turns makes a sheet that does not scroll fail at the next assertion
        // instead of looping forever. When the last row already shows, no turn is made.
        for (int turn = 0; turn < 20 && !shown(rows.last()); ++turn) EXPECT_TRUE(wheelOverSheet());
        ASSERT_TRUE(shown(rows.last()));
        QTest::mouseClick(rows.last(), Qt::LeftButton);
        ASSERT_TRUE(sheetClosed());
        ASSERT_TRUE(settled());
        EXPECT_EQ(movies().sortType(), CatalogueSortType::rating);
        // Clears the sort so that the next height cannot pass its rating check on the value left
        // by this one.
        movies().setSort(std::nullopt);
        ASSERT_TRUE(settled());
    }
}

TEST_F(Sheets, ALayoutSwitchCallsItsCallbackAndCloses) {
    int flips = 0;
    // Opened directly, with the layout switch asked for, because the sheet that the movies screen
    // opens has none.
    SortBottomSheetWidget::open(screen(), "Sort Series", std::nullopt, SortOrder::desc, {}, true,
                                [&] { ++flips; });
    SortBottomSheetWidget* sheet = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (sheet = openSheet<SortBottomSheetWidget>()) != nullptr; }));
    ASSERT_NE(sheet->layoutButton(), nullptr);
    EXPECT_EQ(sheet->layoutButton()->toolTip(), "Show as a list");
    QTest::mouseClick(sheet->layoutButton(), Qt::LeftButton);
    EXPECT_TRUE(sheetClosed());
    EXPECT_EQ(flips, 1);
}

TEST_F(Sheets, ApplyHandsOverTheWorkingMapWithEmptyListsAndFalseSwitches) {
    // The seed's three movies are all pg, so this filter gives the sheet something to start from
    // without shrinking the option lists.
    movies().setFilters({{F::contentRating, QVariantList{QVariant::fromValue(ContentRating::pg)}}});
    ASSERT_TRUE(settled());
    FilterBottomSheetWidget* sheet = openFilters();
    ASSERT_NE(sheet, nullptr);
    // Options come from the holder's (filtered) list, sorted by character code: lower case
    // last.
    EXPECT_EQ(sheet->genreOptions(), (QStringList{"Action", "Bongo", "Comedy", "drama"}));
    // Two movies share "DJ Mo", yet it appears once: the options are distinct values.
    EXPECT_EQ(sheet->djOptions(), (QStringList{"DJ Mo", "dj afro"}));
    EXPECT_TRUE(chip(sheet, F::contentRating, "pg")->isChecked());
    QStringList ratings;
    for (kv::FilterChip* c : sheet->chipsOf(F::contentRating)) ratings.append(c->text());
    EXPECT_EQ(ratings, (QStringList{"ge", "pg", "r16", "r18"}));

    // Traced through the working map: genre goes from [Comedy] to [Comedy, Action] to [Action],
    // contentRating from [pg] to an empty list, and isPopular from true to false. The keys stay
    // even where the value no longer filters anything.
    QTest::mouseClick(chip(sheet, F::genre, "Comedy"), Qt::LeftButton);
    QTest::mouseClick(chip(sheet, F::genre, "Action"), Qt::LeftButton);
    QTest::mouseClick(chip(sheet, F::genre, "Comedy"), Qt::LeftButton);  // cleared again
    QTest::mouseClick(chip(sheet, F::contentRating, "pg"), Qt::LeftButton);
    sheet->switchOf(F::isPopular)->click();
    sheet->switchOf(F::isPopular)->click();  // on, then off: false stays
    // The holder's own map is untouched until Apply.
    EXPECT_EQ(movies().filters().size(), 1);
    QTest::mouseClick(sheet->applyButton(), Qt::LeftButton);
    ASSERT_TRUE(sheetClosed());
    ASSERT_TRUE(settled());
    const FilterMap expected{{F::contentRating, QVariantList{}},
                             {F::genre, QVariantList{"Action"}},
                             {F::isPopular, false}};
    // Compares whole maps, so dropping a key instead of keeping its empty list or false would
    // fail.
    EXPECT_EQ(movies().filters(), expected);
    // No chips for the empty list or the false switch; "Action" shows.
    EXPECT_EQ(screen()->header()->filterRow()->chips().size(), 1);
}

// A message of the screen that arrives while the sheet is open sits above the sheet: the
// click on Apply Filters, delivered where the window shows it, reaches the button.
TEST_F(Sheets, ASnackBarLeavesApplyFiltersToTheClick) {
    auto* messenger = new kv::Messenger(&window);
    // With no animation the bar is at its final place at once, and the geometry below can be read
    // without waiting.
    messenger->setAnimationDuration(std::chrono::milliseconds(0));
    FilterBottomSheetWidget* sheet = openFilters();
    ASSERT_NE(sheet, nullptr);
    QTest::mouseClick(chip(sheet, F::genre, "Action"), Qt::LeftButton);
    kv::SnackBar bar;
    bar.message = QStringLiteral("Login successful!");
    bar.behavior = kv::SnackBarBehavior::floating;
    messenger->showSnackBar(bar, screen());
    QWidget* snack = messenger->currentSnackBar();
    ASSERT_NE(snack, nullptr);
    QPushButton* apply = sheet->applyButton();
    const QPoint point = apply->mapTo(&window, apply->rect().center());
    EXPECT_FALSE(snack->geometry().contains(point));
    EXPECT_LT(snack->geometry().bottom(), sheet->mapTo(&window, QPoint(0, 0)).y());
    // Sent to the native window, so Qt itself picks the widget at that point. A click sent
    // straight to the button would arrive even if the snack bar covered it.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, point);
    ASSERT_TRUE(sheetClosed());
    ASSERT_TRUE(settled());
    EXPECT_EQ(movies().filters().value(F::genre), QVariantList{"Action"});
    // Closed, the sheet leaves the bottom to the bar again.
    EXPECT_EQ(snack->geometry().bottom(), window.height() - 16 - 1);
}

TEST_F(Sheets, ResetClearsTheHolderAtOnceAndADragDownChangesNothing) {
    movies().setSearchText("o");
    movies().setSort(CatalogueSortType::rating);
    // The filter leaves only the first movie, whose genres are Comedy and drama. Both chips are
    // therefore on offer below, one checked and one free to click.
    movies().setFilters({{F::genre, QVariantList{"Comedy"}}});
    ASSERT_TRUE(settled());
    // A copy taken before the sheet opens, to compare with after the drag.
    const FilterMap before = movies().filters();

    FilterBottomSheetWidget* sheet = openFilters();
    ASSERT_NE(sheet, nullptr);
    QTest::mouseClick(chip(sheet, F::genre, "drama"), Qt::LeftButton);
    sheet->switchOf(F::isTrending)->click();
    auto* route = qobject_cast<kv::BottomSheetRoute*>(navigator->currentRoute());
    QWidget* surface = route->surface();
    // Starts in the middle, 20 pixels below the sheet's top edge, and moves down by 80 % of its
    // height: 400 pixels for a sheet 500 high. That is far enough to dismiss it rather than let it
    // spring back.
    const QPoint inside(surface->width() / 2, 20);
    kv::test::dragWith(surface, inside, inside + QPoint(0, surface->height() * 0.8));
    ASSERT_TRUE(sheetClosed());
    // Leaves time for a late change to reach the holder, which the comparison would otherwise
    // miss.
    spin(std::chrono::milliseconds(20));
    EXPECT_EQ(movies().filters(), before);
    EXPECT_EQ(movies().searchText(), "o");

    sheet = openFilters();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(chip(sheet, F::genre, "Comedy")->isChecked());
    EXPECT_FALSE(chip(sheet, F::genre, "drama")->isChecked());  // the copy was dropped
    // Apply is not pressed: reset acts on the holder by itself. It clears the filters and the
    // search text, while the sort set at the start survives, as the checks below show.
    QTest::mouseClick(sheet->resetButton(), Qt::LeftButton);
    ASSERT_TRUE(sheetClosed());
    ASSERT_TRUE(settled());
    EXPECT_TRUE(movies().filters().isEmpty());
    EXPECT_EQ(movies().searchText(), "");
    EXPECT_EQ(movies().sortType(), CatalogueSortType::rating);
}

TEST_F(Sheets, MetadataListsWinWhenNotEmptyAndTheWorkingCopySurvivesNotifies) {
    FilterBottomSheetWidget* sheet = openFilters();
    ASSERT_NE(sheet, nullptr);
    QTest::mouseClick(chip(sheet, F::genre, "Bongo"), Qt::LeftButton);
    AppMetadataProvider& metadata = scope.scope().context().holder<AppMetadataProvider>();
    // The lists change under an open sheet with a chip already picked. By character code B (66)
    // comes before Z (90) and b (98), which gives the order expected next.
    metadata.updateMetadata("movies", QStringList{"Zouk", "bongo", "Bongo"}, QStringList{"DJ Zed"},
                            std::nullopt, std::nullopt);
    EXPECT_EQ(sheet->genreOptions(), (QStringList{"Bongo", "Zouk", "bongo"}));
    // The metadata's own list keeps its order: only the copy is sorted.
    EXPECT_EQ(metadata.moviesMetadata().genres, (QStringList{"Zouk", "bongo", "Bongo"}));
    ASSERT_EQ(sheet->chipsOf(F::genre).size(), 3);
    EXPECT_TRUE(chip(sheet, F::genre, "Bongo")->isChecked());
    EXPECT_FALSE(chip(sheet, F::genre, "bongo")->isChecked());  // exact comparison
    EXPECT_EQ(sheet->djOptions(), QStringList{"DJ Zed"});
    // The pick made before the update is still in the working map, so new options rebuild the
    // chips without resetting the choice.
    EXPECT_EQ(sheet->workingFilters().value(F::genre).toList(), QVariantList{"Bongo"});
    navigator->pop();
    EXPECT_TRUE(sheetClosed());
}

TEST_F(Sheets, Snapshots) {
    const QString dir = QStringLiteral(KV_SNAPSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    // Set before either sheet opens, so that the pictures show selected chips, a switch that is on
    // and a highlighted sort row.
    movies().setFilters({{F::genre, QVariantList{"Comedy"}}, {F::isPopular, true}});
    movies().setSort(CatalogueSortType::price, SortOrder::desc);
    ASSERT_TRUE(settled());
    for (const bool dark : {false, true}) {
        // The theme is chosen before the sheets open, so both are built in it.
        kv::test::useTheme(dark);
        screen()->showFilterSheet();
        ASSERT_TRUE(spinUntil([&] { return openSheet<FilterBottomSheetWidget>() != nullptr; }));
        // Lets the opening animation end; an earlier grab could catch the sheet halfway up.
        spin(std::chrono::milliseconds(400));
        EXPECT_TRUE(window.grab().save(
            QStringLiteral("%1/filter-sheet-%2.png").arg(dir, dark ? "dark" : "light")));
        navigator->pop();
        ASSERT_TRUE(sheetClosed());
        screen()->showSortSheet();
        ASSERT_TRUE(spinUntil([&] { return openSheet<SortBottomSheetWidget>() != nullptr; }));
        spin(std::chrono::milliseconds(400));
        EXPECT_TRUE(window.grab().save(
            QStringLiteral("%1/sort-sheet-%2.png").arg(dir, dark ? "dark" : "light")));
        navigator->pop();
        ASSERT_TRUE(sheetClosed());
    }
    // The theme is shared by the whole process, so light is restored for the tests that run
    // afterwards.
    kv::test::useTheme(false);
}

}  // namespace
