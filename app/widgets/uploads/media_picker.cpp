#include "app/widgets/uploads/media_picker.h"

#include <QCoroSignal>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QImageReader>
#include <QPointer>
#include <QTemporaryFile>
#include <stdexcept>

namespace {

// One file from a dialog of the window of `parent`; nullopt when cancelled or when the
// window went away meanwhile.
QCoro::Task<std::optional<QString>> pickOne(QPointer<QWidget> parent, QString caption,
                                            QString filter) {
    QPointer<QFileDialog> dialog =
        new QFileDialog(parent ? parent->window() : nullptr, caption, QDir::homePath(), filter);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    if (!dialog || result != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        co_return std::nullopt;
    co_return dialog->selectedFiles().first();
}

}  // namespace

QCoro::Task<std::optional<QString>> DesktopMediaPicker::pickVideo(QWidget* parent,
                                                                  std::chrono::seconds) {
    co_return co_await pickOne(QPointer<QWidget>(parent), QStringLiteral("Select Video File"),
                               QStringLiteral("Videos (*.mp4 *.mov *.avi *.mkv *.webm *.m4v);;"
                                              "All files (*)"));
}

QCoro::Task<std::optional<QString>> DesktopMediaPicker::pickImage(QWidget* parent, QSize maxSize,
                                                                  int quality) {
    const std::optional<QString> path =
        co_await pickOne(QPointer<QWidget>(parent), QStringLiteral("Select Poster"),
                         QStringLiteral("Images (*.jpg *.jpeg *.png *.webp *.bmp);;All files (*)"));
    if (!path) co_return std::nullopt;
    QImageReader reader(*path);
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull()) throw std::runtime_error(reader.errorString().toStdString());
    if (image.width() <= maxSize.width() && image.height() <= maxSize.height()) co_return path;
    QTemporaryFile out(QDir::temp().filePath(
        QStringLiteral("picked_%1_XXXXXX.jpg").arg(QDateTime::currentMSecsSinceEpoch())));
    out.setAutoRemove(false);
    if (!out.open() || !image.scaled(maxSize, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                            .save(&out, "JPEG", quality))
        throw std::runtime_error("the scaled image could not be written");
    co_return out.fileName();
}
