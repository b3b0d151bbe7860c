#include "tests/app/screens/admin/series_upload/series_upload_fixture.h"

#include <QImage>
#include <QProcess>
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

const Media& media() {
    static QTemporaryDir folder;
    static const Media made = [] {
        Media m;
        m.folder = folder.path();
        m.poster = folder.filePath(QStringLiteral("poster.png"));
        QImage image(400, 600, QImage::Format_RGB32);
        image.fill(QColor(0xFF3F51B5));
        image.save(m.poster);
        m.video = folder.filePath(QStringLiteral("episode.mp4"));
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                      "testsrc=duration=2:size=160x120:rate=10", "-pix_fmt", "yuv420p", m.video});
        if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
            throw std::runtime_error("ffmpeg could not make the test video");
        m.movClip = folder.filePath(QStringLiteral("trailer.mov"));
        QFile::copy(m.video, m.movClip);
        return m;
    }();
    return made;
}

void SeriesUploadFixture::SetUp() {
    AuthScreenFixture::SetUp();
}

QString SeriesUploadFixture::signInEditor() {
    const kv::firebase::AuthUser user = signUpUser(QStringLiteral("series"), "Series Dj");
    EXPECT_EQ(admin("POST", QStringLiteral("/users/") + user.uid, {{"role", "dj"}}).status, 200);
    EXPECT_TRUE(runTask(scope->get<UserProvider>().syncUser(user.uid)).has_value());
    return user.uid;
}

void SeriesUploadFixture::openScreen(QSize size) {
    services().mediaPicker = [this] {
        auto queued = std::make_unique<QueuedPicker>();
        picker = queued.get();
        return std::unique_ptr<MediaPicker>(std::move(queued));
    };
    services().uploadTokenUrl = QUrl(cloud->base.toString() + QStringLiteral("/v1/auth/b2-token"));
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
        auto* kit = qobject_cast<kv::Button*>(button);
        if ((kit ? kit->label() : button->text()) == text) return button;
    }
    return nullptr;
}

bool SeriesUploadFixture::pressDialogAction(const QString& text) {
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
