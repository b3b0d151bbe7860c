#pragma once

#include <QWidget>
#include <optional>

#include "app/models/ui/upload_progress.h"

class QLabel;
class QProgressBar;

// The screen's account of a running publish: a spinner and the current step, then a row and
// a bar per file once it has started moving. Rows stay at 100% once a file is done.
class UploadProgressCard : public QWidget {
    Q_OBJECT
public:
    explicit UploadProgressCard(QWidget* parent = nullptr);
    void setState(const QString& statusText, const std::optional<UploadProgress>& poster,
                  const std::optional<UploadProgress>& video);

    [[nodiscard]] QString statusText() const;
    [[nodiscard]] QString posterText() const;  // empty while the row is hidden
    [[nodiscard]] QString videoText() const;
    [[nodiscard]] QString videoDetailText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* status_;
    QWidget* posterRow_;
    QLabel* posterPercent_;
    QLabel* posterSpeed_;
    QProgressBar* posterBar_;
    QWidget* videoRow_;
    QLabel* videoPercent_;
    QLabel* videoDetail_;
    QProgressBar* videoBar_;
};
