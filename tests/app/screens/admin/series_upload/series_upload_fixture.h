#pragma once

// The series upload screen over the local cloud: a signed-in DJ whose record the user holder
// holds, the screen opened through the app's route table, a picker that hands out real
// media files made by ffmpeg in a temporary folder, and the screen's uploads pointed at the
// test's devcloud namespace.

#include <QJsonArray>
#include <QStringList>
#include <QTemporaryDir>
#include <deque>
#include <stdexcept>

#include "app/screens/admin/series_upload/series_upload_screen.h"
#include "app/widgets/uploads/media_picker.h"
#include "tests/app/screens/app/auth_screen_fixture.h"

class QPushButton;

namespace kv {
class AlertDialog;
}

namespace series_upload::test {

// Real files for the picker: a poster, an MP4 of two seconds, the same as a ".mov".
struct Media {
    QString poster;
    QString video;
    QString movClip;
    QString folder;
};
const Media& media();

// Answers each pick with the next path of its queue, nothing when the queue is empty, or
// throws what `failure` holds.
class QueuedPicker : public MediaPicker {
public:
    std::deque<QString> images;
    std::deque<QString> videos;
    QString failure;

    QCoro::Task<std::optional<QString>> pickImage(QWidget*, QSize, int) override {
        co_return next(images);
    }
    QCoro::Task<std::optional<QString>> pickVideo(QWidget*, std::chrono::seconds) override {
        co_return next(videos);
    }

private:
    std::optional<QString> next(std::deque<QString>& queue) {
        if (!failure.isEmpty()) throw std::runtime_error(failure.toStdString());
        if (queue.empty()) return std::nullopt;
        QString path = queue.front();
        queue.pop_front();
        return path;
    }
};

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
