/*
 * Draws a named icon into a fixed square. The colour is resolved at each paint rather than stored,
 * and the setters just swap a field and schedule a repaint.
 */
#include "toolkit/ui/controls/icon_view.h"

#include <QPainter>

#include "toolkit/ui/theme/icons.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace kv {

IconView::IconView(const QString& name, ColorRef color, int size, QWidget* parent)
    : QWidget(parent), name_(name), color_(color), size_(size) {
    setFixedSize(size, size);
    // Clicks pass through to the widget beneath, so an icon inside a button does not block it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void IconView::setIcon(const QString& name) {
    name_ = name;
    update();
}

void IconView::setColor(const ColorRef& color) {
    color_ = color;
    update();
}

void IconView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintIcon(painter, rect(), name_, color_.resolve());
}

}  // namespace kv
