#pragma once

// The "Media Upload" card: the poster and video pickers, previews of what was chosen and
// each file's upload progress. It keeps no form data: the screen passes the chosen files and
// progress in with setState() and hears every choice through the callbacks. It owns the
// picker for its lifetime.

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "app/models/ui/upload_progress.h"

class MediaPicker;
class QBoxLayout;
class QPushButton;
class UploadProgressBlock;
class PosterPickBox;
class VideoPickBox;

class MediaUploadForm : public QWidget {
    Q_OBJECT
public:
    // Given the chosen file's path, or nullopt for a removal.
    using FileCallback = std::function<void(std::optional<QString> path)>;

    MediaUploadForm(std::unique_ptr<MediaPicker> picker, FileCallback onPoster,
                    FileCallback onVideo, QWidget* parent = nullptr);
    ~MediaUploadForm() override;

    void setState(const QString& posterPath, const QString& videoPath,
                  const std::optional<UploadProgress>& posterProgress,
                  const std::optional<UploadProgress>& videoProgress, bool uploading);

    QCoro::Task<> _selectVideoFile();
    QCoro::Task<> _pickPoster();

    [[nodiscard]] QWidget* posterBox() const;
    [[nodiscard]] QWidget* videoBox() const;
    [[nodiscard]] QPushButton* removePosterButton() const { return removePoster_; }
    [[nodiscard]] QPushButton* removeVideoButton() const { return removeVideo_; }
    [[nodiscard]] UploadProgressBlock* posterProgressBlock() const { return posterBlock_; }
    [[nodiscard]] UploadProgressBlock* videoProgressBlock() const { return videoBlock_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void _showError(const QString& message);

    std::unique_ptr<MediaPicker> picker_;
    FileCallback onPoster_;
    FileCallback onVideo_;
    bool uploading_ = false;
    QBoxLayout* sections_;
    PosterPickBox* poster_;
    VideoPickBox* video_;
    QPushButton* removePoster_;
    QPushButton* removeVideo_;
    UploadProgressBlock* posterBlock_;
    UploadProgressBlock* videoBlock_;
};
