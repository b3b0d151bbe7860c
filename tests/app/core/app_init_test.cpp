/*
 * Checks the start-up steps of the app: the adapters of the box store, the store folder and the
 * default Firebase app. Each fast-init test points the data folder at a temporary directory and
 * empties the plugin registry, then runs the start-up task to its end. One runs it without a
 * Firebase core, the other runs it twice with one.
 */
#include "app/core/init/app_init.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "platform/firebase/core/local_firebase_core.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"
#include "toolkit/engine/plugin_registry.h"

namespace {

// Each of these ids must have an adapter after registration; 7 is not among them and serves as the
// counter-check.
constexpr int kTypeIds[] = {19, 22, 24, 21, 25, 23, 20, 31, 32, 33, 34, 0, 1, 2, 3, 6, 4, 5};

TEST(AppInitTest, RegisterAdaptersTwice) {
    kv::BoxStore store;
    AppInit::registerAdapters(store);
    EXPECT_NO_THROW(AppInit::registerAdapters(store));
    for (int id : kTypeIds) EXPECT_TRUE(store.isAdapterRegistered(id)) << id;
    EXPECT_FALSE(store.isAdapterRegistered(7));
}

class FastInitTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home_.isValid());
        // The environment belongs to the whole process, so the old value is kept for TearDown.
        previous_ = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", home_.path().toUtf8());
        kv::PluginRegistry::instance().reset();
    }
    void TearDown() override {
        kv::PluginRegistry::instance().reset();
        qputenv("XDG_DATA_HOME", previous_);
    }

    QTemporaryDir home_;
    QByteArray previous_;
};

TEST_F(FastInitTest, StoreInTheAppDataFolderAndFirebaseFailureOnlyLogged) {
    kv::test::LogCapture log;
    kv::BoxStore store;
    // The task must finish normally without a core: the failure ends as one log line, and the
    // store is set up all the same.
    kv::test::runTask(AppInit::fastInit(store));
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    EXPECT_TRUE(folder.startsWith(home_.path()));
    EXPECT_EQ(QDir::cleanPath(store.folder()), QDir::cleanPath(folder));
    EXPECT_TRUE(store.isAdapterRegistered(20));
    // No Firebase core is registered here.
    EXPECT_EQ(log.count("⚠️ Firebase Init Error (already initialized?): "), 1);

    // The file appears with the first write, which proves that the store really works in this
    // folder.
    store.openBox<QVariant>("probe").put("k", 1);
    EXPECT_TRUE(QDir(folder).exists("probe.box"));
}

TEST_F(FastInitTest, InitialisesTheDefaultAppOnce) {
    auto core = std::make_shared<kv::firebase::LocalFirebaseCore>();
    kv::PluginRegistry::instance().provide<kv::firebase::FirebaseCore>(core);
    kv::test::LogCapture log;
    kv::BoxStore store;
    kv::test::runTask(AppInit::fastInit(store));
    // The second run must find the default app in place: no error is logged and the core still has
    // one app.
    kv::test::runTask(AppInit::fastInit(store));
    EXPECT_EQ(log.count("Firebase Init Error"), 0);
    ASSERT_EQ(core->apps().size(), 1);
    EXPECT_EQ(core->apps().first().options.projectId, "demo-korvane");
}

}  // namespace
