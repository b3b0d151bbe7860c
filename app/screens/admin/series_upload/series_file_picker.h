#pragma once

// The file choices of the series upload form: a poster image and trailer and episode videos.
// The app uses the desktop's file dialogs; tests hand in files of their own.

#include <QCoroTask>
#include <QSize>
#include <QString>
#include <memory>
#include <optional>

class QWidget;

namespace series_upload {

class SeriesFilePicker {
public:
    virtual ~SeriesFilePicker() = default;
    // The chosen image's path, scaled down into a new temporary file when it exceeds
    // `maxSize`; nullopt when the user cancels. Throws when the file is no image.
    virtual QCoro::Task<std::optional<QString>> pickImage(QWidget* parent, QSize maxSize) = 0;
    // The chosen video's path; nullopt when the user cancels.
    virtual QCoro::Task<std::optional<QString>> pickVideo(QWidget* parent) = 0;
};

[[nodiscard]] std::unique_ptr<SeriesFilePicker> makeDesktopFilePicker();

}  // namespace series_upload
