// The update check with fake platform services, a loopback download server and the UI
// kit's dialogs under the offscreen platform.

#include "app/services/update_service.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "app/services/sem_ver.h"
#include "tests/platform/firebase/loopback_http.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"
#include "tests/toolkit/ui/ui_fixture.h"
#include "toolkit/engine/plugin_registry.h"
#include "toolkit/ui/overlays/alert_dialog.h"

using kv::test::runTask;
using kv::test::spinUntil;

namespace {

TEST(SemVerTest, StrictFormAndPrecedence) {
    // The strict form needs three numbers without leading zeros, no prefix, and no space or line
    // break around them. A hyphen or plus must be followed by something, and 01 is refused as a
    // numeric pre-release part.
    for (const char* bad :
         {"v1", "1.0", "1", "01.0.0", "1.0.0-", "1.0.0-01", "1.0.0+", " 1.0.0", "1.0.0\n", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW((void)SemVer::parse(bad), SemVerError);
    }
    // Numeric parts compare as numbers, so beta.2 comes before beta.11 and 2.0.0 before 10.0.0,
    // where text order would reverse both. A pre-release ranks below its release, and a longer one
    // above its own prefix.
    const char* ascending[] = {"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta",
                               "1.0.0-beta",  "1.0.0-beta.2",  "1.0.0-beta.11",
                               "1.0.0-rc.1",  "1.0.0",         "1.0.1",
                               "1.0.2-beta",  "1.0.2",         "1.1.0",
                               "2.0.0",       "10.0.0"};
    for (size_t i = 0; i + 1 < std::size(ascending); ++i) {
        SCOPED_TRACE(ascending[i]);
        EXPECT_LT(SemVer::parse(ascending[i]), SemVer::parse(ascending[i + 1]));
        EXPECT_GT(SemVer::parse(ascending[i + 1]), SemVer::parse(ascending[i]));
    }
    // Build metadata takes no part in the order, so 1.0.1+5 and 1.0.1+4 are equal in precedence.
    EXPECT_EQ(SemVer::parse("1.0.1+5").compare(SemVer::parse("1.0.1+4")),
              std::strong_ordering::equal);
    EXPECT_EQ(SemVer::parse("1.2.3-x.7+b.9").build, QStringList({"b", "9"}));
}

struct FakeRemoteConfig : RemoteConfig {
    // A key that is absent reads as an empty string or as false, so a test sets just the values it
    // cares about.
    QHash<QString, QString> values;
    bool failFetch = false;
    QCoro::Task<void> setConfigSettings(std::chrono::seconds timeout,
                                        std::chrono::seconds interval) override {
        settings = {timeout, interval};
        co_return;
    }
    QCoro::Task<bool> fetchAndActivate() override {
        // Thrown inside the coroutine, so the caller meets it when awaiting the result, as it
        // would a real fetch failure.
        if (failFetch) throw std::runtime_error("fetch failed");
        co_return true;
    }
    QString getString(const QString& key) const override { return values.value(key); }
    bool getBool(const QString& key) const override { return values.value(key) == "true"; }
    std::pair<std::chrono::seconds, std::chrono::seconds> settings;
};

struct FakeStorage : ExternalStorage {
    QString folder;
    QCoro::Task<QString> externalStorageDirectory() override { co_return folder; }
};

struct FakeInstaller : InstallerLauncher {
    QStringList launched;
    QCoro::Task<void> install(QString path, QString packageName) override {
        // Path and package name are joined by a space, so one comparison checks both along with
        // the number of launches.
        launched.append(path + " " + packageName);
        co_return;
    }
};

struct FakeCloser : AppCloser {
    // Closing is counted and not carried out, since it would end the test process.
    int closed = 0;
    void closeApp() override { ++closed; }
};

class UpdateFlow : public ::testing::Test {
protected:
    // One test also calls this by hand between its cases, so everything it sets must be built anew
    // and not added to.
    void SetUp() override {
        kv::test::useTheme(false);
        config = std::make_shared<FakeRemoteConfig>();
        storage = std::make_shared<FakeStorage>();
        storage->folder = folder.path();
        installer = std::make_shared<FakeInstaller>();
        closer = std::make_shared<FakeCloser>();
        package = QByteArray(300'000, 'k');
        // The package and digest are read at request time, so a test may change them after set-up.
        // An empty digest makes the digest file answer 404, as if it had not been published.
        server.setHandler([this](const kv::test::HttpExchange& e) -> kv::test::HttpReply {
            if (e.path() == "/app.pkg") return {200, package};
            if (e.path() == "/app.pkg.sha256" && !digest.isEmpty())
                return {200, digest + "  app.pkg\n"};
            return {404, "missing"};
        });
        // 1.0.2 is one patch above the installed 1.0.1 given in the platform, so an update is
        // offered by default. The notes contain angle brackets to show whether they are escaped.
        config->values = {{"latest_version", "1.0.2"},
                          {"download_url", server.base() + "/app.pkg"},
                          {"release_notes", "Faster <start>"}};
        digest = QCryptographicHash::hash(package, QCryptographicHash::Sha256).toHex();
    }

    // The fakes are handed over as shared pointers, so the test can still read them after the
    // service is gone. The close delay is cut to 50 ms to keep the test short.
    UpdateService::Platform platform() {
        UpdateService::Platform p;
        p.remoteConfig = config;
        p.storage = storage;
        p.installer = installer;
        p.closer = closer;
        p.packageInfo = [] { return PackageInfo{"korvane", "app.korvane", "1.0.1"}; };
        p.closeDelay = std::chrono::milliseconds(50);
        return p;
    }
    kv::AlertDialog* dialog() const { return window.window->findChild<kv::AlertDialog*>(); }
    QStringList buttons() const {
        QStringList texts;
        if (auto* d = dialog())
            for (auto* b : d->findChildren<QPushButton*>()) texts.append(b->text());
        return texts;
    }
    // Clicks the first button with this text and returns, which matters because the click may
    // close the dialog being searched. A dialog must already be open.
    void press(const QString& text) {
        for (auto* b : dialog()->findChildren<QPushButton*>())
            if (b->text() == text) return b->click();
        ADD_FAILURE() << "no button " << text.toStdString();
    }
    QCoro::Task<UpdateResult> check() { return service->checkAndShowUpdate(window.top()); }

    kv::test::LogCapture log;
    QTemporaryDir folder;
    kv::test::LoopbackHttp server;
    kv::test::NavigatorWindow window;
    std::shared_ptr<FakeRemoteConfig> config;
    std::shared_ptr<FakeStorage> storage;
    std::shared_ptr<FakeInstaller> installer;
    std::shared_ptr<FakeCloser> closer;
    // Starts with the default platform, which only the desktop test uses; the other tests replace
    // it with one built on the fakes.
    std::unique_ptr<UpdateService> service = std::make_unique<UpdateService>();
    QByteArray package, digest;
};

TEST_F(UpdateFlow, DesktopDefaultFailsWithoutADialog) {
    // Removes plugins registered earlier in the process, so the default platform finds none to
    // work with.
    kv::PluginRegistry::instance().reset();
    EXPECT_EQ(runTask(check()), UpdateResult::failed);
    EXPECT_TRUE(log.contains("Update check failed: ")) << log.lines().join('\n').toStdString();
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(window.names(), QStringList({"/home"}));
}

TEST_F(UpdateFlow, VersionsThatOpenNoDialogAndFailures) {
    struct Case {
        const char* latest;
        bool failFetch;
        UpdateResult result;
    };
    // The same version, an older one, and one differing only in build metadata offer nothing. An
    // empty or two-part version is not strict and fails the check. The last row would offer an
    // update, but its fetch fails.
    const Case cases[] = {{"1.0.1", false, UpdateResult::noUpdateAvailable},
                          {"1.0.0", false, UpdateResult::noUpdateAvailable},
                          {"1.0.1+9", false, UpdateResult::noUpdateAvailable},
                          {"", false, UpdateResult::failed},
                          {"1.1", false, UpdateResult::failed},
                          {"1.0.2", true, UpdateResult::failed}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.latest);
        config->values["latest_version"] = c.latest;
        config->failFetch = c.failFetch;
        service = std::make_unique<UpdateService>(platform());
        EXPECT_EQ(runTask(check()), c.result);
        EXPECT_EQ(dialog(), nullptr);
        // The package name is known even when the check itself fails.
        EXPECT_EQ(service->packageName(), "app.korvane");
    }
    // The settings recorded by the last case: a 60 second time-out and a fetch interval of 86400
    // seconds, one day.
    EXPECT_EQ(config->settings.first, std::chrono::seconds(60));
    EXPECT_EQ(config->settings.second, std::chrono::seconds(86400));
}

TEST_F(UpdateFlow, MaybeLaterAndDismissalDecline) {
    for (const char* how : {"Maybe Later", "Escape", "barrier"}) {
        SCOPED_TRACE(how);
        service = std::make_unique<UpdateService>(platform());
        auto task = check();
        ASSERT_TRUE(spinUntil([&] { return dialog() != nullptr; }));
        EXPECT_EQ(dialog()->titleLabel()->text(), "Update Available!");
        EXPECT_EQ(dialog()->messageLabel()->text(), "A new version (1.0.2) is ready.");
        // The label must show the brackets as written, so they are escaped and not taken for
        // markup.
        EXPECT_TRUE(
            dialog()->findChild<QLabel*>("releaseNotes")->text().contains("Faster &lt;start&gt;"));
        EXPECT_EQ(buttons(), QStringList({"Maybe Later", "Update Now"}));
        if (QByteArray(how) == "Maybe Later")
            press(how);
        else if (QByteArray(how) == "Escape")
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        else
            kv::test::clickAt(window.navigator->currentRoute(), QPoint(3, 3));
        EXPECT_EQ(runTask(std::move(task)), UpdateResult::userDeclined);
        // The old dialog has to leave the window first, or the next round would find it and press
        // a button on it.
        ASSERT_TRUE(spinUntil([&] { return window.names() == QStringList({"/home"}); }));
    }
    EXPECT_TRUE(installer->launched.isEmpty());
}

TEST_F(UpdateFlow, ForcedDialogHasOneButtonAndIgnoresEscapeAndBarrier) {
    config->values["force_update"] = "true";
    service = std::make_unique<UpdateService>(platform());
    auto task = check();
    ASSERT_TRUE(spinUntil([&] { return dialog() != nullptr; }));
    EXPECT_EQ(dialog()->titleLabel()->text(), "Required Update");
    EXPECT_EQ(buttons(), QStringList({"Update Now"}));
    // With nothing focused there would be no target for the key, so it goes to the window instead.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window.window.get(),
                    Qt::Key_Escape);
    kv::test::clickAt(window.navigator->currentRoute(), QPoint(3, 3));
    // Gives a wrong dismissal time to take effect; checking at once could pass while the dialog
    // was still about to close.
    kv::test::spin(std::chrono::milliseconds(100));
    EXPECT_NE(dialog(), nullptr);

    // Update Now answers at once; the download, digest check and hand-over follow.
    press("Update Now");
    EXPECT_EQ(runTask(std::move(task)), UpdateResult::waitingForDownload);
    // The download outlives the service object, so it must hold its own references to the platform
    // and never reach back into the service.
    service.reset();  // the splash drops it; the download goes on
    // Closing the app is the last step, so once it is counted the launch and the log lines checked
    // below are complete.
    ASSERT_TRUE(spinUntil([&] { return closer->closed == 1; }));
    EXPECT_EQ(installer->launched, QStringList({folder.filePath("update.apk") + " app.korvane"}));
    EXPECT_TRUE(log.contains("📥 Download progress: 100.0%"));
    EXPECT_TRUE(log.contains("✅ Download complete: " + folder.filePath("update.apk")));
    EXPECT_TRUE(log.contains("📦 Starting installation..."));
    EXPECT_EQ(window.names(), QStringList({"/home"}));
}

TEST_F(UpdateFlow, FailedDownloadsAndBadPackagesNeverLaunch) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* error;
    };
    // Each case breaks one step: the package answers 404, the digest file answers 404, the digest
    // has the right length of 64 characters but the wrong value, or the target folder does not
    // exist.
    const Case cases[] = {
        {"server refuses", [&] { config->values["download_url"] = server.base() + "/gone.pkg"; },
         "answered 404"},
        {"no digest", [&] { digest.clear(); }, "no SHA-256 digest"},
        {"digest mismatch", [&] { digest = QByteArray(64, 'a'); }, "does not match"},
        {"no storage", [&] { storage->folder = folder.filePath("missing/dir"); }, "cannot write"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes the previous case by restoring the address, digest and folder, and supplies new
        // fakes with nothing launched or closed.
        SetUp();
        c.arrange();
        // Otherwise the failure line of the previous case would end the wait below before this
        // download had run.
        log.clear();
        service = std::make_unique<UpdateService>(platform());
        auto task = check();
        ASSERT_TRUE(spinUntil([&] { return dialog() != nullptr; }));
        press("Update Now");
        EXPECT_EQ(runTask(std::move(task)), UpdateResult::waitingForDownload);
        ASSERT_TRUE(spinUntil([&] { return log.contains("❌ Download failed: "); }));
        EXPECT_TRUE(log.contains(c.error)) << log.lines().join('\n').toStdString();
        EXPECT_TRUE(spinUntil([&] { return window.names() == QStringList({"/home"}); }));
        // The log shows the failure, but the rule that matters is this one: an unverified package
        // never reaches the installer and the app stays open.
        EXPECT_TRUE(installer->launched.isEmpty());
        EXPECT_EQ(closer->closed, 0);
    }
}

TEST_F(UpdateFlow, DownloadDialogStartsAtZeroPercent) {
    // The package is never answered, so the dialog stays at its start.
    server.setHandler([](const kv::test::HttpExchange&) {
        return kv::test::HttpReply{200, {}, true};
    });
    service = std::make_unique<UpdateService>(platform());
    auto task = check();
    ASSERT_TRUE(spinUntil([&] { return dialog() != nullptr; }));
    press("Update Now");
    EXPECT_EQ(runTask(std::move(task)), UpdateResult::waitingForDownload);
    QLabel* percent = nullptr;
    // The lookup assigns the pointer inside the wait, so it is set once the wait succeeds.
    ASSERT_TRUE(spinUntil(
        [&] { return (percent = window.window->findChild<QLabel*>("percent")) != nullptr; }));
    EXPECT_EQ(percent->text(), "0%");
    // Neither Escape nor the barrier closes it.
    kv::test::clickAt(window.navigator->currentRoute(), QPoint(3, 3));
    kv::test::spin(std::chrono::milliseconds(100));
    EXPECT_NE(window.window->findChild<QLabel*>("percent"), nullptr);
    // Closing the server breaks the held request. Waiting for the failure lets the download finish
    // while the window and log still exist.
    server.close();
    ASSERT_TRUE(spinUntil([&] { return log.contains("❌ Download failed: "); }));
}

}  // namespace
