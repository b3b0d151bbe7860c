#pragma once

// The account of a running collection publish: a spinner and the status line, then one block
// per movie that has started sending, with its title, a "Poster" row until the poster is
// sent, and a "Video" row from the video's first report on (kept at 100 %).

#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

#include "app/models/ui/upload_progress.h"

class QLabel;
class QProgressBar;
class QVBoxLayout;

namespace collection_upload {

struct EntryProgress {
    QString title;  // as published
    std::optional<UploadProgress> poster;
    std::optional<UploadProgress> video;
};

class CollectionProgressCard : public QWidget {
public:
    explicit CollectionProgressCard(QWidget* parent = nullptr);
    void setState(const QString& status, const QList<EntryProgress>& entries);
    // The card as lines of text: the status, then each shown title and row ("Poster 40%").
    [[nodiscard]] QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Row {
        QWidget* widget;
        QLabel* percent;
        QProgressBar* bar;
    };
    struct Block {
        QWidget* widget;
        QLabel* title;
        Row poster;
        Row video;
    };
    Row makeRow(const QString& label, QVBoxLayout* column);
    static void showRow(Row& row, const std::optional<UploadProgress>& progress, bool shown);

    QLabel* status_;
    QVBoxLayout* blocks_;
    QList<Block> shown_;
};

// A fraction as the whole percent it has reached (0.999 is 99).
[[nodiscard]] int percentOf(double fraction);

}  // namespace collection_upload
