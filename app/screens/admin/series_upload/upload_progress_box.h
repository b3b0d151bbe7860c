#pragma once

// The publish's progress: the status text, then the poster's and the clip's upload rows
// (percent cut to a whole number, bar, speed and time left) while each has a report.

#include <QWidget>
#include <optional>

#include "app/models/ui/upload_progress.h"

class QLabel;
class QProgressBar;
class QVBoxLayout;

namespace series_upload {

class UploadProgressBox : public QWidget {
public:
    explicit UploadProgressBox(QWidget* parent = nullptr);

    void setValues(const QString& status, const std::optional<UploadProgress>& poster,
                   const std::optional<UploadProgress>& clip);
    [[nodiscard]] QString statusText() const;

private:
    struct Group {
        QWidget* widget;
        QLabel* percent;
        QProgressBar* bar;
        QLabel* speed;
    };
    Group makeGroup(const QString& label, QVBoxLayout* column);
    static void show(Group& group, const std::optional<UploadProgress>& progress);

    QLabel* status_;
    Group poster_;
    Group clip_;
};

}  // namespace series_upload
