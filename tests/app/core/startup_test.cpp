/*
 * Runs the app's whole start-up inside the test process, against a Firebase that hangs, is
 * offline, or restores a saved user, and checks the outcome by its log lines, the page on top and
 * the settings left behind. A test first registers its plugins, then drives `korvane::main` to its
 * end and reads the process's root view, which is where the app's scope and navigator are reached.
 * Root view, configuration, push handler and box store are shared by the whole process, so the
 * fixture resets or deletes them between runs. The last test calls the background push handler
 * with no start-up before it.
 */
#include "app/core/startup.h"

#include <gtest/gtest.h>

#include <QCoroSignal>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QStandardPaths>

#include "app/core/background_push.h"
#include "app/core/device_utils.h"
#include "app/providers/catalogue/app_metadata_provider.h"
#include "app/providers/catalogue/search_provider.h"
#include "app/providers/posters/collections_provider.h"
#include "app/providers/posters/movies_provider.h"
#include "app/providers/posters/series_provider.h"
#include "app/providers/user/user_media_views_provider.h"
#include "app/screens/app/onboarding/onboarding_welcome_screen.h"
#include "app/screens/app/splash/splash_screen.h"
#include "platform/config/dotenv_loader.h"
#include "tests/app/core/app_test_env.h"
#include "tests/app/support/sample_records.h"
#include "tests/platform/box/box_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"
#include "toolkit/engine/run_app.h"
#include "toolkit/ui/navigation/navigator.h"

namespace {

using kv::firebase::FirebaseApp;
using kv::firebase::FirebaseOptions;
using kv::test::AppTestEnv;

// A core whose first initialisation makes the app but never answers, as a platform SDK
// that hangs offline; later calls answer at once.
class Release : public QObject {
    Q_OBJECT
signals:
    // Resumes whichever initialisations are still waiting. The tests emit it as their last step,
    // while their `core` pointer still keeps the object alive.
    void released();
};

// Passes its work on to a real local core and adds the wait on top, so what the app reads through
// it is genuine state.
class HangingCore : public kv::firebase::FirebaseCore {
public:
    // The app is made before the wait, so `apps()` already lists it while the caller still hangs:
    // a time-out here does not mean that no app exists.
    QCoro::Task<FirebaseApp> initializeApp(std::optional<FirebaseOptions> options,
                                           QString name) override {
        const FirebaseApp app = inner.initializeAppNow(std::move(options), name);
        // The counter stands on the left of `||` so that it rises on each call, also with
        // `hangsAlways`. The first call sees 0 and waits; the second sees 1 and passes unless
        // `hangsAlways` is set.
        if (calls++ == 0 || hangsAlways) co_await qCoro(&release, &Release::released);
        co_return app;
    }
    std::optional<FirebaseApp> app(const QString& name) const override { return inner.app(name); }
    QList<FirebaseApp> apps() const override { return inner.apps(); }
    // The listener goes to `inner` because that is where apps are made. The handle is therefore
    // `inner`'s too, and has to be removed there.
    int addAppListener(std::function<void(const FirebaseApp&)> listener) override {
        return inner.addAppListener(std::move(listener));
    }
    void removeAppListener(int handle) override { inner.removeAppListener(handle); }

    kv::firebase::LocalFirebaseCore inner;
    Release release;
    // Counts calls begun, not calls answered.
    int calls = 0;
    // Every call hangs, not only the first.
    bool hangsAlways = false;
};

// The lines of `log` that start with one of `prefixes`, in the order logged.
QStringList linesStarting(const QStringList& log, const QStringList& prefixes) {
    // A line is added once for each prefix it matches, so callers pass prefixes of which none
    // begins another.
    QStringList picked;
    for (const QString& line : log) {
        for (const QString& prefix : prefixes) {
            if (line.startsWith(prefix)) picked << line;
        }
    }
    return picked;
}

class Startup : public ::testing::Test {
protected:
    // The environment has to exist before any service reads it. Configuration and push handler
    // outlive a test, and a handler left by an earlier one would break the check that a timed-out
    // start-up sets none.
    void SetUp() override {
        AppTestEnv::instance();
        kv::DotEnv::instance().clear();
        BackgroundPush::onBackgroundMessage({});
    }
    // Some tests also call this by hand between two start-ups. A further call finds no root view
    // and just turns the event loop.
    void TearDown() override {
        // The root goes before the next start-up makes another scope.
        if (QWidget* root = kv::rootView()) delete root;
        // Lets work queued by the deleted root run before the next test begins.
        kv::test::spin(std::chrono::milliseconds(10));
    }
    static KorvaneApp* root() { return qobject_cast<KorvaneApp*>(kv::rootView()); }
    // Gives "(none)" without a root or a route, so a failed start-up shows as a readable mismatch
    // and not as a crash.
    static QString currentRouteName() {
        kv::Route* route = root() ? root()->navigator()->currentRoute() : nullptr;
        return route ? route->settings().name : QStringLiteral("(none)");
    }
};

// Uses the default time limits, so the test really takes five seconds.
TEST_F(Startup, OfflineFirstStartGivesUpOnFirebaseAfterFiveSecondsAndOpensTheSplash) {
    auto core = std::make_shared<HangingCore>();
    AppTestEnv::instance().registerFirebase(std::nullopt, core);
    kv::test::LogCapture log;
    // Five per cent of 5000 ms is 250 ms, so an early timer still ends at about 4750 ms, above the
    // 4500 asked for below.
    QElapsedTimer clock;
    clock.start();
    kv::test::runTask(korvane::main(), std::chrono::seconds(60));
    // It waited for the bound (Qt's coarse timers may fire up to 5 % early).
    EXPECT_GE(clock.elapsed(), 4500);

    // Start-up's own lines; the splash screen logs its steps with the same marks.
    EXPECT_EQ(linesStarting(log.lines(), {"🚀 Initializing", "✅ Firebase", "⚠️ Firebase init",
                                          "👤 Firebase", "No user", "🔑", "DeviceUtils"}),
              (QStringList{"DeviceUtils Initialized. isTV: false", "🚀 Initializing Firebase...",
                           "⚠️ Firebase init failed or timed out (likely offline): "
                           "TimeoutException after 5000 ms: Firebase initialisation",
                           "👤 Firebase user: none, none", "No user is logged in!"}));
    // The sub-steps after the time-out did not run.
    EXPECT_FALSE(BackgroundPush::handler());
    // The restored-user test finds "en" and an unlimited cache at these two places, so other
    // values here show that the steps were skipped.
    EXPECT_EQ(AppTestEnv::instance().auth->languageCode(), QString());
    EXPECT_NE(AppTestEnv::instance().firestore->settings().cacheSizeBytes,
              kv::firebase::FirestoreSettings::kCacheSizeUnlimited);

    ASSERT_NE(root(), nullptr);
    EXPECT_EQ(currentRouteName(), "/splash-screen");
    EXPECT_NE(kv::test::topScreen<SplashScreen>(*root()), nullptr);
    EXPECT_EQ(root()->navigator()->routes().size(), 1);

    // Right after start-up: the eager holders and their sources, but no viewing holder.
    AppScope& scope = root()->scope();
    // `existing` gives null for a holder that has not been made, which lets the test tell eager
    // holders from later ones.
    EXPECT_NE(scope.existing<SearchProvider>(), nullptr);
    EXPECT_NE(scope.existing<MoviesProvider>(), nullptr);
    EXPECT_NE(scope.existing<SeriesProvider>(), nullptr);
    EXPECT_NE(scope.existing<CollectionsProvider>(), nullptr);
    EXPECT_EQ(scope.existing<UserMediaViewsProvider>(), nullptr);
    // Preferences may finish loading after `main` has returned, hence the polling.
    EXPECT_TRUE(kv::test::spinUntil([&] { return scope.preferencesLoaded(); }));

    // Start-up has already done this once; the count staying at 1 shows that a second call does
    // not repeat the work.
    kv::test::runTask(DeviceUtils::init());
    EXPECT_EQ(log.count(QStringLiteral("DeviceUtils Initialized")), 1);

    // Offline, with nobody signed in on a first run, the splash hands over to the onboarding.
    EXPECT_TRUE(kv::test::spinUntil(
        [&] { return kv::test::topScreen<OnboardingWelcomeScreen>(*root()) != nullptr; },
        std::chrono::seconds(20)));
    EXPECT_EQ(root()->navigator()->routes().size(), 1);
    EXPECT_EQ(log.count(QStringLiteral("📚 Navigating to onboarding")), 1);
    // The first initialisation has been suspended since the time-out; this lets it finish.
    emit core->release.released();
}

TEST_F(Startup, ACoreThatNeverAnswersCannotKeepTheAppFromOpening) {
    auto core = std::make_shared<HangingCore>();
    core->hangsAlways = true;
    AppTestEnv::instance().registerFirebase(std::nullopt, core);
    kv::test::LogCapture log;
    // Short limits keep the test quick. The 200 is also part of the log text expected below, so
    // the two have to change together.
    korvane::StartupOptions options;
    options.firebaseTimeout = std::chrono::milliseconds(200);
    options.fastInitTimeout = std::chrono::milliseconds(200);
    kv::test::runTask(korvane::main(options), std::chrono::seconds(60));
    // Start-up asks the core twice and both calls hang, yet `main` returned.
    EXPECT_EQ(core->calls, 2);
    EXPECT_EQ(log.count(QStringLiteral("⚠️ Firebase Init Error (already initialized?): "
                                       "TimeoutException after 200 ms")),
              1);
    EXPECT_EQ(currentRouteName(), "/splash-screen");
    emit core->release.released();
}

// The local core answers at once here, so the Firebase block runs to its end and the token fetch
// is what meets the closed port.
TEST_F(Startup, RestoredUserOfflineIsLoggedAndTheTokenFetchGivesUp) {
    AppTestEnv::instance().registerFirebase(kv::test::authUser("u-restored", "Jane"));
    kv::test::LogCapture log;
    kv::test::runTask(korvane::main(), std::chrono::seconds(60));

    // No "⚠️ Firebase" line is expected; the prefix is listed so that a time-out or an error would
    // show up in the comparison.
    EXPECT_EQ(linesStarting(log.lines(), {"✅ Firebase", "⚠️ Firebase", "👤", "🔐", "No user"}),
              (QStringList{"✅ Firebase initialized successfully",
                           "👤 Firebase user: u-restored, Jane", "🔐 User u-restored is signed in"}));
    // Compared apart from the others, and by its beginning, because the rest of the line is the
    // network's own error text.
    const QStringList fetch = linesStarting(log.lines(), {"🔑"});
    ASSERT_EQ(fetch.size(), 1);
    EXPECT_TRUE(fetch[0].startsWith("🔑 Token fetch failed (offline): ")) << fetch[0].toStdString();
    // Every sub-step of the Firebase block ran.
    EXPECT_TRUE(BackgroundPush::handler());
    EXPECT_EQ(AppTestEnv::instance().auth->languageCode(), "en");
    const auto settings = AppTestEnv::instance().firestore->settings();
    EXPECT_TRUE(settings.persistenceEnabled);
    EXPECT_EQ(settings.cacheSizeBytes, kv::firebase::FirestoreSettings::kCacheSizeUnlimited);
    // The compiled-in configuration is loaded; Google sign-in fails as on every desktop.
    EXPECT_FALSE(kv::DotEnv::instance().value("RENDER_API_URL").value_or(QString()).isEmpty());
    EXPECT_EQ(log.count("📦 DotEnv Error"), 0);
    EXPECT_EQ(log.count("❌ Google Sign-In Initialization Error: "), 1);
    EXPECT_EQ(currentRouteName(), "/splash-screen");
}

TEST_F(Startup, AMissingOrEmptyConfigurationIsLoggedAndTheAppStillOpens) {
    QTemporaryDir dir;
    // A file that opens but sets nothing must count as not loaded, just like one that is absent.
    const QString empty = dir.filePath(QStringLiteral("empty.env"));
    {
        // Leaving the inner block closes the file, so its text is on disk before start-up reads
        // it.
        QFile file(empty);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("# nothing set\n");
    }
    for (const QString& path : {dir.filePath(QStringLiteral("absent.env")), empty}) {
        SCOPED_TRACE(path.toStdString());
        AppTestEnv::instance().registerFirebase();
        // SetUp cleared the configuration once, before the loop; the second round needs its own
        // clearing.
        kv::DotEnv::instance().clear();
        kv::test::LogCapture log;
        korvane::StartupOptions options;
        options.envPath = path;
        kv::test::runTask(korvane::main(options), std::chrono::seconds(60));
        EXPECT_EQ(log.count(QStringLiteral("📦 DotEnv Error: ")), 1);
        EXPECT_FALSE(kv::DotEnv::instance().isLoaded());
        // Google sign-in still initialises (and fails on the missing configuration).
        EXPECT_EQ(log.count("❌ Google Sign-In Initialization Error: "), 1);
        EXPECT_EQ(currentRouteName(), "/splash-screen");
        // The root of this round has to go before the next round starts another app.
        TearDown();
    }
}

// A box the engine refuses to open (one sound frame nested far too deep, which used to
// kill every start) costs that box's data and one log line, nothing else.
TEST_F(Startup, ABoxThatCannotOpenIsLoggedOnceAndTheOtherBoxesStillLoad) {
    // Each round breaks one box and expects the others to keep their records.
    const struct {
        const char* box;
        const char* line;  // the one line naming the failure
    } cases[] = {
        {"_metaBox", "⚠️ AppMetadataProvider: Cannot open _metaBox: "},
        {"moviesBox", "❌ Error in applyFiltersAndSort for moviesBox: "},
    };
    const QString refusal = QStringLiteral("Cannot read a value nested more than 64 levels deep.");
    QByteArray deep = kv::test::textKey("k");
    // `fromHex` skips the space, so each turn adds five bytes and one more level: 50,000 levels in
    // 250,000 bytes, against a limit of 64.
    for (int i = 0; i < 50000; ++i) deep += QByteArray::fromHex("0a 01000000");
    deep += QByteArray(1, '\0');
    kv::BoxStore& store = kv::BoxStore::instance();
    // The folder start-up points the store at.
    const QDir folder(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    // File names are in lower case: "moviesBox" lives in "moviesbox.box".
    const auto fileOf = [&](const QString& box) { return folder.filePath(box.toLower() + ".box"); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        // Whatever fails, the next start-up finds none of this case's files.
        const auto cleanUp = qScopeGuard([&] {
            // The order matters: the app goes before the boxes it uses are closed, and the boxes
            // are closed before their files are deleted. The guard also runs when an ASSERT leaves
            // the test early.
            TearDown();
            store.closeAll();
            for (const char* box :
                 {BoxService::kMoviesBox, BoxService::kSeriesBox, BoxService::kMetaBox})
                QFile::remove(fileOf(QString::fromLatin1(box)));
        });
        AppTestEnv::instance().registerFirebase();
        store.closeAll();
        store.init(folder.path());
        // Every box gets a sound record first, so one that comes up empty later has lost its data
        // and was not empty from the start.
        store.openBox<Movie>(BoxService::kMoviesBox).put("m-kept", kv::test::sampleMovie("m-kept"));
        store.openBox<Series>(BoxService::kSeriesBox)
            .put("s-kept", kv::test::sampleSeries("s-kept"));
        store.openUntypedBox(BoxService::kMetaBox).put("movies_genres", QVariantList{"Kept"});
        // The boxes are closed before one file is overwritten, so that start-up reads that file
        // from disk and not from a box still open in memory.
        store.closeAll();
        // Replaces the whole file. The frame itself is valid, so it is the nesting that gets
        // refused.
        kv::test::writeFile(fileOf(c.box), kv::test::frame(deep));

        kv::test::LogCapture log;
        kv::test::runTask(korvane::main(), std::chrono::seconds(60));
        ASSERT_NE(root(), nullptr);
        AppScope& scope = root()->scope();
        // The whole sequence ran: the splash handed over, as on any first offline start.
        EXPECT_TRUE(kv::test::spinUntil(
            [&] { return kv::test::topScreen<OnboardingWelcomeScreen>(*root()) != nullptr; },
            std::chrono::seconds(20)));
        ASSERT_TRUE(kv::test::spinUntil([&] { return log.contains(c.line); }));
        // Counting the refusal alone would reveal a second report under another prefix; the next
        // check ties the single one to the expected line.
        EXPECT_EQ(log.count(refusal), 1) << log.lines().join('\n').toStdString();
        EXPECT_EQ(log.count(c.line + refusal), 1);

        const auto idsOf = [](const auto& items) {
            QStringList ids;
            for (const auto& item : items) ids << item.id;
            return ids;
        };
        // With the meta box broken, the film stays and the genres are empty; with the films box
        // broken, it is the other way round. The series record has to survive both.
        const bool metaBroken = c.box == QLatin1String(BoxService::kMetaBox);
        const bool moviesBroken = c.box == QLatin1String(BoxService::kMoviesBox);
        EXPECT_EQ(idsOf(scope.get<MoviesProvider>().items()),
                  moviesBroken ? QStringList() : QStringList{"m-kept"});
        EXPECT_EQ(idsOf(scope.get<SeriesProvider>().items()), QStringList{"s-kept"});
        // This holder may be made after `main` returns, so the test waits for it to appear before
        // reading from it.
        ASSERT_TRUE(kv::test::spinUntil([&] { return scope.existing<AppMetadataProvider>(); }));
        EXPECT_TRUE(kv::test::spinUntil([&] {
            return scope.get<AppMetadataProvider>().moviesMetadata().genres ==
                   (metaBroken ? QStringList() : QStringList{"Kept"});
        }));
        // The file is kept for a build that can read it.
        EXPECT_EQ(kv::test::readFile(fileOf(c.box)), kv::test::frame(deep));
    }
}

// With `initializeNow` false the core starts without an app, so the app found at the end was made
// by the handler.
TEST(BackgroundPushHandler, InitialisesFirebaseAndLogsTheMessageType) {
    AppTestEnv::instance().registerFirebase(std::nullopt, nullptr, false);
    struct Case {
        QMap<QString, QString> data;
        const char* line;
    };
    // A message without a "type" entry is logged as "null".
    const Case cases[] = {{{{"type", "user_update"}}, "📩 Background FCM: user_update"},
                          {{{"other", "x"}}, "📩 Background FCM: null"}};
    for (const Case& c : cases) {
        kv::test::LogCapture log;
        kv::firebase::RemoteMessage message;
        message.data = c.data;
        kv::test::runTask(_firebaseMessagingBackgroundHandler(message));
        // The whole log is compared, so the handler may write nothing else, also in the second
        // round, when the app already exists.
        EXPECT_EQ(log.lines(), QStringList{QString::fromUtf8(c.line)});
    }
    EXPECT_TRUE(AppTestEnv::instance().core->app().has_value());
}

}  // namespace

#include "startup_test.moc"
