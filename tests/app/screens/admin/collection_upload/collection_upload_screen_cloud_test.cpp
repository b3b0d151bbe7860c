// The collection upload screen over the local cloud: the publish checks and the step each one
// shows, two entries uploaded with their status lines while an edit made mid-run stays out,
// the collection's document and box record under one id, and "Close" back to the dashboard.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include "app/constants/app_theme.h"
#include "app/models/map_view/map_view.h"
#include "app/providers/catalogue/app_metadata_provider.h"
#include "app/providers/posters/collections_provider.h"
#include "app/providers/user/user_provider.h"
#include "app/screens/admin/collection_upload/collection_upload_screen.h"
#include "app/services/box_service.h"
#include "app/services/firestore_service.h"
#include "app/widgets/uploads/status_tile.h"
#include "platform/async/async.h"
#include "tests/app/screens/admin/support/upload_test_media.h"
#include "tests/app/screens/app/auth_screen_fixture.h"
#include "tests/support/gzip.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"
#include "toolkit/ui/controls/button.h"
#include "toolkit/ui/controls/chips.h"
#include "toolkit/ui/controls/text_field.h"
#include "toolkit/ui/controls/toggle_switch.h"
#include "toolkit/ui/messenger/snack_bar.h"
#include "toolkit/ui/navigation/route.h"
#include "toolkit/ui/overlays/alert_dialog.h"
#include "toolkit/ui/theme/theme_manager.h"

using kv::test::runTask;
using kv::test::spinUntil;
using namespace collection_upload;
using namespace std::chrono_literals;

namespace {

using kv::test::QueuedPicker;

const kv::test::UploadMedia& media() {
    return kv::test::uploadMedia();
}

// The ".mov" grown to 1572864 bytes (1.50 MB) with zeros after the video's last box.
const QString& paddedMov() {
    static const QString path = [] {
        const QString out = media().folder + QStringLiteral("/second.mov");
        QFile::remove(out);
        QFile::copy(media().mov, out);
        QFile file(out);
        if (!file.open(QIODevice::ReadWrite) || file.size() > 1'572'864 || !file.resize(1'572'864))
            throw std::runtime_error("could not pad the test video");
        return out;
    }();
    return path;
}

class CollectionUpload : public kv::test::AuthScreenFixture {
protected:
    void signInDj() {
        const kv::firebase::AuthUser user = signUpUser(QStringLiteral("bundle"), "Bundle Dj");
        ASSERT_EQ(admin("POST", QStringLiteral("/users/") + user.uid, {{"role", "dj"}}).status,
                  200);
        ASSERT_TRUE(runTask(scope->get<UserProvider>().syncUser(user.uid)).has_value());
        uid = user.uid;
    }
    void openScreen(QSize size = QSize(480, 900)) {
        kv::test::useQueuedPicker(services(), cloud->base, picker);
        openWithAppRoutes(QStringLiteral("/collection-upload-screen"), size);
        ASSERT_TRUE(screen());
    }
    [[nodiscard]] CollectionUploadScreen* screen() const { return top<CollectionUploadScreen>(); }

    // Adds an entry through the Movies page with its title, price and files.
    void addEntry(const QString& title, const QString& price, const QString& video) {
        QTest::mouseClick(screen()->moviesForm()->addButton(), Qt::LeftButton);
        const int index = int(screen()->values().entries.size()) - 1;
        kv::test::typeInto(screen()->moviesForm()->titleField(index), title);
        kv::test::typeInto(screen()->moviesForm()->priceField(index), price);
        picker->images.push_back(media().poster);
        runTask(screen()->pickPoster(index));
        picker->videos.push_back(video);
        runTask(screen()->pickVideo(index));
    }
    void pressPublish() {
        screen()->goToStep(int(Step::publish));
        ASSERT_EQ(screen()->mainButton()->label(), "Publish Collection");
        QTest::mouseClick(screen()->mainButton(), Qt::LeftButton);
    }
    [[nodiscard]] kv::AlertDialog* dialog() const {
        kv::Route* route = navigator ? navigator->currentRoute() : nullptr;
        return route ? route->findChild<kv::AlertDialog*>() : nullptr;
    }
    bool pressDialogAction(const QString& text) {
        QPushButton* found = nullptr;
        const bool shown = spinUntil([&] {
            kv::AlertDialog* d = dialog();
            if (!d) return false;
            for (QPushButton* b : d->findChildren<QPushButton*>()) {
                auto* kit = qobject_cast<kv::Button*>(b);
                if ((kit ? kit->label() : b->text()) == text) found = b;
            }
            return found != nullptr;
        });
        if (shown) found->click();
        return shown;
    }
    QList<QVariantMap> collectionDocuments() {
        return runTask(
            FirestoreService(cloud->db).fetchCollectionOrThrow(QStringLiteral("posters")));
    }
    QList<Collection> boxCollections() {
        return runTask(BoxService(store()).getAll<Collection>(
            QString::fromLatin1(BoxService::kCollectionsBox)));
    }

    // Publishes `collections` as the library's collections section under `version`, as the
    // backend's library build does from the documents (devcloud's library comes from files).
    void writeLibrary(const QList<QVariantMap>& collections, int version) {
        const QString library =
            QFileInfo(qEnvironmentVariable("KORVANE_CLOUD_ENV")).absolutePath() +
            QStringLiteral("/data/ns/") + cloud->base.path().section('/', -1) +
            QStringLiteral("/objects/korvane-public/library");
        ASSERT_TRUE(QDir().mkpath(library));
        QJsonArray items;
        for (const QVariantMap& c : collections) items.append(QJsonObject::fromVariantMap(c));
        const auto write = [&](const QString& name, const QByteArray& bytes) {
            QSaveFile file(library + u'/' + name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
            ASSERT_TRUE(file.commit());
        };
        write(QStringLiteral("collections.json.gz"),
              kv::test::gzip(QJsonDocument(items).toJson(QJsonDocument::Compact)));
        write(QStringLiteral("version.json"),
              QJsonDocument(QJsonObject{{"collections_version", version},
                                        {"collections", QJsonObject{{"version", version}}}})
                  .toJson());
    }
    [[nodiscard]] int shownCount(const QString& title) {
        int count = 0;
        for (const Collection& c : scope->get<CollectionsProvider>().items())
            count += c.title == title ? 1 : 0;
        return count;
    }

    QJsonArray uploads() { return admin("GET", "/uploads").json.value("uploads").toArray(); }
    // What reached the backend's token route and the store's upload call.
    QStringList uploadRequests() {
        return kv::test::uploadRequestPaths(admin("GET", "/requests").json);
    }
    // A form that passes every check: a title, a DJ, a genre and `entries` movies.
    void fillValidForm(const QStringList& entries) {
        kv::test::typeInto(screen()->detailsForm()->titleField(), "Night Runs");
        kv::test::typeInto(screen()->djForm()->djField(), "Dj Vornik");
        screen()->djForm()->genreChips()[5]->click();
        for (const QString& title : entries) addEntry(title, "500", media().video);
    }

    QueuedPicker* picker = nullptr;
    QString uid;
};

}  // namespace

TEST_F(CollectionUpload, EachCheckShowsItsMessageAndItsStep) {
    signInDj();
    openScreen();
    // "Next" walks the five steps; on the last it becomes the publish button.
    for (int step = 1; step < kStepCount; ++step) {
        QTest::mouseClick(screen()->mainButton(), Qt::LeftButton);
        EXPECT_EQ(screen()->currentStep(), step);
    }
    struct Case {
        const char* message;
        Step step;
        std::function<void()> mend;
    };
    const QList<Case> cases{
        {"Collection title is required", Step::details,
         [&] { kv::test::typeInto(screen()->detailsForm()->titleField(), "Night Runs"); }},
        {"DJ name is required", Step::djAndGenre,
         [&] { kv::test::typeInto(screen()->djForm()->djField(), "Dj Vornik"); }},
        {"Please select at least one genre", Step::djAndGenre,
         [&] { screen()->djForm()->genreChips().first()->click(); }},
        {"Please add at least one movie", Step::movies,
         [&] { QTest::mouseClick(screen()->moviesForm()->addButton(), Qt::LeftButton); }},
        // A title of spaces ticks the Movies step yet is refused.
        {"All movies must have titles", Step::movies,
         [&] {
             EXPECT_FALSE(screen()->isStepComplete(int(Step::movies)));
             kv::test::typeInto(screen()->moviesForm()->titleField(0), "   ");
         }},
        {"All movies must have titles", Step::movies,
         [&] {
             EXPECT_TRUE(screen()->isStepComplete(int(Step::movies)) == false);
             kv::test::typeInto(screen()->moviesForm()->titleField(0), "First");
         }},
        {"All movies must have posters", Step::movies,
         [&] {
             picker->images.push_back(media().poster);
             runTask(screen()->pickPoster(0));
         }},
        {"All movies must have video files", Step::movies,
         [&] {
             picker->videos.push_back(media().video);
             runTask(screen()->pickVideo(0));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        pressPublish();
        ASSERT_TRUE(spinUntil([&] { return !shownBars.isEmpty(); }));
        EXPECT_EQ(shownBars.last(), c.message);
        EXPECT_EQ(screen()->currentStep(), int(c.step));
        EXPECT_FALSE(screen()->isUploading());
        shownBars.clear();
        c.mend();
    }
    // A negative price is refused before anything is sent.
    kv::test::typeInto(screen()->moviesForm()->priceField(0), "-5");
    pressPublish();
    ASSERT_TRUE(spinUntil([&] { return !shownBars.isEmpty(); }));
    EXPECT_EQ(shownBars.last(), "Movie prices must be valid amounts of 0 or more");
    EXPECT_EQ(screen()->currentStep(), int(Step::movies));
    EXPECT_TRUE(admin("GET", "/uploads").json.value("uploads").toArray().isEmpty());
    EXPECT_TRUE(collectionDocuments().isEmpty());
}

TEST_F(CollectionUpload, PublishesASnapshotOfTheEntriesUnderOneIdAndClosesToTheDashboard) {
    signInDj();
    openScreen();
    kv::test::typeInto(screen()->detailsForm()->titleField(), "  Night Runs ");
    kv::test::typeInto(screen()->djForm()->djField(), "Dj Vornik");
    screen()->djForm()->genreChips()[5]->click();  // Drama
    addEntry("First", "500", media().video);
    addEntry("Second", "1e3", paddedMov());
    EXPECT_DOUBLE_EQ(screen()->values().bundlePrice, 1200);

    QStringList statuses;
    bool edited = false;
    QObject::connect(screen(), &CollectionUploadScreen::statusChanged, screen(),
                     [&](const QString& status) {
                         statuses.append(status);
                         // Mid-run edits: a renamed second entry and a third one.
                         if (edited || !status.startsWith("Uploading First")) return;
                         edited = true;
                         MovieUploadData second = screen()->values().entries[1];
                         second.title = QStringLiteral("Renamed");
                         second.videoPath.clear();
                         screen()->updateMovieEntry(1, second);
                         screen()->addMovieEntry();
                     });
    QPointer<CollectionUploadScreen> shown = screen();
    pressPublish();
    EXPECT_TRUE(screen()->isUploading());
    EXPECT_EQ(screen()->mainButton()->label(), "Publishing...");
    EXPECT_FALSE(screen()->mainButton()->isEnabled());
    EXPECT_FALSE(screen()->backButton()->isEnabled());
    ASSERT_TRUE(spinUntil([&] { return dialog() != nullptr; }, 120s));
    EXPECT_TRUE(edited);
    EXPECT_EQ(statuses, QStringList({"Initializing upload...", "Uploading First (1/2)",
                                     "Probing metadata for \"First\"...", "Uploading Second (2/2)",
                                     "Probing metadata for \"Second\"...",
                                     "Finalizing collection metadata...", "Upload complete!"}));
    ASSERT_TRUE(shown);
    EXPECT_FALSE(shown->hasUnsavedChanges());
    EXPECT_FALSE(shown->isUploading());

    const QList<QVariantMap> docs = collectionDocuments();
    ASSERT_EQ(docs.size(), 1);
    const QVariantMap doc = docs.first();
    EXPECT_EQ(doc.value("title"), "Night Runs");
    EXPECT_EQ(doc.value("price").toLongLong(), 1200);
    EXPECT_EQ(doc.value("djNames").toStringList(), QStringList{"Dj Vornik"});
    const QVariantList movies = doc.value("movies").toList();
    ASSERT_EQ(movies.size(), 2);
    const QVariantMap second = movies[1].toMap();
    EXPECT_EQ(second.value("movieName"), "Second");
    EXPECT_EQ(second.value("price").toLongLong(), 1000);
    // The ".mov" is stored as ".mp4".
    EXPECT_TRUE(second.value("videoPath").toString().endsWith(".mp4"));
    EXPECT_TRUE(second.value("videoPath").toString().startsWith("videos/collections/"));
    EXPECT_EQ(second.value("fileSize"), "1.50 MB");
    EXPECT_EQ(movies[0].toMap().value("duration"), "00:02");

    // One id: the box record carries the document's, and the holder lists the collection once.
    QList<Collection> kept = boxCollections();
    ASSERT_EQ(kept.size(), 1);
    const QString documentId = doc.value("id").toString();
    EXPECT_FALSE(documentId.isEmpty());
    EXPECT_EQ(kept.first().id, documentId);
    EXPECT_EQ(shownCount("Night Runs"), 1);
    // The next library sync brings the document back through the library: still once.
    writeLibrary({doc}, 2);
    runTask(sync->performLibrarySync(scope->get<AppMetadataProvider>()));
    runTask(scope->get<CollectionsProvider>().loadMovies({}));
    kept = boxCollections();
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept.first().id, documentId);
    EXPECT_EQ(kept.first().movies.size(), 2);
    EXPECT_EQ(shownCount("Night Runs"), 1);

    ASSERT_TRUE(pressDialogAction("Close"));
    ASSERT_TRUE(spinUntil([&] { return screens() == QStringList{"UploadScreen"}; }));
}

// Removing the middle card moves the third up; a bundle of 801.6 shows rounded and is stored
// cut; "Upload Another" empties the form; the back arrow and the system back leave at once
// when nothing is unsaved and ask first when something is.
TEST_F(CollectionUpload, UploadAnotherResetsAndLeavingAsksOnlyWhenSomethingIsUnsaved) {
    signInDj();
    openScreen();
    kv::test::typeInto(screen()->detailsForm()->titleField(), "Bundle");
    kv::test::typeInto(screen()->djForm()->djField(), "Dj Qeltra");
    screen()->djForm()->genreChips()[0]->click();
    addEntry("A", "501", media().video);
    addEntry("B", "200", media().video);
    addEntry("C", " 501 ", media().video);
    screen()->goToStep(int(Step::movies));
    QWidget* middle = screen()->moviesForm()->card(1);
    ASSERT_TRUE(middle);
    QTest::mouseClick(middle->findChild<QToolButton*>(QStringLiteral("removeMovieButton")),
                      Qt::LeftButton);
    ASSERT_EQ(screen()->values().entries.size(), 2);
    EXPECT_EQ(screen()->values().entries[0].title, "A");
    EXPECT_EQ(screen()->values().entries[1].title, "C");
    ASSERT_TRUE(spinUntil([&] { return screen()->moviesForm()->titleField(1)->text() == "C"; }));
    EXPECT_DOUBLE_EQ(screen()->values().bundlePrice, 801.6);
    const QString pricing = screen()->pricingForm()->summaryText();
    EXPECT_TRUE(pricing.contains("Bundle Price: KES 802")) << pricing.toStdString();
    EXPECT_TRUE(pricing.contains("Total to Pay: KES 802"));
    EXPECT_TRUE(pricing.contains("Included Movies (2)"));
    EXPECT_FALSE(pricing.contains("B (Video attached)"));
    EXPECT_TRUE(screen()->publishForm()->reviewText().contains("KES 801.6"));
    screen()->publishForm()->statusTiles()[0]->click();  // public
    screen()->publishForm()->trendingSwitch()->click();

    pressPublish();
    ASSERT_TRUE(spinUntil([&] { return dialog() != nullptr; }, 120s));
    const QList<QVariantMap> docs = collectionDocuments();
    ASSERT_EQ(docs.size(), 1);
    EXPECT_EQ(docs.first().value("price").toLongLong(), 801);
    EXPECT_EQ(docs.first().value("status"), "public");
    EXPECT_EQ(docs.first().value("isTrending"), true);
    ASSERT_TRUE(pressDialogAction("Upload Another"));
    ASSERT_TRUE(spinUntil([&] { return screen() && screen()->values().entries.isEmpty(); }));
    CollectionUploadScreen* s = screen();
    EXPECT_EQ(s->currentStep(), 0);
    EXPECT_TRUE(s->detailsForm()->titleField()->text().isEmpty());
    EXPECT_TRUE(s->djForm()->djField()->text().isEmpty());
    EXPECT_TRUE(s->values().genres.isEmpty());
    EXPECT_TRUE(s->values().entries.isEmpty());
    EXPECT_EQ(s->values().status, PosterStatus::draft);
    EXPECT_FALSE(s->values().isTrending);
    EXPECT_DOUBLE_EQ(s->values().bundlePrice, 0);
    EXPECT_TRUE(s->values().useAutomaticPricing);
    EXPECT_TRUE(s->pricingForm()->automaticSwitch()->isChecked());
    EXPECT_FALSE(s->hasUnsavedChanges());
    EXPECT_FALSE(s->unsavedBadge()->isVisible());
    EXPECT_EQ(s->uploadStatus(), "Upload complete!");

    // Nothing unsaved: the back arrow goes straight to the dashboard.
    QTest::mouseClick(s->backButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return screens() == QStringList{"UploadScreen"}; }));
    EXPECT_FALSE(dialog());

    // The system back over the dashboard: held while something is unsaved.
    kv::detach(QStringLiteral("open"), navigator->pushNamed("/collection-upload-screen"));
    ASSERT_TRUE(spinUntil([&] { return screen() != nullptr; }));
    kv::test::typeInto(screen()->detailsForm()->titleField(), "Kept");
    kv::detach(QStringLiteral("system back"), navigator->maybePop());
    ASSERT_TRUE(pressDialogAction("Cancel"));
    ASSERT_TRUE(spinUntil([&] { return dialog() == nullptr; }));
    EXPECT_EQ(screens(), (QStringList{"UploadScreen", "CollectionUploadScreen"}));
    EXPECT_EQ(screen()->values().title, "Kept");
    kv::detach(QStringLiteral("system back"), navigator->maybePop());
    ASSERT_TRUE(pressDialogAction("Discard"));
    // "Discard" pops the screen and pushes nothing.
    ASSERT_TRUE(spinUntil([&] { return screens() == QStringList{"UploadScreen"}; }));
    kv::detach(QStringLiteral("open"), navigator->pushNamed("/collection-upload-screen"));
    ASSERT_TRUE(spinUntil([&] { return screen() != nullptr; }));
    kv::detach(QStringLiteral("system back"), navigator->maybePop());
    ASSERT_TRUE(spinUntil([&] { return screens() == QStringList{"UploadScreen"}; }));
    EXPECT_FALSE(dialog());
}

// The five steps at a phone's and a tablet's width in both themes, and a publish under way
// at each width, its progress card above the pages or beside them.
TEST_F(CollectionUpload, SnapshotsOfTheFiveStepsInBothThemes) {
    signInDj();
    AppTheme::install();
    kv::ThemeManager& themes = kv::ThemeManager::instance();
    const QString dir = QStringLiteral(KV_SNAPSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    const std::pair<const char*, QSize> widths[] = {{"phone", QSize(412, 900)},
                                                    {"tablet", QSize(820, 1000)}};
    for (const bool dark : {false, true}) {
        themes.setMode(dark ? kv::ThemeMode::dark : kv::ThemeMode::light);
        themes.applyNow();
        for (const auto& [device, size] : widths) {
            openScreen(size);
            kv::test::typeInto(screen()->detailsForm()->titleField(), "Night Runs");
            kv::test::typeInto(screen()->djForm()->djField(), "Dj Vornik");
            screen()->djForm()->genreChips()[5]->click();
            addEntry("First", "500", media().video);
            addEntry("", "499", paddedMov());
            const QString name = QStringLiteral("%1/collection-upload-%2-%3-%4.png")
                                     .arg(dir, device, dark ? "dark" : "light");
            for (int step = 0; step < kStepCount; ++step) {
                screen()->goToStep(step);
                kv::test::spin(600ms);
                EXPECT_TRUE(window->grab().save(name.arg(stepTitles()[step].split(' ').first())));
            }
            // A publish stopped by its checks leaves the form as it was; one with a title runs.
            kv::test::typeInto(screen()->moviesForm()->titleField(1), "Second");
            bool grabbed = false;
            QObject::connect(screen(), &CollectionUploadScreen::statusChanged, screen(),
                             [&](const QString& status) {
                                 if (grabbed || !status.startsWith("Uploading Second")) return;
                                 grabbed = true;
                                 kv::test::spin(300ms);
                                 EXPECT_TRUE(window->grab().save(name.arg("Publishing")));
                             });
            pressPublish();
            ASSERT_TRUE(spinUntil([&] { return dialog() != nullptr; }, 120s));
            EXPECT_TRUE(grabbed);
            ASSERT_TRUE(pressDialogAction("Upload Another"));
            ASSERT_TRUE(spinUntil([&] { return dialog() == nullptr; }));
        }
    }
    themes.setMode(kv::ThemeMode::light);
    themes.applyNow();
}

// A file that only looks like a video is refused as it is picked: the entry keeps no video,
// the publish stops at its check, and nothing reaches the backend or the store.
TEST_F(CollectionUpload, VideoWhoseDurationCannotBeReadIsRefusedWhenPicked) {
    signInDj();
    openScreen();
    fillValidForm({});
    addEntry("First", "500", kv::test::unplayableVideos().first().path);
    for (const kv::test::PickedVideo& c : kv::test::pickedVideos(media().video)) {
        SCOPED_TRACE(c.what);
        MovieUploadData entry = screen()->values().entries[0];
        entry.videoPath.clear();
        screen()->updateMovieEntry(0, entry);
        messenger->clearSnackBars();
        shownBars.clear();
        picker->videos.push_back(c.path);
        runTask(screen()->pickVideo(0));
        if (c.taken) {
            EXPECT_EQ(screen()->values().entries[0].videoPath, c.path);
            EXPECT_TRUE(shownBars.isEmpty()) << shownBars.join('|').toStdString();
            continue;
        }
        ASSERT_TRUE(spinUntil([&] { return !shownBars.isEmpty(); }));
        EXPECT_EQ(shownBars,
                  QStringList{"This video cannot be played: its duration could not be read."});
        EXPECT_TRUE(screen()->values().entries[0].videoPath.isEmpty());
        messenger->clearSnackBars();
        shownBars.clear();
        pressPublish();
        ASSERT_TRUE(spinUntil([&] { return !shownBars.isEmpty(); }));
        EXPECT_EQ(shownBars.last(), "All movies must have video files");
        EXPECT_FALSE(screen()->isUploading());
    }
    EXPECT_TRUE(uploadRequests().isEmpty()) << uploadRequests().join(' ').toStdString();
    EXPECT_TRUE(uploads().isEmpty());
    EXPECT_TRUE(collectionDocuments().isEmpty());
}

// The second movie's video is refused by the store: the posters and the video already sent
// are deleted again, no document is written, and the form stays for another try.
TEST_F(CollectionUpload, FailedPublishRemovesWhatItSent) {
    signInDj();
    openScreen();
    fillValidForm({"First", "Second"});
    // Poster, video and poster go through; the second video is refused.
    for (int i = 0; i < 3; ++i)
        admin("POST", "/faults", {{"path", "/b2api/*"}, {"stallMs", 1}, {"count", 1}});
    admin("POST", "/faults",
          {{"path", "/b2api/*"}, {"status", 500}, {"body", QJsonObject{{"error", "disk full"}}}});
    pressPublish();
    ASSERT_TRUE(spinUntil([&] { return !screen()->isUploading(); }, 120s));
    ASSERT_EQ(shownBars.size(), 1) << shownBars.join('|').toStdString();
    EXPECT_EQ(shownBars[0], R"(Upload failed: {"error":"disk full"})");

    const QJsonArray all = uploads();
    ASSERT_EQ(all.size(), 3);
    for (const QJsonValue& sent : all) {
        const QString key = sent.toObject().value("fileName").toString();
        EXPECT_TRUE(sent.toObject().value("deleted").toBool()) << key.toStdString();
        if (key.startsWith("posters/")) {
            EXPECT_EQ(runTask(kv::test::httpCall("GET", QUrl(cloud->base.toString() +
                                                             "/file/korvane-public/" + key)))
                          .status,
                      404)
                << key.toStdString();
        }
    }
    EXPECT_TRUE(collectionDocuments().isEmpty());
    EXPECT_TRUE(boxCollections().isEmpty());
    EXPECT_EQ(screen()->values().entries.size(), 2);
    EXPECT_TRUE(screen()->hasUnsavedChanges());
    EXPECT_EQ(screen()->mainButton()->label(), "Publish Collection");
    EXPECT_TRUE(screen()->mainButton()->isEnabled());
}

// The document is written, then this machine cannot keep the collection: it is published,
// the dialog says so, and the failed local step shows as a warning, not as a failed upload.
TEST_F(CollectionUpload, PublishedCollectionThatCannotBeKeptLocallyIsASuccessWithAWarning) {
    signInDj();
    // A folder where the collections' box file belongs: the box cannot be opened to take it.
    ASSERT_TRUE(QDir().mkpath(boxFilePath(BoxService::kCollectionsBox)));
    openScreen();
    fillValidForm({"First"});
    kv::test::LogCapture log;
    QPointer<CollectionUploadScreen> shown = screen();
    pressPublish();
    ASSERT_TRUE(spinUntil([&] { return dialog() != nullptr; }, 120s));
    ASSERT_TRUE(spinUntil([&] { return !shownBars.isEmpty(); }));
    ASSERT_EQ(shownBars.size(), 1) << shownBars.join('|').toStdString();
    EXPECT_TRUE(
        shownBars[0].startsWith("Collection published, but saving it on this device failed: "))
        << shownBars[0].toStdString();
    ASSERT_TRUE(messenger->currentSnackBar());
    EXPECT_EQ(messenger->currentSnackBar()->bar().icon, "warning");
    EXPECT_TRUE(log.contains("Collection published, but not kept on this device: Night Runs"))
        << log.lines().join('\n').toStdString();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->uploadStatus(), "Upload complete!");
    EXPECT_FALSE(shown->hasUnsavedChanges());

    EXPECT_EQ(collectionDocuments().size(), 1);
    const QJsonArray all = uploads();
    ASSERT_EQ(all.size(), 2);
    for (const QJsonValue& sent : all) EXPECT_FALSE(sent.toObject().value("deleted").toBool());
    ASSERT_TRUE(pressDialogAction("Close"));
    ASSERT_TRUE(spinUntil([&] { return screens() == QStringList{"UploadScreen"}; }));
}
