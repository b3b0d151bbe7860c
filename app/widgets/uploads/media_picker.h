#pragma once

// The file pickers of the upload forms. The app uses the desktop's file dialogs; tests hand
// in files of their own.

#include <QCoroTask>
#include <QSize>
#include <QString>
#include <chrono>
#include <optional>

class QWidget;

class MediaPicker {
public:
    virtual ~MediaPicker() = default;
    // The chosen video's path; nullopt when the user cancels. `maxDuration` is a wish the
    // desktop cannot enforce. Throws when the pick fails.
    virtual QCoro::Task<std::optional<QString>> pickVideo(QWidget* parent,
                                                          std::chrono::seconds maxDuration) = 0;
    // The chosen image's path, scaled to fit `maxSize` at JPEG `quality` when it is larger
    // (an invalid size: no limit); nullopt when the user cancels. Throws when the file is no
    // image.
    virtual QCoro::Task<std::optional<QString>> pickImage(QWidget* parent, QSize maxSize,
                                                          int quality) = 0;
};

// QFileDialog, opened without a nested event loop; large images are scaled into a file of
// the temporary folder.
class DesktopMediaPicker : public MediaPicker {
public:
    QCoro::Task<std::optional<QString>> pickVideo(QWidget* parent,
                                                  std::chrono::seconds maxDuration) override;
    QCoro::Task<std::optional<QString>> pickImage(QWidget* parent, QSize maxSize,
                                                  int quality) override;
};
