#pragma once

#include <QWidget>

#include "app/models/ui/upload_progress.h"

class QLabel;
class QProgressBar;

// One file's progress under its picker: "Uploading Poster...", the percent, the speed, the
// time left and a bar.
class UploadProgressBlock : public QWidget {
    Q_OBJECT
public:
    explicit UploadProgressBlock(const QString& word, QWidget* parent = nullptr);
    void setProgress(const UploadProgress& progress);

    [[nodiscard]] QString percentText() const;
    [[nodiscard]] QString etaText() const;

private:
    QLabel* percent_;
    QLabel* speed_;
    QLabel* eta_;
    QProgressBar* bar_;
};

// The fraction as a whole percent, the fraction part dropped.
[[nodiscard]] int wholePercent(double fraction);
