// The avatar chooser offscreen: the 35 avatars shipped with the app and their names, the
// Save rule, saving through the profile page (the user holder stores the file name and the
// sheet closes), a failed save that leaves it open; and PNG snapshots of the page for a
// viewer and a DJ in both themes and of the chooser.

#include <gtest/gtest.h>

#include <QListView>
#include <QPixmap>
#include <QTest>
#include <stdexcept>

#include "app/constants/app_theme.h"
#include "app/providers/posters/movies_provider.h"
#include "app/providers/user/user_provider.h"
#include "app/providers/user/user_purchases_provider.h"
#include "app/screens/viewer/profile/avatar_selection_widget.h"
#include "app/screens/viewer/profile/profile_header_widget.h"
#include "app/screens/viewer/profile/profile_screen.h"
#include "app/services/box_service.h"
#include "app/utils/media_utils.h"
#include "app/widgets/image_type.h"
#include "app/widgets/tv_focus_wrapper.h"
#include "tests/app/screens/viewer/profile/profile_test_window.h"
#include "tests/app/support/sample_records.h"
#include "tests/support/run_task.h"
#include "toolkit/ui/controls/button.h"
#include "toolkit/ui/theme/theme_manager.h"

using kv::test::runTask;
using kv::test::spin;
using kv::test::spinUntil;

namespace {

// Drives the avatar chooser both alone, built directly with an empty save callback, and through a
// real profile page window. In the page tests a user is put into the holder first, then the page
// is opened and its avatar clicked, and the chooser is found as the top route; a route count of
// one means that it is gone again. The theme lives in one manager shared by the whole process, so
// it is switched here with immediate effect and put back to light after each test.
void useTheme(bool dark) {
    kv::ThemeManager& themes = kv::ThemeManager::instance();
    themes.setMode(dark ? kv::ThemeMode::dark : kv::ThemeMode::light);
    themes.applyNow();
}

class Avatars : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        AppTheme::install();
        // With no transition time a theme switch is complete at once, so a snapshot cannot catch
        // colours halfway between two themes.
        kv::ThemeManager::instance().setTransitionDuration(std::chrono::milliseconds(0));
    }
    void TearDown() override { useTheme(false); }

    // Waits for the holder to finish, so a page opened afterwards starts with this user.
    void signIn(Users user) { runTask(page.scope.scope().get<UserProvider>().setUser(user)); }
    // The avatar is left as sampleUser sets it; the saving test relies on that being
    // Profile_r2_c2.webp.
    static Users viewer() {
        Users user = kv::test::sampleUser();
        user.role = UserRole::viewer;
        user.displayName = "Amina Wanjiru";
        user.email = "amina.wanjiru@example.com";
        user.premiumExpiry = QDateTime(QDate(2026, 1, 5), QTime(9, 0));
        return user;
    }
    // Clicks without waiting for anything, because the outcome differs: a chooser with a user, a
    // message without one.
    void tapAvatar() {
        TVFocusWrapper* avatar = page.screen()->header()->avatar();
        QTest::mouseClick(avatar, Qt::LeftButton, {}, avatar->rect().center());
    }
    AvatarSelectionWidget* openChooser() {
        tapAvatar();
        // EXPECT is used because ASSERT cannot return from a function that yields a value. After a
        // timeout the result is null, so callers assert it before use.
        EXPECT_TRUE(spinUntil([&] { return page.top<AvatarSelectionWidget>() != nullptr; }));
        return page.top<AvatarSelectionWidget>();
    }

    kv::test::ProfileWindow page;
};

TEST_F(Avatars, TheThirtyFiveTilesAreNamedRowByRowAndShipWithTheApp) {
    // Five tiles make a row and names count from one: index 7 is row 7 / 5 + 1 = 2 and column 7 %
    // 5 + 1 = 3, and index 34 is row 7, column 5.
    const std::pair<int, const char*> tiles[] = {{0, "Profile_r1_c1.webp"},
                                                 {6, "Profile_r2_c2.webp"},
                                                 {7, "Profile_r2_c3.webp"},
                                                 {34, "Profile_r7_c5.webp"}};
    for (const auto& [index, name] : tiles)
        EXPECT_EQ(AvatarSelectionWidget::tileFileName(index), name);
    for (int i = 0; i < AvatarSelectionWidget::kCount; ++i) {
        const QString asset =
            assetResourcePath(MediaUtils::fullAvatarPath(AvatarSelectionWidget::tileFileName(i)));
        // A pixmap is null when the file is missing and also when it cannot be decoded, so this
        // covers the image format as well as the resource.
        EXPECT_FALSE(QPixmap(asset).isNull()) << asset.toStdString();
    }
    AvatarSelectionWidget chooser("Profile_r2_c2.webp", {});
    EXPECT_EQ(chooser.grid()->model()->rowCount(), 35);
}

TEST_F(Avatars, SaveIsEnabledOnlyWhileTheChoiceDiffersFromTheCurrentAvatar) {
    AvatarSelectionWidget chooser("Profile_r2_c2.webp", {});
    chooser.resize(420, 700);
    // The grid must be laid out before visualRect can give a tile's real place.
    chooser.show();
    EXPECT_EQ(chooser.selectedTile(), 6);
    EXPECT_FALSE(chooser.saveButton()->isEnabled());
    // A click on tile 7 of the grid chooses it.
    QListView* grid = chooser.grid();
    const QRect seventh = grid->visualRect(grid->model()->index(7, 0));
    // visualRect is in viewport coordinates, so the click goes to the viewport and not to the list
    // view around it.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, seventh.center());
    EXPECT_EQ(chooser.selectedAvatar(), "Profile_r2_c3.webp");
    EXPECT_TRUE(chooser.saveButton()->isEnabled());
    // Going back to the current avatar disables Save again: the rule compares the values and does
    // not remember that something was touched.
    chooser.selectTile(6);
    EXPECT_FALSE(chooser.saveButton()->isEnabled());
    // With keys: from the current tile one step right, then Return chooses it.
    grid->setFocus();
    // Moving the current index from code does not bring up the keyboard focus mark; the first key
    // press does. Right then leads from 6 to 7, and Return turns the focused tile into the chosen
    // one.
    grid->setCurrentIndex(grid->model()->index(6, 0));
    EXPECT_FALSE(chooser.showsKeyboardFocus());
    QTest::keyClick(grid, Qt::Key_Right);
    EXPECT_TRUE(chooser.showsKeyboardFocus());
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(chooser.selectedTile(), 7);

    // A stored value that is none of the tiles (a full path): nothing ringed, nothing to save.
    AvatarSelectionWidget other("assets/profile/Profile_r1_c1.webp", {});
    EXPECT_EQ(other.selectedTile(), -1);
    EXPECT_FALSE(other.saveButton()->isEnabled());
    // Tile 0 is the same picture, yet Save is enabled, because the bare file name differs from the
    // stored full path.
    other.selectTile(0);
    EXPECT_TRUE(other.saveButton()->isEnabled());
}

TEST_F(Avatars, SavingStoresTheFileNameAndClosesTheChooser) {
    signIn(viewer());
    page.open();
    AvatarSelectionWidget* chooser = openChooser();
    ASSERT_TRUE(chooser);
    EXPECT_EQ(chooser->currentAvatar(), "Profile_r2_c2.webp");
    chooser->selectTile(0);
    chooser->saveButton()->click();
    // The save runs asynchronously, so the user is read after the chooser's route has gone.
    ASSERT_TRUE(spinUntil([&] { return page.routeCount() == 1; }));
    const std::optional<Users> user = page.scope.scope().get<UserProvider>().currentUser();
    ASSERT_TRUE(user);
    EXPECT_EQ(user->profileUrl, "Profile_r1_c1.webp");
    // The holder keeps the bare file name, while the header turns it into the full asset path.
    EXPECT_EQ(page.screen()->header()->avatarAsset(), "assets/profile/Profile_r1_c1.webp");
    // The next chooser starts from the new avatar.
    chooser = openChooser();
    ASSERT_TRUE(chooser);
    EXPECT_EQ(chooser->selectedTile(), 0);
}

TEST_F(Avatars, AFailedSaveLeavesTheChooserOpen) {
    page.open();
    int calls = 0;
    AvatarSelectionWidget::open(page.screen(), "Profile_r2_c2.webp", [&](QString) -> QCoro::Task<> {
        ++calls;
        throw std::runtime_error("the store refused");
        // Not reached, but its presence makes the lambda a coroutine, so the exception travels in
        // the returned task to whoever awaits it instead of leaving the call directly.
        co_return;
    });
    AvatarSelectionWidget* chooser = nullptr;
    ASSERT_TRUE(
        spinUntil([&] { return (chooser = page.top<AvatarSelectionWidget>()) != nullptr; }));
    chooser->selectTile(3);
    chooser->saveButton()->click();
    // There is no event to wait for when a sheet is meant to stay, so a fixed time is given in
    // which it could have closed.
    spin(std::chrono::milliseconds(100));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(page.top<AvatarSelectionWidget>(), chooser);
    // Save is usable again after the failure, so the same choice can be tried once more.
    EXPECT_TRUE(chooser->saveButton()->isEnabled());
}

TEST_F(Avatars, WithoutAUserTheAvatarTellsToSignIn) {
    page.open();
    tapAvatar();
    spin(std::chrono::milliseconds(50));
    page.flushBars();
    EXPECT_EQ(page.bars, QStringList{"Sign in to choose an avatar"});
    // One route means that the page stands alone and no chooser was pushed.
    EXPECT_EQ(page.routeCount(), 1);
}

// The whole page (the scroll's content) and the window, for a premium viewer with
// purchases and a DJ without any, in both themes; then the chooser over the page.
TEST_F(Avatars, Snapshots) {
    BoxService boxes(page.scope.boxes());
    for (const auto& [id, title] :
         {std::pair{"m1", "the lion king"}, std::pair{"m2", "inception"}}) {
        Movie movie = kv::test::sampleMovie(id);
        movie.title = title;
        runTask(boxes.put<Movie>(BoxService::kMoviesBox, id, movie));
    }
    // The movies are written to the box before this load, so that the purchases below can be shown
    // with their titles.
    runTask(page.scope.scope().get<MoviesProvider>().loadFromCache());
    UserPurchasesProvider& purchases = page.scope.scope().get<UserPurchasesProvider>();
    purchases.setSaveDelay(std::chrono::milliseconds(1));
    const auto buy = [&] {
        for (const double amount : {75.0, 150.5}) {
            // 75 goes to m1 and 150.5 to m2, which gives the history two different rows.
            Purchases p = kv::test::samplePurchase(amount > 100 ? "m2" : "m1");
            p.itemType = MediaItemType::movie;
            p.amount = amount;
            p.purchaseStatus = PurchaseStatus::complete;
            p.receiptData = QStringLiteral("TXN1736067600000");
            runTask(purchases.addOrUpdatePurchase(p));
        }
    };
    Users dj = viewer();
    dj.role = UserRole::dj;
    dj.displayName = "DJ Afro Mix Master";
    dj.profileUrl = "Profile_r5_c4.webp";
    for (const bool dark : {false, true}) {
        useTheme(dark);
        const QString theme = dark ? "dark" : "light";
        for (const auto& [who, user] :
             {std::pair{QStringLiteral("viewer"), viewer()}, std::pair{QStringLiteral("dj"), dj}}) {
            SCOPED_TRACE((who + " " + theme).toStdString());
            signIn(user);
            page.open(QSize(420, 900));
            // Both users share one purchases holder, so the viewer's rows must be cleared for the
            // DJ; the dark round then buys them again. This happens with the page already open,
            // hence the short spin before the grab.
            if (who == "dj")
                runTask(purchases.clearAll());
            else
                buy();
            spin(std::chrono::milliseconds(50));
            QWidget* content = page.screen()->findChild<QWidget*>(QStringLiteral("profilePage"));
            ASSERT_TRUE(content);
            // Grabbing the scroll's content paints its full height, including what the window cuts
            // off.
            EXPECT_TRUE(content->grab().save(
                QStringLiteral("%1/profile-%2-%3-page.png").arg(KV_SNAPSHOT_DIR, who, theme)));
            EXPECT_TRUE(page.snapshot(QStringLiteral("profile-%1-%2").arg(who, theme)));
        }
        AvatarSelectionWidget* chooser = openChooser();
        ASSERT_TRUE(chooser);
        // The DJ was signed in last, with tile (5 - 1) * 5 + 3 = 23, so choosing 12 gives a
        // picture in which the choice differs from the current avatar.
        chooser->selectTile(12);
        EXPECT_TRUE(page.snapshot(QStringLiteral("profile-avatars-%1").arg(theme)));
    }
}

}  // namespace
