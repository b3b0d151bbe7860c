/*
 * Shows one file's upload progress as a percent, a speed, a time left and a bar. Each setProgress
 * call rewrites all four from a single snapshot, so nothing carries over from the call before. The
 * percent rounding is a free function, so other progress views can show the same number.
 */
#include "app/screens/admin/movie_upload/upload_progress_block.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <algorithm>
#include <cmath>

#include "app/widgets/uploads/upload_form_parts.h"

// Clamping first keeps the result within 0 to 100. Flooring means 0.996 gives 99, so 100 appears
// only once the fraction reaches 1.
int wholePercent(double fraction) {
    return int(std::floor(std::clamp(fraction, 0.0, 1.0) * 100.0));
}

UploadProgressBlock::UploadProgressBlock(const QString& word, QWidget* parent) : QWidget(parent) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 4, 0, 0);
    grid->setVerticalSpacing(4);
    grid->addWidget(upload_parts::label(QStringLiteral("Uploading %1...").arg(word),
                                        kv::TextRole::labelMedium, this),
                    0, 0);
    percent_ = upload_parts::label(QString(), kv::TextRole::labelMedium, this);
    grid->addWidget(percent_, 0, 1, Qt::AlignRight);
    speed_ = upload_parts::label(QString(), kv::TextRole::bodySmall, this);
    grid->addWidget(speed_, 1, 0);
    eta_ = upload_parts::label(QString(), kv::TextRole::bodySmall, this);
    grid->addWidget(eta_, 1, 1, Qt::AlignRight);
    bar_ = new QProgressBar(this);
    // Thousandths let the bar move between whole percents: 0.4567 shows as 45% while the bar
    // stands at 456.
    bar_->setRange(0, 1000);
    bar_->setTextVisible(false);
    bar_->setFixedHeight(6);
    grid->addWidget(bar_, 2, 0, 1, 2);
}

void UploadProgressBlock::setProgress(const UploadProgress& progress) {
    percent_->setText(QStringLiteral("%1%").arg(wholePercent(progress.progress)));
    speed_->setText(progress.speedLabel());
    // A time left of zero blanks the label instead of showing an ETA.
    eta_->setText(progress.timeLeft.count() != 0
                      ? QStringLiteral("ETA: %1").arg(progress.timeLeftLabel())
                      : QString());
    bar_->setValue(int(std::clamp(progress.progress, 0.0, 1.0) * 1000));
}

QString UploadProgressBlock::percentText() const {
    return percent_->text();
}

QString UploadProgressBlock::etaText() const {
    return eta_->text();
}
