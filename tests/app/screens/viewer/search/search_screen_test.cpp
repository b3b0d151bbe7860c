// The search screen over the real search holder, its three catalogue holders and boxes in a
// temporary folder: the debounce and what cancels it, the state shown, the suggestion and
// highlight tables, the replace race between two screens, the screen in a navigator (where the
// keyboard and the pointer go, and a window closed with a search open), and PNG snapshots.

#include "app/screens/viewer/search/search_screen.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>
#include <memory>

#include "app/constants/app_theme.h"
#include "app/providers/catalogue/search_provider.h"
#include "app/providers/posters/collections_provider.h"
#include "app/providers/posters/movies_provider.h"
#include "app/providers/posters/series_provider.h"
#include "app/screens/viewer/search/search_result_row.h"
#include "app/screens/viewer/search/search_text.h"
#include "app/services/box_service.h"
#include "app/widgets/grid/poster_grid_delegate.h"
#include "app/widgets/grid/poster_grid_view.h"
#include "platform/async/async.h"
#include "tests/app/support/sample_records.h"
#include "tests/app/support/screen_environments.h"
#include "tests/app/support/screen_scope.h"
#include "tests/app/support/test_window.h"
#include "tests/support/run_task.h"
#include "toolkit/ui/controls/text_field.h"
#include "toolkit/ui/navigation/page_route.h"
#include "toolkit/ui/overlays/bottom_sheet_route.h"
#include "toolkit/ui/theme/theme_manager.h"

using kv::test::runTask;
using kv::test::spin;
using kv::test::spinUntil;
using TitleRun = SearchText::Run;
using SearchText::SearchState;

namespace {

// Registered while the program starts, before the tests run, so its set-up comes ahead of them
// all. GoogleTest owns the environment and deletes it; the variable exists only to make the call
// happen.
[[maybe_unused]] auto* const gEnvironment =
    ::testing::AddGlobalTestEnvironment(new kv::test::AppThemeEnvironment);

// Two lines and more of a result row's width: its row elides it at the end of the second.
constexpr const char* kLongTitle =
    "Love in the time of the long rains: two selectors who fell in love over a summer of "
    "Nairobi nights, told in seven parts and an epilogue about love";

// Fills the boxes with a small catalogue and loads it into the three holders before each test. The
// search holder belongs to `scope` and not to a screen, so a test can still read the query after
// its screen has been destroyed.
class Search : public ::testing::Test {
protected:
    void SetUp() override {
        BoxService boxes(scope.boxes());
        QList<Movie> movies;
        for (const char* title :
             {"Love and LOVE", "dj afro action", "dj afro nights", "inception", kLongTitle}) {
            // The id comes from the list's size before the append, so the movies are m0 to m4.
            Movie m = kv::test::sampleMovie(QStringLiteral("m%1").arg(movies.size()));
            m.title = QString::fromUtf8(title);
            // Without a poster address there is no image for a row to load.
            m.posterUrl.clear();
            movies.append(m);
        }
        runTask(boxes.saveAll<Movie>(BoxService::kMoviesBox, movies,
                                     [](const Movie& m) { return m.id; }));
        Series s = kv::test::sampleSeries("s1");
        s.title = "dj afro the series";
        s.posterUrl.clear();
        runTask(boxes.saveAll<Series>(BoxService::kSeriesBox, {s},
                                      [](const Series& x) { return x.id; }));
        Collection c = kv::test::sampleCollection("c1");
        c.title = "love songs collection";
        c.posterUrls.clear();
        runTask(boxes.saveAll<Collection>(BoxService::kCollectionsBox, {c},
                                          [](const Collection& x) { return x.id; }));
        auto& context = scope.scope().context();
        // The holders read the boxes, so they are loaded only after the saves have finished;
        // loaded earlier, they would miss the titles the tests search for.
        runTask(context.holder<MoviesProvider>().loadFromCache());
        runTask(context.holder<SeriesProvider>().loadFromCache());
        runTask(context.holder<CollectionsProvider>().loadFromCache());
    }

    SearchProvider& search() { return scope.scope().context().holder<SearchProvider>(); }
    // The caller owns the screen, so resetting the pointer is how a test closes it.
    std::unique_ptr<SearchScreen> show() {
        auto screen = std::make_unique<SearchScreen>();
        screen->resize(700, 900);
        screen->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
        return screen;
    }
    // Waits until the debounce has run out and the search has been started. It returns true at
    // once when nothing is pending, so it is called after the typing; false means the wait timed
    // out.
    static bool settled(SearchScreen* screen) {
        return spinUntil([&] { return !screen->hasPendingSearch(); });
    }

    kv::test::ScreenScope scope;
};

// The search in a shown, active window, opened from a list of routes as the developer's list
// opens it: the list's entry holds the focus when the search is pushed.
class SearchInWindow : public Search {
protected:
    void open() {
        kv::RouteTable table{
            {QStringLiteral("/list"),
             [](const kv::RouteSettings&) {
                 auto list = std::make_unique<QWidget>();
                 auto* column = new QVBoxLayout(list.get());
                 auto* entry = new QPushButton(QStringLiteral("/search-screen"), list.get());
                 entry->setObjectName(QStringLiteral("entry"));
                 column->addWidget(entry);
                 return list;
             }},
            {QStringLiteral("/search-screen"),
             [](const kv::RouteSettings&) { return std::make_unique<SearchScreen>(); }},
        };
        // Serves the names missing from the table, such as a details page, with an empty page. It
        // keeps the settings, so `route()` can still tell which page was asked for.
        kv::RouteGenerator details = [](const kv::RouteSettings& settings) {
            return std::make_unique<kv::PageRoute>(
                [](const kv::RouteSettings&) { return std::make_unique<QWidget>(); }, settings);
        };
        w.openWindow(QSize(700, 900), std::move(table), QStringLiteral("/list"), {},
                     std::move(details));
        w.window->activateWindow();
        // A widget gets the keyboard focus only in an active window, so the window must be active
        // before the entry takes it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.window.get()));
        auto* entry = w.window->findChild<QPushButton*>(QStringLiteral("entry"));
        ASSERT_NE(entry, nullptr);
        // The entry must really hold the focus, or the test of typing at once could not show that
        // the search takes it over.
        entry->setFocus(Qt::MouseFocusReason);
        // The push is not awaited: the search has to stay open while the test goes on.
        kv::detach(QStringLiteral("search"),
                   w.navigator->pushNamed(QStringLiteral("/search-screen")));
        screen = w.top<SearchScreen>();
        ASSERT_NE(screen, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.window.get()));
    }
    [[nodiscard]] QString route() const {
        kv::Route* top = w.navigator->currentRoute();
        return top ? top->settings().name : QString();
    }
    // A click as the window delivers it, at `point` of `widget`.
    void click(QWidget* widget, QPoint point) {
        // The point is turned into window coordinates and sent to the native window, so Qt itself
        // picks the widget under it. A click sent straight to `widget` would reach it even if
        // something else covered it.
        const QPoint at = widget->mapTo(w.window.get(), point);
        QTest::mouseClick(w.window->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    }

    // A member of the derived class, so it is destroyed before the base's `scope`, and the screens
    // in it go while their holders still exist.
    kv::test::TestWindow w;
    // Turns null by itself when the navigator or the window deletes the screen.
    QPointer<SearchScreen> screen;
};

// A query finds a key inside it ("kenyan movies" finds "kenya") or one that it is part of ("piano"
// finds "amapiano"). Case is ignored and at most three suggestions are given. An empty text is
// part of any key, yet it must offer nothing.
TEST(SearchTexts, SuggestionTable) {
    const std::pair<const char*, QStringList> cases[] = {
        {"Gospel", {"gospel music", "christian"}},
        {"kenyan movies", {"kenya", "nairobi", "movies"}},  // four, cut to three
        {"mix", {}},                                        // a variant, not a key
        {"piano", {"amapiano mix", "piano"}},               // the key contains the query
        {"afrobeats bongo", {"afrobeats", "afro beats", "bongo flava"}},
        {"", {}},
    };
    for (const auto& [query, expected] : cases)
        EXPECT_EQ(SearchText::suggestionsFor(QString::fromUtf8(query)), expected) << query;
}

TEST(SearchTexts, HighlightTable) {
    // The title has 13 UTF-16 units and its lower-case form 14. "love" starts at 9 in the title
    // but at 10 in the lower-case text, so an offset found in the one cannot be used to cut the
    // other.
    const QString dotted = QStringLiteral("\u0130stanbul love");  // İ lower-cases to two units
    // Makes sure the lengths do differ here; if they were equal, the dotted cases would prove
    // nothing.
    ASSERT_NE(dotted.toLower().size(), dotted.size());
    struct Case {
        QString title;
        QString query;
        QList<TitleRun> runs;
    };
    // The runs keep the title's own spelling: the query "RAID" marks "Raid". In the last case the
    // two dotted letters move "dj" from 3 in the title to 5 in its lower-case form, so the shift
    // adds up with each such letter.
    const Case cases[] = {
        {"Love and LOVE", "love", {{"Love", true}, {" and ", false}, {"LOVE", true}}},
        {"inception", "", {{"inception", false}}},
        {"aaaa", "aa", {{"aa", true}, {"aa", true}}},  // matches do not overlap
        {"Night Raid", "RAID", {{"Night ", false}, {"Raid", true}}},
        {"none here", "xyz", {{"none here", false}}},
        {dotted, "love", {{QStringLiteral("\u0130stanbul "), false}, {"love", true}}},
        {QStringLiteral("\u0130\u0130 dj \u0130"),
         "dj",
         {{QStringLiteral("\u0130\u0130 "), false},
          {"dj", true},
          {QStringLiteral(" \u0130"), false}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SearchText::highlightRuns(c.title, c.query), c.runs)
            << c.title.toStdString() << " / " << c.query.toStdString();
        QString joined;
        for (const TitleRun& run : SearchText::highlightRuns(c.title, c.query)) joined += run.text;
        EXPECT_EQ(joined, c.title);  // the runs are the title, cut at character boundaries
    }
}

TEST(SearchTexts, TitlesTakeTwoLinesAndAreElidedAtTheEndOfTheSecond) {
    const QFont font = kv::currentTheme().textStyle(kv::TextRole::titleMedium).font();
    const QFontMetricsF metrics(font);
    const qreal width = 320;
    const QString ellipsis(QChar(0x2026));
    // Each face is one character held as a surrogate pair, so the text has 160 UTF-16 units and no
    // space to break at. Both the line break and the elision must then fall between characters.
    const QString faces = QString::fromUtf8("\xF0\x9F\x98\x80").repeated(80);  // no break
    struct Case {
        QString title;
        QString query;
        int lines;
        bool elided;
    };
    const Case cases[] = {
        {"inception", "", 1, false},
        {"Love and LOVE", "love", 1, false},
        {QString::fromUtf8(kLongTitle), "love", 2, true},
        {QString::fromUtf8(kLongTitle), "", 2, true},
        {faces, "", 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.left(20).toStdString());
        const QStringList lines = SearchResultRow::titleLines(c.title, c.query, font, width);
        // Asserted, because `last()` and `back()` below need at least one line.
        ASSERT_EQ(lines.size(), c.lines);
        EXPECT_EQ(lines.last().endsWith(ellipsis), c.elided);
        // The lines are the title's start, cut between characters, none wider than the row.
        QString shown = lines.join(QString());
        // The ellipsis is a single unit and not part of the title, so it is taken off before the
        // text is compared with the title's start.
        if (c.elided) shown.chop(1);
        EXPECT_TRUE(c.title.startsWith(shown));
        // A high surrogate at the end would mean that a character was cut in half.
        EXPECT_FALSE(shown.back().isHighSurrogate());
        // Widths are checked only without a query, since `metrics` measures the plain font alone.
        // Trimming leaves out the space at a line break, and half a pixel allows for rounding.
        if (c.query.isEmpty()) {
            for (const QString& line : lines)
                EXPECT_LE(metrics.horizontalAdvance(line.trimmed()), width + 0.5);
        }
        if (!c.elided) {
            // A title that fits must come back whole, including any space at a line break.
            EXPECT_EQ(lines.join(QString()), c.title);
        }
    }
}

TEST_F(Search, FastTypingRunsOneSearchForTheWholeText) {
    auto screen = show();
    EXPECT_EQ(screen->state(), SearchState::trending);
    QLineEdit* edit = screen->field()->lineEdit();
    QTest::keyClicks(edit, "dj");
    // Typing only starts the wait; no search has run yet.
    EXPECT_TRUE(screen->hasPendingSearch());
    QTest::keyClicks(edit, " a");  // within 300 ms of the first keys
    ASSERT_TRUE(settled(screen.get()));
    EXPECT_EQ(search().query(), "dj a");
    // Had the pause after "dj" started a search of its own, "dj" would be in this list too.
    EXPECT_EQ(search().recentSearches(), QStringList{"dj a"});  // one search ran
    EXPECT_EQ(screen->state(), SearchState::results);
    // "dj a" is found in "dj afro action", "dj afro nights" and the series "dj afro the series",
    // so the results mix movies and series.
    EXPECT_EQ(screen->resultsModel().rowCount(), 3);

    // Spaces only: no query, the popular searches again.
    edit->clear();
    QTest::keyClicks(edit, "   ");
    ASSERT_TRUE(settled(screen.get()));
    // The spaces are trimmed away, which leaves no query and brings the first state back.
    EXPECT_EQ(search().query(), "");
    EXPECT_EQ(screen->state(), SearchState::trending);
}

TEST_F(Search, ClearingOrSettingTheTextCancelsAPendingSearch) {
    auto screen = show();
    QLineEdit* edit = screen->field()->lineEdit();
    QTest::keyClicks(edit, "inception");
    ASSERT_TRUE(settled(screen.get()));
    // A finished search comes first, so that the test can tell a cleared query from one that was
    // never set.
    ASSERT_EQ(search().query(), "inception");

    // Leaves a search for "inceptionx" pending, which the clear button must cancel.
    QTest::keyClicks(edit, "x");
    ASSERT_TRUE(screen->hasPendingSearch());
    QTest::mouseClick(screen->clearButton(), Qt::LeftButton);
    EXPECT_FALSE(screen->hasPendingSearch());
    // Waits 200 ms longer than the debounce, so a timer that was still running would have fired by
    // now.
    spin(std::chrono::milliseconds(SearchScreen::kDebounceMs + 200));
    EXPECT_EQ(search().query(), "");  // the old search did not come back
    EXPECT_EQ(edit->text(), "");
    EXPECT_FALSE(search().recentSearches().contains("inceptionx"));

    // A suggestion replaces a pending search.
    QTest::keyClicks(edit, "zzz gospel");
    ASSERT_TRUE(settled(screen.get()));
    // No title contains "zzz gospel", so there are no results, but the text contains "gospel",
    // which has suggestions to offer.
    ASSERT_EQ(screen->state(), SearchState::empty);
    QStringList offered;
    for (QPushButton* button : screen->suggestionButtons()) offered.append(button->text());
    EXPECT_EQ(offered, (QStringList{"gospel music", "christian"}));
    QTest::keyClicks(edit, "q");
    ASSERT_TRUE(screen->hasPendingSearch());
    // The search for "zzz gospelq" has not run yet, so the buttons are still those of the search
    // before it.
    QTest::mouseClick(screen->suggestionButtons().first(), Qt::LeftButton);
    EXPECT_FALSE(screen->hasPendingSearch());
    // A suggestion searches at once, without the debounce, so the query is read straight after the
    // click.
    EXPECT_EQ(search().query(), "gospel music");
    EXPECT_EQ(edit->text(), "gospel music");
    // Past the debounce, the query must still be the suggestion and not the text typed before it.
    spin(std::chrono::milliseconds(SearchScreen::kDebounceMs + 200));
    EXPECT_EQ(search().query(), "gospel music");
}

TEST_F(Search, AClosingScreenClearsOnlyASearchItStarted) {
    auto first = show();
    // `searchNow` skips the debounce, so the query is set when it returns.
    first->searchNow("inception");
    ASSERT_EQ(search().query(), "inception");
    // The replacing screen searches before the replaced one is gone.
    auto second = show();
    second->searchNow("love");
    // Both screens share one search holder. The first screen's query has been replaced by "love",
    // so closing it must leave the holder alone; clearing without that check would empty the
    // second screen's results.
    first.reset();
    EXPECT_EQ(search().query(), "love");
    EXPECT_EQ(second->state(), SearchState::results);
    // This screen did start the current search, so closing it clears the query.
    second.reset();
    EXPECT_EQ(search().query(), "");

    // A pending search never runs after its screen has gone.
    auto third = show();
    QTest::keyClicks(third->field()->lineEdit(), "dj");
    // Destroys the screen while its search is still waiting, which must stop the timer as well.
    third.reset();
    spin(std::chrono::milliseconds(SearchScreen::kDebounceMs + 200));
    EXPECT_EQ(search().query(), "");
    EXPECT_FALSE(search().recentSearches().contains("dj"));
}

TEST_F(SearchInWindow, KeysTypedAtOnceGoIntoTheField) {
    open();
    // An ASSERT that fails inside `open()` leaves only `open()`, so the test has to stop here
    // itself before it uses `screen`.
    ASSERT_FALSE(HasFatalFailure());
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    // The focus has moved from the list's entry to the field without a click.
    EXPECT_EQ(focus, screen->field()->lineEdit());
    // Space is a letter here: it does not press the back arrow.
    QTest::keyClicks(focus, "dj afro");
    EXPECT_EQ(screen->field()->text(), QStringLiteral("dj afro"));
    EXPECT_EQ(route(), QStringLiteral("/search-screen"));
    ASSERT_TRUE(settled(screen));
    EXPECT_EQ(search().query(), QStringLiteral("dj afro"));
}

// Where a click on a result row lands: its ⋮ opens the quick actions, the rest its details.
TEST_F(SearchInWindow, TheMoreMarkOfARowOpensItsQuickActions) {
    // Clicks four points of the first row and closes what each one opened, so every case starts
    // from the same list.
    open();
    ASSERT_FALSE(HasFatalFailure());
    screen->searchNow(QStringLiteral("dj afro"));
    ASSERT_EQ(screen->state(), SearchState::results);
    PosterGridView* view = screen->resultsView();
    // Lets the results be laid out, since the rectangles below are read from the view.
    spin(std::chrono::milliseconds(50));
    const QModelIndex first = view->model()->index(0, 0);
    // The card is worked out from the row's rectangle in the view, so these points are in viewport
    // coordinates, as `click` is given the viewport.
    const QRectF card(view->gridDelegate()->cardRect(view->visualRect(first)));
    const QRectF mark = SearchResultRow::moreMarkRect(card);
    struct Case {
        const char* where;
        QPointF point;
        bool quickActions;
    };
    // The area that opens the quick actions is larger than the mark itself: 4 pixels beyond its
    // left edge still counts, 20 pixels does not.
    const Case cases[] = {
        {"the mark's centre", mark.center(), true},
        {"just beside the mark", mark.center() + QPointF(-mark.width() / 2 - 4, 10), true},
        {"the title", QPointF(card.left() + 140, card.top() + 40), false},
        {"left of the mark's area", QPointF(mark.left() - 20, mark.center().y()), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        click(view->viewport(), c.point.toPoint());
        spin(std::chrono::milliseconds(20));
        if (c.quickActions) {
            // The cast gives null for a page route, so a click that opened the details instead
            // fails here, and the message names the route on top.
            auto* sheet = qobject_cast<kv::BottomSheetRoute*>(w.navigator->currentRoute());
            ASSERT_NE(sheet, nullptr) << "the top is " << route().toStdString();
            EXPECT_NE(sheet->findChild<QPushButton*>(QStringLiteral("Download")), nullptr);
            w.navigator->pop();
        } else {
            // The first result is a movie, and this name is not in the table, so the page comes
            // from the generator in `open()`.
            EXPECT_EQ(route(), QStringLiteral("/movie-details-screen"));
            w.navigator->pop();
        }
        spin(std::chrono::milliseconds(20));
        // The next click needs the search on top again; without this, one failure would spoil all
        // the cases after it.
        ASSERT_EQ(route(), QStringLiteral("/search-screen"));
    }
}

TEST_F(SearchInWindow, AWindowClosedWithASearchOpenEndsCleanly) {
    open();
    ASSERT_FALSE(HasFatalFailure());
    screen->searchNow(QStringLiteral("dj"));
    ASSERT_EQ(screen->state(), SearchState::results);
    // Destroys the window with the navigator and the search page in it, while the holders live on
    // in `scope`.
    w.window.reset();
    // The pointer turns null only when the screen is deleted, so this shows that it went with its
    // window.
    EXPECT_EQ(screen, nullptr);
    EXPECT_EQ(search().query(), QStringLiteral(""));  // the closing screen cleared its search
    // Runs the event loop once more, so anything the closed screen left queued has its chance to
    // run within this test.
    spin(std::chrono::milliseconds(50));
}

TEST_F(Search, Snapshots) {
    const QString dir = QStringLiteral(KV_SNAPSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    // Writes four pictures, the results and the empty state in light and in dark, for example
    // search-results-light.png and search-empty-dark.png.
    for (const bool dark : {false, true}) {
        kv::ThemeManager::instance().setMode(dark ? kv::ThemeMode::dark : kv::ThemeMode::light);
        kv::ThemeManager::instance().applyNow();
        // A new screen for each theme, made after the mode has been applied, so it is built with
        // that theme's colours.
        auto screen = show();
        screen->setAutoFillBackground(true);
        screen->searchNow("love");
        ASSERT_EQ(screen->state(), SearchState::results);
        spin(std::chrono::milliseconds(300));
        EXPECT_TRUE(screen->grab().save(
            QStringLiteral("%1/search-results-%2.png").arg(dir, dark ? "dark" : "light")));
        screen->searchNow("zzz gospel");
        spin(std::chrono::milliseconds(100));
        EXPECT_TRUE(screen->grab().save(
            QStringLiteral("%1/search-empty-%2.png").arg(dir, dark ? "dark" : "light")));
    }
    // The theme manager is shared by the whole process, so the light mode is put back for the
    // tests that run after this one.
    kv::ThemeManager::instance().setMode(kv::ThemeMode::light);
    kv::ThemeManager::instance().applyNow();
}

}  // namespace
