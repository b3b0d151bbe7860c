// Browsing: the four tabs, a grid scrolled by the wheel, the filter sheet and its chip row,
// the sort sheet in short windows, and a grid's search kept in step across tabs.

#include <QAbstractButton>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

#include "app/models/posters/movie.h"
#include "app/widgets/grid/poster_grid_view.h"
#include "tests/journeys/support/journey.h"
#include "toolkit/ui/lists/card_strip.h"

namespace kv::journey {

namespace {

const PosterGridModel<Movie>* movieModel(QWidget* grid) {
    auto* view = qobject_cast<QAbstractItemView*>(grid);
    return view ? dynamic_cast<const PosterGridModel<Movie>*>(view->model()) : nullptr;
}

int stripCount(QWidget* row) {
    auto* strip = row ? row->findChild<kv::CardStrip*>() : nullptr;
    return strip && strip->model() ? strip->model()->rowCount() : -1;
}

}  // namespace

TEST_F(Journey, Browse) {
    launch();
    reachLogin();
    signIn(viewer);
    QWidget* trending = waitFor(QStringLiteral("trendingRow"), 60s);
    ASSERT_TRUE(waitUntil([&] { return stripCount(trending) > 0; }, 60s));
    const int trendingCount = stripCount(trending);
    settle(1s);
    snap(QStringLiteral("home"));

    for (const QString& tab :
         {QStringLiteral("Series"), QStringLiteral("Collections"), QStringLiteral("Movies")}) {
        openTab(tab);
        ASSERT_TRUE(waitFor(QStringLiteral("posterGrid")));
        settle(800ms);
        snap(tab.toLower());
    }

    // The movies grid scrolled by the wheel.
    auto* grid = qobject_cast<QAbstractItemView*>(waitFor(QStringLiteral("posterGrid")));
    ASSERT_TRUE(grid);
    ASSERT_TRUE(waitUntil([&] { return movieModel(grid) && movieModel(grid)->itemCount() == 24; }));
    const int before = grid->verticalScrollBar()->value();
    for (int i = 0; i < 4; ++i) wheel(grid->viewport(), -1);
    EXPECT_GT(grid->verticalScrollBar()->value(), before) << "the wheel did not scroll the grid";
    snap(QStringLiteral("movies-scrolled"));

    // One genre chosen and applied narrows the grid to it.
    click(QStringLiteral("filterButton"));
    ASSERT_TRUE(waitFor(QStringLiteral("applyFilters")));
    snap(QStringLiteral("filter-sheet"));
    const QString genre = movieModel(grid)->at(0).genres.value(0);
    ASSERT_FALSE(genre.isEmpty());
    clickButton(genre);
    snap(QStringLiteral("filter-genre-chosen"));
    click(QStringLiteral("applyFilters"));
    ASSERT_TRUE(waitUntil([&] { return !find(QStringLiteral("applyFilters")); }));
    ASSERT_TRUE(waitUntil([&] { return movieModel(grid)->itemCount() < 24; }));
    for (const Movie& movie : movieModel(grid)->items())
        EXPECT_TRUE(movie.genres.contains(genre)) << movie.title.toStdString();
    snap(QStringLiteral("filtered"));

    // Many more genres: the chip row overflows and a plain wheel brings "Clear All" in.
    click(QStringLiteral("filterButton"));
    ASSERT_TRUE(waitFor(QStringLiteral("applyFilters")));
    for (const char* more : {"Action", "Comedy", "Drama", "Horror", "Thriller", "Romance", "Sci-Fi",
                             "Animation", "Adventure", "Crime", "Documentary", "Family"}) {
        // The sheet offers the genres the catalogue holds.
        if (genre == QLatin1String(more) || !button(QString::fromLatin1(more))) continue;
        clickButton(QString::fromLatin1(more));
    }
    click(QStringLiteral("applyFilters"));
    ASSERT_TRUE(waitUntil([&] { return !find(QStringLiteral("applyFilters")); }));
    QWidget* clearAll = waitFor(QStringLiteral("clearAllFilters"));
    ASSERT_TRUE(clearAll);
    snap(QStringLiteral("chips-overflowing"));
    QWidget* strip = waitFor(QStringLiteral("activeFilterStrip"));
    auto* chipsArea = qobject_cast<QScrollArea*>(strip->parentWidget()->parentWidget());
    ASSERT_TRUE(chipsArea);
    EXPECT_TRUE(chipsArea->horizontalScrollBar()->isVisible())
        << "an overflowing chip row shows its scroll bar";
    for (int i = 0; i < 40 && !wheelUntilVisible(clearAll); ++i) {
        wheel(chipsArea->viewport(), -1);
    }
    ASSERT_TRUE(wheelUntilVisible(clearAll)) << "the wheel never reached Clear All";
    snap(QStringLiteral("chips-scrolled"));
    click(clearAll);
    ASSERT_TRUE(waitUntil([&] { return movieModel(grid)->itemCount() == 24; }));
    snap(QStringLiteral("filters-cleared"));

    // The sort sheet in short windows: every row whole, apart and clickable.
    for (const QSize size : {QSize(800, 600), QSize(800, 480)}) {
        resizeWindow(size);
        click(QStringLiteral("sortButton"));
        ASSERT_TRUE(waitFor(QStringLiteral("sheetHandle")));
        settle(400ms);
        snap(QStringLiteral("sort-sheet-%1").arg(size.height()));
        QWidget* sheet = find(QStringLiteral("sheetHandle"))->parentWidget();
        QList<QAbstractButton*> rows;
        for (QAbstractButton* row : sheet->findChildren<QAbstractButton*>())
            if (row->isVisible() && row->minimumHeight() >= 52) rows.append(row);
        ASSERT_GE(rows.size(), 4);
        for (int i = 0; i < rows.size(); ++i) {
            EXPECT_GE(rows[i]->height(), 52) << rows[i]->text().toStdString() << " is squeezed";
            for (int j = i + 1; j < rows.size(); ++j) {
                const QRect a(rows[i]->mapTo(window(), QPoint(0, 0)), rows[i]->size());
                const QRect b(rows[j]->mapTo(window(), QPoint(0, 0)), rows[j]->size());
                EXPECT_FALSE(a.intersects(b)) << rows[i]->text().toStdString() << " overlaps "
                                              << rows[j]->text().toStdString();
            }
        }
        // The last row, scrolled to when it is out of sight, is clicked; the sheet closes.
        click(rows.last());
        ASSERT_TRUE(waitUntil([&] { return !find(QStringLiteral("sheetHandle")); }));
    }
    resizeWindow(QSize(1280, 720));

    // A grid search survives a trip to another tab: text and list agree, home is whole.
    // The title's last word: the first is "The" in most of the sample titles.
    const QString word = movieModel(grid)->at(0).title.section(u' ', -1);
    typeInto(waitFor(QStringLiteral("catalogueSearch")), word);
    ASSERT_TRUE(waitUntil([&] { return movieModel(grid)->itemCount() < 24; }, 10s));
    snap(QStringLiteral("searched"));
    openTab(QStringLiteral("Home"));
    trending = waitFor(QStringLiteral("trendingRow"));
    ASSERT_TRUE(waitUntil([&] { return stripCount(trending) == trendingCount; }, 5s))
        << "home's trending row holds " << stripCount(trending) << " of " << trendingCount;
    snap(QStringLiteral("home-after-search"));
    openTab(QStringLiteral("Movies"));
    grid = qobject_cast<QAbstractItemView*>(waitFor(QStringLiteral("posterGrid")));
    QWidget* fieldBox = waitFor(QStringLiteral("catalogueSearch"));
    auto* field = fieldBox ? fieldBox->findChild<QLineEdit*>() : nullptr;
    ASSERT_TRUE(grid && field);
    settle(500ms);
    snap(QStringLiteral("movies-again"));
    if (field->text().isEmpty()) {
        EXPECT_EQ(movieModel(grid)->itemCount(), 24) << "an empty field over a searched list";
    } else {
        EXPECT_EQ(field->text(), word);
        for (const Movie& movie : movieModel(grid)->items())
            EXPECT_TRUE(movie.title.contains(word, Qt::CaseInsensitive));
    }
}

}  // namespace kv::journey
