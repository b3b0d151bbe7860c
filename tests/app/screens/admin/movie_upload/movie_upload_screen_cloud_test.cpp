// The movie upload screen against the Authentication emulator and devcloud, through the app's
// route table: real JPEG and MP4 files made by ffmpeg handed in by a scripted picker, sent
// through the real upload service to devcloud's object store, the movie document in its
// Firestore and the record in moviesBox on disk; the checks, the duplicate-title check, a
// failing video upload, drafts across a restart, the unsaved-changes dialog, closing
// mid-publish, the video size limit, the price filter, and snapshots in both themes.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <deque>

#include "app/constants/app_theme.h"
#include "app/providers/posters/movies_provider.h"
#include "app/providers/uploads/upload_draft_provider.h"
#include "app/providers/user/user_provider.h"
#include "app/screens/admin/movie_upload/media_upload_form.h"
#include "app/screens/admin/movie_upload/movie_details_form.h"
#include "app/screens/admin/movie_upload/movie_upload_screen.h"
#include "app/screens/admin/movie_upload/pricing_and_visibility_form.h"
#include "app/screens/admin/movie_upload/upload_progress_card.h"
#include "app/services/box_service.h"
#include "app/widgets/uploads/media_picker.h"
#include "platform/async/async.h"
#include "tests/app/screens/admin/support/upload_test_media.h"
#include "tests/app/screens/app/auth_screen_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"
#include "toolkit/ui/controls/button.h"
#include "toolkit/ui/controls/chips.h"
#include "toolkit/ui/controls/text_field.h"
#include "toolkit/ui/messenger/snack_bar.h"
#include "toolkit/ui/navigation/route.h"
#include "toolkit/ui/overlays/alert_dialog.h"
#include "toolkit/ui/theme/theme_manager.h"

using kv::test::runTask;
using kv::test::spin;
using kv::test::spinUntil;
using namespace std::chrono_literals;

namespace {

// Matches a lower-case version 4 UUID: the third group begins with 4 and the fourth with 8, 9, a
// or b. It has no anchors, so it can be placed inside the patterns for object keys; a bare id
// needs ^ and $ added around it.
const QString kUuid =
    QStringLiteral("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");

// What the scripted picker hands out next: a path, a cancel (nullopt) or a failure.
struct Pick {
    std::optional<QString> path;
    // Takes precedence over the path: next() throws before it would return one.
    bool fails = false;
};

// Images and videos queue separately and are handed out front to back. The test and the pickers
// share one script, so picks can be added while the screen is open.
struct PickerScript {
    std::deque<Pick> images;
    std::deque<Pick> videos;
};

// Ignores the limits passed to it (duration, image size, quality) and opens no dialog. Neither
// method awaits anything, so the answer is ready when the call returns, and an exception from
// next() travels through the task to whoever awaits it.
class ScriptedPicker : public MediaPicker {
public:
    explicit ScriptedPicker(std::shared_ptr<PickerScript> script) : script_(std::move(script)) {}
    QCoro::Task<std::optional<QString>> pickVideo(QWidget*, std::chrono::seconds) override {
        co_return next(script_->videos);
    }
    QCoro::Task<std::optional<QString>> pickImage(QWidget*, QSize, int) override {
        co_return next(script_->images);
    }

private:
    static std::optional<QString> next(std::deque<Pick>& picks) {
        // With nothing scripted a click acts as a cancelled pick.
        if (picks.empty()) return std::nullopt;
        // Copied before pop_front destroys the element. Removing it before the throw also means a
        // failing pick is used up once and does not block the ones behind it.
        const Pick pick = picks.front();
        picks.pop_front();
        if (pick.fails) throw std::runtime_error("the picker broke");
        return pick.path;
    }
    std::shared_ptr<PickerScript> script_;
};

// Runs ffmpeg to its end and returns the path of the file it wrote. The output path goes last on
// the command line, and -y lets it overwrite. The checks are EXPECT because ASSERT cannot be used
// in a function that returns a value.
QString ffmpeg(const QTemporaryDir& dir, const QString& name, const QStringList& args) {
    QProcess process;
    process.start(QStringLiteral("ffmpeg"),
                  QStringList{"-v", "error", "-y"} + args + QStringList{dir.filePath(name)});
    // Also false when ffmpeg cannot be started, so a machine without it fails here.
    EXPECT_TRUE(process.waitForFinished(120'000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return dir.filePath(name);
}

// Media made once for the whole program.
struct Media {
    // Declared first, so the folder exists before the constructor writes into it, and is removed
    // when the program ends.
    QTemporaryDir dir;
    QString poster;  // 600 x 900 JPEG
    QString clip;    // 3 s MP4
    Media() {
        poster = ffmpeg(dir, "poster.jpg",
                        {"-f", "lavfi", "-i", "testsrc=size=600x900", "-frames:v", "1"});
        // Small frames at 5 per second for 3 seconds, 15 in all, keep encoding and uploading
        // quick. The 3 seconds come back as the duration "00:03" in the published record.
        clip = ffmpeg(dir, "clip.mp4",
                      {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=5", "-t", "3", "-pix_fmt",
                       "yuv420p", "-c:v", "libx264", "-preset", "ultrafast"});
    }
    // A copy of the clip under `name`.
    QString clipAs(const QString& name) const {
        const QString path = dir.filePath(name);
        // QFile::copy refuses to overwrite, and some tests ask for the same name more than once.
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(clip, path));
        return path;
    }
};

// Made on first use and then shared by the tests that follow, so a test that alters a file must
// work on a copy from clipAs().
Media& media() {
    static Media made;
    return made;
}

class MovieUpload : public kv::test::AuthScreenFixture {
protected:
    void SetUp() override {
        AuthScreenFixture::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function. Without this check
        // the lines below would run on a fixture that was not set up.
        if (HasFatalFailure()) return;
        configure();
        // With no transition a theme change takes effect at once, so no picture catches colours
        // halfway.
        kv::ThemeManager::instance().setTransitionDuration(0ms);
    }

    // Kept apart from SetUp because restartApp() builds a new scope, whose services need the same
    // settings again.
    void configure() {
        services().uploadTokenUrl = QUrl(cloud->base.toString() + "/v1/auth/b2-token");
        // Captures its own shared pointer and not the fixture, so the pickers it makes keep the
        // script alive and read the queues the test fills.
        services().mediaPicker = [script = script] {
            return std::make_unique<ScriptedPicker>(script);
        };
    }

    // A signed-in DJ whose record the user holder holds.
    QString signInDj() {
        const auto user = signUpUser(QStringLiteral("upload"));
        // The role is set on the backend before the sync; the other way round, the holder would
        // keep the record without it.
        EXPECT_EQ(admin("POST", "/users/" + user.uid, {{"role", "dj"}}).status, 200);
        EXPECT_TRUE(runTask(scope->get<UserProvider>().syncUser(user.uid)).has_value());
        return user.uid;
    }

    // The dashboard under the upload screen, as the dashboard opens it.
    void openUpload(QSize size = QSize(1300, 900)) {
        openWithAppRoutes(QStringLiteral("/admin-upload-screen"), size);
        // Detached, so the test can go on and use the screen while it is open; the wait below
        // tells when it has appeared.
        kv::detach(QStringLiteral("open upload"),
                   navigator->pushNamed(QStringLiteral("/movie-upload-screen")));
        ASSERT_TRUE(spinUntil([&] { return screen() != nullptr; }));
    }
    // Null when the upload screen is not on top. The waits and the signal handler in these tests
    // rely on that.
    MovieUploadScreen* screen() const { return top<MovieUploadScreen>(); }
    // screens() is a list, so endsWith compares its whole last entry and not the end of a string:
    // "MovieUploadScreen" would not match. The second half also requires the upload screen to be
    // gone from the top.
    bool onDashboard() const {
        return screens().endsWith(QStringLiteral("UploadScreen")) && !top<MovieUploadScreen>();
    }

    // The ASSERT leaves only this helper when the widget is null; the calling test carries on with
    // the failure recorded.
    void click(QWidget* widget) {
        ASSERT_TRUE(widget);
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    }
    // Replaces the text through key events, as a user would, so filters and listeners see each
    // edit. In the title field this means several duplicate checks are started for one title.
    void setText(kv::TextField* field, const QString& text) {
        field->lineEdit()->selectAll();
        QTest::keyClick(field->lineEdit(), Qt::Key_Backspace);
        kv::test::typeInto(field, text);
    }
    void choosePoster(const QString& path) {
        // Queued before the click, because the picker takes its answer as soon as it is asked.
        script->images.push_back({path});
        click(screen()->mediaForm()->posterBox());
    }
    // Returns once the pick is settled: the form probes a video before it takes or refuses it.
    void chooseVideo(const QString& path) {
        script->videos.push_back({path});
        // Counted before the click, so that a refusal shows up as one more bar. The result of the
        // wait is not checked here; tests that depend on the outcome assert it themselves. Picking
        // the path already held returns at once, since the first condition is true from the start.
        const qsizetype bars = shownBars.size();
        click(screen()->mediaForm()->videoBox());
        spinUntil([&] { return screen()->values().videoPath == path || shownBars.size() > bars; },
                  10s);
    }
    // Fills a complete premium form. It expects an untouched one: DJ and genre chips toggle, so a
    // second call on the same screen would clear them again. Title checks may still be running
    // when it returns, and the order of the genre clicks is the order later found in the record.
    void fill(const QString& title, const QString& video, const QString& price = "150.50") {
        MovieUploadScreen* s = screen();
        setText(s->detailsForm()->titleField(), title);
        click(s->detailsForm()->djChip(QStringLiteral("Dj Qeltra")));
        click(s->detailsForm()->genreChip(QStringLiteral("Drama")));
        click(s->detailsForm()->genreChip(QStringLiteral("Action")));
        click(s->detailsForm()->ratingChip(ContentRating::r16));
        click(s->detailsForm()->qualityChip(VideoQuality::fullHd_1080p));
        click(s->pricingForm()->statusOption(PosterStatus::premium));
        setText(s->pricingForm()->priceField(), price);
        choosePoster(media().poster);
        chooseVideo(video);
    }
    bool publishedAndBack() {
        return spinUntil([&] { return onDashboard(); }, 60s);
    }

    // The store's log of uploads, oldest first. It grows over the whole test, and a deleted object
    // stays in it with its "deleted" flag set, so tests count from a remembered size.
    QJsonArray uploads() { return admin("GET", "/uploads").json.value("uploads").toArray(); }
    // What reached the backend's token route and the store's upload call.
    QStringList uploadRequests() {
        return kv::test::uploadRequestPaths(admin("GET", "/requests").json);
    }
    // The status of a GET of `key` from the public bucket.
    int publicStatus(const QString& key) {
        return runTask(kv::test::httpCall(
                           "GET", QUrl(cloud->base.toString() + "/file/korvane-public/" + key)))
            .status;
    }
    QList<kv::firebase::DocumentSnapshot> movieDocuments() {
        return runTask(cloud->db->getCollection(QStringLiteral("movies")));
    }
    // A catalogue movie in the box and the holder's list.
    void listMovie(const QString& id, const QString& title) {
        Movie movie;
        movie.id = id;
        movie.title = title;
        movie.createdAt = QDateTime::currentDateTime();
        // The box is filled first, so that the refresh on the next line can bring the movie into
        // the holder's list.
        store().openBox<Movie>(BoxService::kMoviesBox).put(id, movie);
        runTask(scope->get<MoviesProvider>().refreshMovies());
    }
    // The app closed and opened again over the same folder: new boxes, a new scope.
    void restartApp() {
        // Torn down from the top: the window's widgets use the scope, and the scope holds plain
        // pointers to the sync manager and the boxes, so each goes before what it depends on. The
        // short spin lets pending events run in between.
        window.reset();
        spin(20ms);
        scope.reset();
        sync.reset();
        // The boxes are opened anew, so whatever is read from them afterwards has come from disk.
        // The services below must be given these new objects and not the old ones.
        reopen();
        sync = std::make_unique<SyncManager>(
            store(), QUrl(cloud->base.toString() + QStringLiteral("/file/korvane-public")));
        scope = std::make_unique<AppScope>([this](AppScope& s) {
            ScreenContext::Services& services = s.context().services();
            services.prefs = prefs.get();
            services.boxes = &store();
            services.sync = sync.get();
            services.connectivity = connectivity;
            services.authentication = cloud->auth;
        });
        // The new scope starts with services of its own, without the token route and the scripted
        // picker.
        configure();
    }

    std::shared_ptr<PickerScript> script = std::make_shared<PickerScript>();
};

// Publishes three videos one after another in the same app, so uploads, documents and UUIDs add up
// from round to round and are checked against the running count.
TEST_F(MovieUpload, PublishesPosterThenVideoAsTheMovieDocumentAndBoxRecord) {
    const QString uid = signInDj();
    struct Case {
        QString name;  // the video's file name as written
        QString extension;
        QString contentType;
    };
    // The content type follows the extension whatever its case, and a file without one is sent as
    // plain bytes. The key must keep the extension as written, and a backslash inside a name must
    // not upset it.
    const Case cases[] = {
        {"Night Clip.MOV", ".MOV", "video/quicktime"},
        {"noextension", "", "application/octet-stream"},
        {R"(odd\name.mp4)", ".mp4", "video/mp4"},  // a backslash in a file name
    };
    QSet<QString> uuids;
    int published = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString video = media().clipAs(c.name);
        openUpload();
        QList<UploadProgress> posterReports, videoReports;
        QStringList steps;
        // The screen is also the context object, so the connection ends with it and the handler
        // cannot run later on the lists of a finished round. screen() is asked anew on each signal
        // because it may be null by then.
        QObject::connect(screen(), &MovieUploadScreen::stateChanged, screen(), [&] {
            if (screen() && screen()->posterProgress())
                posterReports.append(*screen()->posterProgress());
            if (screen() && screen()->videoProgress())
                videoReports.append(*screen()->videoProgress());
            // The signal also fires for progress, so a text equal to the last one is skipped and
            // steps holds just the changes.
            if (screen() && !screen()->statusText().isEmpty() &&
                (steps.isEmpty() || steps.last() != screen()->statusText()))
                steps.append(screen()->statusText());
        });
        const QString title = QStringLiteral("Night Run %1").arg(published);
        fill(title, video);
        ASSERT_EQ(screen()->values().videoPath, video);
        click(screen()->publishButton());
        // Checked straight after the click without spinning the event loop: the screen must lock
        // its buttons before the first wait, or a second press could get in.
        EXPECT_TRUE(screen()->isUploading());
        EXPECT_EQ(screen()->publishButton()->label(), "Publishing...");
        EXPECT_FALSE(screen()->saveDraftButton()->isEnabled());
        EXPECT_FALSE(screen()->backButton()->isEnabled());
        ASSERT_TRUE(publishedAndBack());
        ++published;
        EXPECT_EQ(shownBars.last(), "Movie published successfully");
        // The poster goes first and the record last, so the catalogue does not list a movie whose
        // files are still on their way.
        EXPECT_EQ(steps, QStringList({"Compressing assets...", "Compressing poster...",
                                      "Uploading poster to B2...", "Preparing video upload...",
                                      "Uploading video to B2...", "Probing video metadata...",
                                      "Syncing metadata to Firestore..."}));
        ASSERT_FALSE(posterReports.isEmpty());
        ASSERT_FALSE(videoReports.isEmpty());
        EXPECT_DOUBLE_EQ(posterReports.last().progress, 1.0);
        EXPECT_DOUBLE_EQ(videoReports.last().progress, 1.0);
        // Progress may stand still between two reports but must not go back.
        for (const QList<UploadProgress>* reports : {&posterReports, &videoReports})
            for (qsizetype i = 1; i < reports->size(); ++i)
                EXPECT_GE((*reports)[i].progress, (*reports)[i - 1].progress);

        const QJsonArray all = uploads();
        // Two objects per publish, so after round two there are four and the last two belong to
        // this round: the poster, then the video.
        ASSERT_EQ(all.size(), 2 * published);
        const QJsonObject poster = all[all.size() - 2].toObject();
        const QJsonObject sent = all[all.size() - 1].toObject();
        // The captured group hands the UUID to the uniqueness check further down.
        const QRegularExpression posterKey("^posters/(" + kUuid + ")\\.jpg$");
        // escape() makes the dot of the extension literal. With an empty extension the key has to
        // end right after the UUID.
        const QRegularExpression videoKey("^videos/movies/(" + kUuid + ")" +
                                          QRegularExpression::escape(c.extension) + "$");
        const auto posterMatch = posterKey.match(poster.value("fileName").toString());
        const auto videoMatch = videoKey.match(sent.value("fileName").toString());
        ASSERT_TRUE(posterMatch.hasMatch()) << poster.value("fileName").toString().toStdString();
        ASSERT_TRUE(videoMatch.hasMatch()) << sent.value("fileName").toString().toStdString();
        // The name as it travelled has its slash percent-encoded; the store decodes it for
        // fileName.
        EXPECT_EQ(poster.value("rawFileName").toString(),
                  poster.value("fileName").toString().replace("/", "%2F"));
        EXPECT_EQ(poster.value("contentType"), "image/jpeg");
        EXPECT_EQ(sent.value("contentType"), c.contentType);
        // The whole file was sent, byte for byte in size.
        EXPECT_EQ(sent.value("contentLength").toInteger(), QFileInfo(video).size());
        EXPECT_EQ(poster.value("sha1Header"), "do_not_verify");
        EXPECT_EQ(sent.value("sha1Header"), "do_not_verify");
        EXPECT_EQ(sent.value("uid"), uid);

        // The document in Firestore.
        kv::firebase::DocumentSnapshot doc;
        // Picked out by title, which is unique through the round's number; the collection's order
        // is not relied on.
        for (const auto& d : movieDocuments())
            if (d.data.value("title") == title) doc = d;
        ASSERT_TRUE(doc.exists);
        const QVariantMap& f = doc.data;
        const QString id = f.value("id").toString();
        EXPECT_TRUE(QRegularExpression("^" + kUuid + "$").match(id).hasMatch());
        // Each publish uses three UUIDs (poster, video, movie), so nine different ones are
        // expected after three rounds.
        for (const QString& u : {posterMatch.captured(1), videoMatch.captured(1), id}) {
            EXPECT_FALSE(uuids.contains(u)) << "a UUID used twice";
            uuids.insert(u);
        }
        // The document's Firestore id is separate from the movie's own id, which is stored as a
        // field.
        EXPECT_NE(doc.id, id);
        EXPECT_EQ(f.value("category"), "movies");
        EXPECT_EQ(f.value("status"), "premium");
        EXPECT_EQ(f.value("contentRating"), "r16");
        EXPECT_EQ(f.value("quality"), "fullHd_1080p");
        EXPECT_EQ(f.value("djName"), "Dj Qeltra");
        EXPECT_EQ(f.value("genres").toStringList(), QStringList({"Drama", "Action"}));
        // The typed price was 150.50; the record keeps whole shillings.
        EXPECT_EQ(f.value("price").toLongLong(), 150);
        EXPECT_EQ(f.value("uploaderId"), uid);
        EXPECT_EQ(f.value("posterUrl"), poster.value("fileName").toString());
        EXPECT_EQ(f.value("videoPath"), sent.value("fileName").toString());
        EXPECT_EQ(f.value("b2FileId"), sent.value("fileId").toString());
        EXPECT_EQ(f.value("duration"), "00:03");
        EXPECT_EQ(f.value("fileSize"), movie_upload::recordSizeText(QFileInfo(video).size()));
        EXPECT_EQ(f.value("clipUrl"), "");
        EXPECT_EQ(f.value("likes").toLongLong(), 0);
        EXPECT_EQ(f.value("isTrending"), false);
    }

    // The records in moviesBox, as a restart reads them from disk.
    const QList<Movie> inHolder = scope->get<MoviesProvider>().allMoviesMap().values();
    EXPECT_EQ(inHolder.size(), 3);
    // From here the box is a new one read from disk, so these checks cannot pass on values left in
    // memory.
    restartApp();
    const QList<Movie> onDisk = store().openBox<Movie>(BoxService::kMoviesBox).values();
    ASSERT_EQ(onDisk.size(), 3);
    for (const Movie& movie : onDisk) {
        EXPECT_TRUE(uuids.contains(movie.id));
        EXPECT_TRUE(movie.title.startsWith("Night Run "));
        EXPECT_EQ(movie.price, 150);
        EXPECT_EQ(movie.djName, "Dj Qeltra");
        EXPECT_EQ(movie.duration, "00:03");
    }
}

// Fills an empty form one field at a time. After each step Publish must name the next thing
// missing, so a changed order of the checks fails here.
TEST_F(MovieUpload, ChecksStopThePublishInOrderAndSendNothing) {
    signInDj();
    listMovie("m-listed", "Listed Title");
    openUpload();
    MovieUploadScreen* s = screen();
    // The message must be up as soon as the click returns. The bars are then cleared, so that the
    // next call cannot pass on an old message.
    const auto publishSays = [&](const char* message) {
        click(s->publishButton());
        EXPECT_EQ(currentBar(), message);
        EXPECT_FALSE(s->isUploading());
        messenger->clearSnackBars();
    };
    publishSays("Movie title is required");
    setText(s->detailsForm()->titleField(), "  listed TITLE ");
    // The duplicate check runs after a delay, so its error has to be waited for before Publish can
    // report it.
    ASSERT_TRUE(spinUntil([&] { return !s->titleError().isEmpty(); }, 10s));
    publishSays("Please fix the title error before proceeding");
    setText(s->detailsForm()->titleField(), "A Fresh Title");
    // Checks are never cancelled: those of the duplicate's keystrokes finish first.
    ASSERT_TRUE(spinUntil([&] { return s->pendingTitleChecks() == 0; }, 10s));
    EXPECT_TRUE(s->titleError().isEmpty());
    publishSays("Please select at least one genre");
    click(s->detailsForm()->genreChip("War"));
    publishSays("DJ name is required");
    kv::test::typeInto(s->detailsForm()->djField(), "Dj Umbrel");
    publishSays("Please select a movie poster");
    choosePoster(media().poster);
    publishSays("Please select a video file");
    chooseVideo(media().clip);
    EXPECT_TRUE(s->isStepDone("Ready"));
    click(s->pricingForm()->statusOption(PosterStatus::premium));
    // Reads as 0 whole shillings, so a premium title still has no price.
    setText(s->pricingForm()->priceField(), "0.99");
    publishSays("Premium content must have a price greater than 0");
    setText(s->pricingForm()->priceField(), "");
    publishSays("Premium content must have a price greater than 0");
    // Digits only pass the filter, but no count of shillings holds them.
    setText(s->pricingForm()->priceField(), QString(30, u'9'));
    publishSays("Please enter a valid price");
    // An unreadable price is refused for a public title too, although a public title needs no
    // price.
    click(s->pricingForm()->statusOption(PosterStatus::Public));
    publishSays("Please enter a valid price");
    EXPECT_TRUE(uploads().isEmpty());
    EXPECT_TRUE(movieDocuments().isEmpty());

    // Signed out, a complete form stops before anything is sent.
    setText(s->pricingForm()->priceField(), "10");
    runTask(scope->get<UserProvider>().clearUser());
    publishSays("User not logged in");
    EXPECT_TRUE(uploads().isEmpty());
}

// Follows one title field through the states of its check: waiting, duplicate found, title free,
// checked again after a cursor move, and cleared.
TEST_F(MovieUpload, DuplicateTitleCheckWaitsIgnoresCaseAndReadsTheCurrentList) {
    signInDj();
    listMovie("m1", "Night Run");
    listMovie("m2", "Hidden Gem");
    openUpload();
    MovieUploadScreen* s = screen();
    EXPECT_FALSE(s->hasUnsavedChanges());
    // Started before the first key, so every check's wait falls within it.
    QElapsedTimer sinceTyped;
    sinceTyped.start();
    // Differs from the listed title in case and outer spaces, and must still be found.
    kv::test::typeInto(s->detailsForm()->titleField(), "  NIGHT run ");
    EXPECT_TRUE(s->hasUnsavedChanges());
    EXPECT_TRUE(s->isCheckingTitle());
    EXPECT_TRUE(s->detailsForm()->isCheckingShown());
    EXPECT_TRUE(s->titleError().isEmpty());
    ASSERT_TRUE(spinUntil([&] { return !s->titleError().isEmpty(); }, 10s));
    // The check waits at least 800 ms after a key before it gives its verdict.
    EXPECT_GE(sinceTyped.elapsed(), 800);
    EXPECT_EQ(s->titleError(), "This title already exists. Please choose a different title.");
    EXPECT_EQ(s->detailsForm()->titleField()->errorText(), s->titleError());
    ASSERT_TRUE(spinUntil([&] { return !s->isCheckingTitle(); }, 10s));
    // Not to be confused with isCheckingShown(): that is the sign of a running check, this the one
    // for a free title, and it stays hidden for a duplicate.
    EXPECT_FALSE(s->detailsForm()->isCheckShown());

    // A movie the catalogue's search hides is no duplicate.
    MoviesProvider& movies = scope->get<MoviesProvider>();
    // The search leaves "Night Run" in the holder's current list and hides "Hidden Gem". The check
    // reads that narrowed list, so the hidden title counts as free.
    movies.setSearchText("night");
    runTask(movies.applyFiltersAndSort());
    setText(s->detailsForm()->titleField(), "hidden gem");
    ASSERT_TRUE(spinUntil([&] { return s->pendingTitleChecks() == 0; }, 10s));
    EXPECT_FALSE(s->isCheckingTitle());
    EXPECT_TRUE(s->titleError().isEmpty());
    EXPECT_TRUE(s->detailsForm()->isCheckShown());

    // Moving the cursor marks the form and starts a check of its own.
    click(s->saveDraftButton());
    ASSERT_TRUE(spinUntil([&] { return !s->hasUnsavedChanges() && !s->isUploading(); }));
    s->detailsForm()->titleField()->lineEdit()->setCursorPosition(2);
    EXPECT_TRUE(s->hasUnsavedChanges());
    EXPECT_TRUE(s->isCheckingTitle());
    ASSERT_TRUE(spinUntil([&] { return !s->isCheckingTitle(); }, 10s));

    // Clearing the title clears the check at once.
    setText(s->detailsForm()->titleField(), "Night Run");
    // Checks started by the typing just before are still waiting, yet an empty title must end the
    // checking state without waiting for them.
    s->detailsForm()->titleField()->lineEdit()->clear();
    EXPECT_FALSE(s->isCheckingTitle());
    EXPECT_TRUE(s->titleError().isEmpty());
}

// A file that only looks like a video is refused as it is picked: the form keeps the
// video it had, and nothing reaches the backend or the store, even when Publish is pressed.
TEST_F(MovieUpload, VideoWhoseDurationCannotBeReadIsRefusedWhenPicked) {
    signInDj();
    openUpload();
    fill("Unplayable", media().clip);
    ASSERT_TRUE(spinUntil([&] { return screen()->values().videoPath == media().clip; }, 10s));
    // The list mixes files the form must take with files it must refuse; c.taken says which.
    for (const kv::test::PickedVideo& c : kv::test::pickedVideos(media().clip)) {
        SCOPED_TRACE(c.what);
        // Each round starts without a video, so after a refusal Publish must stop at the missing
        // file.
        click(screen()->mediaForm()->removeVideoButton());
        messenger->clearSnackBars();
        // shownBars is the running list of messages shown and is not emptied by clearing the
        // messenger, so both are reset.
        shownBars.clear();
        chooseVideo(c.path);
        if (c.taken) {
            ASSERT_TRUE(spinUntil([&] { return screen()->values().videoPath == c.path; }, 10s));
            EXPECT_TRUE(shownBars.isEmpty()) << shownBars.join('|').toStdString();
            continue;
        }
        ASSERT_TRUE(spinUntil([&] { return !shownBars.isEmpty(); }, 10s));
        EXPECT_EQ(shownBars,
                  QStringList{"This video cannot be played: its duration could not be read."});
        EXPECT_TRUE(screen()->values().videoPath.isEmpty());
        messenger->clearSnackBars();
        click(screen()->publishButton());
        EXPECT_EQ(currentBar(), "Please select a video file");
        EXPECT_FALSE(screen()->isUploading());
    }
    // A refused pick leaves the video chosen before it.
    chooseVideo(kv::test::unplayableVideos().first().path);
    ASSERT_TRUE(spinUntil([&] { return !shownBars.isEmpty(); }, 10s));
    EXPECT_EQ(shownBars.last(), "This video cannot be played: its duration could not be read.");
    EXPECT_EQ(screen()->values().videoPath, media().clip);
    // Stronger than an empty upload list: no upload token was asked for either.
    EXPECT_TRUE(uploadRequests().isEmpty()) << uploadRequests().join(' ').toStdString();
    EXPECT_TRUE(uploads().isEmpty());
    EXPECT_TRUE(movieDocuments().isEmpty());
}

// Wherever a publish fails, what it sent is taken back: the poster leaves the public bucket
// and the video the private one, no record is written, and the form stays for another try.
TEST_F(MovieUpload, FailedPublishRemovesWhatItSentAndKeepsTheForm) {
    signInDj();
    const QString commit =
        "/v1/projects/" + cloud->env.projectId + "/databases/(default)/documents:commit";
    // A harmless fault: the first matching request is delayed by 1 ms and goes through, which uses
    // the entry up. Put before refuse(), it lets the poster pass so that the refusal meets the
    // video.
    const auto pass = [](const QString& path) {
        return QJsonObject{{"path", path}, {"stallMs", 1}, {"count", 1}};
    };
    // Answers one matching request with the given status and body, then is spent.
    const auto refuse = [](const QString& path, int status, const QJsonObject& body) {
        return QJsonObject{{"path", path}, {"status", status}, {"body", body}, {"count", 1}};
    };
    // Failures in the order a publish meets them. sent is 1 when just the poster got through and 2
    // when both files did and the record failed.
    struct Case {
        const char* what;
        QList<QJsonObject> faults;
        bool emptyTheVideo;  // the picked file is emptied before Publish
        QString message;
        int sent;  // objects the store took before the failure
    };
    const Case cases[] = {
        {"the video's upload token refused",
         {pass("/v1/auth/b2-token"),
          refuse("/v1/auth/b2-token", 500, QJsonObject{{"error", "token service down"}})},
         false,
         R"(Upload failed: Failed to get B2 token: {"error":"token service down"})",
         1},
        {"the video's upload refused",
         {pass("/b2api/*"), refuse("/b2api/*", 500, QJsonObject{{"error", "disk full"}})},
         false,
         R"(Upload failed: {"error":"disk full"})",
         1},
        {"the video emptied after it was picked",
         {},
         true,
         "Upload failed: This video cannot be played: its duration could not be read.",
         1},
        {"the catalogue refusing the record",
         {refuse(commit, 403,
                 QJsonObject{{"error", QJsonObject{{"code", 403},
                                                   {"message", "catalogue closed"},
                                                   {"status", "PERMISSION_DENIED"}}}})},
         false,
         QString(),  // the Firestore client's own text, checked below
         2},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Uploads of earlier rounds stay in the store's log, so this round's begin at this index.
        const qsizetype before = uploads().size();
        // A copy for each round, because one case empties the file and the shared clip must stay
        // whole.
        const QString video = media().clipAs(QStringLiteral("round %1.mp4").arg(round));
        openUpload();
        fill(QStringLiteral("Broken Upload %1").arg(round++), video);
        ASSERT_TRUE(spinUntil([&] { return screen()->values().videoPath == video; }, 10s));
        // Emptied after the pick was accepted, so the duration check at picking time has passed
        // and the failure must come from the publish itself, when the poster has already been
        // sent.
        if (c.emptyTheVideo) {
            ASSERT_TRUE(QFile(video).resize(0));
        }
        const movie_upload::MovieFormValues chosen = screen()->values();
        // Set after the form is filled, in the order they should be met.
        for (const QJsonObject& fault : c.faults) admin("POST", "/faults", fault);
        shownBars.clear();
        click(screen()->publishButton());
        ASSERT_TRUE(spinUntil([&] { return !screen()->isUploading(); }, 60s));
        // Removes any fault left over, so that it cannot strike in the next round.
        admin("DELETE", "/faults");
        ASSERT_EQ(shownBars.size(), 1) << shownBars.join('|').toStdString();
        if (c.message.isEmpty()) {
            EXPECT_TRUE(shownBars[0].startsWith("Upload failed: ")) << shownBars[0].toStdString();
            EXPECT_TRUE(shownBars[0].contains("catalogue closed")) << shownBars[0].toStdString();
        } else {
            EXPECT_EQ(shownBars[0], c.message);
        }
        // An error passed up through several layers must get its prefix once.
        EXPECT_FALSE(shownBars[0].contains("Upload failed: Upload failed"));

        const QJsonArray all = uploads();
        ASSERT_EQ(all.size() - before, c.sent);
        for (qsizetype i = before; i < all.size(); ++i) {
            const QJsonObject sent = all[i].toObject();
            const QString key = sent.value("fileName").toString();
            // The log keeps removed objects, so removal shows in the flag and not in the count.
            EXPECT_TRUE(sent.value("deleted").toBool()) << key.toStdString();
            // Videos do not go to the public bucket, so a public GET proves something for posters
            // only.
            if (key.startsWith("posters/")) {
                EXPECT_EQ(publicStatus(key), 404) << key.toStdString();
            }
        }
        EXPECT_TRUE(all[before].toObject().value("fileName").toString().startsWith("posters/"));

        const movie_upload::MovieFormValues after = screen()->values();
        EXPECT_EQ(after.title, chosen.title);
        EXPECT_EQ(after.posterPath, chosen.posterPath);
        EXPECT_EQ(after.videoPath, chosen.videoPath);
        EXPECT_EQ(after.genres, chosen.genres);
        EXPECT_EQ(after.priceText, chosen.priceText);
        EXPECT_TRUE(screen()->hasUnsavedChanges());
        EXPECT_FALSE(screen()->posterProgress());
        EXPECT_TRUE(screen()->publishButton()->isEnabled());
        EXPECT_TRUE(movieDocuments().isEmpty());
        // Neither the catalogue nor the local box may hold a movie whose files were removed.
        EXPECT_TRUE(store().openBox<Movie>(BoxService::kMoviesBox).keys().isEmpty());
    }
}

// The movie document is written, then this machine cannot keep it: the title is published,
// the user is told so with a warning and is not asked to publish it again.
TEST_F(MovieUpload, PublishedMovieThatCannotBeKeptLocallyIsASuccessWithAWarning) {
    signInDj();
    // A folder where the movies' box file belongs: the box cannot be opened to take the movie.
    ASSERT_TRUE(QDir().mkpath(boxFilePath(BoxService::kMoviesBox)));
    openUpload();
    fill("Kept Elsewhere", media().clip);
    // A draft is saved first, so that its removal by the publish can be seen at the end.
    click(screen()->saveDraftButton());
    ASSERT_TRUE(spinUntil([&] { return !screen()->isUploading(); }));
    ASSERT_EQ(scope->get<UploadDraftProvider>().drafts("movie").size(), 1);
    kv::test::LogCapture log;
    shownBars.clear();
    click(screen()->publishButton());
    ASSERT_TRUE(publishedAndBack());

    ASSERT_EQ(shownBars.size(), 1) << shownBars.join('|').toStdString();
    // Only the beginning is compared; what follows is the reason given by the failed write.
    EXPECT_TRUE(shownBars[0].startsWith("Movie published, but saving it on this device failed: "))
        << shownBars[0].toStdString();
    ASSERT_TRUE(messenger->currentSnackBar());
    EXPECT_EQ(messenger->currentSnackBar()->bar().icon, "warning");
    EXPECT_TRUE(log.contains("Movie published, but not kept on this device: Kept Elsewhere"))
        << log.lines().join('\n').toStdString();

    // Published once, with its files in place; the draft went with the publish.
    const QList<kv::firebase::DocumentSnapshot> docs = movieDocuments();
    ASSERT_EQ(docs.size(), 1);
    EXPECT_EQ(docs[0].data.value("title"), "Kept Elsewhere");
    const QJsonArray all = uploads();
    ASSERT_EQ(all.size(), 2);
    // Unlike a failure before the record is written, the files must stay, because the published
    // document points to them.
    for (const QJsonValue& sent : all) EXPECT_FALSE(sent.toObject().value("deleted").toBool());
    EXPECT_EQ(publicStatus(docs[0].data.value("posterUrl").toString()), 200);
    EXPECT_TRUE(scope->get<UploadDraftProvider>().drafts("movie").isEmpty());
}

// Fields edited while the files upload never reach the record: it takes what was checked.
TEST_F(MovieUpload, RecordTakesTheValuesCheckedWhenPublishWasPressed) {
    signInDj();
    openUpload();
    fill("Checked Title", media().clip, "300");
    // The first fault is spent on the poster's upload with hardly a delay; the second then holds
    // the video's upload for 1.5 seconds, which leaves time to edit the form.
    admin("POST", "/faults", {{"path", "/b2api/*"}, {"stallMs", 1}, {"count", 1}});
    admin("POST", "/faults", {{"path", "/b2api/*"}, {"stallMs", 1500}, {"count", 1}});
    click(screen()->publishButton());
    ASSERT_TRUE(
        spinUntil([&] { return screen()->statusText() == "Uploading video to B2..."; }, 30s));
    MovieUploadScreen* s = screen();
    // A blank title, an empty DJ and a price of 0 would fail the checks or change the record if
    // the form were read again, so each edit would show up below.
    setText(s->detailsForm()->titleField(), "   ");
    setText(s->detailsForm()->djField(), "");
    setText(s->pricingForm()->priceField(), "0");
    click(s->detailsForm()->genreChip("War"));
    click(s->pricingForm()->statusOption(PosterStatus::Private));
    ASSERT_TRUE(publishedAndBack());
    const QList<kv::firebase::DocumentSnapshot> docs = movieDocuments();
    ASSERT_EQ(docs.size(), 1);
    EXPECT_EQ(docs[0].data.value("title"), "Checked Title");
    EXPECT_EQ(docs[0].data.value("djName"), "Dj Qeltra");
    EXPECT_EQ(docs[0].data.value("price").toLongLong(), 300);
    EXPECT_EQ(docs[0].data.value("status"), "premium");
    EXPECT_EQ(docs[0].data.value("genres").toStringList(), QStringList({"Drama", "Action"}));
}

TEST_F(MovieUpload, UnsavedChangesAskBeforeLeaving) {
    signInDj();
    openUpload();
    // Untouched, the back arrow leaves for the dashboard at once.
    click(screen()->backButton());
    ASSERT_TRUE(spinUntil([&] { return onDashboard(); }));
    EXPECT_EQ(screens(), QStringList({"UploadScreen"}));

    openUpload();
    kv::test::typeInto(screen()->detailsForm()->djField(), "Dj");
    EXPECT_TRUE(screen()->hasUnsavedChanges());
    EXPECT_TRUE(screen()->unsavedBadge()->isVisible());
    // Waits for the dialog to appear and returns null if it does not come in time.
    const auto dialog = [&]() -> kv::AlertDialog* {
        kv::AlertDialog* found = nullptr;
        spinUntil([&] { return (found = window->findChild<kv::AlertDialog*>()) != nullptr; });
        return found;
    };
    // Finds the button by its text, clicks the first match and leaves; reaching the end means
    // there was none.
    const auto press = [&](kv::AlertDialog* d, const QString& text) {
        for (QPushButton* b : d->findChildren<QPushButton*>())
            if (b->text() == text) return click(b);
        ADD_FAILURE() << "no button " << text.toStdString();
    };
    click(screen()->backButton());
    kv::AlertDialog* asked = dialog();
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->titleLabel()->text(), "Unsaved Changes");
    EXPECT_EQ(asked->messageLabel()->text(),
              "You have unsaved changes. Do you want to discard them?");
    press(asked, "Cancel");
    ASSERT_TRUE(spinUntil([&] { return !window->findChild<kv::AlertDialog*>(); }));
    ASSERT_TRUE(screen());
    EXPECT_EQ(screen()->values().djName, "Dj");

    click(screen()->backButton());
    press(dialog(), "Discard");
    ASSERT_TRUE(spinUntil([&] { return onDashboard(); }));

    // The system back: held for the dialog, then only popped.
    openUpload();
    click(screen()->detailsForm()->genreChip("Comedy"));
    // Starts as true, so the wait below can end only once maybePop() has answered false, that is,
    // refused to leave.
    bool popped = true;
    // The navigator and the flag are passed as parameters and not captured: a coroutine keeps its
    // parameters in its own frame, while the lambda object, with any captures, is gone at the end
    // of this statement. The flag must outlive the coroutine, which the wait for it ensures.
    kv::detach(QStringLiteral("system back"), [](kv::Navigator* n, bool* out) -> QCoro::Task<> {
        *out = co_await n->maybePop();
    }(navigator, &popped));
    press(dialog(), "Cancel");
    ASSERT_TRUE(spinUntil([&] { return !popped; }));
    ASSERT_TRUE(screen());
    // The answer is not needed this time, as the dashboard coming back shows that the pop went
    // through.
    kv::detach(QStringLiteral("system back"), navigator->maybePop());
    press(dialog(), "Discard");
    ASSERT_TRUE(spinUntil([&] { return onDashboard(); }));
    EXPECT_EQ(screens(), QStringList({"UploadScreen"}));
}

TEST_F(MovieUpload, SavedDraftIsRestoredAfterARestartAndRemovedOncePublished) {
    signInDj();
    openUpload();
    // A draft needs a title and nothing more; an empty form is refused with its own message.
    click(screen()->saveDraftButton());
    EXPECT_EQ(currentBar(), "At least movie title is required to save draft");
    messenger->clearSnackBars();
    // The leading space shows that a draft keeps the title as typed, whereas a published record
    // has it trimmed.
    fill(" Draft Title", media().clip, "75.5");
    click(screen()->saveDraftButton());
    ASSERT_TRUE(spinUntil([&] { return !screen()->isUploading(); }));
    EXPECT_EQ(shownBars.last(), "Draft saved");
    EXPECT_FALSE(screen()->hasUnsavedChanges());

    restartApp();
    // The restarted scope has a user holder of its own, so a user must be synced into it before
    // publishing.
    signInDj();
    ASSERT_EQ(scope->get<UploadDraftProvider>().drafts("movie").size(), 1);
    openUpload();
    const movie_upload::MovieFormValues restored = screen()->values();
    EXPECT_EQ(restored.title, " Draft Title");
    EXPECT_EQ(restored.djName, "Dj Qeltra");
    EXPECT_EQ(restored.priceText, "75.5");
    EXPECT_EQ(restored.genres, QStringList({"Drama", "Action"}));
    EXPECT_EQ(restored.contentRating, ContentRating::r16);
    EXPECT_EQ(restored.quality, VideoQuality::fullHd_1080p);
    EXPECT_EQ(restored.status, PosterStatus::premium);
    // The draft holds paths and no copies of the files, so the chosen files must still be there to
    // be published.
    EXPECT_EQ(restored.posterPath, media().poster);
    EXPECT_EQ(restored.videoPath, media().clip);
    // Filling the form from the draft must not count as an edit, or leaving at once would bring up
    // the dialog.
    EXPECT_FALSE(screen()->hasUnsavedChanges());
    EXPECT_TRUE(screen()->detailsForm()->genreChip("Drama")->isChecked());
    // The message comes some time after the fields are filled, so it is waited for.
    EXPECT_TRUE(spinUntil([&] { return shownBars.contains("Draft restored"); }));

    click(screen()->publishButton());
    ASSERT_TRUE(publishedAndBack());
    EXPECT_TRUE(scope->get<UploadDraftProvider>().drafts("movie").isEmpty());
    EXPECT_EQ(movieDocuments().size(), 1);
}

// The window goes away while the video is on its way: the upload ends with the screen and
// nothing touches it afterwards (the sanitizers watch).
TEST_F(MovieUpload, ClosingMidPublishLeavesNothingHalfDone) {
    signInDj();
    openUpload();
    fill("Closed Early", media().clip);
    // The poster passes with the first fault; the second holds the video for 2 seconds, so that
    // the window is closed while its upload is still open.
    admin("POST", "/faults", {{"path", "/b2api/*"}, {"stallMs", 1}, {"count", 1}});
    admin("POST", "/faults", {{"path", "/b2api/*"}, {"stallMs", 2000}, {"count", 1}});
    click(screen()->publishButton());
    ASSERT_TRUE(
        spinUntil([&] { return screen()->statusText() == "Uploading video to B2..."; }, 30s));
    // Turns null when the screen is destroyed, so its end can be watched without touching a
    // deleted object.
    QPointer<MovieUploadScreen> closed(screen());
    window.reset();
    ASSERT_TRUE(spinUntil([&] { return closed.isNull(); }));
    // Longer than the 2-second stall, so the late answer arrives while the event loop still runs
    // and would reach any code left waiting for it.
    spin(3s);  // the stalled store answers meanwhile
    EXPECT_TRUE(movieDocuments().isEmpty());
    EXPECT_TRUE(store().openBox<Movie>(BoxService::kMoviesBox).keys().isEmpty());

    // The same while the dialog asks: a Discard that comes after the screen is gone.
    openUpload();
    kv::test::typeInto(screen()->detailsForm()->titleField(), "x");
    click(screen()->backButton());
    ASSERT_TRUE(spinUntil([&] { return window->findChild<kv::AlertDialog*>() != nullptr; }));
    // Nothing is asserted after this: the case passes if the dialog's waiting code winds up
    // without touching the destroyed screen.
    window.reset();
    spin(100ms);
}

TEST_F(MovieUpload, VideoPickerTakesFiveGibibytesAndRefusesOneByteMore) {
    signInDj();
    openUpload();
    QTemporaryDir dir;
    // Grown sparse: no disk blocks written. The one taken begins as a real clip, so that its
    // duration reads.
    const auto sparse = [&](const QString& name, qint64 size, const QString& from = {}) {
        if (!from.isEmpty()) {
            EXPECT_TRUE(QFile::copy(from, dir.filePath(name)));
        }
        QFile file(dir.filePath(name));
        // ReadWrite keeps the copied clip at the start of the file; opening with WriteOnly would
        // cut it to nothing before it is grown.
        EXPECT_TRUE(file.open(QIODevice::ReadWrite));
        EXPECT_TRUE(file.resize(size));
        return file.fileName();
    };
    const QString exact = sparse("exact.mp4", movie_upload::kMaxVideoBytes, media().clip);
    // Holds no video data at all, yet the message expected below is about the size: the limit is
    // checked before the duration is read.
    const QString over = sparse("over.mp4", movie_upload::kMaxVideoBytes + 1);
    chooseVideo(exact);
    ASSERT_TRUE(spinUntil([&] { return screen()->values().videoPath == exact; }, 10s))
        << shownBars.join('|').toStdString();
    EXPECT_TRUE(shownBars.isEmpty());
    chooseVideo(over);
    EXPECT_EQ(currentBar(), "Video file is too large. Maximum size is 5GB.");
    EXPECT_EQ(screen()->values().videoPath, exact);

    // A cancelled pick changes nothing; a failing one says so and keeps the file.
    const int bars = int(shownBars.size());
    script->videos.push_back({std::nullopt});
    click(screen()->mediaForm()->videoBox());
    script->images.push_back({std::nullopt});
    click(screen()->mediaForm()->posterBox());
    // No waiting needed: the scripted picker answers within the click, so a message would already
    // be counted.
    EXPECT_EQ(shownBars.size(), bars);
    messenger->clearSnackBars();
    kv::test::LogCapture log;
    // The second value marks the pick as failing, so the picker throws instead of returning.
    script->videos.push_back({std::nullopt, true});
    click(screen()->mediaForm()->videoBox());
    EXPECT_EQ(currentBar(), "Failed to select video file");
    // The user sees a general message, while the exception's own text goes to the log.
    EXPECT_TRUE(log.lines().join('\n').contains("Video selection error: the picker broke"));
    messenger->clearSnackBars();
    script->images.push_back({std::nullopt, true});
    click(screen()->mediaForm()->posterBox());
    EXPECT_EQ(currentBar(), "Failed to pick poster image");
    EXPECT_EQ(screen()->values().videoPath, exact);
    EXPECT_TRUE(screen()->values().posterPath.isEmpty());

    // Removing the video clears it and marks the form.
    click(screen()->mediaForm()->removeVideoButton());
    EXPECT_TRUE(screen()->values().videoPath.isEmpty());
}

TEST_F(MovieUpload, PriceFilterGenreOrderAndChips) {
    signInDj();
    openUpload();
    MovieUploadScreen* s = screen();
    kv::TextField* price = s->pricingForm()->priceField();
    // Each text arrives as one edit, as a paste does.
    const std::pair<const char*, const char*> pasted[] = {
        {"12.345", "12.34"}, {"1.2.3", "1.2"}, {"1234.567", "1234.56"}, {"12a5", "12"}, {".", "."},
    };
    for (const auto& [text, kept] : pasted) {
        // With everything selected, insert() replaces the text in a single edit, so the filter
        // sees the whole string at once.
        price->lineEdit()->selectAll();
        price->lineEdit()->insert(text);
        EXPECT_EQ(price->text(), kept) << text;
    }
    // Typed key by key, a second point is dropped as it comes.
    setText(price, "1.2.3");
    EXPECT_EQ(price->text(), "1.23");
    // An edit in the middle keeps the cursor where it was, within what is kept.
    setText(price, "1.25");
    price->lineEdit()->setCursorPosition(1);
    // The edit makes "1..25", of which "1." is kept. The cursor stands after the typed point, at
    // 2, which is also the end of what is left.
    QTest::keyClicks(price->lineEdit(), ".");
    EXPECT_EQ(price->text(), "1.");
    EXPECT_EQ(price->lineEdit()->cursorPosition(), 2);
    setText(price, "125");
    price->lineEdit()->setCursorPosition(1);
    // The edit makes "1x25", cut to "1". The cursor would be at 2, beyond the text, so it is drawn
    // back to 1.
    QTest::keyClicks(price->lineEdit(), "x");
    EXPECT_EQ(price->text(), "1");
    EXPECT_EQ(price->lineEdit()->cursorPosition(), 1);
    EXPECT_FALSE(s->hasUnsavedChanges());  // the price does not mark the form

    // Genres keep the order in which they were clicked and not that of the chips. The second click
    // on Action takes it out again, leaving Drama, Sci-Fi, Comedy.
    for (const char* genre : {"Action", "Drama", "Action", "Sci-Fi", "Comedy"})
        click(s->detailsForm()->genreChip(genre));
    EXPECT_EQ(s->values().genres, QStringList({"Drama", "Sci-Fi", "Comedy"}));
    EXPECT_TRUE(s->hasUnsavedChanges());

    // A rating or quality chip already chosen stays chosen.
    click(s->detailsForm()->ratingChip(ContentRating::pg));
    EXPECT_EQ(s->values().contentRating, ContentRating::pg);
    EXPECT_TRUE(s->detailsForm()->ratingChip(ContentRating::pg)->isChecked());
    click(s->detailsForm()->qualityChip(VideoQuality::hd_720p));
    EXPECT_TRUE(s->detailsForm()->qualityChip(VideoQuality::hd_720p)->isChecked());

    // A DJ typed by hand in any case selects its chip; tapping it clears the name.
    kv::test::typeInto(s->detailsForm()->djField(), "  dj VORNIK ");
    EXPECT_TRUE(s->detailsForm()->djChip("Dj Vornik")->isChecked());
    click(s->detailsForm()->djChip("Dj Vornik"));
    EXPECT_EQ(s->values().djName, "");
    EXPECT_FALSE(s->detailsForm()->djChip("Dj Vornik")->isChecked());
}

// Saves pictures for people to look at and compares them with nothing; it fails when a step or a
// save does. Two themes and two window sizes make four rounds, each ending in a real publish.
TEST_F(MovieUpload, SnapshotsEmptyFilledAndUploadingInBothThemes) {
    signInDj();
    AppTheme::install();
    kv::ThemeManager& themes = kv::ThemeManager::instance();
    const QString dir = QStringLiteral(KV_SNAPSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    const auto save = [&](const QString& name) {
        // Lets layout and painting settle before the window is grabbed.
        spin(50ms);
        EXPECT_TRUE(window->grab().save(QStringLiteral("%1/movie-upload-%2.png").arg(dir, name)));
    };
    // Each publish lists its title, so every round needs a new one.
    QStringList titles{"Night Run", "Midnight Drive", "Harbor Lights", "Desert Echo"};
    for (const bool dark : {false, true}) {
        themes.setMode(dark ? kv::ThemeMode::dark : kv::ThemeMode::light);
        themes.applyNow();
        const QString theme = dark ? "dark" : "light";
        for (const QSize size : {QSize(1300, 900), QSize(420, 860)}) {
            const QString width = QString::number(size.width());
            openUpload(size);
            save("empty-" + width + "-" + theme);
            fill(titles.takeFirst(),
                 media().clipAs("A Very Long Video File Name For The Card.mp4"));
            // Otherwise the picture could show the title check still running in one round and
            // finished in another.
            spinUntil([&] { return screen()->pendingTitleChecks() == 0; }, 10s);
            save("filled-" + width + "-" + theme);
            auto* scroll = screen()->findChild<QScrollArea*>("uploadFormScroll");
            ASSERT_TRUE(scroll);
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() / 2);
            save("filled-middle-" + width + "-" + theme);
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            save("filled-end-" + width + "-" + theme);
            scroll->verticalScrollBar()->setValue(0);
            // The poster's upload uses up the first fault, and the second holds the video for 3
            // seconds, long enough to take the picture with the progress card showing.
            admin("POST", "/faults", {{"path", "/b2api/*"}, {"stallMs", 1}, {"count", 1}});
            admin("POST", "/faults", {{"path", "/b2api/*"}, {"stallMs", 3000}, {"count", 1}});
            click(screen()->publishButton());
            // screen() is tested first because a publish that ended early would already have
            // closed the screen; the message after it then says so.
            ASSERT_TRUE(
                spinUntil([&] { return screen() && screen()->videoProgress().has_value(); }, 30s))
                << shownBars.join('|').toStdString() << " / "
                << (screen() ? screen()->statusText().toStdString() : "gone");
            save("uploading-" + width + "-" + theme);
            // The publish is let run to its end, so that no upload is still open when the next
            // round replaces the window.
            ASSERT_TRUE(publishedAndBack());
        }
    }
    // The theme manager is shared by the whole program, so the light theme is put back for the
    // tests that run after this one.
    themes.setMode(kv::ThemeMode::light);
    themes.applyNow();
}

}  // namespace
