// The movie details screen against the Authentication emulator and devcloud, through the
// app's route table: the access rule with the premium expiry, the layouts by window size,
// Play over the backend's real "/sign/movie" (success, 500, a stall, leaving mid-sign, a
// double press), the single exit for a missing or unknown id, the marks, the related row
// and its sheet, the texts, and snapshots. The back button's bar once the page scrolls, and
// the focus kept by a control whose own press rebuilt it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include "app/core/layout/responsive_layout.h"
#include "app/models/ui/purchase_item_summary.h"
#include "app/models/ui/video_player_args.h"
#include "app/providers/posters/movies_provider.h"
#include "app/providers/user/access_rule.h"
#include "app/providers/user/user_media_metadata_provider.h"
#include "app/providers/user/user_purchases_provider.h"
#include "app/screens/viewer/movie_details/movie_details_screen.h"
#include "app/services/box_service.h"
#include "app/widgets/details/quick_actions_sheet.h"
#include "app/widgets/tv_focus_wrapper.h"
#include "platform/async/async.h"
#include "tests/app/screens/viewer/details_support/details_fixture.h"
#include "tests/app/support/access_cases.h"
#include "tests/app/support/test_waits.h"
#include "tests/support/log_capture.h"
#include "toolkit/ui/lists/card_strip.h"
#include "toolkit/ui/navigation/route.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace {

class MovieDetails : public kv::test::DetailsFixture {
protected:
    MovieDetailsScreen* details() const { return top<MovieDetailsScreen>(); }
    DetailsPage* page() const { return details() ? details()->page() : nullptr; }
    // The first seeded movie, changed by `edit`, stored under `id` and in the current list.
    Movie putMovie(const QString& id, const std::function<void(Movie&)>& edit) {
        Movie movie = scope->get<MoviesProvider>().items().first();
        movie.id = id;
        edit(movie);
        runTask(
            BoxService(store()).put<Movie>(QString::fromLatin1(BoxService::kMoviesBox), id, movie));
        runTask(scope->get<MoviesProvider>().applyFiltersAndSort());
        return movie;
    }
    void openMovie(const QString& id, QSize size = QSize(420, 860)) {
        openDetails(QStringLiteral("/movie-details-screen"), id, size);
        ASSERT_TRUE(spinUntil([&] { return page() != nullptr; }));
    }
    // A seeded movie that is free in the library too, so that the backend signs it.
    QString freeMovie() {
        for (const Movie& movie : scope->get<MoviesProvider>().items())
            if (movie.price == 0) return movie.id;
        ADD_FAILURE() << "no free movie seeded";
        return {};
    }
    // A seeded movie that has related ones (so the related row shows); empty when none has.
    QString movieWithNeighbours() {
        MoviesProvider& movies = scope->get<MoviesProvider>();
        for (const Movie& movie : movies.items())
            if (!movies.getSimilarMovies(movie).isEmpty()) return movie.id;
        return {};
    }
    QString text(const char* name) const { return labelText(page(), name); }
    QStringList facts() const { return factTexts(page()); }
    bool playerOnTop() const {
        return navigator->currentRoute()->settings().name == "/video-player-screen";
    }
    int count(const QString& routeName) const { return int(routeNames().count(routeName)); }
    QJsonArray signRequests() {
        return admin("GET", "/requests?path=/sign/movie").json.value("requests").toArray();
    }
};

TEST_F(MovieDetails, TheAccessTableDecidesPlayAndThePriceRow) {
    seedCatalogue(3, 0, 0);
    viewer();
    const QDateTime now = QDateTime::currentDateTime();
    int n = 0;
    for (const kv::test::AccessCase& c : kv::test::accessCases()) {
        SCOPED_TRACE(c.name.toStdString());
        const QString id = QStringLiteral("acc%1").arg(++n);
        putMovie(id, [&](Movie& m) {
            m.price = c.price;
            m.status = c.status;
        });
        if (c.purchase) purchase(id, *c.purchase, MediaItemType::movie);
        setPremium(c.isPremium, c.expiryAt(now));
        openMovie(id);
        EXPECT_EQ(details()->canPlay(), c.access);
        ASSERT_TRUE(page()->playButton());
        EXPECT_EQ(page()->playButton()->label(), c.access ? "Play Now" : "Buy to Play");
        // The download control stands only beside access.
        EXPECT_EQ(page()->downloadButton() != nullptr, c.access);
        // The price row follows the same premium test: an expired premium sees prices.
        const bool premium = c.isPremium && c.expiry != kv::test::AccessCase::Expiry::past;
        EXPECT_EQ(text("info:Price"),
                  premium ? QStringLiteral("(none)") : QStringLiteral("Ksh. %1").arg(c.price));
        RelatedItem related;
        related.id = id;
        related.price = c.price;
        related.status = c.status;
        EXPECT_EQ(details()->quickSheetCanPlay(related), c.quickSheet);
    }
    // No user at all counts as not premium.
    EXPECT_FALSE(AccessRule::isPremium(std::nullopt));
}

TEST_F(MovieDetails, TheWindowSizeChoosesTheLayout) {
    seedCatalogue(2, 0, 0);
    viewer();
    const QString id = scope->get<MoviesProvider>().items().first().id;
    struct Case {
        QSize size;
        DetailsPage::Form form;
    };
    const Case cases[] = {
        {QSize(1000, 700), DetailsPage::Form::wide},  // landscape from 780
        {QSize(1300, 900), DetailsPage::Form::wide},
        {QSize(1300, 1400), DetailsPage::Form::wide},    // 1200 and more, whatever the height
        {QSize(1000, 1100), DetailsPage::Form::narrow},  // portrait below 1200
        {QSize(420, 860), DetailsPage::Form::narrow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            QStringLiteral("%1x%2").arg(c.size.width()).arg(c.size.height()).toStdString());
        openMovie(id, c.size);
        EXPECT_EQ(page()->form(), c.form);
        // Share, download and the info box live in the narrow layout only.
        const bool narrow = c.form == DetailsPage::Form::narrow;
        EXPECT_EQ(page()->shareButton() != nullptr, narrow);
        EXPECT_EQ(page()->findChild<QWidget*>(QStringLiteral("infoBox")) != nullptr, narrow);
    }
    // A resize across the rule swaps the layout in place.
    window->resize(1300, 900);
    navigator->setGeometry(window->rect());
    ASSERT_TRUE(spinUntil([&] { return page() && page()->form() == DetailsPage::Form::wide; }));
}

TEST_F(MovieDetails, PlaySignsAheadAndOpensThePlayerOnceFromTheSavedPosition) {
    seedCatalogue(2, 0, 0);
    viewer();
    const Movie movie = putMovie(freeMovie(), [](Movie& m) { m.price = 0; });
    savedPosition(movie.id, "movie", 754'000);
    openMovie(movie.id);
    admin("DELETE", "/requests");
    kv::test::LogCapture log;

    // A double press: the second is ignored while the first signs.
    kv::detach(QStringLiteral("press"), details()->handleButtonPressed());
    EXPECT_TRUE(details()->isProcessing());
    kv::detach(QStringLiteral("press"), details()->handleButtonPressed());
    ASSERT_TRUE(spinUntil([&] { return playerOnTop(); }, std::chrono::seconds(20)))
        << log.lines().join('\n').toStdString() << toasts->messages.join('|').toStdString();
    spin(std::chrono::milliseconds(300));
    EXPECT_EQ(count("/video-player-screen"), 1);
    EXPECT_EQ(signRequests().size(), 1);
    EXPECT_TRUE(log.contains("signed: " + movie.id));

    const auto args = navigator->currentRoute()->settings().arguments.value<VideoPlayerArgs>();
    EXPECT_EQ(args.mediaId, movie.id);
    EXPECT_EQ(args.title, movie.title);
    EXPECT_EQ(args.subtitle, movie.djName);
    EXPECT_EQ(args.startPositionMs, 754'000);
    EXPECT_EQ(args.itemType, MediaItemType::movie);
    // The call filled the signing cache, which the player's own call reads.
    EXPECT_TRUE(signing->cachedEntry("movie_" + movie.id));

    // Back from the player, Play works again (from the cache: no new request).
    navigator->pop();
    ASSERT_TRUE(spinUntil([&] { return details() && !details()->isProcessing(); }));
    kv::detach(QStringLiteral("press"), details()->handleButtonPressed());
    ASSERT_TRUE(spinUntil([&] { return playerOnTop(); }));
    EXPECT_EQ(signRequests().size(), 1);
}

TEST_F(MovieDetails, ASigningFailureOrStallShowsTheToastAndOpensNothing) {
    seedCatalogue(2, 0, 0);
    viewer();
    const QString id = freeMovie();
    putMovie(id, [](Movie& m) { m.price = 0; });
    signing->setRequestTimeout(std::chrono::seconds(2));
    openMovie(id);
    struct Case {
        const char* name;
        QJsonObject fault;
    };
    const Case cases[] = {
        {"status 500", {{"path", "/sign/movie"}, {"status", 500}}},
        {"a stall past the time-out", {{"path", "/sign/movie"}, {"hang", true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        admin("DELETE", "/faults");
        ASSERT_EQ(admin("POST", "/faults", c.fault).status, 200);
        toasts->messages.clear();
        kv::test::LogCapture log;
        kv::detach(QStringLiteral("press"), details()->handleButtonPressed());
        ASSERT_TRUE(
            spinUntil([&] { return !details()->isProcessing(); }, std::chrono::seconds(20)));
        EXPECT_EQ(toasts->messages, QStringList{"Error preparing video player"});
        EXPECT_TRUE(log.contains("Pre-warm error: "));
        EXPECT_EQ(routeNames(), (QStringList{"/movies-screen", "/movie-details-screen"}));
    }
}

TEST_F(MovieDetails, LeavingWhileSigningPushesNothing) {
    seedCatalogue(2, 0, 0);
    viewer();
    const QString id = freeMovie();
    putMovie(id, [](Movie& m) { m.price = 0; });
    signing->setRequestTimeout(std::chrono::seconds(3));
    openMovie(id);
    ASSERT_EQ(admin("POST", "/faults", {{"path", "/sign/movie"}, {"stallMs", 1500}}).status, 200);
    kv::test::LogCapture log;
    kv::detach(QStringLiteral("press"), details()->handleButtonPressed());
    ASSERT_TRUE(spinUntil([&] { return signRequests().size() == 1; }));
    navigator->pop();
    // The answer comes after the screen has gone: nothing is pushed, nothing is toasted.
    ASSERT_TRUE(spinUntil([&] { return signing->cachedEntry("movie_" + id).has_value(); },
                          std::chrono::seconds(10)));
    spin(std::chrono::milliseconds(300));
    EXPECT_EQ(routeNames(), QStringList{"/movies-screen"});
    EXPECT_TRUE(toasts->messages.isEmpty());
}

TEST_F(MovieDetails, BuyOpensThePaymentScreenOnceWithTheSummary) {
    seedCatalogue(2, 0, 0);
    viewer();
    const Movie movie = putMovie("paid", [](Movie& m) {
        m.price = 250;
        m.status = PosterStatus::Public;
    });
    openMovie(movie.id);
    MovieDetailsScreen* screen = details();
    ASSERT_FALSE(screen->canPlay());
    kv::detach(QStringLiteral("press"), screen->handleButtonPressed());
    kv::detach(QStringLiteral("press"), screen->handleButtonPressed());
    ASSERT_TRUE(spinUntil([&] { return count("/payment-screen") == 1; }));
    spin(std::chrono::milliseconds(200));
    EXPECT_EQ(count("/payment-screen"), 1);
    const auto summary =
        navigator->currentRoute()->settings().arguments.value<PurchaseItemSummary>();
    EXPECT_EQ(summary.itemId, "paid");
    EXPECT_EQ(summary.itemType, MediaItemType::movie);
    EXPECT_EQ(summary.itemName, movie.title);
    EXPECT_EQ(summary.imageUrl, movie.posterUrl);
    EXPECT_EQ(summary.price, 250);
    EXPECT_FALSE(summary.discount);
    EXPECT_FALSE(summary.isSubscription);

    // Bought while the payment screen was up: back on top, the screen offers Play.
    purchase("paid", PurchaseStatus::complete, MediaItemType::movie);
    navigator->pop();
    ASSERT_TRUE(spinUntil([&] { return details() && details()->canPlay(); }));
    EXPECT_EQ(page()->playButton()->label(), "Play Now");
}

TEST_F(MovieDetails, AMissingOrUnknownIdLeavesExactlyOnce) {
    seedCatalogue(2, 0, 0);
    viewer();
    openWithAppRoutes(QStringLiteral("/movies-screen"), QSize(420, 860));
    push("/profile-screen");

    // No argument: the screen hands over to the listing, and nothing else moves.
    push("/movie-details-screen");
    ASSERT_TRUE(spinUntil(
        [&] { return routeNames().size() == 3 && routeNames().last() == "/movies-screen"; }));
    spin(std::chrono::milliseconds(300));
    EXPECT_EQ(routeNames(), (QStringList{"/movies-screen", "/profile-screen", "/movies-screen"}));

    // An unknown id, rebuilt several times before its first frame: one pop, of itself.
    navigator->pop();
    ASSERT_TRUE(spinUntil([&] { return routeNames().size() == 2; }));
    push("/movie-details-screen", QStringLiteral("nope"));
    ASSERT_TRUE(spinUntil([&] { return details() != nullptr; }));
    EXPECT_TRUE(details()->showsLoading());
    details()->refresh();
    details()->refresh();
    setPremium(true);  // the user holder notifies: one more rebuild
    ASSERT_TRUE(spinUntil([&] { return routeNames().size() == 2; }));
    spin(std::chrono::milliseconds(300));
    EXPECT_EQ(routeNames(), (QStringList{"/movies-screen", "/profile-screen"}));

    // A movie that leaves the list while the screen is covered: only its own route goes.
    const QString id = scope->get<MoviesProvider>().items().first().id;
    push("/movie-details-screen", id);
    ASSERT_TRUE(spinUntil([&] { return page() != nullptr; }));
    push("/payment-screen");
    ASSERT_TRUE(spinUntil([&] { return routeNames().size() == 4; }));
    scope->get<MoviesProvider>().setSearchText(QStringLiteral("no such title"));
    ASSERT_TRUE(spinUntil([&] { return scope->get<MoviesProvider>().items().isEmpty(); }));
    setPremium(false);
    ASSERT_TRUE(spinUntil([&] { return routeNames().size() == 3; }));
    spin(std::chrono::milliseconds(300));
    EXPECT_EQ(routeNames(), (QStringList{"/movies-screen", "/profile-screen", "/payment-screen"}));

    // As the first route without an id, it is replaced by the listing all the same.
    openWithAppRoutes(QStringLiteral("/movie-details-screen"), QSize(420, 860));
    spin(std::chrono::milliseconds(300));
    EXPECT_EQ(routeNames(), QStringList{"/movies-screen"});
}

TEST_F(MovieDetails, TheMarksReachTheHolderTheBoxAndTheUsersDocuments) {
    seedCatalogue(2, 0, 0);
    viewer();
    const QString id = putMovie("marks", [](Movie& m) { m.price = 0; }).id;
    openMovie(id);
    ASSERT_TRUE(page()->downloadButton());
    EXPECT_EQ(page()->downloadButton()->label(), "Download");
    details()->handleDownloadPressed();
    EXPECT_EQ(page()->downloadButton()->label(), "Downloaded");
    details()->handleDownloadPressed();
    EXPECT_EQ(toasts->messages, (QStringList{"Download completed!", "Content already downloaded"}));

    EXPECT_FALSE(page()->watchlistButton()->property("inWatchlist").toBool());
    page()->watchlistButton()->click();
    EXPECT_TRUE(page()->watchlistButton()->property("inWatchlist").toBool());
    const auto doc = [&] {
        return admin("GET",
                     QStringLiteral("/documents/users/%1/media_metadata/marks").arg(user.uid))
            .json.value("data")
            .toObject();
    };
    ASSERT_TRUE(spinUntil(
        [&] {
            const QJsonObject data = doc();
            return data.value("isDownloaded").toBool() && data.value("isWatchList").toBool();
        },
        std::chrono::seconds(10)));
    const auto boxed = runTask(BoxService(store()).get<MediaMetadata>(
        QStringLiteral("userMediaMetadataBox"), QStringLiteral("marks")));
    ASSERT_TRUE(boxed);
    EXPECT_TRUE(boxed->isDownloaded);
    EXPECT_TRUE(boxed->isWatchList);

    // Without access the mark is refused.
    putMovie("locked", [](Movie& m) { m.price = 90; });
    openMovie("locked");
    toasts->messages.clear();
    details()->handleDownloadPressed();
    EXPECT_EQ(toasts->messages, QStringList{"Purchase content first to download"});
}

TEST_F(MovieDetails, ScrolledTheBackButtonSitsOnAnOpaqueBarAndStillGoesBack) {
    seedCatalogue(8, 0, 0, true);
    viewer();
    // A movie with neighbours: the related row makes the wide page scroll too.
    const QString id = movieWithNeighbours();
    ASSERT_FALSE(id.isEmpty());
    for (const QSize size : {QSize(420, 600), QSize(800, 600)}) {
        SCOPED_TRACE(size.width());
        openMovie(id, size);
        CustomImageWidget* image = page()->headerImage();
        ASSERT_TRUE(spinUntil([&] { return image->state() != CustomImageWidget::State::loading; },
                              std::chrono::seconds(20)));
        spin(std::chrono::milliseconds(300));  // the page's layout settles
        QScrollBar* bar = page()->scrollArea()->verticalScrollBar();
        ASSERT_GT(bar->maximum(), DetailsPage::kTopBarHeight);
        QWidget* topBar = page()->topBar();
        QToolButton* back = page()->backButton();
        // At the top the header image lies behind the button; nothing else does.
        EXPECT_FALSE(topBar->isVisible());

        bar->setValue(bar->maximum());
        spin(std::chrono::milliseconds(50));
        ASSERT_TRUE(topBar->isVisible()) << bar->value() << " of " << bar->maximum();
        const int width = page()->scrollArea()->viewport()->width();
        EXPECT_EQ(topBar->geometry(), QRect(0, 0, width, DetailsPage::kTopBarHeight));
        EXPECT_TRUE(topBar->geometry().contains(back->geometry()));
        // Whatever the pointer meets on the bar is the bar or the button, never the page.
        QWidget* column = page()->scrollArea()->widget();
        const QRect button = back->geometry();
        const QPoint points[] = {button.center(),
                                 {button.right() + 8, button.center().y()},
                                 {button.center().x(), button.bottom() + 3},
                                 {width - 2, DetailsPage::kTopBarHeight - 2}};
        for (const QPoint at : points) {
            QWidget* hit = window->childAt(page()->mapTo(window.get(), at));
            EXPECT_TRUE(hit == back || hit == topBar)
                << at.x() << "," << at.y() << " meets "
                << (hit ? hit->metaObject()->className() : "")
                << (column->isAncestorOf(hit) ? " of the page" : "");
        }
        // And it is painted opaque in the page's colour, the button over it.
        const QImage shot = page()->grab().toImage();
        const QColor paper = kv::currentTheme().color(kv::ColorRole::background);
        for (std::size_t i = 1; i < std::size(points); ++i)
            EXPECT_EQ(shot.pixelColor(points[i]), paper) << points[i].x() << "," << points[i].y();
        EXPECT_NE(shot.pixelColor(button.center()), paper);
        snapshot(QStringLiteral("movie-details-scrolled-%1").arg(size.width()));

        QTest::mouseClick(back, Qt::LeftButton);
        ASSERT_TRUE(spinUntil([&] { return topName() == "/movies-screen"; }));
    }
}

TEST_F(MovieDetails, AControlWhosePressRebuildsThePageKeepsTheFocus) {
    seedCatalogue(2, 0, 0);
    viewer();
    const QString id = putMovie("kept", [](Movie& m) { m.price = 0; }).id;
    const UserMediaMetadataProvider& metadata = scope->get<UserMediaMetadataProvider>();
    // Narrow: Return on the focus wrappers, which the rebuild replaces with the rows.
    openMovie(id);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    for (const char* name : {"watchlistButton", "downloadButton"}) {
        SCOPED_TRACE(name);
        auto* wrapper = qobject_cast<TVFocusWrapper*>(
            page()->findChild<QWidget*>(QString::fromLatin1(name))->parentWidget());
        ASSERT_TRUE(wrapper);
        wrapper->setFocus(Qt::TabFocusReason);
        QTest::keyClick(wrapper, Qt::Key_Return);
        auto* successor = qobject_cast<TVFocusWrapper*>(QApplication::focusWidget());
        ASSERT_TRUE(successor);
        EXPECT_EQ(successor->child()->objectName(), name);
        EXPECT_TRUE(page()->isAncestorOf(successor));
        EXPECT_TRUE(successor->showsFocusRing());
    }
    EXPECT_TRUE(metadata.isInWatchlist(id));
    EXPECT_TRUE(metadata.isInDownloads(id));

    // Wide: a click on the plain button.
    openMovie(id, QSize(1300, 900));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::mouseClick(page()->watchlistButton(), Qt::LeftButton);
    EXPECT_FALSE(metadata.isInWatchlist(id));
    EXPECT_EQ(QApplication::focusWidget(), page()->watchlistButton());
}

TEST_F(MovieDetails, TheTextsOfBothLayouts) {
    seedCatalogue(2, 0, 0);
    viewer();
    putMovie("texts", [](Movie& m) {
        m.title = "the long NIGHT";
        m.djName = "dj afro";
        m.rating = 0;
        m.views = 1500;
        m.likes = 999;
        m.duration = "1h 42m";
        m.fileSize = "512 MB";
        m.quality = VideoQuality::fullHd_1080p;
        m.contentRating = ContentRating::pg;
        m.price = 120;
    });
    openMovie("texts");
    EXPECT_EQ(text("detailsTitle"), "The Long Night");
    EXPECT_EQ(text("djLine"), "Dj Afro");
    EXPECT_EQ(facts(), (QStringList{"0.0", "1h 42m", "1.5K views", "999 likes"}));
    EXPECT_EQ(text("info:Resolution"), "FHD");
    EXPECT_EQ(text("info:Age Rating"), "Pg");
    EXPECT_EQ(text("info:Price"), "Ksh. 120");
    EXPECT_EQ(text("info:Duration"), "1h 42m");
    EXPECT_EQ(text("info:Download Size"), "512 MB");

    openMovie("texts", QSize(1300, 900));
    EXPECT_EQ(text("metaTag"), "FULLHD_1080P");
    // Rating 0: no star in the wide meta row.
    EXPECT_EQ(facts(), (QStringList{"1.5K", "999"}));
    EXPECT_EQ(page()->watchlistButton()->text(), "Add to Watchlist");
    EXPECT_EQ(page()->playButton()->label(), "Buy to Play");
}

TEST_F(MovieDetails, TheRelatedRowOpensMoviesAndItsSheetLeavesOutThePremiumUser) {
    seedCatalogue(2, 0, 0);
    viewer();
    setPremium(true);
    putMovie("main", [](Movie& m) {
        m.genres = {"Action"};
        m.title = "main film";
    });
    putMovie("paidPeer", [](Movie& m) {
        m.genres = {"Action", "Drama"};
        m.title = "paid peer";
        m.price = 200;
        m.status = PosterStatus::Public;
        m.duration = "2h 5m";
        m.rating = 4.5;
    });
    putMovie("stranger", [](Movie& m) {
        m.genres = {"Horror"};
        m.title = "stranger";
    });
    openMovie("main");
    RelatedRow* row = page()->relatedRow();
    ASSERT_TRUE(row->isVisible());
    QStringList ids;
    for (const RelatedItem& item : row->items()) ids.append(item.id);
    EXPECT_TRUE(ids.contains("paidPeer"));
    EXPECT_FALSE(ids.contains("stranger"));
    const int peer = int(ids.indexOf("paidPeer"));

    // The premium user plays the peer, but its sheet says Buy.
    row->longPress(peer);
    QuickActionsSheet* sheet = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (sheet = top<QuickActionsSheet>()) != nullptr; }));
    EXPECT_EQ(sheet->openButton()->text(), "Buy");
    EXPECT_EQ(sheet->findChild<QLabel*>("quickLine")->text(), "🕓 2h 5m • ⭐ 4.5");
    sheet->bookmarkButton()->click();
    // The choice is acted on once the sheet has gone.
    ASSERT_TRUE(spinUntil([&] { return !toasts->messages.isEmpty(); }));
    EXPECT_EQ(toasts->messages, QStringList{"Added Paid Peer to Watchlist"});
    EXPECT_TRUE(scope->get<UserMediaMetadataProvider>().isInWatchlist("paidPeer"));

    // A tap stacks a second details screen; back returns to the first.
    row->open(peer);
    ASSERT_TRUE(spinUntil([&] { return routeNames().size() == 3 && page(); }));
    EXPECT_EQ(details()->movieId(), "paidPeer");
    navigator->pop();
    ASSERT_TRUE(spinUntil([&] { return routeNames().size() == 2 && details(); }));
    EXPECT_EQ(details()->movieId(), "main");

    // Nothing shares a genre: no row.
    openMovie("stranger");
    EXPECT_FALSE(page()->relatedRow()->isVisible());
}

TEST_F(MovieDetails, SnapshotsNarrowAndWideInBothThemes) {
    seedCatalogue(8, 0, 0, true);
    viewer();
    // A movie with neighbours, so that the related row shows.
    const QString id = movieWithNeighbours();
    ASSERT_FALSE(id.isEmpty());
    snapshotFormsAndThemes("movie", [&](QSize size) {
        openMovie(id, size);
        return page();
    });
}

}  // namespace
