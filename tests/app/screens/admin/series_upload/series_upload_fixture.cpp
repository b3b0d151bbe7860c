/*
 * Signs up a DJ, opens the series upload screen on its route and drives it through its own fields
 * and buttons, then reads back what reached the cloud. The steps build on one another: openScreen
 * sets up the `picker` that fillDetails queues a poster in, and publish needs the open screen.
 * Dialogs are looked up under the navigator's current route, so a lookup gives null until the
 * dialog's route is on top.
 */
#include "tests/app/screens/admin/series_upload/series_upload_fixture.h"

#include <QPushButton>
#include <QTest>

#include "app/providers/user/user_provider.h"
#include "app/screens/admin/series_upload/series_details_form.h"
#include "app/services/firestore_service.h"
#include "tests/support/run_task.h"
#include "toolkit/ui/controls/button.h"
#include "toolkit/ui/controls/text_field.h"
#include "toolkit/ui/navigation/route.h"
#include "toolkit/ui/overlays/alert_dialog.h"

using kv::test::runTask;
using kv::test::spinUntil;

namespace series_upload::test {

void SeriesUploadFixture::SetUp() {
    AuthScreenFixture::SetUp();
}

QString SeriesUploadFixture::signInEditor() {
    const kv::firebase::AuthUser user = signUpUser(QStringLiteral("series"), "Series Dj");
    EXPECT_EQ(admin("POST", QStringLiteral("/users/") + user.uid, {{"role", "dj"}}).status, 200);
    // Runs after the role is posted, so that the record fetched for the user provider carries
    // "dj".
    EXPECT_TRUE(runTask(scope->get<UserProvider>().syncUser(user.uid)).has_value());
    return user.uid;
}

void SeriesUploadFixture::openScreen(QSize size) {
    kv::test::useQueuedPicker(services(), cloud->base, picker);
    openWithAppRoutes(QStringLiteral("/series-upload-screen"), size);
    ASSERT_TRUE(screen());
}

void SeriesUploadFixture::fillDetails(const QString& title) {
    kv::test::typeInto(screen()->detailsForm()->titleField(), title);
    kv::test::typeInto(screen()->detailsForm()->djField(), QStringLiteral("Dj Qeltra"));
    picker->images.push_back(media().poster);
    runTask(screen()->pickPoster());
}

void SeriesUploadFixture::publish() {
    screen()->goToTab(SeriesUploadScreen::publishTab);
    ASSERT_EQ(screen()->nextButton()->label(), "Publish");
    QTest::mouseClick(screen()->nextButton(), Qt::LeftButton);
    // A publish that succeeds leaves the screen, so a null screen() counts as the end just as a
    // cleared isUploading() does.
    ASSERT_TRUE(spinUntil([&] { return !screen() || !screen()->isUploading(); },
                          std::chrono::seconds(120)));
}

kv::AlertDialog* SeriesUploadFixture::dialog() const {
    kv::Route* route = navigator ? navigator->currentRoute() : nullptr;
    return route ? route->findChild<kv::AlertDialog*>() : nullptr;
}

QPushButton* SeriesUploadFixture::dialogAction(const QString& text) const {
    kv::AlertDialog* shown = dialog();
    if (!shown) return nullptr;
    for (QPushButton* button : shown->findChildren<QPushButton*>()) {
        // A kv::Button is matched by its label(), a plain QPushButton by its text().
        auto* kit = qobject_cast<kv::Button*>(button);
        if ((kit ? kit->label() : button->text()) == text) return button;
    }
    return nullptr;
}

bool SeriesUploadFixture::pressDialogAction(const QString& text) {
    // The dialog may open some event loop turns after the call that asks for it, hence the wait; a
    // timeout gives false instead of a click on null.
    if (!spinUntil([&] { return dialogAction(text) != nullptr; })) return false;
    dialogAction(text)->click();
    return true;
}

QJsonArray SeriesUploadFixture::uploads() {
    return admin("GET", QStringLiteral("/uploads")).json.value("uploads").toArray();
}

QList<QVariantMap> SeriesUploadFixture::documents(const QString& collection) {
    return runTask(FirestoreService(cloud->db).fetchCollectionOrThrow(collection));
}

}  // namespace series_upload::test
