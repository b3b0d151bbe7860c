// The series upload screen against the Authentication emulator and devcloud: the completion
// figure and the checks of the three forms, the Seasons tab (one open season, numbering
// after a delete, a drag that reorders, the episode's way to "Video Ready"), and publishing
// through the object store and the Firestore stand-in with real media: the object keys, the
// documents and their counts, a failure at the second episode and the retry, Save Draft and
// the way back to the upload dashboard.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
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
#include "toolkit/ui/overlays/alert_dialog.h"
#include "toolkit/ui/theme/theme_manager.h"

using kv::test::runTask;
using kv::test::spinUntil;
using kv::test::typeInto;
using namespace series_upload;
using series_upload::test::media;

namespace {

class SeriesUpload : public series_upload::test::SeriesUploadFixture {
protected:
    // Adds a season with `episodes` episodes; the first `withVideo` of them get the video.
    SeasonData& season(int episodes, int withVideo = 0) {
        screen()->addSeason();
        const QString id = screen()->values().seasons.last().id;
        for (int i = 0; i < episodes; ++i) screen()->addEpisode(id);
        for (int i = 0; i < withVideo; ++i) {
            EpisodeData e = findSeason(screen()->values().seasons, id)->episodes[i];
            e.videoPath = media().video;
            screen()->updateEpisode(id, e);
        }
        return *const_cast<SeasonData*>(findSeason(screen()->values().seasons, id));
    }

    QList<QVariantMap> where(const QString& collection, const QString& field,
                             const QString& value) {
        QList<QVariantMap> found;
        for (const QVariantMap& doc : documents(collection)) {
            if (doc.value(field).toString() == value) found.append(doc);
        }
        return found;
    }

    // The series documents this test's user wrote.
    QList<QVariantMap> mySeries(const QString& uid) { return where("series", "uploaderId", uid); }
};

TEST_F(SeriesUpload, CompletionFollowsTheWholeFormAndNeverShowsSeventyFive) {
    signInEditor();
    openScreen(QSize(1300, 900));
    SeriesUploadScreen* s = screen();
    ASSERT_TRUE(s->sidebar()->isVisible());                   // desktop width
    EXPECT_EQ(s->completionLabel()->text(), "25% Complete");  // the price starts as "0"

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
    ASSERT_TRUE(spinUntil([&] { return !s->sidebar()->isVisible(); }));
}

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
    price->lineEdit()->clear();
    typeInto(price, "5a0.0");  // only digits get in
    EXPECT_EQ(price->text(), "500");
    EXPECT_EQ(p->previewValue("Series Price"), "KES 500.0");
    p->statusButton(PosterStatus::premium)->click();
    EXPECT_EQ(screen()->values().status, PosterStatus::premium);
    p->trendingSwitch()->click();
    EXPECT_TRUE(screen()->values().isTrending);
}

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
    const Case cases[] = {
        {"short title", "ab", "Dj Yorvo", "100", "Title must be at least 3 characters", "", ""},
        {"spaces", "   ", "Dj Yorvo", "100", "Series title is required", "", ""},
        {"no DJ", "Harbour", "", "100", "", "DJ name is required", ""},
        {"emptied price", "Harbour", "Dj Yorvo", "", "", "", "Price is required"},
        {"overflowing price", "Harbour", "Dj Yorvo", "99999999999999999999", "", "",
         "Enter a valid price"},
    };
    picker->images.push_back(media().poster);
    runTask(s->pickPoster());
    s->addSeason();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        s->detailsForm()->titleField()->setText(c.title);
        s->detailsForm()->djField()->setText(c.dj);
        s->pricingForm()->seriesPriceField()->setText(c.price);
        shownBars.clear();
        s->goToTab(SeriesUploadScreen::publishTab);
        QTest::mouseClick(s->nextButton(), Qt::LeftButton);
        ASSERT_TRUE(spinUntil([&] { return !shownBars.isEmpty(); }));
        EXPECT_EQ(shownBars.last(), "Please fill in all required fields");
        EXPECT_FALSE(s->isUploading());
        EXPECT_EQ(s->detailsForm()->titleField()->errorText(), c.titleError);
        EXPECT_EQ(s->detailsForm()->djField()->errorText(), c.djError);
        EXPECT_EQ(s->pricingForm()->seriesPriceField()->errorText(), c.priceError);
    }
    EXPECT_TRUE(uploads().isEmpty());  // nothing was sent
}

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
    QTest::mouseClick(d->genreChips()[int(genres.indexOf("War"))], Qt::LeftButton);
    QTest::mouseClick(d->genreChips()[int(genres.indexOf("Action"))], Qt::LeftButton);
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
    EXPECT_EQ(findSeason(s->values().seasons, second)->episodes[0].seasonNumber, 2);
    EXPECT_EQ(findSeason(s->values().seasons, second)->episodes[0].title, "Episode 1");

    SeasonManagementForm* form = s->seasonsForm();
    form->toggleSeason(s->values().seasons[0].id);
    form->toggleSeason(second);  // closes season 1
    EXPECT_EQ(form->openSeasonId(), second);
    int open = 0;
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
    kv::detach(QStringLiteral("delete"), form->confirmDeleteSeason(second));
    ASSERT_TRUE(pressDialogAction("Delete"));
    ASSERT_TRUE(spinUntil([&] { return s->values().seasons.size() == 2; }));
    EXPECT_TRUE(form->openSeasonId().isEmpty());
    s->addSeason();
    EXPECT_EQ(s->values().seasons.last().seasonNumber, 4);
    EXPECT_EQ(s->values().seasons.last().title, "Season 4");
    EXPECT_EQ(s->values().seasonPrices.size(), 3);

    // "Edit Season" refuses an empty title and keeps the dialog.
    const QString first = s->values().seasons[0].id;
    kv::detach(QStringLiteral("edit"), form->editSeason(first));
    ASSERT_TRUE(spinUntil([&] { return dialog() != nullptr; }));
    auto* field = dialog()->findChild<kv::TextField*>();
    field->setText("   ");
    dialogAction("Save")->click();
    QTest::qWait(50);
    EXPECT_TRUE(dialog());
    field->setText("  Pilot Season ");
    dialogAction("Save")->click();
    ASSERT_TRUE(spinUntil([&] { return s->values().seasons[0].title == "Pilot Season"; }));
}

TEST_F(SeriesUpload, DraggingAnEpisodeReordersAndRenumbers) {
    signInEditor();
    openScreen();
    SeriesUploadScreen* s = screen();
    s->goToTab(SeriesUploadScreen::seasonsTab);
    const QString id = season(3).id;
    s->seasonsForm()->toggleSeason(id);
    EpisodeListView* list = s->seasonsForm()->openEpisodeList();
    ASSERT_TRUE(list);
    ASSERT_TRUE(spinUntil([&] { return list->isVisible() && list->height() > 0; }));
    const QList<EpisodeData> before = list->episodes();

    // The first card dropped below the last one.
    const QPoint from = list->cardRect(0).center();
    const QPoint to(from.x(), list->cardRect(2).bottom() - 2);
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, from);
    for (int y = from.y(); y <= to.y(); y += 8) {
        QMouseEvent move(QEvent::MouseMove, QPointF(from.x(), y),
                         list->viewport()->mapToGlobal(QPointF(from.x(), y)), Qt::NoButton,
                         Qt::LeftButton, {});
        QApplication::sendEvent(list->viewport(), &move);
    }
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, to);

    const QList<EpisodeData> after = findSeason(s->values().seasons, id)->episodes;
    ASSERT_EQ(after.size(), 3);
    EXPECT_EQ(after[0].id, before[1].id);
    EXPECT_EQ(after[1].id, before[2].id);
    EXPECT_EQ(after[2].id, before[0].id);
    EXPECT_EQ(after[2].episodeNumber, 3);
    EXPECT_EQ(after[2].title, "Episode 1");  // titles stay
    // A new episode after deleting number 2 takes 4.
    s->deleteEpisode(id, after[0].id);
    s->addEpisode(id);
    EXPECT_EQ(findSeason(s->values().seasons, id)->episodes.last().episodeNumber, 4);
}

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
        QFile::remove(large);
        ASSERT_TRUE(QFile::copy(media().video, large));
        QFile file(large);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.resize(600LL * 1048576));
    }
    picker->videos.push_back(large);
    shownBars.clear();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->buttonRect(0, EpisodeListView::Button::video).center());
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
    EXPECT_EQ(findSeason(s->values().seasons, id)->episodes[0].videoPath, large);
    EXPECT_EQ(findSeason(s->values().seasons, id)->episodes[0].duration, "00:00");

    // A failing picker says so and changes nothing.
    picker->failure = "no access";
    shownBars.clear();
    runTask(s->seasonsForm()->pickEpisodeVideo(id, chosen));
    ASSERT_TRUE(spinUntil([&] { return !shownBars.isEmpty(); }));
    EXPECT_EQ(shownBars.last(), "Failed to pick video: no access");
}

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
    EXPECT_EQ(series[0].value("posterUrl").toString(), posterObjectKey(seriesId));
    EXPECT_EQ(series[0].value("clipUrl").toString(), "");
    // Two seasons counted once each: 2, not 4.
    EXPECT_EQ(series[0].value("seasonsCount").toInt(), 2);
    const QList<QVariantMap> seasons = where("seasons", "seriesTitle", "Harbour Nights");
    ASSERT_EQ(seasons.size(), 2);
    for (const QVariantMap& doc : seasons) EXPECT_EQ(doc.value("episodesCount").toInt(), 0);
    const QJsonArray sent = uploads();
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
    picker->videos.push_back(media().mov);
    runTask(screen()->pickClip());
    season(2, 1);  // episode 1 with a video, episode 2 without
    const QString seasonUuid = screen()->values().seasons[0].id;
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
    EXPECT_EQ(keys, (QStringList{posterObjectKey(seriesUuid), clipObjectKey(seriesUuid),
                                 episodeObjectKey(seriesUuid, 1, 1)}));
    EXPECT_EQ(clipType, "video/quicktime");  // the key says .mp4, the type follows the file

    const QList<QVariantMap> seasons = where("seasons", "id", seasonUuid);
    ASSERT_EQ(seasons.size(), 1);
    EXPECT_EQ(seasons[0].value("episodesCount").toInt(), 2);  // not 4
    EXPECT_EQ(seasons[0].value("price").toInt(), 0);
    const QString seriesDocument = seasons[0].value("seriesId").toString();
    QList<QVariantMap> episodes = where("episodes", "seriesId", seriesDocument);
    ASSERT_EQ(episodes.size(), 2);
    std::sort(episodes.begin(), episodes.end(), [](const QVariantMap& a, const QVariantMap& b) {
        return a.value("episodeNumber").toInt() < b.value("episodeNumber").toInt();
    });
    EXPECT_EQ(episodes[0].value("videoPath").toString(), episodeObjectKey(seriesUuid, 1, 1));
    EXPECT_FALSE(episodes[0].value("b2FileId").toString().isEmpty());
    EXPECT_EQ(episodes[0].value("duration").toString(), "00:02");
    EXPECT_EQ(episodes[0].value("fileSize").toString(),
              fileSizeText(QFileInfo(media().video).size()));
    EXPECT_EQ(episodes[1].value("videoPath").toString(), "");
    EXPECT_EQ(episodes[1].value("b2FileId").toString(), "");
    EXPECT_EQ(episodes[1].value("fileSize").toString(), "0 MB");
    EXPECT_EQ(episodes[1].value("duration").toString(), "00:00");
}

TEST_F(SeriesUpload, AFailureAtTheSecondEpisodeKeepsWhatWasWrittenAndARetryStartsAnew) {
    const QString uid = signInEditor();
    openScreen();
    fillDetails();
    season(2, 2);
    const auto before = screen()->values();
    screen()->goToTab(SeriesUploadScreen::publishTab);
    QTest::mouseClick(screen()->nextButton(), Qt::LeftButton);
    // Armed once the first episode's video is in: the next upload is the second episode's.
    ASSERT_TRUE(spinUntil([&] { return screen()->uploadStatus() == "Probing S1 E1 metadata..."; },
                          std::chrono::seconds(60)));
    ASSERT_EQ(admin("POST", "/faults",
                    {{"path", "/b2api/v2/b2_upload_file/*"},
                     {"status", 503},
                     {"body", QJsonObject{{"code", "service_unavailable"}}}})
                  .status,
              200);
    ASSERT_TRUE(spinUntil([&] { return !screen()->isUploading(); }, std::chrono::seconds(60)));
    ASSERT_FALSE(shownBars.isEmpty());
    EXPECT_TRUE(shownBars.last().startsWith("Upload failed: ")) << shownBars.last().toStdString();
    EXPECT_TRUE(shownBars.last().contains("service_unavailable")) << shownBars.last().toStdString();

    const QList<QVariantMap> first = mySeries(uid);
    ASSERT_EQ(first.size(), 1);
    const QString firstUuid = first[0].value("id").toString();
    const QList<QVariantMap> seasons = where("seasons", "id", before.seasons[0].id);
    ASSERT_EQ(seasons.size(), 1);
    const QList<QVariantMap> episodes =
        where("episodes", "seriesId", seasons[0].value("seriesId").toString());
    ASSERT_EQ(episodes.size(), 1);
    EXPECT_EQ(episodes[0].value("episodeNumber").toInt(), 1);
    // The form is as it was, still unsaved, on the Publish tab.
    EXPECT_EQ(screen()->values().title, before.title);
    EXPECT_EQ(screen()->values().seasons.size(), 1);
    EXPECT_EQ(screen()->values().seasons[0].episodes.size(), 2);
    EXPECT_TRUE(screen()->hasUnsavedChanges());
    EXPECT_EQ(screen()->currentTab(), int(SeriesUploadScreen::publishTab));
    EXPECT_TRUE(screen()->nextButton()->isEnabled());

    publish();
    // Bars show one at a time: this one waits for the failure's to go.
    ASSERT_TRUE(spinUntil([&] { return shownBars.last() == "Series published successfully!"; },
                          std::chrono::seconds(30)))
        << shownBars.join(" | ").toStdString();
    const QList<QVariantMap> both = mySeries(uid);
    ASSERT_EQ(both.size(), 2);
    QStringList ids{both[0].value("id").toString(), both[1].value("id").toString()};
    ids.removeAll(firstUuid);
    ASSERT_EQ(ids.size(), 1);  // a new id for the retry
    QStringList keys;
    for (const QJsonValue& v : uploads()) keys << v.toObject().value("fileName").toString();
    EXPECT_TRUE(keys.contains(episodeObjectKey(ids[0], 1, 2)));
    EXPECT_FALSE(keys.contains(episodeObjectKey(firstUuid, 1, 2)));
}

TEST_F(SeriesUpload, SaveDraftKeepsTheFormAndTheBackArrowThenLeavesWithoutAsking) {
    signInEditor();
    openScreen();
    fillDetails("Draft Series");
    season(1);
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
    ASSERT_TRUE(spinUntil([&] { return screens() == QStringList{"UploadScreen"}; }));
    EXPECT_FALSE(dialog());

    // Opened again, the kept draft is back.
    openScreen();
    EXPECT_EQ(screen()->values().title, "Draft Series");
    EXPECT_EQ(screen()->detailsForm()->titleField()->text(), "Draft Series");
    EXPECT_EQ(screen()->values().seasons.size(), 1);
    EXPECT_EQ(screen()->values().posterPath, media().poster);
    EXPECT_FALSE(screen()->hasUnsavedChanges());
}

TEST_F(SeriesUpload, LeavingWithUnsavedChangesAsksFirst) {
    signInEditor();
    openScreen();
    typeInto(screen()->detailsForm()->titleField(), "Unsaved");
    QTest::mouseClick(screen()->backButton(), Qt::LeftButton);
    ASSERT_TRUE(pressDialogAction("Cancel"));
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
    runTask(screen()->pickPoster());  // cancelled
    EXPECT_TRUE(screen()->values().posterPath.isEmpty());
    EXPECT_FALSE(screen()->hasUnsavedChanges());
    picker->failure = "not an image";
    runTask(screen()->pickPoster());
    runTask(screen()->pickClip());
    ASSERT_TRUE(spinUntil([&] { return shownBars.size() >= 2; }));
    EXPECT_EQ(shownBars[0], "Failed to pick poster: not an image");
    EXPECT_EQ(shownBars[1], "Failed to pick clip: not an image");
}

TEST_F(SeriesUpload, SnapshotsOfTheFourTabsInBothThemes) {
    signInEditor();
    AppTheme::install();
    kv::ThemeManager& themes = kv::ThemeManager::instance();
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
        const QString first = season(3, 1).id;
        season(1);
        screen()->seasonsForm()->toggleSeason(first);
        screen()->pricingForm()->setSeasonExpanded(first, true);
        screen()->publishingForm()->statusButton(PosterStatus::Public)->click();
        for (int tab : shot.tabs) {
            screen()->goToTab(tab);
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
            ASSERT_TRUE(area);
            area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
            QTest::qWait(50);
            EXPECT_TRUE(window->grab().save(QStringLiteral("%1/series-upload-checklist-%2-%3.png")
                                                .arg(dir)
                                                .arg(shot.size.width())
                                                .arg(shot.dark ? "dark" : "light")));
        }
    }
    themes.setMode(kv::ThemeMode::light);
    themes.applyNow();
}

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
    ASSERT_TRUE(screen()->isUploading());
    EXPECT_FALSE(screen()->nextButton()->isEnabled());
    EXPECT_FALSE(screen()->backButton()->isEnabled());
    auto* box = screen()->findChild<QWidget*>("uploadProgressBox");
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isVisible());  // above the pages at this width
    ASSERT_TRUE(spinUntil(
        [&] {
            return screen()->uploadStatus().startsWith("Uploading") || !screen()->isUploading();
        },
        std::chrono::seconds(60)));
    const QString dir = QStringLiteral(KV_SNAPSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    EXPECT_TRUE(window->grab().save(dir + "/series-upload-publishing-420-light.png"));
    ASSERT_TRUE(spinUntil([&] { return !screen() || !screen()->isUploading(); },
                          std::chrono::seconds(120)));
    ASSERT_TRUE(spinUntil([&] { return shownBars.contains("Series published successfully!"); },
                          std::chrono::seconds(30)));
}

}  // namespace
