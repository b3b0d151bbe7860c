/*
 * Keeps a card of widgets in step with the state of a running upload, which the caller hands over
 * whole through setState(). One block of widgets stands for each entry, matched by position;
 * makeRow() builds its poster and video rows once, and later calls only rewrite texts, bars and
 * visibility through showRow(). text() reads the account back from the widgets themselves, so it
 * reports what the last setState() left there.
 */
#include "app/screens/admin/collection_upload/collection_progress_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QVBoxLayout>
#include <cmath>

#include "app/widgets/uploads/upload_form_parts.h"
#include "toolkit/ui/controls/progress_ring.h"
#include "toolkit/ui/theme/style_sheet.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace collection_upload {

// NaN and the infinities give 0, as they have no int to cast to. A finite value is clamped first,
// so 1.7 gives 100 and -0.2 gives 0.
int percentOf(double fraction) {
    if (!std::isfinite(fraction)) return 0;
    return int(std::trunc(std::clamp(fraction, 0.0, 1.0) * 100));
}

CollectionProgressCard::CollectionProgressCard(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("uploadProgressCard"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(10);
    auto* head = new QHBoxLayout;
    head->setSpacing(10);
    kv::ProgressRingStyle ring;
    ring.diameter = 18;
    ring.strokeWidth = 2;
    head->addWidget(new kv::ProgressRing(ring), 0, Qt::AlignTop);
    status_ = new QLabel;
    status_->setObjectName(QStringLiteral("uploadStatus"));
    status_->setTextFormat(Qt::PlainText);
    status_->setWordWrap(true);
    kv::applyTextStyle(status_, kv::TextRole::titleSmall);
    head->addWidget(status_, 1);
    column->addLayout(head);
    blocks_ = new QVBoxLayout;
    blocks_->setSpacing(12);
    column->addLayout(blocks_);
}

// The row's widget starts without a parent and gets one from `column`, so it has to join that
// layout before showRow() makes it visible; a parentless widget would open as a window of its own.
CollectionProgressCard::Row CollectionProgressCard::makeRow(const QString& label,
                                                            QVBoxLayout* column) {
    Row row{new QWidget, new QLabel, new QProgressBar};
    auto* inner = new QVBoxLayout(row.widget);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(4);
    auto* line = new QHBoxLayout;
    line->addWidget(upload_parts::label(label, kv::TextRole::bodySmall), 1);
    kv::applyTextStyle(row.percent, kv::TextRole::labelSmall);
    line->addWidget(row.percent);
    inner->addLayout(line);
    row.bar->setRange(0, 1000);
    row.bar->setTextVisible(false);
    row.bar->setFixedHeight(2);
    inner->addWidget(row.bar);
    column->addWidget(row.widget);
    return row;
}

// `progress` is read only past the early return, so `shown` may be true only when it holds a
// value; both calls in setState() keep to that.
void CollectionProgressCard::showRow(Row& row, const std::optional<UploadProgress>& progress,
                                     bool shown) {
    row.widget->setVisible(shown);
    if (!shown) return;
    row.percent->setText(QString::number(percentOf(progress->progress)) + u'%');
    // The bar runs to 1000, ten steps to the percent: 0.405 reads "40%" and sets 400, so label and
    // bar agree.
    row.bar->setValue(percentOf(progress->progress) * 10);
}

void CollectionProgressCard::setState(const QString& status, const QList<EntryProgress>& entries) {
    status_->setText(status);
    // The blocks of a run stay in their places; a new run with another count makes them again.
    if (shown_.size() != entries.size()) {
        // The old widgets die later, from the event loop, along with the labels and bars inside
        // them; clearing the list now keeps later calls off those pointers.
        for (const Block& block : shown_) block.widget->deleteLater();
        shown_.clear();
        for (qsizetype i = 0; i < entries.size(); ++i) {
            Block block{};
            block.widget = new QWidget;
            auto* column = new QVBoxLayout(block.widget);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(6);
            block.title = upload_parts::label(QString(), kv::TextRole::bodyMedium);
            block.title->setTextFormat(Qt::PlainText);
            block.title->setStyleSheet(QStringLiteral("font-weight: 700;"));
            column->addWidget(block.title);
            block.poster = makeRow(QStringLiteral("Poster"), column);
            block.video = makeRow(QStringLiteral("Video"), column);
            blocks_->addWidget(block.widget);
            shown_.append(block);
        }
    }
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const EntryProgress& entry = entries[i];
        Block& block = shown_[i];
        // An entry with no report yet still has a block, only hidden, so that positions in shown_
        // and `entries` match.
        block.widget->setVisible(entry.poster || entry.video);
        block.title->setText(entry.title);
        // The poster row goes once its progress reaches 1 while the video row stays: poster 1 and
        // video 0.25 leave just "Video 25%" under the title.
        showRow(block.poster, entry.poster, entry.poster && entry.poster->progress < 1);
        showRow(block.video, entry.video, entry.video.has_value());
    }
}

QString CollectionProgressCard::text() const {
    QStringList lines{status_->text()};
    for (const Block& block : shown_) {
        // isHidden() tells the widget's own state; isVisible() would also be false while the card
        // itself is off screen, and the blocks would drop out of the text.
        if (block.widget->isHidden()) continue;
        lines.append(block.title->text());
        if (!block.poster.widget->isHidden())
            lines.append(QStringLiteral("Poster ") + block.poster.percent->text());
        if (!block.video.widget->isHidden())
            lines.append(QStringLiteral("Video ") + block.video.percent->text());
    }
    return lines.join(u'\n');
}

void CollectionProgressCard::paintEvent(QPaintEvent*) {
    upload_parts::paintCard(this);
}

}  // namespace collection_upload
