// The series details screen against the Authentication emulator and devcloud, through the
// app's route table: seasons fetched once from the library files (or read from the boxes),
// sorted; one season open at a time and the narrow page's scroll; who may play which
// episode; Play S1:E1; a fetch error and a first season without episodes; the marks, the
// price row, and snapshots. Seasons open and close by real clicks and keys on their cards,
// inside the list's own handlers: the list is updated in place and keeps the focus.

#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "app/models/ui/purchase_item_summary.h"
#include "app/models/ui/video_player_args.h"
#include "app/providers/posters/series_provider.h"
#include "app/providers/user/user_media_metadata_provider.h"
#include "app/screens/viewer/series_details/season_list.h"
#include "app/screens/viewer/series_details/series_details_screen.h"
#include "app/services/box_service.h"
#include "tests/app/screens/viewer/details_support/details_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"
#include "toolkit/ui/navigation/route.h"

using kv::test::runTask;
using kv::test::spin;
using kv::test::spinUntil;

namespace {

// The id is the season's id, an e and the number, so season za with number 1 gives zae1, which the
// play tests expect inside the media id. Season id and number are copied from the season given,
// which ties the episode to it.
Episode episode(const QString& seriesId, const Season& season, qint64 number,
                PosterStatus status = PosterStatus::Public) {
    Episode e;
    e.id = QStringLiteral("%1e%2").arg(season.id).arg(number);
    e.episodeNumber = number;
    e.seasonNumber = season.seasonNumber;
    e.seasonId = season.id;
    e.seriesId = seriesId;
    e.title = QStringLiteral("Episode %1").arg(number);
    e.duration = QStringLiteral("42:00");
    e.fileSize = QStringLiteral("250 MB");
    e.status = status;
    return e;
}

class SeriesDetails : public kv::test::DetailsFixture {
protected:
    // Null while another route is on top, so a test that comes back from the player waits for it.
    // page() and seasonList() pass the null on, but entries() needs an open page.
    SeriesDetailsScreen* details() const { return top<SeriesDetailsScreen>(); }
    DetailsPage* page() const { return details() ? details()->page() : nullptr; }
    SeasonList* seasonList() const { return page() ? page()->findChild<SeasonList*>() : nullptr; }
    QString text(const char* name) const { return labelText(page(), name); }

    // A series "sx" of the seeded kind with seasons numbered 3, 1, 2 in the boxes (stored in
    // that order, ids not in number order), stamped fresh so that nothing is fetched.
    Series putSeries(const std::function<void(Series&)>& edit, bool firstSeasonEmpty = false) {
        Series series = scope->get<SeriesProvider>().items().first();
        series.id = "sx";
        series.seasonsCount = 3;
        // A day before the sync stamp written below, so the stored seasons count as newer than the
        // series.
        series.updatedAt = QDateTime::currentDateTime().addDays(-1);
        edit(series);
        BoxService boxes(store());
        runTask(boxes.put<Series>(QString::fromLatin1(BoxService::kSeriesBox), series.id, series));
        QList<Season> seasons;
        for (const auto& [id, number] :
             {std::pair{"zc", 3}, std::pair{"za", 1}, std::pair{"zb", 2}}) {
            Season season;
            season.id = QString::fromLatin1(id);
            season.seasonNumber = number;
            season.episodesCount = number == 1 ? 3 : 1;
            season.seriesId = series.id;
            season.status = number == 3 ? PosterStatus::premium : PosterStatus::Public;
            seasons.append(season);
        }
        runTask(boxes.cacheMultipleSeasons(seasons));
        QList<Episode> episodes;
        if (!firstSeasonEmpty) {
            // The seasons list has the order 3, 1, 2, so seasons[1] is season 1 (za), seasons[2]
            // is season 2 (zb) and seasons[0] is season 3 (zc).
            episodes = {episode(series.id, seasons[1], 1), episode(series.id, seasons[1], 2),
                        episode(series.id, seasons[1], 3, PosterStatus::premium)};
        }
        episodes.append(episode(series.id, seasons[2], 1));
        episodes.append(episode(series.id, seasons[0], 1));
        runTask(boxes.cacheMultipleEpisodes(episodes));
        // The key ends in the series id. With the stamp missing the screen turns to the library
        // files instead, as the test with the broken series does.
        runTask(boxes.put<QString>(QString::fromLatin1(BoxService::kMetaBox),
                                   QStringLiteral("seasons_sync_sx"),
                                   BoxService::formatStamp(QDateTime::currentDateTime())));
        runTask(scope->get<SeriesProvider>().applyFiltersAndSort());
        return series;
    }
    void openSeries(const QString& id, QSize size = QSize(420, 700)) {
        openDetails(QStringLiteral("/series-details-screen"), id, size);
        // Both conditions are needed: before the route is built there is no page, and afterwards
        // the seasons may still be loading. The long limit leaves room for a fetch from the
        // emulated cloud.
        ASSERT_TRUE(spinUntil([&] { return page() != nullptr && !details()->isLoading(); },
                              std::chrono::seconds(20)));
    }
    // The entries of the season list as "S<n>" and "S<n>E<m>".
    QStringList entries() const {
        QStringList out;
        // Entries of another kind would be left out. rowOf() uses the position in this list as a
        // model row, which holds only while the list consists of seasons and episodes.
        for (const SeasonEntry& entry : seasonList()->entries()) {
            if (entry.kind == SeasonEntry::Kind::season)
                out.append(QStringLiteral("S%1").arg(entry.season.seasonNumber));
            if (entry.kind == SeasonEntry::Kind::episode)
                out.append(QStringLiteral("S%1E%2")
                               .arg(entry.episode.seasonNumber)
                               .arg(entry.episode.episodeNumber));
        }
        return out;
    }
    // Compares whole strings, so S1 is not found at S1E1. A name that is not in the list gives -1,
    // and a row is valid only until the next season opens or closes.
    int rowOf(const QString& name) const { return int(entries().indexOf(name)); }
};

TEST_F(SeriesDetails, SeasonsArriveSortedAndOpenOneAtATimeScrollingTheNarrowPage) {
    seedCatalogue(1, 1, 0);
    viewer();
    putSeries([](Series& s) { s.price = 0; });
    kv::test::LogCapture log;
    openSeries("sx");
    EXPECT_TRUE(log.contains("🎬 SeriesDetailsScreen: Finalized season sync. Loaded 3 seasons."));
    EXPECT_EQ(entries(), (QStringList{"S1", "S2", "S3"}));
    EXPECT_EQ(text("sectionHeading"), "Seasons");

    QScrollBar* bar = page()->scrollArea()->verticalScrollBar();
    // A scroll bar clamps its value to the maximum, so there must be room for the furthest
    // position used here, 250, before the first one is set.
    ASSERT_TRUE(spinUntil([&] { return bar->maximum() > 300; }));
    bar->setValue(50);
    details()->toggleSeasonExpansion(0);
    EXPECT_EQ(entries(), (QStringList{"S1", "S1E1", "S1E2", "S1E3", "S2", "S3"}));
    // The opening scrolls the page by 100 from where it was: 50 + 100 = 150. The next season adds
    // another 100 and gives 250.
    ASSERT_TRUE(spinUntil([&] { return bar->value() == 150; }, std::chrono::seconds(5)))
        << bar->value() << " of " << bar->maximum();
    // Opening season 2 closes season 1 and scrolls on; tapping it again closes it.
    seasonList()->tap(rowOf("S2"));
    // This index counts seasons from zero and leaves episodes out, so season 2 is 1 although its
    // card was tapped at row 4.
    EXPECT_EQ(details()->expandedSeasonIndex(), 1);
    EXPECT_EQ(entries(), (QStringList{"S1", "S2", "S2E1", "S3"}));
    ASSERT_TRUE(spinUntil([&] { return bar->value() == 250; }, std::chrono::seconds(5)));
    seasonList()->tap(rowOf("S2"));
    EXPECT_FALSE(details()->expandedSeasonIndex());
    EXPECT_EQ(entries(), (QStringList{"S1", "S2", "S3"}));
    // Leaves time for a scroll that should not come; checking at once would pass even if one had
    // just started.
    spin(std::chrono::milliseconds(400));
    EXPECT_EQ(bar->value(), 250);  // closing does not scroll

    // The wide page opens seasons in place.
    openSeries("sx", QSize(1300, 900));
    EXPECT_EQ(text("sectionHeading"), "Episodes");
    QScrollBar* wideBar = page()->scrollArea()->verticalScrollBar();
    ASSERT_TRUE(spinUntil([&] { return wideBar->maximum() > 100; }));
    wideBar->setValue(40);
    details()->toggleSeasonExpansion(0);
    spin(std::chrono::milliseconds(500));
    EXPECT_EQ(wideBar->value(), 40);
    EXPECT_EQ(page()->playButton()->label(), "Play S1:E1");
    EXPECT_FALSE(page()->relatedRow()->isVisible());
}

TEST_F(SeriesDetails, AClickOrReturnOnASeasonCardOpensItInPlaceKeepingTheFocus) {
    seedCatalogue(1, 1, 0);
    viewer();
    putSeries([](Series& s) { s.price = 0; });
    for (const QSize size : {QSize(420, 700), QSize(1300, 900)}) {
        SCOPED_TRACE(size.width());
        openSeries("sx", size);
        // Qt reports a focus widget only for the active window, so the focus checks below depend
        // on this.
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        // A card freed under its own click or key is what the sanitizers report.
        QPointer<SeasonList> list = seasonList();
        // QPointer turns null when the list is destroyed, so repeating this check after the clicks
        // and keys shows that the list survived its own handlers.
        ASSERT_TRUE(list);
        page()->scrollArea()->ensureWidgetVisible(list);
        QScrollBar* bar = page()->scrollArea()->verticalScrollBar();
        const int offset = bar->value();
        // Item views receive the mouse on their viewport, and visualRect is in the viewport's
        // coordinates. The row is looked up at each click, because cards move as seasons open and
        // close.
        const auto click = [&](const QString& name) {
            const QModelIndex card = list->model()->index(rowOf(name), 0);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualRect(card).center());
        };
        // The card that holds the focus, as "S<n>"; empty when the list has none.
        const auto focused = [&]() -> QString {
            const QModelIndex current = list->currentIndex();
            if (QApplication::focusWidget() != list || !current.isValid() ||
                !list->selectionModel()->isSelected(current))
                return {};
            return entries().value(current.row());
        };

        click("S2");
        ASSERT_TRUE(list);
        EXPECT_EQ(seasonList(), list);
        EXPECT_EQ(entries(), (QStringList{"S1", "S2", "S2E1", "S3"}));
        EXPECT_EQ(focused(), "S2");
        // The narrow page follows the opened season; the wide one stays.
        const int follows =
            page()->form() == DetailsPage::Form::narrow ? SeriesDetailsScreen::kExpandScroll : 0;
        ASSERT_TRUE(
            spinUntil([&] { return bar->value() == offset + follows; }, std::chrono::seconds(5)))
            << bar->value() << " from " << offset;
        // Waits past the full length of the scroll and compares again, so that a second scroll or
        // one that runs on is noticed too.
        spin(std::chrono::milliseconds(SeriesDetailsScreen::kExpandScrollMs + 100));
        EXPECT_EQ(bar->value(), offset + follows);

        // Another card closes the open one; its rows go from above the clicked card.
        click("S3");
        click("S1");
        ASSERT_TRUE(list);
        EXPECT_EQ(entries(), (QStringList{"S1", "S1E1", "S1E2", "S1E3", "S2", "S3"}));
        EXPECT_EQ(focused(), "S1");

        // Return acts on the card under the focus, which stays there.
        QTest::keyClick(list, Qt::Key_Return);
        ASSERT_TRUE(list);
        EXPECT_EQ(entries(), (QStringList{"S1", "S2", "S3"}));
        EXPECT_EQ(focused(), "S1");
        // All seasons are closed here, so Down goes from S1 directly to S2, without episodes
        // between them.
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Return);
        ASSERT_TRUE(list);
        EXPECT_EQ(entries(), (QStringList{"S1", "S2", "S2E1", "S3"}));
        EXPECT_EQ(focused(), "S2");
        QTest::keyClick(list, Qt::Key_Return);
        EXPECT_EQ(entries(), (QStringList{"S1", "S2", "S3"}));
        EXPECT_EQ(focused(), "S2");

        // A rebuild of the page (the user record changed) keeps the list and its focus.
        QTest::keyClick(list, Qt::Key_Return);
        // Season 2 has just been opened with Return, so the rebuild also has to keep which season
        // is open.
        setPremium(true);
        ASSERT_TRUE(list);
        EXPECT_EQ(seasonList(), list);
        EXPECT_EQ(entries(), (QStringList{"S1", "S2", "S2E1", "S3"}));
        EXPECT_EQ(focused(), "S2");
        spin(std::chrono::milliseconds(300));  // the rebuilt rows show
        snapshot(QStringLiteral("series-details-season-clicked-") +
                 (follows ? QStringLiteral("narrow") : QStringLiteral("wide")));
    }
}

TEST_F(SeriesDetails, WhoMayPlayWhichEpisode) {
    struct Case {
        qint64 episode;
        qint64 season;
        PosterStatus status;
        bool access;
        bool tappable;
    };
    const Case cases[] = {
        {1, 1, PosterStatus::Public, false, true},    // the free first episode
        {2, 1, PosterStatus::Public, false, false},   // badge
        {3, 1, PosterStatus::premium, false, false},  // premium status opens nothing alone
        {1, 2, PosterStatus::Public, false, false},   // episode 1 of another season
        {2, 1, PosterStatus::Public, true, true},     // access opens all
        {1, 2, PosterStatus::draft, true, true},
    };
    // Being tappable and showing the badge are opposites in every row. Without access only season
    // 1 episode 1 can be tapped; with access even a draft can.
    for (const Case& c : cases) {
        Episode e;
        e.episodeNumber = c.episode;
        e.seasonNumber = c.season;
        e.status = c.status;
        EXPECT_EQ(SeasonRules::canTap(e, c.access), c.tappable)
            << "S" << c.season << "E" << c.episode << " access " << c.access;
        EXPECT_EQ(SeasonRules::showsPremiumBadge(e, c.access), !c.tappable);
    }

    seedCatalogue(1, 1, 0);
    viewer();
    // A price and a public status leave this viewer without access, which is why the button offers
    // to buy.
    putSeries([](Series& s) {
        s.price = 300;
        s.status = PosterStatus::Public;
    });
    openSeries("sx");
    // Kept for the purchase further down; the screen stays in the stack below the player and is on
    // top again after the pop.
    SeriesDetailsScreen* screen = details();
    ASSERT_FALSE(screen->canPlay());
    EXPECT_EQ(page()->playButton()->label(), "Buy to Play");
    screen->toggleSeasonExpansion(0);
    // A locked episode ignores the tap; the first one plays.
    seasonList()->tap(rowOf("S1E2"));
    spin(std::chrono::milliseconds(200));
    EXPECT_EQ(routeNames().size(), 2);
    seasonList()->tap(rowOf("S1E1"));
    ASSERT_TRUE(spinUntil([&] { return topName() == "/video-player-screen"; }));
    const auto args = navigator->currentRoute()->settings().arguments.value<VideoPlayerArgs>();
    // Series, season and episode id joined by colons: sx, za and zae1.
    EXPECT_EQ(args.mediaId, "sx:za:zae1");
    EXPECT_EQ(args.subtitle, "Season 1 Episode 1");
    EXPECT_EQ(args.itemType, MediaItemType::episode);
    navigator->pop();
    ASSERT_TRUE(spinUntil([&] { return details() != nullptr; }));

    // Buy: the payment screen for the series.
    screen->handleButtonPressed();
    ASSERT_TRUE(spinUntil([&] { return topName() == "/payment-screen"; }));
    const auto summary =
        navigator->currentRoute()->settings().arguments.value<PurchaseItemSummary>();
    EXPECT_EQ(summary.itemId, "sx");
    EXPECT_EQ(summary.itemType, MediaItemType::series);
    EXPECT_EQ(summary.price, 300);
}

TEST_F(SeriesDetails, PlayOpensTheFirstEpisodeOfTheLowestSeasonOnce) {
    seedCatalogue(1, 1, 0);
    viewer();
    const Series series = putSeries([](Series& s) { s.price = 0; });
    // Stored under the same joined id that Play builds, so the player has to start at 61,000 ms,
    // one minute and one second in, instead of at the beginning.
    savedPosition("sx:za:zae1", "episode", 61'000);
    openSeries("sx");
    SeriesDetailsScreen* screen = details();
    ASSERT_TRUE(screen->canPlay());
    screen->handleButtonPressed();
    // The second press comes before the event loop runs again, while the first is still opening
    // the player; it must add neither a route nor a toast.
    screen->handleButtonPressed();
    ASSERT_TRUE(spinUntil([&] { return topName() == "/video-player-screen"; }));
    spin(std::chrono::milliseconds(200));
    EXPECT_EQ(routeNames().count("/video-player-screen"), 1);
    EXPECT_EQ(toasts->messages, QStringList{"Opening video player..."});
    const auto args = navigator->currentRoute()->settings().arguments.value<VideoPlayerArgs>();
    EXPECT_EQ(args.mediaId, "sx:za:zae1");
    EXPECT_EQ(args.title, series.title);
    EXPECT_EQ(args.subtitle, "Season 1 Episode 1");
    EXPECT_EQ(args.startPositionMs, 61'000);
    EXPECT_EQ(args.itemType, MediaItemType::episode);
}

TEST_F(SeriesDetails, TheLibrarySeasonsOfASeededSeriesAreFetchedOnce) {
    seedCatalogue(1, 2, 0);
    viewer();
    const Series series = scope->get<SeriesProvider>().items().first();
    // Empties the request log, so that the count below holds only what came after this point.
    admin("DELETE", "/requests");
    kv::test::LogCapture log;
    openSeries(series.id);
    ASSERT_TRUE(details()->seasons());
    EXPECT_EQ(details()->seasons()->size(), series.seasonsCount)
        << log.lines().join('\n').toStdString();
    // Starting at 0 with a strict comparison demands numbers of at least 1, in rising order and
    // without duplicates.
    qint64 previous = 0;
    for (const Season& season : *details()->seasons()) {
        EXPECT_GT(season.seasonNumber, previous);
        previous = season.seasonNumber;
    }
    // Asks the emulated cloud for its logged requests under the seasons folder and counts them, so
    // fetches from other folders do not disturb the result.
    const auto fetched = [&] {
        return admin("GET", "/requests?path=/file/korvane-public/library/seasons/")
            .json.value("requests")
            .toArray()
            .size();
    };
    EXPECT_EQ(fetched(), 1);
    // Rebuilds (a user change) fetch nothing more.
    setPremium(true);
    details()->toggleSeasonExpansion(0);
    spin(std::chrono::milliseconds(300));
    EXPECT_EQ(fetched(), 1);
    EXPECT_TRUE(page()->playButton()->isEnabled());
}

TEST_F(SeriesDetails, AFetchErrorOrAnEmptyFirstSeasonDisablesPlay) {
    seedCatalogue(1, 1, 0);
    viewer();
    // No stamp and no season file on devcloud: the fetch fails.
    Series broken = scope->get<SeriesProvider>().items().first();
    broken.id = "broken";
    // A free series gives access, so the disabled button can only come from the failed fetch.
    broken.price = 0;
    runTask(BoxService(store()).put<Series>(QString::fromLatin1(BoxService::kSeriesBox), broken.id,
                                            broken));
    runTask(scope->get<SeriesProvider>().applyFiltersAndSort());
    kv::test::LogCapture log;
    openSeries("broken");
    EXPECT_TRUE(log.contains("❌ SeriesDetailsScreen: Error fetching series data: "));
    EXPECT_FALSE(page()->playButton()->isEnabled());
    EXPECT_TRUE(seasonList()->entries().isEmpty());

    // A first season without episodes: with access Play is off.
    putSeries([](Series& s) { s.price = 0; }, true);
    openSeries("sx");
    EXPECT_TRUE(details()->canPlay());
    EXPECT_FALSE(page()->playButton()->isEnabled());
    // Calls the handler directly, past the disabled button, to show that it also refuses by itself
    // when there is no first episode.
    details()->handleButtonPressed();
    spin(std::chrono::milliseconds(200));
    EXPECT_EQ(routeNames().size(), 2);
    details()->toggleSeasonExpansion(0);
    EXPECT_EQ(entries(), (QStringList{"S1", "S2", "S3"}));  // nothing opens under it
    // Without access Buy still works.
    putSeries(
        [](Series& s) {
            s.price = 120;
            s.status = PosterStatus::Public;
        },
        true);
    openSeries("sx");
    // Buying does not depend on an episode, so the empty season turns off Play but not Buy. The
    // price of 120 has replaced the 0 under the same id.
    EXPECT_TRUE(page()->playButton()->isEnabled());
    details()->handleButtonPressed();
    ASSERT_TRUE(spinUntil([&] { return topName() == "/payment-screen"; }));
}

TEST_F(SeriesDetails, DownloadTwiceAndTheFreePriceRow) {
    seedCatalogue(1, 1, 0);
    viewer();
    putSeries([](Series& s) { s.price = 0; });
    openSeries("sx");
    EXPECT_EQ(text("info:Price"), "Ksh. 0");
    details()->handleDownloadPressed();
    EXPECT_EQ(page()->downloadButton()->label(), "Downloaded");
    // The first call has already marked the series as downloaded, with no wait needed for the
    // label; the second finds it there and only shows another message.
    details()->handleDownloadPressed();
    EXPECT_EQ(toasts->messages, (QStringList{"Download completed!", "Content already downloaded"}));
    const UserMediaMetadataProvider& metadata = scope->get<UserMediaMetadataProvider>();
    EXPECT_TRUE(metadata.isInDownloads("sx"));
    EXPECT_EQ(metadata.getById("sx")->itemType, MediaItemType::series);
    setPremium(true);
    // The page is rebuilt after the user record changes, so the text is polled; with premium the
    // price gives way to (none).
    ASSERT_TRUE(spinUntil([&] { return text("info:Price") == "(none)"; }));
}

TEST_F(SeriesDetails, SnapshotsNarrowAndWideInBothThemes) {
    seedCatalogue(2, 4, 0, true);
    viewer();
    SeriesProvider& all = scope->get<SeriesProvider>();
    QString id = all.items().first().id;
    // Takes the last series that has similar ones, so the related row has something to show; if
    // there is none, the first series stays.
    for (const Series& s : all.items())
        if (!all.getSimilarSeries(s).isEmpty()) id = s.id;
    // The callback opens the page anew for the size it is given and returns it for the picture,
    // with the first season open so that episode rows are visible.
    snapshotFormsAndThemes("series", [&](QSize size) {
        openSeries(id, size);
        details()->toggleSeasonExpansion(0);
        return page();
    });
}

}  // namespace
