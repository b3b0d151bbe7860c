/*
 * Builds both upload rows once in the constructor and afterwards only refills or hides them.
 * setValues is the single entry for new state: it replaces the status text and hands each optional
 * report to show(), which treats an absent report as a hidden row. The box remembers nothing
 * except what its labels and bars display, so a caller passes the complete state each time.
 */
#include "app/screens/admin/series_upload/upload_progress_box.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "toolkit/ui/theme/style_sheet.h"

namespace series_upload {

UploadProgressBox::UploadProgressBox(QWidget* parent) : QWidget(parent), status_(new QLabel) {
    setObjectName(QStringLiteral("uploadProgressBox"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);
    status_->setObjectName(QStringLiteral("uploadStatus"));
    status_->setWordWrap(true);
    kv::applyTextStyle(status_, kv::TextRole::titleSmall);
    column->addWidget(status_);
    poster_ = makeGroup(QStringLiteral("Poster"), column);
    clip_ = makeGroup(QStringLiteral("Clip"), column);
}

UploadProgressBox::Group UploadProgressBox::makeGroup(const QString& label, QVBoxLayout* column) {
    // Filled in member order: widget, percent, bar, speed. None has a parent yet; the layouts
    // below adopt them.
    Group group{new QWidget, new QLabel, new QProgressBar, new QLabel};
    auto* inner = new QVBoxLayout(group.widget);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(4);
    auto* row = new QHBoxLayout;
    auto* name = new QLabel(label);
    kv::applyTextStyle(name, kv::TextRole::bodyMedium);
    row->addWidget(name, 1);
    row->addWidget(group.percent);
    inner->addLayout(row);
    group.bar->setRange(0, 1000);
    group.bar->setTextVisible(false);
    group.bar->setFixedHeight(6);
    inner->addWidget(group.bar);
    kv::applyTextStyle(group.speed, kv::TextRole::bodySmall);
    kv::setTextColorRole(group.speed, kv::ColorRole::onSurfaceVariant);
    inner->addWidget(group.speed);
    // Hidden until show() receives a report for this row.
    group.widget->hide();
    column->addWidget(group.widget);
    return group;
}

void UploadProgressBox::show(Group& group, const std::optional<UploadProgress>& progress) {
    group.widget->setVisible(progress.has_value());
    if (!progress) return;
    // A fraction outside 0 to 1 is pulled to the nearer end, and both conversions then truncate:
    // 0.4567 gives "45%" and a bar value of 456.
    const double fraction = std::clamp(progress->progress, 0.0, 1.0);
    group.percent->setText(QStringLiteral("%1%").arg(int(fraction * 100)));
    group.bar->setValue(int(fraction * 1000));
    QString line = progress->speedLabel();
    // With zero time left the line holds the speed alone.
    if (progress->timeLeft.count() != 0)
        line += QStringLiteral("  ETA: ") + progress->timeLeftLabel();
    group.speed->setText(line);
}

void UploadProgressBox::setValues(const QString& status,
                                  const std::optional<UploadProgress>& poster,
                                  const std::optional<UploadProgress>& clip) {
    status_->setText(status);
    show(poster_, poster);
    show(clip_, clip);
}

QString UploadProgressBox::statusText() const {
    return status_->text();
}

}  // namespace series_upload
