#include "app/widgets/uploads/media_picker.h"

#include <QCoroFuture>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QImageReader>
#include <QPointer>
#include <QTemporaryFile>
#include <QtConcurrent>
#include <stdexcept>

#include "platform/async/next_emission.h"

namespace {

// One file from a dialog of the window of `parent`; nullopt when cancelled or when the
// window went away meanwhile. The dialog is deleted only after its result has been read:
// deleted on close, it would go before the resumption that its `finished` queues.
QCoro::Task<std::optional<QString>> pickOne(QPointer<QWidget> parent, QString caption,
                                            QString filter) {
    QPointer<QFileDialog> dialog =
        new QFileDialog(parent ? parent->window() : nullptr, caption, QDir::homePath(), filter);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->open();
    co_await kv::nextEmission(dialog.data(), &QDialog::finished);
    if (!dialog) co_return std::nullopt;
    const bool accepted = dialog->result() == QDialog::Accepted;
    const QStringList files = dialog->selectedFiles();
    dialog->deleteLater();
    if (!accepted || files.isEmpty()) co_return std::nullopt;
    co_return files.first();
}

struct Fitted {
    QString path;
    QString error;
};

// `source` when it fits `maxSize` (the header tells, without decoding) or there is no limit,
// else a scaled copy in the temporary folder. Throws when the file is no image.
QString fitImage(const QString& source, QSize maxSize, int quality) {
    QImageReader reader(source);
    reader.setAutoTransform(true);
    const auto fits = [maxSize](QSize size) {
        return !maxSize.isValid() ||
               (size.width() <= maxSize.width() && size.height() <= maxSize.height());
    };
    QSize size = reader.size();
    if (size.isValid() && reader.transformation().testFlag(QImageIOHandler::TransformationRotate90))
        size.transpose();
    if (size.isValid() && fits(size)) return source;
    const QImage image = reader.read();
    if (image.isNull()) throw std::runtime_error(reader.errorString().toStdString());
    if (fits(image.size())) return source;
    QTemporaryFile out(QDir::temp().filePath(
        QStringLiteral("picked_%1_XXXXXX.jpg").arg(QDateTime::currentMSecsSinceEpoch())));
    out.setAutoRemove(false);
    if (!out.open() || !image.scaled(maxSize, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                            .save(&out, "JPEG", quality))
        throw std::runtime_error("the scaled image could not be written");
    return out.fileName();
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
    // Decoding a camera's photo takes a quarter of a second: off the UI thread. The future is
    // named so that it outlives the wait.
    QFuture<Fitted> fitting = QtConcurrent::run([source = *path, maxSize, quality] {
        try {
            return Fitted{fitImage(source, maxSize, quality), {}};
        } catch (const std::exception& e) {
            return Fitted{{}, QString::fromUtf8(e.what())};
        }
    });
    const Fitted fitted = co_await fitting;
    if (!fitted.error.isEmpty()) throw std::runtime_error(fitted.error.toStdString());
    co_return fitted.path;
}
