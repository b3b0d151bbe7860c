// The profile page's logout against the Authentication emulator and devcloud, over real box
// files and the real preferences store: what it clears and keeps, a failing cache clear that
// still signs out, and changes still pending at logout that reach the server under the
// leaving user while no file keeps that user's profile.

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QPushButton>

#include "app/providers/user/user_media_metadata_provider.h"
#include "app/providers/user/user_provider.h"
#include "app/providers/user/user_purchases_provider.h"
#include "app/screens/viewer/profile/profile_screen.h"
#include "app/services/box_service.h"
#include "platform/async/async.h"
#include "tests/app/screens/app/auth_screen_fixture.h"
#include "tests/app/support/sample_records.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"
#include "toolkit/ui/overlays/alert_dialog.h"

using kv::test::LogCapture;
using kv::test::runTask;
using kv::test::spin;
using kv::test::spinUntil;

namespace {

const QString kMeta = QString::fromLatin1(BoxService::kMetaBox);

class ProfileLogout : public kv::test::AuthScreenFixture {
protected:
    // A signed-in viewer whose record the user holder holds.
    kv::firebase::AuthUser viewer() {
        const kv::firebase::AuthUser user = signUpUser(QStringLiteral("profile"));
        EXPECT_TRUE(runTask(scope->get<UserProvider>().syncUser(user.uid)).has_value());
        return user;
    }
    // The page pushed over another route, as the home screen's avatar opens it.
    void openProfile() {
        openWithAppRoutes(QStringLiteral("/search-screen"), QSize(420, 860));
        kv::detach(QStringLiteral("profile"), navigator->pushNamed("/profile-screen"));
        ASSERT_TRUE(spinUntil([&] { return top<ProfileScreen>() != nullptr; }));
    }
    // Logout, then "Logout" in its dialog; waits for the login screen to stand alone.
    void logOut() {
        top<ProfileScreen>()->logoutButton()->click();
        kv::AlertDialog* dialog = nullptr;
        ASSERT_TRUE(spinUntil([&] { return (dialog = top<kv::AlertDialog>()) != nullptr; }));
        EXPECT_EQ(dialog->titleLabel()->text(), "Logout");
        EXPECT_EQ(dialog->messageLabel()->text(), "Are you sure you want to logout?");
        dialog->findChild<QPushButton*>(QStringLiteral("logoutConfirm"))->click();
        ASSERT_TRUE(spinUntil([&] { return screens() == QStringList{"LoginScreen"}; },
                              std::chrono::seconds(30)))
            << screens().join(", ").toStdString();
    }
    std::optional<QJsonObject> serverDocument(const QString& path) {
        const auto result = admin("GET", QStringLiteral("/documents/") + path);
        if (result.status != 200) return std::nullopt;
        return result.json.value(QStringLiteral("data")).toObject();
    }
    template <typename T>
    QList<T> all(const char* box) {
        return runTask(BoxService(store()).getAll<T>(QString::fromLatin1(box)));
    }
    std::optional<QVariant> meta(const QString& key) {
        return runTask(BoxService(store()).get<QVariant>(kMeta, key));
    }
};

TEST_F(ProfileLogout, ClearsTheUsersDataKeepsSeasonsAndPreferencesAndLeavesOnlyTheLoginRoute) {
    const auto user = viewer();
    BoxService boxes(store());
    runTask(boxes.put<Season>(BoxService::kSeasonsBox, "sea1",
                              kv::test::sampleSeason("sea1", "s1", 1)));
    runTask(boxes.put<Episode>(BoxService::kEpisodesBox, "e1",
                               kv::test::sampleEpisode("e1", "s1", "sea1", 1)));
    runTask(boxes.put<Movie>(BoxService::kMoviesBox, "m1", kv::test::sampleMovie("m1")));
    runTask(boxes.put<Purchases>(BoxService::kPurchasesBox, "m1", kv::test::samplePurchase("m1")));
    runTask(boxes.put<MediaMetadata>(BoxService::kMediaMetadataBox, "m1",
                                     kv::test::sampleMetadata("m1")));
    runTask(boxes.put<QVariant>(kMeta, "movies_version", 3));
    runTask(boxes.put<QVariant>(kMeta, "movies_trendingIds", QStringList{"m1"}));
    runTask(boxes.setLastSync(QStringLiteral("library")));
    runTask(boxes.setLastSync(QStringLiteral("seasons_sync_s1")));
    runTask(boxes.setLastSync(UserPurchasesProvider::stampName(user.uid)));
    runTask(prefs->setString(QStringLiteral("theme_mode"), QStringLiteral("ThemeMode.dark")));
    runTask(prefs->setBool(QStringLiteral("pref_data_saving"), true));
    runTask(prefs->setString(QStringLiteral("saved_email"), QStringLiteral("someone@example.com")));
    const QJsonObject prefsBefore = prefsOnDisk();
    ASSERT_TRUE(cloud->auth->currentUser());

    openProfile();
    EXPECT_EQ(screens(), (QStringList{"SearchScreen", "ProfileScreen"}));
    logOut();

    EXPECT_FALSE(cloud->auth->currentUser());
    EXPECT_FALSE(scope->get<UserProvider>().currentUser());
    EXPECT_TRUE(spinUntil([&] {
        return !runTask(BoxService(store()).get<Users>(BoxService::kUserBox, "currentUser")) &&
               all<Purchases>(BoxService::kPurchasesBox).isEmpty() &&
               all<MediaMetadata>(BoxService::kMediaMetadataBox).isEmpty();
    }));
    EXPECT_TRUE(scope->get<UserPurchasesProvider>().purchases().isEmpty());
    EXPECT_TRUE(scope->get<UserMediaMetadataProvider>().allMetadata().isEmpty());
    // The catalogue and its library keys are gone (devcloud has no library to refill them).
    EXPECT_TRUE(all<Movie>(BoxService::kMoviesBox).isEmpty());
    EXPECT_FALSE(meta("movies_version"));
    EXPECT_FALSE(meta("movies_trendingIds"));
    EXPECT_FALSE(meta("library_lastSync"));
    // What belongs to no one user stays.
    EXPECT_EQ(all<Season>(BoxService::kSeasonsBox).size(), 1);
    EXPECT_EQ(all<Episode>(BoxService::kEpisodesBox).size(), 1);
    EXPECT_TRUE(meta("seasons_sync_s1_lastSync"));
    EXPECT_TRUE(meta(UserPurchasesProvider::stampName(user.uid) + "_lastSync"));
    EXPECT_EQ(prefsOnDisk(), prefsBefore);
}

TEST_F(ProfileLogout, AFailingCacheClearIsLoggedAndTheUserIsStillSignedOut) {
    viewer();
    runTask(
        BoxService(store()).put<Movie>(BoxService::kMoviesBox, "m1", kv::test::sampleMovie("m1")));
    store().closeAll();
    // The movies box held open as another type: the library clear cannot open it.
    kv::Box<QVariant> wrongType = store().openUntypedBox(QStringLiteral("moviesBox"));
    LogCapture log;
    openProfile();
    logOut();
    EXPECT_TRUE(log.contains("❌ Logout: clearing the library cache failed: "))
        << log.lines().join('\n').toStdString();
    EXPECT_FALSE(cloud->auth->currentUser());
    EXPECT_FALSE(scope->get<UserProvider>().currentUser());
}

TEST_F(ProfileLogout, ChangesPendingAtLogoutReachTheServerUnderTheLeavingUserAndNoFileKeepsThem) {
    const auto user = viewer();
    // The profile as the server keeps it, phone included, held by the user holder.
    const QString phone = QStringLiteral("254712345678");
    ASSERT_EQ(admin("POST", "/users/" + user.uid, {{"phone", phone}}).status, 200);
    ASSERT_TRUE(runTask(scope->get<UserProvider>().syncUser(user.uid)).has_value());
    UserPurchasesProvider& purchases = scope->get<UserPurchasesProvider>();
    UserMediaMetadataProvider& viewing = scope->get<UserMediaMetadataProvider>();
    runTask(purchases.init(user.uid), std::chrono::seconds(30));
    runTask(viewing.init(user.uid), std::chrono::seconds(30));
    ASSERT_EQ(runTask(cloud->completedPayment(user.uid, "pending")).status, 200);
    Purchases bought = kv::test::samplePurchase(QStringLiteral("pending"));
    bought.purchaseStatus = PurchaseStatus::complete;

    // Pauses far longer than the logout takes: only the logout itself sends the changes.
    purchases.setSaveDelay(std::chrono::seconds(60));
    viewing.setSaveDelay(std::chrono::seconds(60));
    runTask(purchases.addOrUpdatePurchase(bought));
    runTask(viewing.updatePlaybackPosition(MediaItemType::movie, "pending", 90'000, 600'000));
    openProfile();
    logOut();

    const auto purchase =
        serverDocument(QStringLiteral("users/%1/purchases/pending").arg(user.uid));
    ASSERT_TRUE(purchase) << "the purchase made before the logout is not on the server";
    EXPECT_EQ(purchase->value("purchaseStatus").toString(), "complete");
    const auto position =
        serverDocument(QStringLiteral("users/%1/media_metadata/pending").arg(user.uid));
    ASSERT_TRUE(position) << "the last position is not on the server";
    EXPECT_EQ(position->value("lastPosition").toInteger(), 90'000);

    // Nothing of the leaving user stays on the device: not in the holders, not in any file.
    EXPECT_TRUE(purchases.purchases().isEmpty());
    EXPECT_TRUE(viewing.allMetadata().isEmpty());
    const auto anyFileHolds = [&](const QByteArray& text) {
        QDirIterator files(folder(), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text))
                return file.fileName();
        }
        return QString();
    };
    EXPECT_TRUE(spinUntil([&] {
        return anyFileHolds(user.email.toUtf8()).isEmpty() &&
               anyFileHolds(phone.toUtf8()).isEmpty();
    })) << anyFileHolds(user.email.toUtf8()).toStdString()
        << " " << anyFileHolds(phone.toUtf8()).toStdString();
}

}  // namespace
