#pragma once

// The series upload screen over the local cloud: a signed-in DJ whose record the user holder
// holds, the screen opened through the app's route table, a picker that hands out real
// media files made by ffmpeg in a temporary folder, and the screen's uploads pointed at the
// test's devcloud namespace.

#include <QJsonArray>
#include <QStringList>

#include "app/screens/admin/series_upload/series_upload_screen.h"
#include "tests/app/screens/admin/support/upload_test_media.h"
#include "tests/app/screens/app/auth_screen_fixture.h"

class QPushButton;

namespace kv {
class AlertDialog;
}

namespace series_upload::test {

// Real files for the picker and the queued picker, shared with the other upload screens.
using Media = kv::test::UploadMedia;
inline const Media& media() {
    return kv::test::uploadMedia();
}
using kv::test::QueuedPicker;

class SeriesUploadFixture : public kv::test::AuthScreenFixture {
protected:
    void SetUp() override;

    // A new account with the "dj" role, signed in, its record in the user holder.
    QString signInEditor();
    // Opens "/series-upload-screen" in a window of `size`; the picker is `picker`.
    void openScreen(QSize size = QSize(480, 900));
    [[nodiscard]] SeriesUploadScreen* screen() const { return top<SeriesUploadScreen>(); }

    // Fills title, DJ name and poster, as a user would.
    void fillDetails(const QString& title = QStringLiteral("Harbour Nights"));
    // Runs the Publish button on the Publish tab and waits for the publish to end.
    void publish();

    // The dialog on top, or null; presses its action `text`.
    [[nodiscard]] kv::AlertDialog* dialog() const;
    [[nodiscard]] QPushButton* dialogAction(const QString& text) const;
    bool pressDialogAction(const QString& text);

    // devcloud's record of uploads and the documents of a collection.
    [[nodiscard]] QJsonArray uploads();
    [[nodiscard]] QList<QVariantMap> documents(const QString& collection);

    QueuedPicker* picker = nullptr;  // owned by the last screen opened
};

}  // namespace series_upload::test
