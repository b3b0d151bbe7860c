// The series upload screen against the Authentication emulator and devcloud: the completion
// figure, the step marks and the checks of the three forms, the Seasons tab (one open season,
// numbering after a delete, a drag that reorders, the episode's way to "Video Ready"), and
// publishing through the object store and the Firestore stand-in with real media: the object
// keys, the documents and their counts, failures that leave no trace and the retry under the
// same id, progress that repaints only itself, a screen closed while its documents are
// written, Save Draft and the way back to the upload dashboard.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "app/constants/app_theme.h"
#include "app/providers/uploads/upload_draft_provider.h"
#include "app/screens/admin/series_upload/episode_list_view.h"
#include "app/screens/admin/series_upload/pricing_configuration_form.h"
#include "app/screens/admin/series_upload/season_management_form.h"
#include "app/screens/admin/series_upload/series_details_form.h"
#include "app/screens/admin/series_upload/series_publishing_form.h"
#include "platform/async/async.h"
#include "tests/app/screens/admin/series_upload/series_upload_fixture.h"
#include "tests/support/run_task.h"
#include "toolkit/ui/controls/button.h"
#include "toolkit/ui/controls/chips.h"
#include "toolkit/ui/controls/text_field.h"
#include "toolkit/ui/controls/toggle_switch.h"
#include "toolkit/ui/navigation/route.h"
#include "toolkit/ui/overlays/alert_dialog.h"
#include "toolkit/ui/theme/theme_manager.h"

using kv::test::runTask;
using kv::test::spinUntil;
using kv::test::typeInto;
using namespace series_upload;
using series_upload::test::media;

namespace {

// Adds seasons through the screen's own calls and reads the results back from three sides: the
// documents as the signed-in DJ gets them, the same collections through a second account, and the
// object store's list through the admin interface.
class SeriesUpload : public series_upload::test::SeriesUploadFixture {
protected:
    // Adds a season with `episodes` episodes; the first `withVideo` of them get the video.
    SeasonData& season(int episodes, int withVideo = 0) {
        screen()->addSeason();
        // addSeason appends, so the new season is the last one; its id is kept because positions
        // in the list can change.
        const QString id = screen()->values().seasons.last().id;
        for (int i = 0; i < episodes; ++i) screen()->addEpisode(id);
        for (int i = 0; i < withVideo; ++i) {
            // Works on a copy and hands it to updateEpisode, so the change takes the screen's own
            // path instead of being written into its values behind its back. The season is looked
            // up again on each round, so no pointer into the list is held across the update.
            EpisodeData e = findSeason(screen()->values().seasons, id)->episodes[i];
            e.videoPath = media().video;
            screen()->updateEpisode(id, e);
        }
        // The reference points into the screen's own list and is good only until that list
        // changes. The tests here take `.id` from it at once; holding on to it while adding
        // another season could leave it dangling.
        return *const_cast<SeasonData*>(findSeason(screen()->values().seasons, id));
    }

    QList<QVariantMap> where(const QString& collection, const QString& field,
                             const QString& value) {
        // Fetches the whole collection and filters it here, comparing the field as text. A
        // document without the field compares as an empty string.
        QList<QVariantMap> found;
        for (const QVariantMap& doc : documents(collection)) {
            if (doc.value(field).toString() == value) found.append(doc);
        }
        return found;
    }

    // The series documents this test's user wrote.
    QList<QVariantMap> mySeries(const QString& uid) { return where("series", "uploaderId", uid); }

    // The documents path of devcloud's Firestore, below the namespace.
    QString documentsPath() const {
        // Faults are matched by request path, so a test adds ":commit" to this to hit the write of
        // the documents and nothing else.
        return QStringLiteral("/v1/projects/%1/databases/(default)/documents")
            .arg(cloud->env.projectId);
    }

    // A collection as a signed-in viewer (an account of its own) reads it.
    QList<QVariantMap> viewerDocuments(const QString& collection) {
        // The viewer is made on first use and then kept for the rest of the test, so repeated
        // reads share one account instead of signing up again.
        if (!viewerDb_) {
            kv::firebase::AuthConfig config = cloud->authConfig();
            // A session folder of its own keeps the viewer's sign-in apart from the DJ's.
            config.sessionFolder = cloud->folder.filePath(QStringLiteral("viewer"));
            viewerAuth_ = std::make_shared<kv::firebase::RestAuthentication>(cloud->core, config);
            runTask(viewerAuth_->createUserWithEmailAndPassword(
                kv::test::CloudClients::uniqueEmail("viewer"), QStringLiteral("Passw0rd-ok")));
            viewerDb_ = cloud->firestoreFor(viewerAuth_, cloud->core);
        }
        return runTask(FirestoreService(viewerDb_).fetchCollectionOrThrow(collection));
    }

    // "<collection>/<id>" of every catalogue document that names the series, as a viewer
    // reads them.
    QStringList traceOf(const QString& seriesId) {
        QStringList found;
        for (const QString collection : {"series", "seasons", "episodes"}) {
            for (const QVariantMap& doc : viewerDocuments(collection)) {
                // A series names itself in "id", while its seasons and episodes point to it
                // through "seriesId".
                const QString field = collection == "series" ? "id" : "seriesId";
                if (doc.value(field).toString() == seriesId)
                    found << collection + "/" + doc.value("id").toString();
            }
        }
        return found;
    }

    // "<bucket>/<key>" of the objects in the store whose key holds `part`, in order.
    QStringList storedUnder(const QString& part) {
        QStringList keys;
        for (const QJsonValue& v : admin("GET", "/objects").json.value("objects").toArray()) {
            const QJsonObject object = v.toObject();
            // A match anywhere in the key is enough, so a series id finds its poster, its clip and
            // its episodes, although the three start with different folders.
            if (object.value("key").toString().contains(part))
                keys << object.value("bucket").toString() + "/" + object.value("key").toString();
        }
        return keys;
    }

private:
    // Both are kept as members because the database client is built on this sign-in and is used
    // again by later calls.
    std::shared_ptr<kv::firebase::RestAuthentication> viewerAuth_;
    std::shared_ptr<kv::firebase::RestFirestore> viewerDb_;
};

TEST_F(SeriesUpload, CompletionFollowsTheWholeFormAndNeverShowsSeventyFive) {
    signInEditor();
    openScreen(QSize(1300, 900));
    SeriesUploadScreen* s = screen();
    ASSERT_TRUE(s->sidebar()->isVisible());                   // desktop width
    EXPECT_EQ(s->completionLabel()->text(), "25% Complete");  // the price starts as "0"

    // Holds the figure after each step. Title and DJ name alone add nothing to the 25 of the
    // price, the poster completes the details (50), a season without episodes changes nothing, and
    // its first episode completes the seasons and with them the whole form (100).
    QList<int> seen{int(s->completion().percentage)};
    typeInto(s->detailsForm()->titleField(), "Harbour Nights");
    typeInto(s->detailsForm()->djField(), "Dj Qeltra");
    seen << int(s->completion().percentage);
    picker->images.push_back(media().poster);
    runTask(s->pickPoster());
    seen << int(s->completion().percentage);
    s->addSeason();
    seen << int(s->completion().percentage);
    s->addEpisode(s->values().seasons[0].id);
    seen << int(s->completion().percentage);
    EXPECT_EQ(seen, (QList<int>{25, 25, 50, 50, 100}));
    EXPECT_EQ(s->completionLabel()->text(), "100% Complete");

    // Emptying the price takes "pricing" and "ready" away together.
    s->pricingForm()->seriesPriceField()->lineEdit()->clear();
    EXPECT_EQ(s->completionLabel()->text(), "50% Complete");
    EXPECT_TRUE(s->hasUnsavedChanges());
    EXPECT_TRUE(s->unsavedBadge()->isVisible());

    // Narrow: no sidebar.
    window->resize(480, 900);
    navigator->resize(480, 900);
    // The new width reaches the screen through the event loop, so the sidebar is waited for rather
    // than checked at once.
    ASSERT_TRUE(spinUntil([&] { return !s->sidebar()->isVisible(); }));
}

// Each case goes on from the state the one before left, so their order matters: "an episode" ticks
// Seasons only because the season was added just above it. The completion text must agree with the
// marks after each step.
TEST_F(SeriesUpload, StepsAreTickedWhenTheirFieldsAreDoneAndTheBarCountsThem) {
    signInEditor();
    openScreen(QSize(1300, 900));
    SeriesUploadScreen* s = screen();
    struct Case {
        const char* what;
        // std::function rather than a function pointer, since the changes capture the screen and
        // the fixture.
        std::function<void()> change;
        QList<bool> ticked;  // Details, Seasons, Pricing, Publish
    };
    // The fourth mark depends on the other three. The first episode ticks Seasons and Publish at
    // once, taking the count from two to four, and emptying the price takes Pricing and Publish
    // away together.
    const Case cases[] = {
        {"a new screen: the price starts as \"0\"", [] {}, {false, false, true, false}},
        // Moving through the tabs ticks nothing.
        {"on the Publish tab",
         [&] { s->goToTab(SeriesUploadScreen::publishTab); },
         {false, false, true, false}},
        {"title and DJ without a poster",
         [&] {
             typeInto(s->detailsForm()->titleField(), "Harbour Nights");
             typeInto(s->detailsForm()->djField(), "Dj Qeltra");
         },
         {false, false, true, false}},
        {"a poster",
         [&] {
             picker->images.push_back(media().poster);
             runTask(s->pickPoster());
         },
         {true, false, true, false}},
        {"a season without episodes", [&] { s->addSeason(); }, {true, false, true, false}},
        {"an episode", [&] { s->addEpisode(s->values().seasons[0].id); }, {true, true, true, true}},
        {"the price emptied",
         [&] { s->pricingForm()->seriesPriceField()->lineEdit()->clear(); },
         {true, true, false, false}},
        {"back on the Details tab",
         [&] { s->goToTab(SeriesUploadScreen::detailsTab); },
         {true, true, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        QList<bool> ticked;
        for (int step = 0; step < 4; ++step) ticked << s->stepTicked(step);
        EXPECT_EQ(ticked, c.ticked);
        const int count = int(std::count(ticked.cbegin(), ticked.cend(), true));
        // Four marks share 100 percent: {true, false, true, false} is a count of 2 and has to read
        // "50% Complete".
        EXPECT_EQ(s->completionLabel()->text(), QStringLiteral("%1% Complete").arg(count * 25));
    }
}

// Covers the Publish tab in both directions: the preview follows what is typed on other tabs, and
// the status and trending controls write into the screen's values.
TEST_F(SeriesUpload, ANewScreensPublishTabAndItsChecklist) {
    signInEditor();
    openScreen();
    SeriesPublishingForm* p = screen()->publishingForm();
    EXPECT_EQ(p->previewValue("Title"), "Not set");
    EXPECT_EQ(p->previewValue("DJ Name"), "Not set");
    EXPECT_EQ(p->previewValue("Genres"), "None selected");
    EXPECT_EQ(p->previewValue("Series Price"), "KES 0.0");
    QStringList ticked;
    for (const auto& [text, on] : p->checklist()) {
        if (on) ticked << text;
    }
    EXPECT_EQ(ticked, (QStringList{"Poster image uploaded", "Pricing configured"}));
    EXPECT_TRUE(p->statusButton(PosterStatus::draft)->isChecked());

    kv::TextField* price = screen()->pricingForm()->seriesPriceField();
    // Starts from an empty field instead of the initial "0". Of the five characters typed next,
    // the letter and the point are dropped, which leaves 5, 0 and 0.
    price->lineEdit()->clear();
    typeInto(price, "5a0.0");  // only digits get in
    EXPECT_EQ(price->text(), "500");
    EXPECT_EQ(p->previewValue("Series Price"), "KES 500.0");
    p->statusButton(PosterStatus::premium)->click();
    EXPECT_EQ(screen()->values().status, PosterStatus::premium);
    p->trendingSwitch()->click();
    EXPECT_TRUE(screen()->values().isTrending);
}

// Publishing is refused with one general message in the bar, while the field at fault, which sits
// on a tab that is not showing, carries the exact reason. The two other fields have to stay
// without an error.
TEST_F(SeriesUpload, PublishFromThePublishTabNamesTheFieldsOnOtherTabs) {
    signInEditor();
    openScreen();
    SeriesUploadScreen* s = screen();
    struct Case {
        const char* what;
        QString title;
        QString dj;
        QString price;
        QString titleError;
        QString djError;
        QString priceError;
    };
    // One field is wrong in each case. The overflowing price has twenty digits, one more than the
    // largest 64-bit number, and so is refused like a text that is no number.
    const Case cases[] = {
        {"short title", "ab", "Dj Yorvo", "100", "Title must be at least 3 characters", "", ""},
        {"spaces", "   ", "Dj Yorvo", "100", "Series title is required", "", ""},
        {"no DJ", "Harbour", "", "100", "", "DJ name is required", ""},
        {"emptied price", "Harbour", "Dj Yorvo", "", "", "", "Price is required"},
        {"overflowing price", "Harbour", "Dj Yorvo", "99999999999999999999", "", "",
         "Enter a valid price"},
    };
    // Poster and season are in place before the cases run, so that nothing but the three fields
    // can hold the publish up.
    picker->images.push_back(media().poster);
    runTask(s->pickPoster());
    s->addSeason();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        s->detailsForm()->titleField()->setText(c.title);
        s->detailsForm()->djField()->setText(c.dj);
        s->pricingForm()->seriesPriceField()->setText(c.price);
        // Clearing the bars makes sure that the one waited for below belongs to this case and not
        // to the one before.
        shownBars.clear();
        s->goToTab(SeriesUploadScreen::publishTab);
        QTest::mouseClick(s->nextButton(), Qt::LeftButton);
        ASSERT_TRUE(spinUntil([&] { return !shownBars.isEmpty(); }));
        EXPECT_EQ(shownBars.last(), "Please fill in all required fields");
        EXPECT_FALSE(s->isUploading());
        // The cases share one screen, so this also shows that old errors go away: the title error
        // of "spaces" has to be gone in "no DJ", where the title is good again.
        EXPECT_EQ(s->detailsForm()->titleField()->errorText(), c.titleError);
        EXPECT_EQ(s->detailsForm()->djField()->errorText(), c.djError);
        EXPECT_EQ(s->pricingForm()->seriesPriceField()->errorText(), c.priceError);
    }
    EXPECT_TRUE(uploads().isEmpty());  // nothing was sent
}

// Text field and DJ chips stay in step both ways: typing selects the matching chip, and clicking a
// chip fills or empties the field. Rating chips differ from them, as a second click does not
// unselect.
TEST_F(SeriesUpload, DetailsChipsFollowTheTexts) {
    signInEditor();
    openScreen();
    SeriesDetailsForm* d = screen()->detailsForm();
    typeInto(d->djField(), "  dj VORNIK ");
    EXPECT_TRUE(d->djChips()[0]->isChecked());
    QTest::mouseClick(d->djChips()[0], Qt::LeftButton);  // the selected chip empties the field
    EXPECT_EQ(d->djField()->text(), "");
    EXPECT_FALSE(d->djChips()[0]->isChecked());
    QTest::mouseClick(d->djChips()[2], Qt::LeftButton);
    EXPECT_EQ(screen()->values().djName, "Dj Brumzo");

    const QStringList& genres = genreChoices();
    // The chip is found by its place in genreChoices(), so the test does not depend on where a
    // genre stands in the row.
    QTest::mouseClick(d->genreChips()[int(genres.indexOf("War"))], Qt::LeftButton);
    QTest::mouseClick(d->genreChips()[int(genres.indexOf("Action"))], Qt::LeftButton);
    // "War" was clicked first and stays first, and the preview joins the names in that same order.
    EXPECT_EQ(screen()->values().genres, (QStringList{"War", "Action"}));
    EXPECT_EQ(screen()->publishingForm()->previewValue("Genres"), "War, Action");

    QTest::mouseClick(d->ratingChips()[2], Qt::LeftButton);
    EXPECT_EQ(screen()->values().contentRating, ContentRating::r16);
    QTest::mouseClick(d->ratingChips()[2], Qt::LeftButton);  // the selected one stays
    EXPECT_TRUE(d->ratingChips()[2]->isChecked());
    EXPECT_EQ(d->qualityChips()[0]->text(), "LOW_144P");
}

TEST_F(SeriesUpload, SeasonsOpenOneAtATimeAndKeepTheirNumbersUnique) {
    signInEditor();
    openScreen();
    SeriesUploadScreen* s = screen();
    s->goToTab(SeriesUploadScreen::seasonsTab);
    ASSERT_TRUE(spinUntil([&] { return s->floatingAddSeason()->isVisible(); }));
    for (int i = 0; i < 3; ++i) QTest::mouseClick(s->floatingAddSeason(), Qt::LeftButton);
    QStringList titles;
    for (const SeasonData& season : s->values().seasons) titles << season.title;
    EXPECT_EQ(titles, (QStringList{"Season 1", "Season 2", "Season 3"}));
    const QString second = s->values().seasons[1].id;
    s->addEpisode(second);
    // The episode takes over its season's number, while its own numbering starts at 1 in each
    // season.
    EXPECT_EQ(findSeason(s->values().seasons, second)->episodes[0].seasonNumber, 2);
    EXPECT_EQ(findSeason(s->values().seasons, second)->episodes[0].title, "Episode 1");

    SeasonManagementForm* form = s->seasonsForm();
    form->toggleSeason(s->values().seasons[0].id);
    form->toggleSeason(second);  // closes season 1
    EXPECT_EQ(form->openSeasonId(), second);
    int open = 0;
    // Checks the cards as well as openSeasonId(), so that a card left open beside the right one
    // would be counted. Cards that are closed or not visible are skipped.
    for (QWidget* card : form->findChildren<QWidget*>("seasonCard")) {
        if (!card->property("open").toBool() || !card->isVisible()) continue;
        ++open;
        EXPECT_EQ(card->property("seasonId").toString(), second);
    }
    EXPECT_EQ(open, 1);
    form->toggleSeason(second);
    EXPECT_TRUE(form->openSeasonId().isEmpty());

    // Deleting season 2 through its dialog: the next season is 4, not a second 3.
    form->toggleSeason(second);
    // Detached because the task waits for an answer in its dialog, and the test gives that answer
    // on the next line. With runTask the test would wait for the task to end before it could press
    // the button.
    kv::detach(QStringLiteral("delete"), form->confirmDeleteSeason(second));
    ASSERT_TRUE(pressDialogAction("Delete"));
    ASSERT_TRUE(spinUntil([&] { return s->values().seasons.size() == 2; }));
    EXPECT_TRUE(form->openSeasonId().isEmpty());
    s->addSeason();
    // The new number is one more than the highest in use, not the length of the list plus one:
    // seasons 1 and 3 are left, so the next is 4.
    EXPECT_EQ(s->values().seasons.last().seasonNumber, 4);
    EXPECT_EQ(s->values().seasons.last().title, "Season 4");
    // Three seasons were added, one was deleted and one added. The price of the deleted season
    // went with it, or there would be four entries.
    EXPECT_EQ(s->values().seasonPrices.size(), 3);

    // "Edit Season" refuses an empty title and keeps the dialog.
    const QString first = s->values().seasons[0].id;
    kv::detach(QStringLiteral("edit"), form->editSeason(first));
    ASSERT_TRUE(spinUntil([&] { return dialog() != nullptr; }));
    auto* field = dialog()->findChild<kv::TextField*>();
    field->setText("   ");
    dialogAction("Save")->click();
    // There is no event to wait for when nothing should happen, so the event loop gets a short
    // fixed time in which a dialog that wrongly accepted the blank title would close.
    QTest::qWait(50);
    EXPECT_TRUE(dialog());
    // The outer spaces are trimmed before the title is kept, as the wait below shows.
    field->setText("  Pilot Season ");
    dialogAction("Save")->click();
    ASSERT_TRUE(spinUntil([&] { return s->values().seasons[0].title == "Pilot Season"; }));
}

// Drags with real mouse events on the list's viewport, then follows the new order into the
// screen's values. Identity is checked by id, as the numbers change with the position.
TEST_F(SeriesUpload, DraggingAnEpisodeReordersAndRenumbers) {
    signInEditor();
    openScreen();
    SeriesUploadScreen* s = screen();
    s->goToTab(SeriesUploadScreen::seasonsTab);
    const QString id = season(3).id;
    s->seasonsForm()->toggleSeason(id);
    EpisodeListView* list = s->seasonsForm()->openEpisodeList();
    ASSERT_TRUE(list);
    // cardRect() needs a list that has been laid out, so the press waits for a visible list with a
    // height.
    ASSERT_TRUE(spinUntil([&] { return list->isVisible() && list->height() > 0; }));
    const QList<EpisodeData> before = list->episodes();

    // The first card dropped below the last one.
    const QPoint from = list->cardRect(0).center();
    // Two pixels inside the bottom edge of the last card, so the drop point is still on that card
    // but in its lower half.
    const QPoint to(from.x(), list->cardRect(2).bottom() - 2);
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, from);
    // The way down is sent in steps of 8 pixels with the left button held in each event, so the
    // view sees a drag in progress and not a single jump from press to release.
    for (int y = from.y(); y <= to.y(); y += 8) {
        QMouseEvent move(QEvent::MouseMove, QPointF(from.x(), y),
                         list->viewport()->mapToGlobal(QPointF(from.x(), y)), Qt::NoButton,
                         Qt::LeftButton, {});
        QApplication::sendEvent(list->viewport(), &move);
    }
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, to);

    // The order 1, 2, 3 has become 2, 3, 1. The dragged episode is numbered by its new place but
    // still carries the title it was made with.
    const QList<EpisodeData> after = findSeason(s->values().seasons, id)->episodes;
    ASSERT_EQ(after.size(), 3);
    EXPECT_EQ(after[0].id, before[1].id);
    EXPECT_EQ(after[1].id, before[2].id);
    EXPECT_EQ(after[2].id, before[0].id);
    EXPECT_EQ(after[2].episodeNumber, 3);
    EXPECT_EQ(after[2].title, "Episode 1");  // titles stay
    // A new episode after deleting number 2 takes 4.
    s->deleteEpisode(id, after[0].id);
    // A delete does not close the gap in the numbers: 3 is still the highest one left, so the new
    // episode gets 4 although the list then holds three.
    s->addEpisode(id);
    EXPECT_EQ(findSeason(s->values().seasons, id)->episodes.last().episodeNumber, 4);
}

// Takes one episode through its states: without a video, with a chosen file waiting in the dialog,
// with that file accepted, renamed, and last with a picker that fails.
TEST_F(SeriesUpload, AnEpisodeGoesFromNoVideoToVideoReady) {
    signInEditor();
    openScreen();
    SeriesUploadScreen* s = screen();
    s->goToTab(SeriesUploadScreen::seasonsTab);
    const QString id = season(1).id;
    s->seasonsForm()->toggleSeason(id);
    EpisodeListView* list = s->seasonsForm()->openEpisodeList();
    ASSERT_TRUE(spinUntil([&] { return list->isVisible() && list->height() > 0; }));
    const kv::Theme& theme = kv::currentTheme();
    // Reads the colour from the painted card, at a point 32 pixels from its left edge and 12 above
    // its middle. The list is fetched again on each call, so the result does not rest on an older
    // pointer to it.
    const auto circleColour = [&] {
        EpisodeListView* shown = s->seasonsForm()->openEpisodeList();
        const QRect card = shown->cardRect(0);
        return shown->viewport()->grab().toImage().pixelColor(card.left() + 32,
                                                              card.center().y() - 12);
    };
    EXPECT_EQ(circleColour(), theme.color(kv::ColorRole::outline));
    EXPECT_EQ(EpisodeListView::tooltipOf(list->episodes()[0], EpisodeListView::Button::video),
              "Upload Video");

    // A 600 MB file: its size shows in orange and it is still taken. A real video grown
    // sparse, so that its duration reads.
    const QString large = media().folder + "/large.mp4";
    {
        // QFile::copy refuses to overwrite, so a file left from an earlier run has to go first.
        QFile::remove(large);
        ASSERT_TRUE(QFile::copy(media().video, large));
        QFile file(large);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Growing the file sets its length without writing the new bytes, and 600 times 1048576 is
        // exactly the "600.00 MB" expected below. The block ends here so that the file is closed
        // before the picker hands it out.
        ASSERT_TRUE(file.resize(600LL * 1048576));
    }
    picker->videos.push_back(large);
    shownBars.clear();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->buttonRect(0, EpisodeListView::Button::video).center());
    // Picking the file opens a dialog first; the episode is changed after "Upload" is pressed
    // there.
    ASSERT_TRUE(spinUntil([&] { return dialogAction("Upload") != nullptr; }));
    auto* size = dialog()->findChild<QLabel*>("selectedSize");
    ASSERT_TRUE(size);
    EXPECT_EQ(size->text(), "Size: 600.00 MB");
    EXPECT_TRUE(size->property("large").toBool());
    EXPECT_EQ(dialog()->findChild<QLabel*>("selectedFile")->text(), "Selected: large.mp4");
    dialogAction("Upload")->click();
    ASSERT_TRUE(spinUntil([&] { return shownBars.size() >= 2; }, std::chrono::seconds(20)));
    EXPECT_EQ(shownBars[0], "Video upload not yet implemented");
    EXPECT_EQ(shownBars[1], "Video selected for \"Episode 1\"");

    const EpisodeData chosen = findSeason(s->values().seasons, id)->episodes[0];
    EXPECT_EQ(chosen.videoPath, large);
    EXPECT_EQ(EpisodeListView::tooltipOf(chosen, EpisodeListView::Button::video), "Change Video");
    EXPECT_EQ(circleColour(), theme.color(kv::ColorRole::primary));

    // Renaming keeps the video and the duration.
    kv::detach(QStringLiteral("edit"), s->seasonsForm()->editEpisode(id, chosen.id));
    ASSERT_TRUE(spinUntil([&] { return dialog() != nullptr; }));
    dialog()->findChild<kv::TextField*>()->setText("Pilot");
    dialogAction("Save")->click();
    ASSERT_TRUE(spinUntil(
        [&] { return findSeason(s->values().seasons, id)->episodes[0].title == "Pilot"; }));
    // The rename goes through a dialog that edits the title alone, so the path chosen before has
    // to be still there.
    EXPECT_EQ(findSeason(s->values().seasons, id)->episodes[0].videoPath, large);
    EXPECT_EQ(findSeason(s->values().seasons, id)->episodes[0].duration, "00:00");

    // A failing picker says so and changes nothing.
    picker->failure = "no access";
    shownBars.clear();
    // runTask can be used here, since a picker that fails ends the task without a dialog that
    // needs an answer.
    runTask(s->seasonsForm()->pickEpisodeVideo(id, chosen));
    ASSERT_TRUE(spinUntil([&] { return !shownBars.isEmpty(); }));
    EXPECT_EQ(shownBars.last(), "Failed to pick video: no access");
}

// The smallest publish that gets through: the poster is the one file sent, and two seasons without
// episodes still get a document each.
TEST_F(SeriesUpload, SeasonsWithoutEpisodesWriteTheSeriesAndOneDocumentEach) {
    const QString uid = signInEditor();
    openScreen();
    fillDetails();
    season(0);
    season(0);
    publish();
    ASSERT_EQ(shownBars.last(), "Series published successfully!");

    const QList<QVariantMap> series = mySeries(uid);
    ASSERT_EQ(series.size(), 1);
    const QString seriesId = series[0].value("id").toString();
    EXPECT_EQ(series[0].value("title").toString(), "Harbour Nights");
    EXPECT_EQ(series[0].value("djName").toString(), "Dj Qeltra");
    // The document stores the object key and not a web address, and without a clip that field is
    // an empty string.
    EXPECT_EQ(series[0].value("posterUrl").toString(), posterObjectKey(seriesId));
    EXPECT_EQ(series[0].value("clipUrl").toString(), "");
    // Two seasons counted once each: 2, not 4.
    EXPECT_EQ(series[0].value("seasonsCount").toInt(), 2);
    const QList<QVariantMap> seasons = where("seasons", "seriesTitle", "Harbour Nights");
    ASSERT_EQ(seasons.size(), 2);
    for (const QVariantMap& doc : seasons) EXPECT_EQ(doc.value("episodesCount").toInt(), 0);
    const QJsonArray sent = uploads();
    // Neither a clip nor an episode video was chosen, so the poster has to be the only upload on
    // record.
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].toObject().value("fileName").toString(), posterObjectKey(seriesId));
    EXPECT_EQ(sent[0].toObject().value("contentType").toString(), "image/jpeg");

    // Back to the dashboard, not an empty navigator.
    ASSERT_TRUE(spinUntil([&] { return screens() == QStringList{"UploadScreen"}; }));
}

TEST_F(SeriesUpload, PublishSendsEveryFileUnderItsKeyAndCountsRight) {
    const QString uid = signInEditor();
    openScreen();
    fillDetails();
    // A .mov file on purpose: it is stored under a key that ends in .mp4, so key and content type
    // can be told apart below.
    picker->videos.push_back(media().mov);
    runTask(screen()->pickClip());
    season(2, 1);  // episode 1 with a video, episode 2 without
    const QString seasonUuid = screen()->values().seasons[0].id;
    // The season's price field is reached by expanding its card first, hence the check for null
    // before it is used.
    screen()->pricingForm()->setSeasonExpanded(seasonUuid, true);
    ASSERT_TRUE(screen()->pricingForm()->seasonPriceField(seasonUuid));
    screen()->pricingForm()->seasonPriceField(seasonUuid)->lineEdit()->clear();  // emptied: 0
    publish();
    ASSERT_EQ(shownBars.last(), "Series published successfully!");

    const QList<QVariantMap> series = mySeries(uid);
    ASSERT_EQ(series.size(), 1);
    const QString seriesUuid = series[0].value("id").toString();
    EXPECT_EQ(series[0].value("seasonsCount").toInt(), 1);
    EXPECT_EQ(series[0].value("clipUrl").toString(), clipObjectKey(seriesUuid));

    QStringList keys;
    QString clipType;
    for (const QJsonValue& v : uploads()) {
        keys << v.toObject().value("fileName").toString();
        if (keys.last().startsWith("clips/"))
            clipType = v.toObject().value("contentType").toString();
    }
    // Files go up in the order poster, clip, episodes. Episode 2 has no video and so sends
    // nothing, which leaves three keys for two episodes.
    EXPECT_EQ(keys, (QStringList{posterObjectKey(seriesUuid), clipObjectKey(seriesUuid),
                                 episodeObjectKey(seriesUuid, 1, 1)}));
    EXPECT_EQ(clipType, "video/quicktime");  // the key says .mp4, the type follows the file

    // The document is found by the id the season had in the form, which shows that publishing does
    // not give it a new one.
    const QList<QVariantMap> seasons = where("seasons", "id", seasonUuid);
    ASSERT_EQ(seasons.size(), 1);
    EXPECT_EQ(seasons[0].value("episodesCount").toInt(), 2);  // not 4
    EXPECT_EQ(seasons[0].value("price").toInt(), 0);
    const QString seriesDocument = seasons[0].value("seriesId").toString();
    QList<QVariantMap> episodes = where("episodes", "seriesId", seriesDocument);
    ASSERT_EQ(episodes.size(), 2);
    // Sorted by number, so that index 0 is the episode with the video whatever order the
    // collection comes back in.
    std::sort(episodes.begin(), episodes.end(), [](const QVariantMap& a, const QVariantMap& b) {
        return a.value("episodeNumber").toInt() < b.value("episodeNumber").toInt();
    });
    EXPECT_EQ(episodes[0].value("videoPath").toString(), episodeObjectKey(seriesUuid, 1, 1));
    EXPECT_FALSE(episodes[0].value("b2FileId").toString().isEmpty());
    // season() sets just the path, so this duration was read from the file on the way. Episode 2
    // has no file and keeps "00:00".
    EXPECT_EQ(episodes[0].value("duration").toString(), "00:02");
    EXPECT_EQ(episodes[0].value("fileSize").toString(),
              fileSizeText(QFileInfo(media().video).size()));
    EXPECT_EQ(episodes[1].value("videoPath").toString(), "");
    EXPECT_EQ(episodes[1].value("b2FileId").toString(), "");
    EXPECT_EQ(episodes[1].value("fileSize").toString(), "0 MB");
    EXPECT_EQ(episodes[1].value("duration").toString(), "00:00");
}

// Runs each failure in full: a publish that breaks off, a look at what is left of it, then a
// second press of the button on the same form. Both halves look for the same id, first for its
// absence and then for one whole series.
TEST_F(SeriesUpload, AFailedPublishLeavesNoTraceAndARetryPublishesOneSeries) {
    const QString uid = signInEditor();
    struct Case {
        const char* what;
        QJsonObject fault;
        QString message;  // in the failure's bar
        // How many uploads devcloud took before the failure. They stay in its record with a
        // "deleted" mark after the objects are gone, so they can still be counted.
        int uploadsTaken;
    };
    const Case cases[] = {
        // The poster and episode 1 are in when episode 2's upload fails.
        {"the store fails after the second file",
         {{"path", "/b2api/v2/b2_upload_file/*"},
          {"method", "POST"},
          {"status", 503},
          {"body", QJsonObject{{"code", "service_unavailable"}}},
          {"after", 2}},
         "service_unavailable",
         2},
        // Every file is in when the documents' commit is refused.
        {"the documents cannot be written",
         {{"path", documentsPath() + ":commit"}, {"status", 503}},
         "Failed to upload series",
         3},
    };
    // The cases share one user, so a later case also finds the series of the earlier ones and has
    // to leave them out.
    QStringList published;  // by the cases before
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        openScreen();
        fillDetails();
        season(2, 2);
        // The id belongs to the screen and is there before the publish starts, which is what lets
        // a retry use it again.
        const QString id = screen()->seriesId();
        // A copy, needed after the retry as well: by then the screen may be gone, and the ids of
        // its season and episodes are compared with the documents.
        const auto before = screen()->values();
        // Set after the form is filled, just before the publish it is meant to break.
        ASSERT_EQ(admin("POST", "/faults", c.fault).status, 200);
        shownBars.clear();
        publish();
        ASSERT_FALSE(shownBars.isEmpty());
        EXPECT_TRUE(shownBars.last().startsWith("Upload failed: "))
            << shownBars.last().toStdString();
        EXPECT_TRUE(shownBars.last().contains(c.message)) << shownBars.last().toStdString();

        // A viewer finds nothing of it, and what was uploaded is gone again.
        EXPECT_TRUE(traceOf(id).isEmpty()) << traceOf(id).join(", ").toStdString();
        EXPECT_TRUE(storedUnder(id).isEmpty()) << storedUnder(id).join(", ").toStdString();
        int taken = 0;
        for (const QJsonValue& v : uploads()) {
            if (v.toObject().value("fileName").toString().contains(id)) {
                // An upload that was taken has to be marked as deleted, which agrees with the
                // empty list from the store just above.
                EXPECT_TRUE(v.toObject().value("deleted").toBool());
                ++taken;
            }
        }
        EXPECT_EQ(taken, c.uploadsTaken);
        // The form is as it was, still unsaved, on the Publish tab.
        EXPECT_EQ(screen()->values().title, before.title);
        ASSERT_EQ(screen()->values().seasons.size(), 1);
        EXPECT_EQ(screen()->values().seasons[0].episodes.size(), 2);
        EXPECT_TRUE(screen()->hasUnsavedChanges());
        EXPECT_EQ(screen()->currentTab(), int(SeriesUploadScreen::publishTab));
        EXPECT_TRUE(screen()->nextButton()->isEnabled());

        // Pressed again, the same form publishes one series under the same id.
        ASSERT_EQ(admin("DELETE", "/faults").status, 200);
        publish();
        ASSERT_TRUE(spinUntil([&] { return shownBars.last() == "Series published successfully!"; },
                              std::chrono::seconds(30)))
            << shownBars.join(" | ").toStdString();
        // After the earlier ids are taken out, one id has to be left. A second series from the
        // failed try would show up here as a list of two, and joining the ids puts it in the
        // failure text.
        QStringList ids;
        for (const QVariantMap& doc : viewerDocuments("series")) {
            if (doc.value("uploaderId").toString() == uid) ids << doc.value("id").toString();
        }
        for (const QString& earlier : published) ids.removeOne(earlier);
        EXPECT_EQ(ids.join(", ").toStdString(), id.toStdString());
        published << id;
        const QString seasonId = before.seasons[0].id;
        QStringList trace = traceOf(id);
        trace.sort();
        // The publish has to leave four documents, the series, its season and two episodes, each
        // under the id it had in the form. Both lists are sorted because the order of reading does
        // not matter.
        QStringList expected{"series/" + id, "seasons/" + seasonId};
        for (const EpisodeData& e : before.seasons[0].episodes) expected << "episodes/" + e.id;
        expected.sort();
        EXPECT_EQ(trace, expected);
        const QList<QVariantMap> seasons = where("seasons", "seriesId", id);
        ASSERT_EQ(seasons.size(), 1);
        EXPECT_EQ(seasons[0].value("episodesCount").toInt(), 2);
        EXPECT_EQ(where("series", "id", id)[0].value("seasonsCount").toInt(), 1);
        for (const QVariantMap& e : where("episodes", "seriesId", id)) {
            // The references between the documents use those ids too, and the path of each video
            // holds the number of its own episode.
            EXPECT_EQ(e.value("seasonId").toString(), seasonId);
            EXPECT_EQ(e.value("videoPath").toString(),
                      episodeObjectKey(id, 1, e.value("episodeNumber").toInt()));
        }
        // The videos and the poster go to different buckets. The private one comes first in the
        // list.
        EXPECT_EQ(storedUnder(id), (QStringList{"korvane-private/" + episodeObjectKey(id, 1, 1),
                                                "korvane-private/" + episodeObjectKey(id, 1, 2),
                                                "korvane-public/" + posterObjectKey(id)}));
        // The next case opens a new screen, so this one waits until the dashboard has taken over.
        ASSERT_TRUE(spinUntil([&] { return screens() == QStringList{"UploadScreen"}; }));
    }
}

// Holds on to widgets made before the publish and counts signals while it runs. Progress may reach
// the open list through its model, but it must not make the Seasons page build its cards again.
TEST_F(SeriesUpload, EpisodeProgressRepaintsTheOpenListWithoutRebuildingAPage) {
    signInEditor();
    openScreen();
    fillDetails();
    // Two 64 MB videos (sparse files): enough for many progress reports each.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString id = season(2).id;
    for (int i = 0; i < 2; ++i) {
        const QString path = folder.filePath(QStringLiteral("episode%1.mp4").arg(i + 1));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // resize() gives the file its length without 64 MB being written.
        ASSERT_TRUE(file.resize(64LL * 1048576));
        EpisodeData e = findSeason(screen()->values().seasons, id)->episodes[i];
        e.videoPath = path;
        screen()->updateEpisode(id, e);
    }
    screen()->goToTab(SeriesUploadScreen::seasonsTab);
    screen()->seasonsForm()->toggleSeason(id);
    // A QPointer turns null when its widget is destroyed, so if it is still set at the end, the
    // widget has lived through the whole upload.
    QPointer<EpisodeListView> list = screen()->seasonsForm()->openEpisodeList();
    ASSERT_TRUE(list);
    const QPointer<QWidget> card = screen()->seasonsForm()->findChild<QWidget*>("seasonCard");
    ASSERT_TRUE(card);
    int rebuilds = 0;
    QMap<int, int> reports;  // episode number -> progress reports the list showed
    QObject counting;        // ends the connections with the test
    QObject::connect(screen()->seasonsForm(), &SeasonManagementForm::rebuilt, &counting,
                     [&] { ++rebuilds; });
    // Counts an episode when its progress is set at the moment the model changes, so a change that
    // just clears a finished bar does not count for that episode.
    QObject::connect(list->model(), &QAbstractItemModel::dataChanged, &counting, [&] {
        for (const EpisodeData& e : list->episodes()) {
            if (e.progress) ++reports[e.episodeNumber];
        }
    });

    screen()->goToTab(SeriesUploadScreen::publishTab);
    QTest::mouseClick(screen()->nextButton(), Qt::LeftButton);
    ASSERT_TRUE(screen()->isUploading());
    // This status comes after the file uploads, so the progress reports are complete here while
    // the screen is still open. publish() is not used because it would wait past this point.
    ASSERT_TRUE(spinUntil([&] { return screen()->uploadStatus() == "Saving series metadata..."; },
                          std::chrono::seconds(120)));
    EXPECT_EQ(rebuilds, 0);
    EXPECT_TRUE(card);  // the same widgets all along
    ASSERT_TRUE(list);
    // Only one report per episode is required, since how many arrive depends on the speed of the
    // upload.
    EXPECT_GE(reports.value(1), 1);
    EXPECT_GE(reports.value(2), 1);
    // Each bar is gone once its video is in.
    for (const EpisodeData& e : list->episodes()) EXPECT_FALSE(e.progress) << e.episodeNumber;
    // Waits for the real end, so that the test does not tear its screen down in the middle of a
    // write.
    ASSERT_TRUE(spinUntil([&] { return shownBars.contains("Series published successfully!"); },
                          std::chrono::seconds(60)));
}

// Closes the screen while its commit is held up at the server, then checks that the write still
// lands as a unit: the series, its season and both episodes.
TEST_F(SeriesUpload, ClosingTheScreenDuringTheDocumentWriteLeavesTheSeriesWhole) {
    const QString uid = signInEditor();
    openScreen();
    fillDetails();
    season(2, 1);
    // Read now, because the screen that knows the id is gone by the time the documents are
    // checked.
    const QString id = screen()->seriesId();
    ASSERT_EQ(admin("POST", "/faults",
                    {{"path", documentsPath() + ":commit"}, {"stallMs", 1500}, {"count", 5}})
                  .status,
              200);
    screen()->goToTab(SeriesUploadScreen::publishTab);
    QTest::mouseClick(screen()->nextButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return screen()->uploadStatus() == "Saving series metadata..."; },
                          std::chrono::seconds(60)));
    QTest::qWait(200);  // the commit is at devcloud, stalled
    QPointer<SeriesUploadScreen> closed = screen();
    // The route is removed directly, since the back button is disabled while a publish runs.
    navigator->removeRoute(kv::Route::of(closed));
    // The QPointer turns null once the screen is really destroyed; removing the route alone would
    // not prove that.
    ASSERT_TRUE(spinUntil([&] { return !closed; }));
    // The write lands when the stall ends, whole; nothing freed is read meanwhile.
    ASSERT_TRUE(spinUntil([&] { return !mySeries(uid).isEmpty(); }, std::chrono::seconds(10)));
    // Gives a late second write or a late clean-up time to show itself before the documents are
    // read again.
    QTest::qWait(500);
    const QList<QVariantMap> series = mySeries(uid);
    ASSERT_EQ(series.size(), 1);
    EXPECT_EQ(series[0].value("id").toString(), id);
    EXPECT_EQ(series[0].value("seasonsCount").toInt(), 1);
    EXPECT_EQ(where("seasons", "seriesId", id).size(), 1);
    // Both episodes are there, although only the first had a video.
    EXPECT_EQ(where("episodes", "seriesId", id).size(), 2);
}

// Follows a draft all the way round: saved from the screen, found in the provider, and loaded when
// the screen is opened again.
TEST_F(SeriesUpload, SaveDraftKeepsTheFormAndTheBackArrowThenLeavesWithoutAsking) {
    signInEditor();
    openScreen();
    fillDetails("Draft Series");
    season(1);
    // Makes sure there is something to save; otherwise the wait below would be over at once and
    // prove nothing.
    ASSERT_TRUE(screen()->hasUnsavedChanges());
    QTest::mouseClick(screen()->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !screen()->hasUnsavedChanges(); }));
    EXPECT_EQ(shownBars.last(), "Draft saved successfully");
    const std::optional<UploadDraft> kept =
        scope->get<UploadDraftProvider>().latestDraft(QString::fromUtf8(kDraftKind));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->values.value("title").toString(), "Draft Series");
    EXPECT_FALSE(screen()->unsavedBadge()->isVisible());

    QTest::mouseClick(screen()->backButton(), Qt::LeftButton);
    // Reaching the dashboard without a press on a dialog button shows that a saved form is free to
    // leave.
    ASSERT_TRUE(spinUntil([&] { return screens() == QStringList{"UploadScreen"}; }));
    EXPECT_FALSE(dialog());

    // Opened again, the kept draft is back.
    openScreen();
    EXPECT_EQ(screen()->values().title, "Draft Series");
    EXPECT_EQ(screen()->detailsForm()->titleField()->text(), "Draft Series");
    EXPECT_EQ(screen()->values().seasons.size(), 1);
    EXPECT_EQ(screen()->values().posterPath, media().poster);
    // Loading the draft fills the fields but does not count as a change, so leaving again would
    // not ask.
    EXPECT_FALSE(screen()->hasUnsavedChanges());
}

// Answers the question both ways: "Cancel" keeps the screen, "Discard" goes to the dashboard.
TEST_F(SeriesUpload, LeavingWithUnsavedChangesAsksFirst) {
    signInEditor();
    openScreen();
    typeInto(screen()->detailsForm()->titleField(), "Unsaved");
    QTest::mouseClick(screen()->backButton(), Qt::LeftButton);
    ASSERT_TRUE(pressDialogAction("Cancel"));
    // The dialog has to be gone before the second press of the back button, or the next wait could
    // find the old one.
    ASSERT_TRUE(spinUntil([&] { return !dialog(); }));
    EXPECT_EQ(screens(), QStringList{"SeriesUploadScreen"});

    // The system's back action is held the same way.
    EXPECT_FALSE(navigator->canPop());
    QTest::mouseClick(screen()->backButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return dialog() != nullptr; }));
    ASSERT_TRUE(pressDialogAction("Discard"));
    ASSERT_TRUE(spinUntil([&] { return screens() == QStringList{"UploadScreen"}; }));
}

TEST_F(SeriesUpload, PickerErrorsAreShownAndCancelsChangeNothing) {
    signInEditor();
    openScreen();
    // Nothing was queued in the picker, which then acts like a user who closes it without a
    // choice: no path, no error and no unsaved mark.
    runTask(screen()->pickPoster());  // cancelled
    EXPECT_TRUE(screen()->values().posterPath.isEmpty());
    EXPECT_FALSE(screen()->hasUnsavedChanges());
    // The failure stays set for both picks, so each has to report it with its own wording.
    picker->failure = "not an image";
    runTask(screen()->pickPoster());
    runTask(screen()->pickClip());
    ASSERT_TRUE(spinUntil([&] { return shownBars.size() >= 2; }));
    EXPECT_EQ(shownBars[0], "Failed to pick poster: not an image");
    EXPECT_EQ(shownBars[1], "Failed to pick clip: not an image");
}

// Saves twelve tab pictures: all four tabs in both themes at the wide size, and at the narrow size
// two tabs in light and the other two in dark. It compares no pixels; it fails when a step or a
// save fails.
TEST_F(SeriesUpload, SnapshotsOfTheFourTabsInBothThemes) {
    signInEditor();
    AppTheme::install();
    kv::ThemeManager& themes = kv::ThemeManager::instance();
    // Without a transition the new colours apply at once, so no picture catches a mix of two
    // themes.
    themes.setTransitionDuration(std::chrono::milliseconds(0));
    const QString dir = QStringLiteral(KV_SNAPSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    const QStringList tabs{"details", "seasons", "pricing", "publish"};
    struct Shot {
        QSize size;
        bool dark;
        QList<int> tabs;
    };
    const Shot shots[] = {
        {QSize(1300, 900), false, {0, 1, 2, 3}},
        {QSize(1300, 900), true, {0, 1, 2, 3}},
        {QSize(420, 860), false, {0, 1}},
        {QSize(420, 860), true, {2, 3}},
    };
    for (const Shot& shot : shots) {
        themes.setMode(shot.dark ? kv::ThemeMode::dark : kv::ThemeMode::light);
        themes.applyNow();
        openScreen(shot.size);
        fillDetails();
        picker->videos.push_back(media().mov);
        runTask(screen()->pickClip());
        QTest::mouseClick(screen()->detailsForm()->genreChips()[5], Qt::LeftButton);
        QTest::mouseClick(screen()->detailsForm()->genreChips()[17], Qt::LeftButton);
        // The id is copied out before the next season is added, because season() returns a
        // reference into the list that grows there.
        const QString first = season(3, 1).id;
        season(1);
        screen()->seasonsForm()->toggleSeason(first);
        screen()->pricingForm()->setSeasonExpanded(first, true);
        screen()->publishingForm()->statusButton(PosterStatus::Public)->click();
        for (int tab : shot.tabs) {
            screen()->goToTab(tab);
            // Gives the tab time to be laid out and painted before it is grabbed.
            QTest::qWait(100);
            const QString name = QStringLiteral("%1/series-upload-%2-%3-%4.png")
                                     .arg(dir, tabs[tab])
                                     .arg(shot.size.width())
                                     .arg(shot.dark ? "dark" : "light");
            EXPECT_TRUE(window->grab().save(name)) << name.toStdString();
        }
        if (shot.tabs.contains(SeriesUploadScreen::publishTab)) {
            // The checklist at the end of the Publish tab.
            auto* area = qobject_cast<QScrollArea*>(
                screen()->publishingForm()->parentWidget()->parentWidget());
            // A scroll area's widget is a child of the viewport, and the viewport is a child of
            // the area, hence the two steps up. If the form is ever wrapped in another widget, the
            // cast gives null and the test stops here.
            ASSERT_TRUE(area);
            area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
            QTest::qWait(50);
            EXPECT_TRUE(window->grab().save(QStringLiteral("%1/series-upload-checklist-%2-%3.png")
                                                .arg(dir)
                                                .arg(shot.size.width())
                                                .arg(shot.dark ? "dark" : "light")));
        }
    }
    // The theme manager is one shared instance, so the light mode is put back for the tests that
    // run after this one.
    themes.setMode(kv::ThemeMode::light);
    themes.applyNow();
}

// Looks at the screen in the middle of a publish, at the narrow width where the progress box has
// its place above the pages.
TEST_F(SeriesUpload, WhilePublishingTheProgressShowsAndPublishAndBackAreOff) {
    signInEditor();
    AppTheme::install();
    kv::ThemeManager::instance().setTransitionDuration(std::chrono::milliseconds(0));
    kv::ThemeManager::instance().setMode(kv::ThemeMode::light);
    kv::ThemeManager::instance().applyNow();
    openScreen(QSize(420, 860));
    fillDetails();
    picker->videos.push_back(media().mov);
    runTask(screen()->pickClip());
    season(1, 1);
    screen()->goToTab(SeriesUploadScreen::publishTab);
    QTest::mouseClick(screen()->nextButton(), Qt::LeftButton);
    // Checked right after the click, without a wait: the screen has to count as uploading at once,
    // so that a second press cannot start another publish.
    ASSERT_TRUE(screen()->isUploading());
    EXPECT_FALSE(screen()->nextButton()->isEnabled());
    EXPECT_FALSE(screen()->backButton()->isEnabled());
    auto* box = screen()->findChild<QWidget*>("uploadProgressBox");
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isVisible());  // above the pages at this width
    ASSERT_TRUE(spinUntil(
        [&] {
            // The end of the upload also ends this wait, so a publish that is over before the text
            // is seen does not run into the timeout.
            return screen()->uploadStatus().startsWith("Uploading") || !screen()->isUploading();
        },
        std::chrono::seconds(60)));
    const QString dir = QStringLiteral(KV_SNAPSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    EXPECT_TRUE(window->grab().save(dir + "/series-upload-publishing-420-light.png"));
    ASSERT_TRUE(spinUntil([&] { return !screen() || !screen()->isUploading(); },
                          std::chrono::seconds(120)));
    // The bar is looked for on its own, since the wait above is also over when a publish fails.
    ASSERT_TRUE(spinUntil([&] { return shownBars.contains("Series published successfully!"); },
                          std::chrono::seconds(30)));
}

}  // namespace
