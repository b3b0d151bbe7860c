/*
 * Tests the scope that makes, shares and destroys the app's state holders. The first tests follow
 * the order of creation and destruction, with holders that look up their sources through the
 * scope. The others follow the preferences, where a stand-by holder with defaults serves until the
 * stored ones are loaded, and for good if the load fails. A gate object lets the test decide when
 * that load goes on.
 */
#include "app/core/app_scope.h"

#include <gtest/gtest.h>

#include <QCoroSignal>
#include <QFile>
#include <QPointer>

#include "app/providers/catalogue/search_provider.h"
#include "app/providers/posters/collections_provider.h"
#include "app/providers/posters/movies_provider.h"
#include "app/providers/posters/series_provider.h"
#include "app/providers/user/user_media_metadata_provider.h"
#include "app/providers/user/user_media_views_provider.h"
#include "app/providers/user/user_provider.h"
#include "platform/prefs/preferences_store.h"
#include "tests/app/core/app_test_env.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"

namespace {

using kv::test::AppTestEnv;

class Scope : public ::testing::Test {
protected:
    // The services are registered before a scope exists, because some holders are made in its
    // constructor.
    void SetUp() override { AppTestEnv::instance().registerFirebase(); }
};

TEST_F(Scope, EagerHoldersFirstThenEachOnItsFirstLookUpAndNeverAgain) {
    AppScope scope;
    // The search holder is eager and makes its three sources, in its argument order.
    const std::vector<std::type_index> eager{typeid(CollectionsProvider), typeid(MoviesProvider),
                                             typeid(SeriesProvider), typeid(SearchProvider)};
    // The order comes from the look-ups: the search holder asks for its sources first and is
    // itself finished last.
    EXPECT_EQ(scope.creationOrder(), eager);
    // existing() only looks, so these checks do not create the holders; get() would.
    EXPECT_EQ(scope.existing<UserMediaViewsProvider>(), nullptr);
    EXPECT_EQ(scope.existing<UserProvider>(), nullptr);
    EXPECT_EQ(&AppScope::current(), &scope);

    SearchProvider* search = scope.existing<SearchProvider>();
    emit scope.get<MoviesProvider>().changed();
    // A change in a source must not replace the holder that uses it, so the address stays the
    // same.
    EXPECT_EQ(&scope.get<SearchProvider>(), search);

    UserMediaViewsProvider& views = scope.get<UserMediaViewsProvider>();
    EXPECT_EQ(&scope.get<UserMediaViewsProvider>(), &views);
    const auto order = scope.creationOrder();
    // Four eager holders, the metadata holder and the views holder make 6. The check must stop the
    // test here, since indexes 4 and 5 are read next.
    ASSERT_EQ(order.size(), 6u);
    // The viewing holder's one missing source is made before it.
    EXPECT_EQ(order[4], std::type_index(typeid(UserMediaMetadataProvider)));
    EXPECT_EQ(order[5], std::type_index(typeid(UserMediaViewsProvider)));
}

// Two holders of a test: the second is derived from the first.
class Source : public QObject {
    Q_OBJECT
signals:
    void changed();
};
class Derived : public QObject {
    Q_OBJECT
public:
    explicit Derived(Source& source) : source(&source) {}
    QPointer<Source> source;
signals:
    void changed();
};

TEST_F(Scope, HoldersGoInReverseOrderOfCreationSoNoSourceDiesBeforeItsUser) {
    QStringList destroyed;
    {
        // Factories are set in this callback, while the scope is being built; a later setFactory
        // throws, as checked below.
        AppScope scope([&](AppScope& s) {
            s.setFactory<Source>([&](AppScope&) {
                auto holder = std::make_unique<Source>();
                QObject::connect(holder.get(), &QObject::destroyed,
                                 [&] { destroyed << QStringLiteral("source"); });
                return holder;
            });
            s.setFactory<Derived>([&](AppScope& self) {
                // The look-up inside the factory makes the source first, even when the derived
                // holder is asked for first.
                auto holder = std::make_unique<Derived>(self.get<Source>());
                QObject::connect(holder.get(), &QObject::destroyed, [&, raw = holder.get()] {
                    // Its source must still be there while it goes.
                    destroyed << (raw->source ? QStringLiteral("derived") : QString());
                });
                return holder;
            });
        });
        EXPECT_EQ(scope.get<Derived>().source, &scope.get<Source>());
        EXPECT_THROW(scope.setFactory<Source>({}), std::logic_error);
    }
    // Creation was source, then derived, so destruction must run the other way round.
    EXPECT_EQ(destroyed, (QStringList{"derived", "source"}));
    EXPECT_EQ(AppScope::currentOrNull(), nullptr);
}

// The loaded preferences arrive when the test says so.
class Gate : public QObject {
    Q_OBJECT
signals:
    void opened();
};

// Takes pointers because the task outlives the call: the gate and the store must live until it has
// finished. Both are declared before the scope in the test, so they go after it.
QCoro::Task<std::unique_ptr<AppPreferencesProvider>> createAfter(Gate* gate,
                                                                 kv::PreferencesStore* store) {
    // Nothing is read from the store until the gate opens, which leaves time to look at the
    // stand-by holder.
    co_await qCoro(gate, &Gate::opened);
    co_return co_await AppPreferencesProvider::create(store);
}

TEST_F(Scope, StandByPreferencesUntilLoadedThenOneRebuildAndItsChangesCarriedOver) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("preferences.json"));
    {
        // The inner scope closes the file, so its content is on disk before the store reads it.
        QFile stored(file);
        ASSERT_TRUE(stored.open(QIODevice::WriteOnly));
        // Both values differ from the defaults, true and high, so the checks can tell the stand-by
        // holder from the loaded one.
        stored.write(R"({"pref_auto_play": false, "pref_download_quality": "low"})");
    }
    kv::PreferencesStore store(file);
    Gate gate;
    AppScope scope(
        [&](AppScope& s) { s.setPreferencesFactory([&] { return createAfter(&gate, &store); }); });
    QObject view;
    int rebuilds = 0;
    scope.listen<AppPreferencesProvider>(&view, [&] { ++rebuilds; });

    // The gate is still shut, so this is the stand-by holder. After the load the pointer is only
    // compared, not followed, because another holder has taken its place.
    AppPreferencesProvider* standBy = &scope.get<AppPreferencesProvider>();
    EXPECT_FALSE(scope.preferencesLoaded());
    EXPECT_FALSE(standBy->settings().isDataSavingMode);
    EXPECT_TRUE(standBy->settings().isAutoPlayNextEpisode);
    EXPECT_EQ(standBy->settings().downloadQuality, QualitySetting::high);
    // A change before the load is kept and reaches the user's store afterwards.
    kv::test::runTask(standBy->toggleDataSavingMode(true));
    EXPECT_EQ(rebuilds, 1);
    kv::test::runTask(standBy->setStreamQuality(QualitySetting::ultraHd));

    emit gate.opened();
    ASSERT_TRUE(kv::test::spinUntil([&] { return scope.preferencesLoaded(); }));
    AppPreferencesProvider& loaded = scope.get<AppPreferencesProvider>();
    EXPECT_NE(&loaded, standBy);
    EXPECT_GE(rebuilds, 2);
    EXPECT_TRUE(loaded.settings().isDataSavingMode);
    // What the stand-by holder did not touch comes from the store.
    EXPECT_FALSE(loaded.settings().isAutoPlayNextEpisode);
    EXPECT_EQ(loaded.settings().downloadQuality, QualitySetting::low);
    // A new store reads the file afresh, so this shows that the change reached the disk and not
    // just the loaded holder.
    EXPECT_EQ(kv::PreferencesStore(file).getBool(QStringLiteral("pref_data_saving")), true);
    EXPECT_EQ(loaded.settings().streamingQuality, QualitySetting::ultraHd);
    // This write may finish after the load is reported, so the file is read again until the value
    // is there.
    EXPECT_TRUE(kv::test::spinUntil([&] {
        return kv::PreferencesStore(file).getString(QStringLiteral("pref_stream_quality")) ==
               QStringLiteral("ultraHd");
    }));

    // From now on the loaded holder's own notifications reach the view.
    const int before = rebuilds;
    kv::test::runTask(loaded.toggleNotificationsEnabled(false));
    // Exactly one more: the view listens to the loaded holder and gets each change once.
    EXPECT_EQ(rebuilds, before + 1);
}

QCoro::Task<std::unique_ptr<AppPreferencesProvider>> failingCreate() {
    throw std::runtime_error("disk gone");
    // Never reached, but it makes the function a coroutine. The exception is then stored in the
    // task and comes out where the task is awaited, not at the call.
    co_return std::unique_ptr<AppPreferencesProvider>();
}

TEST_F(Scope, AFailedLoadLeavesTheStandByHolderForTheRun) {
    kv::test::LogCapture log;
    AppScope scope([](AppScope& s) { s.setPreferencesFactory(failingCreate); });
    // Gives the failed load time to be noticed and logged before the checks.
    kv::test::spin(std::chrono::milliseconds(20));
    EXPECT_FALSE(scope.preferencesLoaded());
    EXPECT_EQ(log.count(QStringLiteral("disk gone")), 1);
    EXPECT_TRUE(scope.get<AppPreferencesProvider>().settings().isNotificationsEnabled);
}

}  // namespace

#include "app_scope_test.moc"
