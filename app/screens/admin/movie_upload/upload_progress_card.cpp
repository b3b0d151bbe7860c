/*
 * Shows the overall upload status beside a progress ring, with one row each for the poster and the
 * video. The owner pushes the whole state through setState, which decides which rows are visible
 * and fills only those. A hidden row keeps its last text, so the text getters check the row's
 * visibility before reading its labels.
 */
#include "app/screens/admin/movie_upload/upload_progress_card.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QVBoxLayout>
#include <algorithm>

#include "app/screens/admin/movie_upload/upload_progress_block.h"
#include "app/widgets/uploads/upload_form_parts.h"
#include "toolkit/ui/controls/progress_ring.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace {

// Hands the new labels and bar back through the reference parameters, so the caller's pointers are
// set here. All three are children of the returned row, so hiding the row hides them together and
// deleting it leaves those pointers dangling.
QWidget* fileRow(QLabel*& left, QLabel*& right, QProgressBar*& bar, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* grid = new QGridLayout(row);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(4);
    left = upload_parts::label(QString(), kv::TextRole::labelMedium, row);
    right = upload_parts::label(QString(), kv::TextRole::bodySmall, row);
    grid->addWidget(left, 0, 0);
    grid->addWidget(right, 0, 1, Qt::AlignRight);
    bar = new QProgressBar(row);
    bar->setRange(0, 1000);
    bar->setTextVisible(false);
    bar->setFixedHeight(6);
    grid->addWidget(bar, 1, 0, 1, 2);
    return row;
}

}  // namespace

UploadProgressCard::UploadProgressCard(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("uploadProgressCard"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(10);
    auto* head = new QHBoxLayout();
    kv::ProgressRingStyle ring;
    ring.diameter = 18;
    ring.strokeWidth = 2;
    head->addWidget(new kv::ProgressRing(ring, this));
    status_ = upload_parts::label(QString(), kv::TextRole::titleSmall, this);
    // Wrapping, with the stretch given below, lets a long status take the width beside the ring
    // and grow downwards.
    status_->setWordWrap(true);
    head->addWidget(status_, 1);
    column->addLayout(head);
    posterRow_ = fileRow(posterPercent_, posterSpeed_, posterBar_, this);
    column->addWidget(posterRow_);
    videoRow_ = fileRow(videoPercent_, videoDetail_, videoBar_, this);
    column->addWidget(videoRow_);
}

void UploadProgressCard::setState(const QString& statusText,
                                  const std::optional<UploadProgress>& poster,
                                  const std::optional<UploadProgress>& video) {
    status_->setText(statusText);
    // A row needs both a value and progress above zero, so a file that is present but still at 0
    // stays hidden. The test uses the raw fraction: 0.004 shows the row with "Poster: 0%" and the
    // bar at 4.
    const bool posterShown = poster && poster->progress > 0;
    posterRow_->setVisible(posterShown);
    if (posterShown) {
        posterPercent_->setText(QStringLiteral("Poster: %1%").arg(wholePercent(poster->progress)));
        posterSpeed_->setText(poster->speedLabel());
        posterBar_->setValue(int(std::clamp(poster->progress, 0.0, 1.0) * 1000));
    }
    // The video is judged apart from the poster, so either row can show alone, or both together.
    const bool videoShown = video && video->progress > 0;
    videoRow_->setVisible(videoShown);
    if (videoShown) {
        videoPercent_->setText(QStringLiteral("Video: %1%").arg(wholePercent(video->progress)));
        // Both values go into one arg call, so a percent sign inside the first cannot be taken for
        // a placeholder of the second.
        videoDetail_->setText(
            QStringLiteral("Left: %1 (%2)").arg(video->timeLeftLabel(), video->speedLabel()));
        videoBar_->setValue(int(std::clamp(video->progress, 0.0, 1.0) * 1000));
    }
}

QString UploadProgressCard::statusText() const {
    return status_->text();
}

// isHidden reports the row's own flag, not whether it is on screen, so a row that setState has
// shown still gives its text while the card's window is closed.
QString UploadProgressCard::posterText() const {
    return posterRow_->isHidden() ? QString() : posterPercent_->text();
}

QString UploadProgressCard::videoText() const {
    return videoRow_->isHidden() ? QString() : videoPercent_->text();
}

// Follows the same row flag as videoText, so the percent and the detail are empty together.
QString UploadProgressCard::videoDetailText() const {
    return videoRow_->isHidden() ? QString() : videoDetail_->text();
}

void UploadProgressCard::paintEvent(QPaintEvent*) {
    upload_parts::paintCard(this);
}
