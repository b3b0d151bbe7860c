/*
 * Lets the user choose a poster or a video through the desktop's file dialogs. Both picks share
 * one helper, which opens a dialog and resumes when its finished signal arrives. A video's path is
 * passed on as chosen, while an image is decoded first and, when it is too large, replaced by a
 * smaller JPEG copy; the user's own file is not changed.
 */
#include "app/screens/admin/series_upload/series_file_picker.h"

#include <QCoroSignal>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QImageReader>
#include <QPointer>
#include <QTemporaryFile>
#include <stdexcept>

namespace series_upload {

namespace {

// Opened with open() and awaited, never exec(): a nested event loop would run other
// coroutines' resumptions inside this one.
// Callers keep each task in a variable before awaiting it: GCC destroys the temporaries of a
// co_await expression (the arguments' copies among them) twice.
QCoro::Task<std::optional<QString>> chooseFile(QWidget* parent, QString caption, QString filter) {
    auto dialog = std::make_unique<QFileDialog>(parent, caption, QString(), filter);
    dialog->setFileMode(QFileDialog::ExistingFile);
    QPointer<QFileDialog> guard(dialog.get());
    dialog->open();
    const int result = co_await qCoro(dialog.get(), &QDialog::finished);
    // An accepted dialog with nothing selected counts as a cancel, so constFirst() below has an
    // entry to return.
    if (!guard || result != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        co_return std::nullopt;
    co_return dialog->selectedFiles().constFirst();
}

class DesktopFilePicker : public SeriesFilePicker {
public:
    QCoro::Task<std::optional<QString>> pickImage(QWidget* parent, QSize maxSize) override {
        auto choosing = chooseFile(parent, QStringLiteral("Select poster"),
                                   QStringLiteral("Images (*.png *.jpg *.jpeg *.webp *.bmp)"));
        const std::optional<QString> path = co_await std::move(choosing);
        if (!path) co_return std::nullopt;
        QImageReader reader(*path);
        // Applies the orientation stored in the image, so that the size check below sees the width
        // and height as displayed.
        reader.setAutoTransform(true);
        const QImage image = reader.read();
        if (image.isNull()) throw std::runtime_error(reader.errorString().toStdString());
        if (image.width() <= maxSize.width() && image.height() <= maxSize.height()) co_return path;
        QTemporaryFile out(QDir::temp().filePath(QStringLiteral("poster_XXXXXX.jpg")));
        // Only the path is handed back. Without this the file would be deleted with `out` at the
        // end of the function.
        out.setAutoRemove(false);
        // With a limit of 1000x1500, a 3000x3000 image comes out as 1000x1000.
        if (!out.open() ||
            !image.scaled(maxSize, Qt::KeepAspectRatio, Qt::SmoothTransformation).save(&out, "JPG"))
            throw std::runtime_error("could not write the scaled image");
        co_return out.fileName();
    }

    QCoro::Task<std::optional<QString>> pickVideo(QWidget* parent) override {
        auto choosing = chooseFile(parent, QStringLiteral("Select video"),
                                   QStringLiteral("Videos (*.mp4 *.mov *.mkv *.avi *.webm)"));
        co_return co_await std::move(choosing);
    }
};

}  // namespace

std::unique_ptr<SeriesFilePicker> makeDesktopFilePicker() {
    return std::make_unique<DesktopFilePicker>();
}

}  // namespace series_upload
