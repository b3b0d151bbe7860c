/*
 * Places two widgets by hand from their size hints, without a QLayout. One width test, stacked(),
 * decides the arrangement for both the height asked for and the geometry set, so the two must keep
 * using it together.
 */
#include "app/widgets/auth/wrapping_row.h"

#include <QEvent>

namespace {

// Stacked parts are closer together than the card's gaps: they read as one row.
constexpr int kStackedGap = 4;

}  // namespace

WrappingRow::WrappingRow(QWidget* first, QWidget* second, bool centred, int spacing,
                         QWidget* parent)
    : QWidget(parent), first_(first), second_(second), centred_(centred), spacing_(spacing) {
    // The row becomes the parent of both parts and so deletes them.
    first_->setParent(this);
    second_->setParent(this);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

bool WrappingRow::stacked(int width) const {
    // Parts 120 and 60 wide with a spacing of 8 need 188: they share a line at 188 and stack at
    // 187.
    return width < first_->sizeHint().width() + spacing_ + second_->sizeHint().width();
}

QSize WrappingRow::sizeHint() const {
    const QSize a = first_->sizeHint();
    const QSize b = second_->sizeHint();
    return {a.width() + spacing_ + b.width(), std::max(a.height(), b.height())};
}

QSize WrappingRow::minimumSizeHint() const {
    // The height of one line: a stacked row asks for more through heightForWidth.
    const QSize a = first_->sizeHint();
    const QSize b = second_->sizeHint();
    // The width is that of the wider part alone, which lets a layout squeeze the row far enough to
    // stack.
    return {std::max(a.width(), b.width()), std::max(a.height(), b.height())};
}

int WrappingRow::heightForWidth(int width) const {
    const QSize a = first_->sizeHint();
    const QSize b = second_->sizeHint();
    return stacked(width) ? a.height() + kStackedGap + b.height()
                          : std::max(a.height(), b.height());
}

void WrappingRow::resizeEvent(QResizeEvent*) {
    const QSize a = first_->sizeHint();
    const QSize b = second_->sizeHint();
    const int w = width();
    if (stacked(w)) {
        // A part wider than the row would get a negative left edge; below it is moved to 0 and its
        // width cut to the row's. A part 120 wide in a row of 200 starts at 40.
        const int ax = centred_ ? (w - a.width()) / 2 : 0;
        const int bx = centred_ ? (w - b.width()) / 2 : 0;
        first_->setGeometry(std::max(0, ax), 0, std::min(w, a.width()), a.height());
        second_->setGeometry(std::max(0, bx), a.height() + kStackedGap, std::min(w, b.width()),
                             b.height());
        return;
    }
    // The height of the taller part, not of the widget: in a row given extra height the parts stay
    // at the top, centred on each other.
    const int h = std::max(a.height(), b.height());
    if (centred_) {
        const int left = (w - sizeHint().width()) / 2;
        first_->setGeometry(left, (h - a.height()) / 2, a.width(), a.height());
        second_->setGeometry(left + a.width() + spacing_, (h - b.height()) / 2, b.width(),
                             b.height());
    } else {
        first_->setGeometry(0, (h - a.height()) / 2, a.width(), a.height());
        second_->setGeometry(w - b.width(), (h - b.height()) / 2, b.width(), b.height());
    }
}
