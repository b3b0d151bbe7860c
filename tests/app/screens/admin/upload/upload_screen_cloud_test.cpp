// The upload dashboard against the Authentication emulator and devcloud: a dj's catalogue
// synced into the boxes, with a title of the dj's own published through the holder; the
// cards and statistics, the single-flight refresh, the load without a user, the layouts by
// width, the search per tab, the card actions, the action sheet's routes and the filter
// sheet, through the app's own route table.

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QSemaphore>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QtConcurrent>

#include "app/constants/app_theme.h"
#include "app/core/layout/responsive_layout.h"
#include "app/gates/admin_gate.h"
#include "app/providers/catalogue/app_metadata_provider.h"
#include "app/providers/posters/collections_provider.h"
#include "app/providers/posters/movies_provider.h"
#include "app/providers/posters/series_provider.h"
#include "app/providers/user/user_provider.h"
#include "app/screens/admin/collection_upload/collection_upload_screen.h"
#include "app/screens/admin/movie_upload/movie_upload_screen.h"
#include "app/screens/admin/series_upload/series_upload_screen.h"
#include "app/screens/admin/upload/empty_uploads_widget.h"
#include "app/screens/admin/upload/upload_action_sheet_widget.h"
#include "app/screens/admin/upload/upload_body.h"
#include "app/screens/admin/upload/upload_card_view.h"
#include "app/screens/admin/upload/upload_figures.h"
#include "app/screens/admin/upload/upload_filter_button.h"
#include "app/screens/admin/upload/upload_filter_widget.h"
#include "app/screens/admin/upload/upload_screen.h"
#include "app/screens/admin/upload/upload_stats_widget.h"
#include "app/services/box_service.h"
#include "app/widgets/posters/delegate_image_source.h"
#include "platform/async/async.h"
#include "tests/app/screens/app/auth_screen_fixture.h"
#include "tests/app/support/public_bucket.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"
#include "tests/toolkit/ui/ui_fixture.h"
#include "toolkit/ui/controls/button.h"
#include "toolkit/ui/controls/chips.h"
#include "toolkit/ui/controls/text_field.h"
#include "toolkit/ui/controls/toggle_switch.h"
#include "toolkit/ui/navigation/page_route.h"
#include "toolkit/ui/navigation/route.h"
#include "toolkit/ui/theme/theme_manager.h"

using kv::test::LogCapture;
using kv::test::runTask;
using kv::test::spinUntil;

namespace {

// Limit for the steps that wait on the emulator, the cloud or a full load; shorter waits use the
// helper's default.
constexpr auto kLong = std::chrono::seconds(30);

// Shared ground for the dashboard tests: it seeds the cloud, signs an uploader in, opens the
// screen through its route and reads what the screen shows. The usual order is signInUploader,
// then openUploads, because the dashboard loads from boxes that the sign-in step has filled.
class Uploads : public kv::test::AuthScreenFixture {
protected:
    void SetUp() override {
        AuthScreenFixture::SetUp();
        // A failed ASSERT in the base only returns from the base's own SetUp, so the failure has
        // to be checked here before the cloud is used.
        if (HasFatalFailure()) return;
        // Seven movies, two series and no collections, which is why the tests below expect 8
        // movies once the uploader's own is added, 2 series and an empty collections tab.
        ASSERT_EQ(admin("POST", "/seed", kv::test::catalogueSeed(7, 2, 0, false)).status, 200);
    }

    // A signed-in dj whose record the user holder holds, with the seeded catalogue synced
    // into the boxes and one movie of the dj's own published through the movies holder.
    void signInUploader() {
        // The steps build on each other: the role is set before syncUser so that the record the
        // holder fetches already carries it, and the library sync comes before the upload so that
        // the own movie joins a filled box.
        const kv::firebase::AuthUser user = signUpUser(QStringLiteral("uploads"), "Uploader");
        ASSERT_EQ(admin("POST", QStringLiteral("/users/") + user.uid, {{"role", "dj"}}).status,
                  200);
        ASSERT_TRUE(runTask(scope->get<UserProvider>().syncUser(user.uid)).has_value());
        runTask(sync->performLibrarySync(scope->get<AppMetadataProvider>()), kLong);
        Movie own;
        own.id = QStringLiteral("own-movie-1");
        own.title = QStringLiteral("my very own upload");
        own.uploaderId = user.uid;
        own.genres = {QStringLiteral("Drama")};
        // A draft with 2 purchases at 50: it adds 40 views and 100 of revenue to the figures but
        // nothing to the published count.
        own.status = PosterStatus::draft;
        own.views = 40;
        own.purchases = 2;
        own.price = 50;
        own.createdAt = QDateTime::currentDateTime().addDays(-2);
        runTask(scope->get<MoviesProvider>().uploadMovie(own), kLong);
        // Set last, so uid stays empty in a test that does not sign in or whose sign-in failed on
        // the way.
        uid = user.uid;
    }
    void openUploads(QSize size = QSize(420, 860)) {
        openWithAppRoutes(QStringLiteral("/admin-upload-screen"), size);
        // The load runs asynchronously after the route is shown; without this wait a test would
        // read the lists before they are filled. A failed ASSERT here ends this helper, not the
        // test that called it.
        ASSERT_TRUE(spinUntil([&] { return loaded(); }, kLong));
    }
    UploadScreen* dashboard() const { return top<UploadScreen>(); }
    // The dashboard is null while another screen is on top, so the null check comes first and the
    // wait simply goes on.
    bool loaded() const { return dashboard() && !dashboard()->isLoading(); }
    UploadBody* body() const { return dashboard() ? dashboard()->body() : nullptr; }
    // The cards the active layout paints.
    QList<UploadCardModel> shownCards() const {
        QList<UploadCardModel> out;
        if (!body()) return out;
        // A cell without a value is the place of the statistics panel, so it is skipped and the
        // result holds cards only, in the order of the rows.
        for (const UploadCell& cell : body()->cardView()->cells().items())
            if (cell) out.append(*cell);
        return out;
    }
    QString stat(const char* key) const {
        auto* panel = body() ? qobject_cast<UploadStatsWidget*>(body()->statsPanel()) : nullptr;
        // Without a panel the text is one that no figure equals, so a comparison fails with a
        // readable message instead of a crash.
        return panel ? panel->valueText(QString::fromLatin1(key)) : QStringLiteral("(none)");
    }
    template <typename T>
    T* overlay() const {
        // Null means that no such widget is in the window, so the same call serves to wait for a
        // sheet to open and for it to be gone.
        return window ? window->findChild<T*>() : nullptr;
    }
    QString routeName() const { return navigator->currentRoute()->settings().name; }

    QString uid;
};

// The movies box as the sync and the upload wrote it.
QList<Movie> boxMovies(kv::BoxStore& store) {
    // Reads the box directly, past the holder's search and filters, so the result can serve as an
    // independent expectation.
    return runTask(BoxService(store).getAll<Movie>(QString::fromLatin1(BoxService::kMoviesBox)));
}

// The figures cover the holder's whole list while the small layout shows just its first five
// titles. The duplicate separates the two ways of counting: uploads go by distinct id, the sums by
// entry.
TEST_F(Uploads, EightTitlesGiveFiveCardsAndStatisticsOverAllOfThemADuplicateIdCountedOnce) {
    signInUploader();
    // A second entry for a seeded title, under a key of its own.
    QList<Movie> movies = boxMovies(store());
    // Seven seeded movies and the uploader's own.
    ASSERT_EQ(movies.size(), 8);
    const Movie duplicate = movies.first();
    // The key function gives the copy the key "dup"; saved under its own id it would replace the
    // entry it copies and the box would still hold eight. This has to happen before the dashboard
    // opens, since opening is what loads the box.
    runTask(BoxService(store()).saveAll<Movie>(QString::fromLatin1(BoxService::kMoviesBox),
                                               {duplicate},
                                               [](const Movie&) { return QStringLiteral("dup"); }));
    // Keeps the local list equal to the box, so that the sums worked out below include the
    // duplicate twice, as the panel's do.
    movies.append(duplicate);
    openUploads();

    EXPECT_EQ(body()->form(), UploadBody::Form::small);
    const QList<UploadCardModel> cards = shownCards();
    ASSERT_EQ(cards.size(), 5);
    // The first row is the statistics panel.
    EXPECT_FALSE(body()->cardView()->cells().at(0).has_value());
    EXPECT_EQ(body()->cardView()->header(), body()->statsPanel());
    const MoviesProvider& holder = scope->get<MoviesProvider>();
    ASSERT_EQ(holder.items().size(), 9);
    // The cards follow the holder's order, so card i has to be item i.
    for (qsizetype i = 0; i < cards.size(); ++i) EXPECT_EQ(cards[i].id, holder.items()[i].id);
    bool ownListed = false;
    // Looked up in the holder's list, as the own movie need not be among the five cards shown.
    for (const Movie& movie : holder.items()) ownListed |= movie.uploaderId == uid;
    EXPECT_TRUE(ownListed);

    qint64 published = 0, views = 0, revenue = 0;
    for (const Movie& movie : movies) {
        // The comparison adds 1 or 0. Published has no check for distinct ids, so a public
        // duplicate counts twice here.
        published += movie.status == PosterStatus::Public;
        views += movie.views;
        revenue += movie.purchases * movie.price;
    }
    // The cards come in once; a pass that shows the same titles again does not replay it.
    UploadCardView* view = body()->cardView();
    // The first entrance has to be over before the next pass; otherwise the check below could see
    // the tail of that animation and take it for a replay.
    ASSERT_TRUE(spinUntil([&] { return !view->isAnimating(); }));
    // An empty search keeps every title, so the pass it starts ends with the same list.
    scope->get<MoviesProvider>().setSearchText(QString());
    ASSERT_TRUE(spinUntil([&] { return !scope->get<MoviesProvider>().isLoading(); }));
    EXPECT_FALSE(body()->cardView()->isAnimating());

    auto* panel = qobject_cast<UploadStatsWidget*>(body()->statsPanel());
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->heading(), "Movies Overview");
    // The holder has nine items, but two share an id, which leaves eight uploads.
    EXPECT_EQ(stat("totalUploads"), "8");
    EXPECT_EQ(stat("published"), QString::number(published));
    EXPECT_EQ(stat("totalViews"), UploadFigures::compactCount(views));
    EXPECT_EQ(stat("totalRevenue"), "KES " + UploadFigures::compactCount(revenue));
}

// Three requests overlap: the button's refresh, a second call and a pull. All are started while
// the first is held up, and the log and the messages then show that one load served them.
TEST_F(Uploads, TwoRefreshesAtOnceRunOneLoadAndShowOneMessage) {
    signInUploader();
    openUploads();
    // Drops whatever was shown while the screen opened, so that the count below covers the
    // refreshes alone.
    shownBars.clear();
    // The movies' filter pass waits on a gate, so the first refresh is still running when
    // the second and the pull come.
    QSemaphore gate;
    // The replacement runs the real filter, but on a pool thread that first waits for the gate;
    // the interface thread stays free to take the other requests. The gate is captured by
    // reference and so must outlive every pass still running, while the parameters are moved into
    // the job and need no such care.
    scope->get<MoviesProvider>().setWorkerRunner([&gate](FilterParams<Movie> params) {
        return QtConcurrent::run([&gate, params = std::move(params)] {
            gate.acquire();
            return performUniversalFilter(params);
        });
    });
    LogCapture log;
    // Started without waiting for the result: runTask would wait for a refresh that cannot finish
    // until the gate opens further down.
    kv::detach(QStringLiteral("first"), dashboard()->handleRefresh());
    EXPECT_TRUE(dashboard()->isRefreshing());
    EXPECT_FALSE(dashboard()->refreshButton()->isEnabled());
    kv::detach(QStringLiteral("second"), dashboard()->handleRefresh());
    // A pull while the button's refresh runs is the same refresh.
    kv::detach(QStringLiteral("pull"), body()->refreshArea()->refresh());
    // Gives a wrongly independent refresh time to finish or to show its message before the state
    // is checked.
    kv::test::spin(std::chrono::milliseconds(100));
    EXPECT_TRUE(dashboard()->isRefreshing());
    EXPECT_TRUE(shownBars.isEmpty());
    // Each pass takes one permit; a hundred leaves plenty for later passes, so none of them stays
    // blocked.
    gate.release(100);
    ASSERT_TRUE(spinUntil([&] { return !dashboard()->isRefreshing(); }, kLong));
    // A second message or load could arrive after the flag has dropped, so the counts are taken a
    // little later.
    kv::test::spin(std::chrono::milliseconds(200));
    // The log line stands for one read of a box, so a count of 1 per box means that the three
    // requests caused a single load.
    EXPECT_EQ(log.count(QStringLiteral("📦 Loading moviesBox from cache...")), 1);
    EXPECT_EQ(log.count(QStringLiteral("📦 Loading seriesBox from cache...")), 1);
    EXPECT_EQ(shownBars.count(QStringLiteral("Uploads refreshed")), 1);
    EXPECT_TRUE(dashboard()->refreshButton()->isEnabled());
    EXPECT_EQ(shownCards().size(), 5);
}

// No sign-in comes first, so the load stops at the missing user. It still ends, which lets
// openUploads return.
TEST_F(Uploads, WithoutAUserNothingLoadsAndARefreshReportsTheErrorNotASuccess) {
    LogCapture log;
    openUploads();
    // The message list is not cleared beforehand, as the message from opening the screen is itself
    // what is checked.
    EXPECT_EQ(shownBars, QStringList{"User not authenticated"});
    EXPECT_FALSE(log.contains(QStringLiteral("📦 Loading")));
    runTask(dashboard()->handleRefresh(), kLong);
    // The refresh adds the same error once more, and the exact comparison rules out a success
    // message beside it.
    EXPECT_EQ(shownBars, (QStringList{"User not authenticated", "User not authenticated"}));
    EXPECT_FALSE(log.contains(QStringLiteral("📦 Loading")));
    // The lists are shown as the holders have them: empty, with zero figures.
    EXPECT_TRUE(body()->showsEmptyPanel());
    EXPECT_EQ(stat("totalUploads"), "0");
    EXPECT_EQ(stat("totalRevenue"), "KES 0");
}

// Each row of the table sits at or near a boundary. Below 600 there is one column, from 600 two
// and at 1200 three. The form is not a matter of window width alone: 800 by 600 is large, while
// the wider but upright 1199 by 1300 is medium.
TEST_F(Uploads, TheLayoutsFollowTheBodysWidthAndTheGridsColumnsTheWindows) {
    signInUploader();
    struct Case {
        QSize size;
        UploadBody::Form form;
        int columns;
        bool titleShown;
        const char* fab;
    };
    const Case cases[] = {
        {QSize(599, 860), UploadBody::Form::small, 1, false, "Upload"},
        {QSize(600, 860), UploadBody::Form::medium, 2, true, "Upload Content"},
        {QSize(779, 600), UploadBody::Form::medium, 2, true, "Upload Content"},
        {QSize(800, 600), UploadBody::Form::large, 2, true, "Upload Content"},
        {QSize(1199, 1300), UploadBody::Form::medium, 2, true, "Upload Content"},
        {QSize(1200, 900), UploadBody::Form::large, 3, true, "Upload Content"},
    };
    for (const Case& c : cases) {
        // Adds the window size to the message of a failure, since the same checks run for every
        // case.
        SCOPED_TRACE(
            QStringLiteral("%1x%2").arg(c.size.width()).arg(c.size.height()).toStdString());
        openUploads(c.size);
        ASSERT_TRUE(body());
        EXPECT_EQ(body()->form(), c.form);
        EXPECT_EQ(body()->cardView()->columns(), c.columns);
        EXPECT_EQ(dashboard()->titleLabel()->isVisible(), c.titleShown);
        EXPECT_EQ(dashboard()->uploadButton()->label(), c.fab);
        // Scaled in at the bottom right corner, 16 pixels in.
        kv::Button* fab = dashboard()->uploadButton();
        // The button grows into place, so its geometry is final only once it has its full height
        // of 48.
        ASSERT_TRUE(spinUntil([&] { return fab->isVisible() && fab->height() == 48; }));
        // QRect::right() is left + width - 1, so a margin of 16 puts the edge at width - 17: in a
        // window 600 wide the last pixel column is 583. The bottom edge works the same way.
        EXPECT_EQ(fab->geometry().right(), dashboard()->width() - 17);
        EXPECT_EQ(fab->geometry().bottom(), dashboard()->height() - 17);
        // Compares two conditions: the field is exactly 300 wide when the title is shown and some
        // other width when it is not.
        EXPECT_EQ(dashboard()->searchField()->width() == 300, c.titleShown);
        if (c.form == UploadBody::Form::large) {
            // The statistics stand in their own column beside a grid of cards only.
            EXPECT_EQ(body()->cardView()->header(), nullptr);
            EXPECT_EQ(body()->statsPanel()->parentWidget()->width(), UploadBody::kStatsColumnWidth);
            // Through another tab and the empty page and back, the column holds one panel.
            for (int tab : {1, 2, 0}) dashboard()->setActiveTab(tab);
            ASSERT_TRUE(spinUntil([&] { return !body()->showsEmptyPanel(); }));
            EXPECT_EQ(
                body()->statsPanel()->parentWidget()->findChildren<UploadStatsWidget*>().size(), 1);
        }
        // The columns are the cells that share the first row, the header's cell among them.
        UploadCardView* view = body()->cardView();
        // Cells in one row share their top edge. With two columns cell 1 must be level with cell 0
        // and cell 2 below it; with one column the first check compares cell 0 with itself and the
        // second does the work.
        const auto top = [&](int row) { return view->visualRect(view->cells().index(row)).top(); };
        EXPECT_EQ(top(c.columns - 1), top(0));
        EXPECT_GT(top(c.columns), top(0));
        // Every card of a row is as wide as the others, the cells 0.65 as wide as high.
        const QRect first = body()->cardView()->cardRect(c.form == UploadBody::Form::large ? 0 : 1);
        // The small form has no fixed ratio to meet and is compared with its own value. For the
        // grids the tolerance of 0.01 absorbs the rounding to whole pixels.
        EXPECT_NEAR(double(first.width()) / first.height(),
                    c.form == UploadBody::Form::small ? first.width() / double(first.height())
                                                      : UploadCardView::kCellRatio,
                    0.01);
    }
}

// Search text and filters live in each tab's holder, while the dashboard has one field for all
// tabs. A change of tab clears the field and the text of the holder it moves to, and leaves the
// holder it came from and all filters alone.
TEST_F(Uploads, ATabChangeEmptiesTheSearchOfTheNewTabsHolderOnly) {
    signInUploader();
    openUploads(QSize(900, 900));
    MoviesProvider& movies = scope->get<MoviesProvider>();
    SeriesProvider& series = scope->get<SeriesProvider>();
    const QString title = movies.items().first().title;
    kv::test::typeInto(dashboard()->searchField(), title.left(6));
    // The holder keeps the search in lower case, so the expectation is lowered as well.
    EXPECT_EQ(movies.searchText(), title.left(6).toLower());
    ASSERT_TRUE(spinUntil([&] { return !movies.isLoading(); }));
    // The panel is updated after the holder, so the end of the pass alone does not mean that the
    // figure is current.
    ASSERT_TRUE(
        spinUntil([&] { return stat("totalUploads") == QString::number(movies.items().size()); }));
    // Shows that the search really narrowed the list; otherwise the later checks would prove
    // nothing about a kept search.
    EXPECT_LT(movies.items().size(), 8);

    // Both are set while the movies tab is in front, so that the change of tab meets a holder that
    // already has a text to lose and a filter to keep.
    series.setSearchText(QStringLiteral("set elsewhere"));
    // A value of false still counts as an entry in the map, which is what makes the button active
    // further down.
    series.setFilters({{CatalogueFilterType::isPopular, false}});
    dashboard()->tabBar()->setCurrentIndex(1);
    EXPECT_EQ(dashboard()->activeTab(), 1);
    EXPECT_TRUE(dashboard()->searchField()->text().isEmpty());
    EXPECT_EQ(dashboard()->searchField()->lineEdit()->placeholderText(), "Search Series...");
    EXPECT_EQ(series.searchText(), "");
    // The empty field now belongs to the series; emptying it must not reach the movies' holder,
    // which keeps its six letters.
    EXPECT_EQ(movies.searchText(), title.left(6).toLower());
    // The filters stay: the button shows the series' map as set.
    EXPECT_TRUE(dashboard()->filterButton()->isActive());
    // Both seeded series are listed again, so neither the text set elsewhere nor the false filter
    // hides a title.
    ASSERT_TRUE(spinUntil([&] { return !series.isLoading() && stat("totalUploads") == "2"; }));
    EXPECT_EQ(qobject_cast<UploadStatsWidget*>(body()->statsPanel())->heading(), "Series Overview");

    dashboard()->tabBar()->setCurrentIndex(2);
    ASSERT_TRUE(spinUntil([&] { return body()->showsEmptyPanel(); }));
    auto* title2 = body()->emptyPanel()->findChild<QLabel*>(QStringLiteral("emptyTitle"));
    ASSERT_TRUE(title2);
    EXPECT_EQ(title2->text(), "No Collections Yet");
    EXPECT_EQ(stat("totalUploads"), "0");
    // The button follows the holder of the active tab, and the collections have no filters
    // although the series still do.
    EXPECT_FALSE(dashboard()->filterButton()->isActive());
}

// The card's buttons only announce that the function is to come, so each click has to give its own
// message and leave the list and the status as they were.
TEST_F(Uploads, CardActionsChangeNothingAndClaimNoSuccess) {
    signInUploader();
    openUploads();
    UploadCardView* view = body()->cardView();
    // Row 0 is the panel's cell and has no value; the dereference needs a row that holds a card,
    // and row 1 is the first.
    const UploadCardModel first = *view->cells().at(1);
    // A copy, to be compared with the holder's list after all the clicks.
    const QList<Movie> before = scope->get<MoviesProvider>().items().toList();
    const QRect card = view->cardRect(1);
    // Brings the whole card into the viewport, as clicks outside the visible part would miss its
    // buttons.
    view->scrollTo(view->cells().index(1), QAbstractItemView::PositionAtTop);
    kv::test::spin(std::chrono::milliseconds(50));
    // Card rectangles move with the scroll position, so the one used for the clicks is read after
    // scrolling.
    const QRect shown = view->cardRect(1);
    // The publish button reads the other way round for a title that is already public, so the
    // expected text depends on the seeded status.
    const bool live = first.status == PosterStatus::Public;
    const std::pair<UploadCardAction, QString> cases[] = {
        {UploadCardAction::edit, "Editing " + first.title + " functionality coming soon..."},
        {UploadCardAction::publish,
         (live ? "Unpublishing " : "Publishing ") + first.title + " functionality coming soon..."},
        {UploadCardAction::preview, "Previewing " + first.title + " functionality coming soon..."},
        {UploadCardAction::remove, "Deleting " + first.title + " functionality coming soon..."},
    };
    (void)card;
    for (const auto& [action, message] : cases) {
        // Without this the wait below would end at once on the message of the action before.
        shownBars.clear();
        // The buttons are painted by the delegate and are not widgets, so the target comes from
        // the delegate's own geometry and the click goes to the viewport.
        const QRectF target = UploadCardDelegate::actionRect(QRectF(shown), action);
        kv::test::clickAt(view->viewport(), target.center().toPoint());
        ASSERT_TRUE(spinUntil([&] { return !shownBars.isEmpty(); })) << message.toStdString();
        EXPECT_EQ(shownBars.last(), message);
    }
    // The row slid open offers the same delete; nothing changed in the list.
    shownBars.clear();
    const QPoint middle = shown.center();
    // A drag to the left by a third of the card's width is enough to open the row: for a card 390
    // wide that is 130 pixels.
    kv::test::dragWith(view->viewport(), middle, middle - QPoint(shown.width() / 3, 0), 8,
                       std::chrono::milliseconds(10));
    ASSERT_EQ(view->openRow(), 1);
    // Ten pixels in from the right edge lies within the strip that the slide uncovers.
    kv::test::clickAt(view->viewport(), QPoint(shown.right() - 10, shown.center().y()));
    ASSERT_TRUE(spinUntil([&] { return !shownBars.isEmpty(); }));
    EXPECT_EQ(shownBars.last(), "Deleting " + first.title + " functionality coming soon...");
    // The click on the uncovered action also closes the row; -1 means that no row is open.
    EXPECT_EQ(view->openRow(), -1);
    // Leaves time for a change that arrives late, so that the comparison would notice it.
    kv::test::spin(std::chrono::milliseconds(100));
    EXPECT_EQ(scope->get<MoviesProvider>().items().size(), before.size());
    EXPECT_EQ(scope->get<MoviesProvider>().items().first().status, before.first().status);
}

// Two ways in are covered: the dashboard as a route of its own, and the dashboard inside the
// shell. In both, the upload screen is pushed on top and the back arrow must uncover what was
// there before.
TEST_F(Uploads, TheActionSheetOpensEachUploadScreenWhoseBackArrowReturnsToTheDashboard) {
    signInUploader();
    // The first text is the object name of the tile in the sheet, the second the class name of the
    // screen it has to open.
    const std::pair<const char*, const char*> options[] = {
        {"uploadMovieOption", "MovieUploadScreen"},
        {"createSeriesOption", "SeriesUploadScreen"},
        {"createCollectionOption", "CollectionUploadScreen"},
    };
    for (const auto& [option, screen] : options) {
        SCOPED_TRACE(option);
        openUploads();
        // Created after the dashboard is open, so that only the navigation from the sheet is
        // counted.
        LogCapture log;
        kv::test::clickAt(dashboard()->uploadButton(),
                          dashboard()->uploadButton()->rect().center());
        UploadActionSheetWidget* sheet = nullptr;
        // The assignment inside the condition is intended: the wait ends when the sheet is found
        // and leaves the pointer to it.
        ASSERT_TRUE(spinUntil([&] { return (sheet = overlay<UploadActionSheetWidget>()); }));
        auto* tile = sheet->findChild<QWidget*>(QString::fromLatin1(option));
        ASSERT_TRUE(tile);
        kv::test::clickAt(tile, tile->rect().center());
        // The upload screen stands over the dashboard.
        ASSERT_TRUE(spinUntil([&] { return screens() == QStringList{"UploadScreen", screen}; }));
        // The sheet has to be gone as well, not just covered, or it would reappear on the way
        // back.
        EXPECT_TRUE(spinUntil([&] { return overlay<UploadActionSheetWidget>() == nullptr; }));
        EXPECT_EQ(log.count(QStringLiteral("Navigate to ")), 1);
        QToolButton* back = nullptr;
        // top gives null for any type but that of the screen in front, so one of the three lines
        // sets the pointer and the others leave it alone.
        if (auto* movie = top<MovieUploadScreen>()) back = movie->backButton();
        if (auto* series = top<SeriesUploadScreen>()) back = series->backButton();
        if (auto* collection = top<CollectionUploadScreen>()) back = collection->backButton();
        ASSERT_TRUE(back);
        kv::test::clickAt(back, back->rect().center());
        ASSERT_TRUE(spinUntil([&] { return screens() == QStringList{"UploadScreen"}; }));
        EXPECT_EQ(routeName(), "/admin-upload-screen");
    }

    // From the shell's first tab: the shell stays under the upload screen, and the way back
    // finds it as it was, its side navigation and dashboard the same widgets.
    openUploads();
    kv::detach(
        QStringLiteral("shell"),
        navigator->pushAndRemoveUntil(std::make_unique<kv::PageRoute>([](const kv::RouteSettings&) {
                                          return std::make_unique<AdminGate>();
                                      }),
                                      kv::Navigator::noRoute()));
    ASSERT_TRUE(spinUntil([&] { return screens() == QStringList{"AdminGate"}; }));
    UploadScreen* tab = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] {
            AdminGate* shell = top<AdminGate>();
            // Inside the shell the dashboard is a child widget and not a route, so dashboard()
            // would not find it and the search starts from the gate.
            tab = shell ? shell->findChild<UploadScreen*>() : nullptr;
            return tab && !tab->isLoading();
        },
        kLong));
    tab->showUploadActionSheet();
    UploadActionSheetWidget* sheet = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (sheet = overlay<UploadActionSheetWidget>()); }));
    auto* movie = sheet->findChild<QWidget*>(QStringLiteral("uploadMovieOption"));
    kv::test::clickAt(movie, movie->rect().center());
    ASSERT_TRUE(spinUntil([&] {
        return screens() == QStringList{"AdminGate", "MovieUploadScreen"};
    }));
    // A QPointer turns null when its widget is destroyed, so it tells a kept dashboard from one
    // that was built anew.
    QPointer<UploadScreen> kept(tab);
    QToolButton* back = top<MovieUploadScreen>()->backButton();
    kv::test::clickAt(back, back->rect().center());
    ASSERT_TRUE(spinUntil([&] { return screens() == QStringList{"AdminGate"}; }));
    EXPECT_EQ(top<AdminGate>()->findChild<UploadScreen*>(), kept.data());
    // Needed beside the comparison above, which two null pointers would pass as well.
    EXPECT_TRUE(kept && kept->isVisible());
}

// The filter sheet edits a copy: only its two buttons reach the holder.
TEST_F(Uploads, TheFilterSheetOffersTheFilteredListsOptionsAndOnlyItsButtonsApply) {
    signInUploader();
    openUploads(QSize(900, 900));
    MoviesProvider& movies = scope->get<MoviesProvider>();
    // A genre taken from a stored movie, so the filter is sure to match at least one title.
    const QString genre = boxMovies(store()).first().genres.first();
    movies.setFilters({{CatalogueFilterType::genre, QStringList{genre}}});
    ASSERT_TRUE(spinUntil([&] { return !movies.isLoading(); }));
    // The options come from the titles left by the filter, not from the whole box: if Drama leaves
    // one title with Drama and Action and one with Drama alone, the sheet offers Action and Drama,
    // each once and sorted.
    QStringList expected;
    for (const Movie& movie : boxMovies(store()))
        if (movie.genres.contains(genre))
            for (const QString& g : movie.genres)
                if (!expected.contains(g)) expected.append(g);
    std::sort(expected.begin(), expected.end());

    const auto openSheet = [&]() -> UploadFilterWidget* {
        kv::test::clickAt(dashboard()->filterButton(), QPoint(20, 20));
        UploadFilterWidget* sheet = nullptr;
        // EXPECT and not ASSERT, because a lambda that returns a value cannot use ASSERT; each
        // caller asserts on the returned pointer instead.
        EXPECT_TRUE(spinUntil([&] { return (sheet = overlay<UploadFilterWidget>()); }));
        return sheet;
    };
    const auto chipsOf = [](UploadFilterWidget* sheet, const char* section) {
        QList<kv::FilterChip*> chips = sheet->findChild<QWidget*>(QString::fromLatin1(section))
                                           ->findChildren<kv::FilterChip*>();
        return chips;
    };
    const auto click = [](QAbstractButton* button) {
        kv::test::clickAt(button, button->rect().center());
    };
    const auto closed = [&] { return overlay<UploadFilterWidget>() == nullptr; };

    UploadFilterWidget* sheet = openSheet();
    ASSERT_TRUE(sheet);
    QStringList labels;
    kv::FilterChip* genreChip = nullptr;
    for (kv::FilterChip* chip : chipsOf(sheet, "genreChips")) {
        labels.append(chip->text());
        if (chip->text() == genre) genreChip = chip;
    }
    EXPECT_EQ(labels, expected);
    ASSERT_TRUE(genreChip);
    // The sheet starts from the holder's filters, so the genre set above comes up selected.
    EXPECT_TRUE(genreChip->isChecked());
    QStringList statuses;
    for (kv::FilterChip* chip : chipsOf(sheet, "statusChips")) statuses.append(chip->text());
    EXPECT_EQ(statuses,
              (QStringList{"Public", "Premium", "Private", "Draft", "Pending", "Rejected"}));
    QStringList ratings;
    for (kv::FilterChip* chip : chipsOf(sheet, "ratingChips")) ratings.append(chip->text());
    EXPECT_EQ(ratings, (QStringList{"ge", "pg", "r16", "r18"}));

    // Deselecting leaves an empty list stored; the button stays active.
    click(genreChip);
    click(sheet->findChild<QPushButton*>(QStringLiteral("filterApply")));
    ASSERT_TRUE(spinUntil(closed));
    // The key stays in the map with an empty list as its value, which is why the button remains
    // active although nothing is filtered out any more.
    EXPECT_EQ(movies.filters().keys(), QList<CatalogueFilterType>{CatalogueFilterType::genre});
    EXPECT_TRUE(movies.filters().value(CatalogueFilterType::genre).toList().isEmpty());
    ASSERT_TRUE(spinUntil([&] { return !movies.isLoading(); }));
    EXPECT_TRUE(dashboard()->filterButton()->isActive());
    // An empty list of genres restricts nothing, so all eight movies are back.
    EXPECT_EQ(stat("totalUploads"), "8");

    // A switch flipped on and off leaves no key; Escape applies nothing anyway.
    sheet = openSheet();
    ASSERT_TRUE(sheet);
    auto* popular = sheet->findChild<kv::ToggleSwitch*>(QStringLiteral("popularSwitch"));
    click(popular);
    // Read from the sheet's own copy, before anything has been applied.
    EXPECT_TRUE(sheet->workingFilters().contains(CatalogueFilterType::isPopular));
    click(popular);
    EXPECT_FALSE(sheet->workingFilters().contains(CatalogueFilterType::isPopular));
    // Leaves a real change in the copy, so that Escape has something to discard.
    click(sheet->findChild<kv::ToggleSwitch*>(QStringLiteral("trendingSwitch")));
    QTest::keyClick(sheet, Qt::Key_Escape);
    ASSERT_TRUE(spinUntil(closed));
    // The holder has just the genre key, so the trending switch was dropped together with the
    // sheet.
    EXPECT_EQ(movies.filters().keys(), QList<CatalogueFilterType>{CatalogueFilterType::genre});

    sheet = openSheet();
    ASSERT_TRUE(sheet);
    // The same switch as before, this time followed by Apply, so the way of closing is the only
    // difference between the two runs.
    click(sheet->findChild<kv::ToggleSwitch*>(QStringLiteral("trendingSwitch")));
    click(sheet->findChild<QPushButton*>(QStringLiteral("filterApply")));
    ASSERT_TRUE(spinUntil(closed));
    EXPECT_EQ(movies.filters().value(CatalogueFilterType::isTrending), QVariant(true));

    // Reset empties the map, the entries set elsewhere with it.
    sheet = openSheet();
    ASSERT_TRUE(sheet);
    click(sheet->findChild<QPushButton*>(QStringLiteral("filterReset")));
    ASSERT_TRUE(spinUntil(closed));
    // At this point the map held the empty genre list and the trending entry, and both are gone
    // without a press of Apply.
    EXPECT_TRUE(movies.filters().isEmpty());
    EXPECT_FALSE(dashboard()->filterButton()->isActive());
}

// What an uploader sees over a catalogue with the generator's posters: each tab, narrow and
// wide, in both themes, and the filter and action sheets.
TEST_F(Uploads, SnapshotsOfEachTabNarrowAndWideInBothThemesAndTheSheets) {
    // Seeds again, now with two collections and with posters. This has to come before the sign-in,
    // whose sync copies the catalogue into the boxes.
    ASSERT_EQ(admin("POST", "/seed", kv::test::catalogueSeed(7, 2, 2, true)).status, 200);
    // A named object, so that the override lasts until the end of the test; a temporary would be
    // gone before the first poster is asked for.
    const kv::test::PublicBucketOverride bucket(cloud->base);
    signInUploader();
    AppTheme::install();
    kv::ThemeManager& themes = kv::ThemeManager::instance();
    // Without a transition the new colours apply at once, and no grab can catch a blend of two
    // themes.
    themes.setTransitionDuration(std::chrono::milliseconds(0));
    const QString dir = QStringLiteral(KV_SNAPSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    // Waits for the posters and for the entrance of the cards, then a little longer for the last
    // repaint.
    const auto settle = [&] {
        // Every poster asked for has arrived (or failed) before the grab.
        EXPECT_TRUE(spinUntil(
            [&] {
                // The body can be missing for a moment, in which case the condition is false and
                // the wait continues.
                UploadCardView* view = body() ? body()->cardView() : nullptr;
                return view && view->images()->pending() == 0 && !view->isAnimating();
            },
            std::chrono::seconds(20)));
        kv::test::spin(std::chrono::milliseconds(150));
    };
    const auto save = [&](const QString& name) {
        EXPECT_TRUE(window->grab().save(dir + QStringLiteral("/") + name + QStringLiteral(".png")));
    };
    // The theme is set before the dashboard opens, so each screen is built in the colours it is
    // saved in.
    for (const bool dark : {false, true}) {
        themes.setMode(dark ? kv::ThemeMode::dark : kv::ThemeMode::light);
        themes.applyNow();
        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        for (const QSize size : {QSize(420, 860), QSize(1300, 900)}) {
            openUploads(size);
            for (int tab = 0; tab < 3; ++tab) {
                SCOPED_TRACE(
                    QStringLiteral("%1 %2 %3").arg(size.width()).arg(tab).arg(theme).toStdString());
                dashboard()->setActiveTab(tab);
                settle();
                save(QStringLiteral("upload-%1-%2-%3").arg(tab).arg(size.width()).arg(theme));
            }
            // A search that matches nothing: the statistics over the empty-list panel.
            kv::test::typeInto(dashboard()->searchField(), QStringLiteral("no such title"));
            ASSERT_TRUE(spinUntil([&] { return body()->showsEmptyPanel(); }));
            kv::test::spin(std::chrono::milliseconds(150));
            save(QStringLiteral("upload-empty-%1-%2").arg(size.width()).arg(theme));
            // Moving to the movies also clears the search field, so the sheets are taken over a
            // full list.
            dashboard()->setActiveTab(0);
            settle();
            dashboard()->showFilterBottomSheet();
            ASSERT_TRUE(spinUntil([&] { return overlay<UploadFilterWidget>() != nullptr; }));
            // Time for the sheet to finish sliding in; finding the widget only means that it
            // exists.
            kv::test::spin(std::chrono::milliseconds(300));
            save(QStringLiteral("upload-filter-%1-%2").arg(size.width()).arg(theme));
            // The filter sheet has to be gone before the action sheet opens, or the next picture
            // would show both.
            QTest::keyClick(overlay<UploadFilterWidget>(), Qt::Key_Escape);
            ASSERT_TRUE(spinUntil([&] { return overlay<UploadFilterWidget>() == nullptr; }));
            dashboard()->showUploadActionSheet();
            ASSERT_TRUE(spinUntil([&] { return overlay<UploadActionSheetWidget>() != nullptr; }));
            kv::test::spin(std::chrono::milliseconds(300));
            save(QStringLiteral("upload-actions-%1-%2").arg(size.width()).arg(theme));
        }
    }
    // The theme manager is one instance for the whole process, so the dark mode of the last round
    // would carry over into later tests.
    themes.setMode(kv::ThemeMode::light);
    themes.applyNow();
}

}  // namespace
