// The collection upload screen over the local cloud: the publish checks and the step each one
// shows, two entries uploaded with their status lines while an edit made mid-run stays out,
// the collection's document and box record under one id, and "Close" back to the dashboard.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <deque>

#include "app/constants/app_theme.h"
#include "app/models/map_view/map_view.h"
#include "app/providers/user/user_provider.h"
#include "app/screens/admin/collection_upload/collection_upload_screen.h"
#include "app/services/box_service.h"
#include "app/services/firestore_service.h"
#include "app/widgets/uploads/media_picker.h"
#include "tests/app/screens/app/auth_screen_fixture.h"
#include "tests/support/run_task.h"
#include "toolkit/ui/controls/button.h"
#include "toolkit/ui/controls/chips.h"
#include "toolkit/ui/controls/text_field.h"
#include "toolkit/ui/navigation/route.h"
#include "toolkit/ui/overlays/alert_dialog.h"
#include "toolkit/ui/theme/theme_manager.h"

using kv::test::runTask;
using kv::test::spinUntil;
using namespace collection_upload;
using namespace std::chrono_literals;

namespace {

struct Media {
    QString poster;
    QString video;  // an MP4 of two seconds
    QString movVideo;
};

const Media& media() {
    static QTemporaryDir folder;
    static const Media made = [] {
        Media m;
        m.poster = folder.filePath(QStringLiteral("poster.png"));
        QImage image(400, 600, QImage::Format_RGB32);
        image.fill(QColor(0xFF3F51B5));
        image.save(m.poster);
        m.video = folder.filePath(QStringLiteral("movie.mp4"));
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                      "testsrc=duration=2:size=160x120:rate=10", "-pix_fmt", "yuv420p", m.video});
        if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
            throw std::runtime_error("ffmpeg could not make the test video");
        m.movVideo = folder.filePath(QStringLiteral("second.mov"));
        QFile::copy(m.video, m.movVideo);
        return m;
    }();
    return made;
}

// Answers each pick with the next path of its queue, nothing when the queue is empty.
class QueuedPicker : public MediaPicker {
public:
    std::deque<QString> images;
    std::deque<QString> videos;

    QCoro::Task<std::optional<QString>> pickImage(QWidget*, QSize, int) override {
        co_return next(images);
    }
    QCoro::Task<std::optional<QString>> pickVideo(QWidget*, std::chrono::seconds) override {
        co_return next(videos);
    }

private:
    static std::optional<QString> next(std::deque<QString>& queue) {
        if (queue.empty()) return std::nullopt;
        QString path = queue.front();
        queue.pop_front();
        return path;
    }
};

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
        services().mediaPicker = [this] {
            auto queued = std::make_unique<QueuedPicker>();
            picker = queued.get();
            return std::unique_ptr<MediaPicker>(std::move(queued));
        };
        services().uploadTokenUrl =
            QUrl(cloud->base.toString() + QStringLiteral("/v1/auth/b2-token"));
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
    addEntry("Second", "1e3", media().movVideo);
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
    EXPECT_EQ(second.value("fileSize"), fileSizeText(QFileInfo(media().movVideo).size()));
    EXPECT_EQ(second.value("duration"), "00:02");

    // The box record has the document's id, so a sync writing the document finds it.
    QList<Collection> kept = boxCollections();
    ASSERT_EQ(kept.size(), 1);
    const QString documentId = doc.value("id").toString();
    EXPECT_EQ(kept.first().id, documentId);
    const Collection synced = Collection::fromFirestore(MapView::fromVariantMap(doc), documentId);
    runTask(BoxService(store()).saveAll<Collection>(
        QString::fromLatin1(BoxService::kCollectionsBox), {synced},
        [](const Collection& c) { return c.id; }));
    EXPECT_EQ(boxCollections().size(), 1);

    ASSERT_TRUE(pressDialogAction("Close"));
    ASSERT_TRUE(spinUntil([&] { return screens() == QStringList{"UploadScreen"}; }));
}

TEST_F(CollectionUpload, SnapshotsOfTheFiveStepsInBothThemes) {
    signInDj();
    AppTheme::install();
    kv::ThemeManager& themes = kv::ThemeManager::instance();
    const QString dir = QStringLiteral(KV_SNAPSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    for (const bool dark : {false, true}) {
        themes.setMode(dark ? kv::ThemeMode::dark : kv::ThemeMode::light);
        themes.applyNow();
        openScreen(QSize(1300, 900));
        kv::test::typeInto(screen()->detailsForm()->titleField(), "Night Runs");
        kv::test::typeInto(screen()->djForm()->djField(), "Dj Vornik");
        screen()->djForm()->genreChips()[5]->click();
        addEntry("First", "500", media().video);
        addEntry("", "499", media().movVideo);
        for (int step = 0; step < kStepCount; ++step) {
            screen()->goToStep(step);
            kv::test::spin(600ms);
            EXPECT_TRUE(window->grab().save(
                QStringLiteral("%1/collection-upload-%2-%3.png")
                    .arg(dir, stepTitles()[step].split(' ').first(), dark ? "dark" : "light")));
        }
    }
    themes.setMode(kv::ThemeMode::light);
    themes.applyNow();
}
