// The collection details screen against the Authentication emulator and devcloud, through
// the app's route table: who may play, what Play and a row tap push (and that a row does
// nothing without access), one purchase for the whole collection, the badge and count
// wordings, a collection without posters or movies, the marks, and snapshots. A row clicked
// with the mouse keeps its list, and the focus on it, through the player and back.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTest>

#include "app/models/ui/purchase_item_summary.h"
#include "app/models/ui/video_player_args.h"
#include "app/providers/posters/collections_provider.h"
#include "app/providers/user/user_media_metadata_provider.h"
#include "app/screens/viewer/collection_details/collection_details_screen.h"
#include "app/screens/viewer/collection_details/collection_movie_list.h"
#include "app/services/box_service.h"
#include "app/widgets/details/quick_actions_sheet.h"
#include "app/widgets/posters/delegate_image_source.h"
#include "platform/async/async.h"
#include "tests/app/screens/viewer/details_support/details_fixture.h"
#include "tests/app/support/test_waits.h"
#include "toolkit/ui/navigation/route.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace {

// Drives the collection details screen through the app's routes and checks what it shows, pushes
// and stores. Each test seeds the catalogue first, because putCollection() copies a seeded entry,
// edits it and puts it in the provider's list; openCollection() then opens the details by id.
// Access comes from a price of 0 or from a completed purchase under the collection's id. Results
// are read from the page's named labels, the stack of route names, the arguments of the current
// route and the recorded toasts.
class CollectionDetails : public kv::test::DetailsFixture {
protected:
    // Null while another screen is on top, and page() and rows() follow it. Tests use this to wait
    // for the return from the player or the payment screen.
    CollectionDetailsScreen* details() const { return top<CollectionDetailsScreen>(); }
    DetailsPage* page() const { return details() ? details()->page() : nullptr; }
    // The first seeded collection, changed by `edit`, stored under `id` in the current list.
    Collection putCollection(const QString& id, const std::function<void(Collection&)>& edit) {
        // A copy, so the seeded entry stays as it was. first() needs a non-empty list, hence the
        // seeding beforehand.
        Collection collection = scope->get<CollectionsProvider>().items().first();
        collection.id = id;
        // Runs after the id is set and before anything is stored, so the box and the returned copy
        // hold the same edited values.
        edit(collection);
        runTask(BoxService(store()).put<Collection>(
            QString::fromLatin1(BoxService::kCollectionsBox), id, collection));
        // The box is written first, then the provider works out its list again; without this step
        // the screen could not find the new id there.
        runTask(scope->get<CollectionsProvider>().applyFiltersAndSort());
        return collection;
    }
    void openCollection(const QString& id, QSize size = QSize(420, 860)) {
        openDetails(QStringLiteral("/collection-details-screen"), id, size);
        ASSERT_TRUE(spinUntil([&] { return page() != nullptr; }));
    }
    CollectionMovieList* rows() const {
        return page() ? page()->findChild<CollectionMovieList*>() : nullptr;
    }
    QString text(const char* name) const { return labelText(page(), name); }
    QStringList facts() const { return factTexts(page()); }
    // Valid only with the player on top: QVariant::value() gives a default-constructed object for
    // another type, so wait for the route name first.
    VideoPlayerArgs playerArgs() const {
        return navigator->currentRoute()->settings().arguments.value<VideoPlayerArgs>();
    }
};

// Follows one collection from no access through the purchase to playing, by Play, by a row and by
// the keyboard. The details route stays on the stack under the others, so the same screen pointer
// serves before and after the purchase.
TEST_F(CollectionDetails, PlayAndRowTapsOpenThePlayerOnlyWithAccess) {
    seedCatalogue(6, 0, 1);
    viewer();
    const Collection collection = putCollection("bundle", [](Collection& c) {
        c.price = 300;
        c.status = PosterStatus::Public;
    });
    // Fatal, as the lines below index the second movie.
    ASSERT_GE(collection.movies.size(), 2);
    const CollectionMovie first = collection.movies[0];
    const CollectionMovie second = collection.movies[1];
    openCollection("bundle");
    CollectionDetailsScreen* screen = details();
    ASSERT_FALSE(screen->canPlay());
    EXPECT_EQ(page()->playButton()->label(), "Buy to Play");

    // Without access a row does nothing at all.
    rows()->tap(1);
    // Nothing happening cannot be awaited, so the loop runs for a while to let an unwanted route
    // or toast appear.
    spin(std::chrono::milliseconds(200));
    EXPECT_EQ(routeNames(), (QStringList{"/movies-screen", "/collection-details-screen"}));
    EXPECT_TRUE(toasts->messages.isEmpty());

    // Buy hands the whole collection to the payment screen, once.
    screen->handleButtonPressed();
    // Called again before the event loop runs, as a fast double press would be; the second call
    // must not push a second payment screen.
    screen->handleButtonPressed();
    ASSERT_TRUE(spinUntil([&] { return topName() == "/payment-screen"; }));
    spin(std::chrono::milliseconds(200));
    EXPECT_EQ(routeNames().count("/payment-screen"), 1);
    const auto summary =
        navigator->currentRoute()->settings().arguments.value<PurchaseItemSummary>();
    EXPECT_EQ(summary.itemId, "bundle");
    EXPECT_EQ(summary.itemType, MediaItemType::collection);
    EXPECT_EQ(summary.itemName, collection.title);
    // The summary takes the last poster of the collection, not the first.
    EXPECT_EQ(summary.imageUrl, collection.posterUrls.last());
    EXPECT_EQ(summary.price, 300);

    // Bought: the one purchase of the collection opens every movie of it.
    purchase("bundle", PurchaseStatus::complete, MediaItemType::collection);
    // The position is saved under the joined id, collection id then a colon then movie id, which
    // is also the media id the player gets.
    savedPosition("bundle:" + first.movieId, "collectionMovie", 42'000);
    navigator->pop();
    // The purchase was made while the payment screen was on top; access shows once the details are
    // back and have taken it in.
    ASSERT_TRUE(spinUntil([&] { return details() && details()->canPlay(); }));
    EXPECT_EQ(page()->playButton()->label(), "Play Now");

    // Play: the toast first, then the first movie from its saved position; a double press
    // opens one player.
    screen->handleButtonPressed();
    screen->handleButtonPressed();
    ASSERT_TRUE(spinUntil([&] { return topName() == "/video-player-screen"; }));
    spin(std::chrono::milliseconds(200));
    EXPECT_EQ(routeNames().count("/video-player-screen"), 1);
    // Exactly one toast as well as one player, although the button was pressed twice.
    EXPECT_EQ(toasts->messages, QStringList{"Opening video player..."});
    VideoPlayerArgs args = playerArgs();
    EXPECT_EQ(args.mediaId, "bundle:" + first.movieId);
    EXPECT_EQ(args.title, first.movieName);
    EXPECT_FALSE(args.subtitle);
    EXPECT_EQ(args.startPositionMs, 42'000);
    EXPECT_EQ(args.itemType, MediaItemType::collectionMovie);
    navigator->pop();
    ASSERT_TRUE(spinUntil([&] { return details() != nullptr; }));

    // A row plays its own movie, from 0, without a toast.
    toasts->messages.clear();
    rows()->tap(1);
    ASSERT_TRUE(spinUntil([&] { return topName() == "/video-player-screen"; }));
    args = playerArgs();
    EXPECT_EQ(args.mediaId, "bundle:" + second.movieId);
    EXPECT_EQ(args.title, second.movieName);
    EXPECT_EQ(args.startPositionMs, 0);
    EXPECT_TRUE(toasts->messages.isEmpty());

    // With the keyboard: Return on the current row plays it, once.
    navigator->pop();
    ASSERT_TRUE(spinUntil([&] { return details() != nullptr; }));
    // Return acts on the current index, so a row has to be made current before the key is sent.
    rows()->setCurrentIndex(rows()->model()->index(0, 0));
    QTest::keyClick(rows(), Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return topName() == "/video-player-screen"; }));
    EXPECT_EQ(playerArgs().mediaId, "bundle:" + first.movieId);
    EXPECT_EQ(routeNames().count("/video-player-screen"), 1);
}

TEST_F(CollectionDetails, AClickedRowKeepsItsListAndTheFocusThroughThePlayer) {
    seedCatalogue(6, 0, 1);
    viewer();
    // A price of 0 gives access without a purchase.
    const Collection collection = putCollection("owned", [](Collection& c) { c.price = 0; });
    ASSERT_GE(collection.movies.size(), 2);
    openCollection("owned");
    // QApplication::focusWidget() answers a widget only while a window of the application is
    // active, so the focus check further down depends on this.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // A QPointer becomes null when its object is destroyed, so checking it again after the player
    // proves the list was not rebuilt.
    QPointer<CollectionMovieList> list = rows();
    ASSERT_TRUE(list);
    // The list lies in the page's scroll area and may be below the visible part, where a click at
    // its row would miss.
    page()->scrollArea()->ensureWidgetVisible(list);
    const QModelIndex second = list->model()->index(1, 0);
    // visualRect() is in viewport coordinates, so the click goes to the viewport and not to the
    // list itself.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(second).center());
    ASSERT_TRUE(spinUntil([&] { return topName() == "/video-player-screen"; }));
    EXPECT_EQ(playerArgs().mediaId, "owned:" + collection.movies[1].movieId);

    // Back on the details, the page is refreshed around the same list, focused on that row.
    navigator->pop();
    ASSERT_TRUE(spinUntil([&] { return details() != nullptr && details()->isVisible(); }));
    // Gives the refresh after the return time to run; a list replaced by it would show in the
    // checks below.
    spin(std::chrono::milliseconds(100));
    ASSERT_TRUE(list);
    EXPECT_EQ(rows(), list);
    EXPECT_EQ(QApplication::focusWidget(), list);
    EXPECT_EQ(list->currentIndex().row(), 1);
    // Return plays the row under the focus.
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return topName() == "/video-player-screen"; }));
    EXPECT_EQ(playerArgs().mediaId, "owned:" + collection.movies[1].movieId);
}

TEST_F(CollectionDetails, TheBadgeFollowsTheEntryAndAccessAndThePriceRowThePremiumUser) {
    struct Badge {
        PosterStatus status;
        bool access;
        const char* text;
    };
    // A premium entry shows its price until the viewer may play the collection.
    const Badge badges[] = {
        {PosterStatus::premium, false, "KSh 120"},   {PosterStatus::premium, true, "Available"},
        {PosterStatus::Public, false, "Available"},  {PosterStatus::Private, false, "Available"},
        {PosterStatus::pending, false, "Available"}, {PosterStatus::draft, true, "Available"},
    };
    // The badge is worked out from the movie's status and the access alone, so no screen is
    // needed. A premium movie at 120 reads "KSh 120" without access and "Available" with it; the
    // other statuses read "Available" either way.
    for (const Badge& b : badges) {
        CollectionMovie movie;
        movie.price = 120;
        movie.status = b.status;
        EXPECT_EQ(CollectionMovieCardDelegate::badge(movie, b.access), b.text);
    }

    seedCatalogue(6, 0, 1);
    viewer();
    putCollection("priced", [](Collection& c) {
        c.price = 450;
        c.status = PosterStatus::Public;
    });
    // A buyer who is not premium still sees the price; a premium user does not.
    purchase("priced", PurchaseStatus::complete, MediaItemType::collection);
    openCollection("priced");
    // Access and the price row are separate: the buyer may play and still reads the price.
    EXPECT_TRUE(details()->canPlay());
    EXPECT_EQ(text("info:Price"), "Ksh. 450");
    // The premium flag counts only with an expiry ahead of now. Three days ahead hides the row,
    // and the same flag three days in the past brings it back.
    setPremium(true, QDateTime::currentDateTime().addDays(3));
    ASSERT_TRUE(spinUntil([&] { return text("info:Price") == "(none)"; }));
    // Expired, the premium flag shows prices again.
    setPremium(true, QDateTime::currentDateTime().addDays(-3));
    ASSERT_TRUE(spinUntil([&] { return text("info:Price") == "Ksh. 450"; }));
}

// One count of 4 is worded differently in each place: "4 movies" in the narrow facts, "4 Movies"
// on a related card and in the wide facts, and "4 Collections" in the quick actions sheet.
TEST_F(CollectionDetails, TheCountWordingsOfEachPlace) {
    seedCatalogue(6, 0, 2);
    viewer();
    putCollection("main", [](Collection& c) {
        c.genres = {"Action"};
        // The wordings use this stored count, which is set here without touching the list of
        // movies.
        c.collectionCount = 4;
        c.rating = 0;
        c.views = 1500;
        c.likes = 12;
        c.quality = VideoQuality::fullHd_1080p;
        c.djNames = {"dj afro", "dj mosi"};
        c.price = 0;
    });
    putCollection("peer", [](Collection& c) {
        c.genres = {"Action"};
        c.title = "peer mix";
        c.collectionCount = 4;
        c.rating = 4.5;
        c.price = 0;
    });
    openCollection("main");
    EXPECT_EQ(text("djLine"), "Dj Afro, Dj Mosi");
    // The 0 rating is shown as "0.0" rather than left out, and 1500 views are shortened to 1.5K.
    EXPECT_EQ(facts(), (QStringList{"0.0", "4 movies", "1.5K views", "12 likes"}));
    EXPECT_EQ(text("sectionHeading"), "Movies in this Collection");
    // This local hides the fixture's details() for the rest of the test, so the page is reached
    // through page().
    QStringList details;
    for (const RelatedItem& item : page()->relatedRow()->items())
        if (item.id == "peer") details.append(item.detail);
    EXPECT_EQ(details, QStringList{"4 Movies"});

    // longPress() takes a position in the row, so the entry is looked up by id; -1 means it is not
    // there.
    int peer = -1;
    for (int i = 0; i < page()->relatedRow()->items().size(); ++i)
        if (page()->relatedRow()->items()[i].id == "peer") peer = i;
    ASSERT_GE(peer, 0);
    page()->relatedRow()->longPress(peer);
    QuickActionsSheet* sheet = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (sheet = top<QuickActionsSheet>()) != nullptr; }));
    EXPECT_EQ(sheet->findChild<QLabel*>("quickLine")->text(), "🕓 4 Collections • ⭐ 4.5");
    EXPECT_EQ(sheet->openButton()->text(), "Play");  // free
    // Closes the sheet, so the wide layout is opened without it on top.
    navigator->pop();

    openCollection("main", QSize(1300, 900));
    // The wide layout shows the quality as a short tag, here FHD for fullHd_1080p, and its facts
    // leave out the rating and the likes.
    EXPECT_EQ(text("metaTag"), "FHD");
    EXPECT_EQ(facts(), (QStringList{"1.5K", "4 Movies"}));
    EXPECT_EQ(text("sectionHeading"), "Movies in Collection");
    EXPECT_EQ(page()->playButton()->label(), "Play First Movie");
}

TEST_F(CollectionDetails, NoPostersShowTheErrorImageAndNoMoviesLeaveOnlyBuy) {
    seedCatalogue(6, 0, 1);
    viewer();
    putCollection("bare", [](Collection& c) {
        c.posterUrls.clear();
        c.movies.clear();
        c.price = 0;  // open to everyone, yet nothing to play
    });
    openCollection("bare");
    CustomImageWidget* image = page()->headerImage();
    EXPECT_EQ(image->options().source, CustomImageWidget::kDefaultErrorImage);
    ASSERT_TRUE(spinUntil([&] { return image->state() == CustomImageWidget::State::shown; }));
    // Access and something to play are separate conditions: the free collection may be played, yet
    // its button is disabled because it has no movies.
    EXPECT_TRUE(details()->canPlay());
    EXPECT_FALSE(page()->playButton()->isEnabled());
    // Called directly, past the disabled button, so the handler itself has to cope with the empty
    // list.
    details()->handleButtonPressed();
    spin(std::chrono::milliseconds(200));
    // Still only the screen below and the details: no player and no payment screen.
    EXPECT_EQ(routeNames().size(), 2);
    EXPECT_TRUE(toasts->messages.isEmpty());
    openCollection("bare", QSize(1300, 900));
    EXPECT_EQ(page()->playButton(), nullptr);  // the wide layout shows no Play at all

    // Without access Buy still works, with an empty image for the summary.
    putCollection("bareSale", [](Collection& c) {
        c.posterUrls.clear();
        c.movies.clear();
        c.price = 80;
        c.status = PosterStatus::Public;
    });
    openCollection("bareSale");
    EXPECT_TRUE(page()->playButton()->isEnabled());
    details()->handleButtonPressed();
    ASSERT_TRUE(spinUntil([&] { return topName() == "/payment-screen"; }));
    const auto summary =
        navigator->currentRoute()->settings().arguments.value<PurchaseItemSummary>();
    EXPECT_EQ(summary.itemId, "bareSale");
    // The image is normally the last poster; with none the field stays empty and the purchase can
    // go on.
    EXPECT_TRUE(summary.imageUrl.isEmpty());
}

TEST_F(CollectionDetails, TheMarksLiveUnderTheCollectionId) {
    seedCatalogue(6, 0, 1);
    viewer();
    const Collection collection = putCollection("marked", [](Collection& c) { c.price = 0; });
    openCollection("marked");
    details()->handleDownloadPressed();
    // The second press finds the mark already there and only says so.
    details()->handleDownloadPressed();
    EXPECT_EQ(toasts->messages, (QStringList{"Download completed!", "Content already downloaded"}));
    // Held by reference, so the checks after the watchlist click see the provider's new state.
    const UserMediaMetadataProvider& metadata = scope->get<UserMediaMetadataProvider>();
    EXPECT_TRUE(metadata.isInDownloads("marked"));
    EXPECT_EQ(metadata.getById("marked")->itemType, MediaItemType::collection);
    // The rows read their own joined ids, which the collection's mark does not touch.
    EXPECT_FALSE(metadata.isInDownloads("marked:" + collection.movies.first().movieId));
    page()->watchlistButton()->click();
    EXPECT_TRUE(metadata.isInWatchlist("marked"));
    // The button carries its state as a dynamic property, which must change along with the stored
    // mark.
    EXPECT_TRUE(page()->watchlistButton()->property("inWatchlist").toBool());
}

TEST_F(CollectionDetails, AMissingIdHandsOverToTheCollections) {
    seedCatalogue(2, 0, 1);
    viewer();
    openWithAppRoutes(QStringLiteral("/movies-screen"), QSize(420, 860));
    // Pushed without an argument, so there is no id to look up.
    push("/collection-details-screen");
    ASSERT_TRUE(spinUntil([&] { return routeNames().last() == "/collections-screen"; }));
    // Leaves time for a second handover, which would show as an extra route in the list below.
    spin(std::chrono::milliseconds(300));
    EXPECT_EQ(routeNames(), (QStringList{"/movies-screen", "/collections-screen"}));
    push("/collection-details-screen", QStringLiteral("unknown"));
    // The stack already has two routes, so the third is awaited first; waiting straight for two
    // would succeed before anything had happened. The end result holds the collections screen
    // once, not twice.
    ASSERT_TRUE(spinUntil([&] { return routeNames().size() == 3; }));
    ASSERT_TRUE(spinUntil([&] { return routeNames().size() == 2; }));
    spin(std::chrono::milliseconds(300));
    EXPECT_EQ(routeNames(), (QStringList{"/movies-screen", "/collections-screen"}));
}

TEST_F(CollectionDetails, SnapshotsNarrowAndWideInBothThemes) {
    seedCatalogue(10, 0, 6, true);
    viewer();
    CollectionsProvider& collections = scope->get<CollectionsProvider>();
    // Starts with the first collection as a fallback; the loop then keeps the last one that has
    // similar collections, so the related row has entries in the snapshots.
    QString id = collections.items().first().id;
    for (const Collection& c : collections.items())
        if (!collections.getSimilarCollections(c).isEmpty()) id = c.id;
    // The callback opens the collection afresh at the size it is given and returns the page to be
    // captured.
    snapshotFormsAndThemes("collection", [&](QSize size) {
        openCollection(id, size);
        return page();
    });
}

}  // namespace
