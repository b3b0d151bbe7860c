/*
 * Lists the app's named routes as tappable cards for developers. DevGate takes the names from
 * AppRoutes, builds one DevRouteCard for each in a scrolling column and connects its tap to the
 * navigator. A card knows only its route name and the title made from it; it reports the tap by
 * signal and leaves the navigation to the gate. The list is built once, in the constructor, so
 * routes registered later do not appear in an existing gate.
 */
#include "app/gates/dev_gate.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "app/routes/app_routes.h"
#include "platform/async/async.h"
#include "toolkit/ui/navigation/navigator.h"
#include "toolkit/ui/theme/icons.h"
#include "toolkit/ui/theme/style_sheet.h"
#include "toolkit/ui/theme/theme_manager.h"

// Leaves out "/" as well as "/dev".
QStringList DevGate::routeNames() {
    QStringList names = AppRoutes::routes().names();
    names.removeAll(QStringLiteral("/dev"));
    names.removeAll(QStringLiteral("/"));
    // By character code, as the names are plain ASCII.
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.compare(b) < 0; });
    return names;
}

// "/admin-upload-screen" loses its slash, becomes "admin upload screen", then "admin upload" once
// "screen" is removed and the ends are trimmed, and finally "Admin Upload". Slashes and "screen"
// go wherever they stand in the name, so two routes can end up with the same title; the subtitle
// still tells them apart.
QString DevGate::_formatRouteName(const QString& routeName) {
    QString text = routeName;
    text.remove(u'/');
    text.replace(u'-', u' ');
    text.remove(QStringLiteral("screen"));
    QStringList words = text.trimmed().split(u' ');
    for (QString& word : words) {
        // Two spaces in a row, as left by "screen" in the middle of a name, give an empty word,
        // which has no first character to change.
        if (!word.isEmpty()) word[0] = word[0].toUpper();
    }
    return words.join(u' ');
}

DevGate::DevGate(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("DevGate"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel(QStringLiteral("Dev Screen Navigator"), this);
    title->setObjectName(QStringLiteral("pageTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setContentsMargins(16, 16, 16, 16);
    kv::applyTextStyle(title, kv::TextRole::titleLarge);
    layout->addWidget(title);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget(scroll);
    auto* cards = new QVBoxLayout(list);
    cards->setContentsMargins(16, 8, 16, 16);
    cards->setSpacing(8);
    for (const QString& name : routeNames()) {
        auto* card = new DevRouteCard(name, list);
        connect(card, &DevRouteCard::tapped, this, [this](const QString& route) {
            // Looked up at the tap and not at construction, when the gate may not yet be placed
            // under a navigator; without one the tap does nothing.
            if (kv::Navigator* navigator = kv::Navigator::of(this))
                kv::detach(QStringLiteral("dev push"), navigator->pushNamed(route));
        });
        cards->addWidget(card);
    }
    // Takes up the spare height, so that a short list stays at the top.
    cards->addStretch();
    scroll->setWidget(list);
    layout->addWidget(scroll, 1);
}

// The title is made from the member, as the parameter has been moved from by then. This relies on
// routeName_ being declared before title_.
DevRouteCard::DevRouteCard(QString routeName, QWidget* parent)
    : QWidget(parent),
      routeName_(std::move(routeName)),
      title_(DevGate::_formatRouteName(routeName_)) {
    setObjectName(QStringLiteral("devRouteCard"));
    setFixedHeight(72);
    setCursor(Qt::PointingHandCursor);
}

QString DevRouteCard::subtitle() const {
    return QStringLiteral("%1 (Pushes onto stack)").arg(routeName_);
}

void DevRouteCard::paintEvent(QPaintEvent*) {
    const kv::Theme& theme = kv::currentTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    // Half a pixel is taken off each side, so a card of 320 by 72 fills 319 by 71 and its smoothed
    // edge stays inside the widget.
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.fillPath(card, theme.color(kv::ColorRole::card));
    const QColor primary = theme.color(kv::ColorRole::primary);
    kv::paintIcon(painter, QRectF(16, height() / 2.0 - 12, 24, 24), QStringLiteral("navigate_next"),
                  primary);
    kv::paintIcon(painter, QRectF(width() - 40, height() / 2.0 - 12, 24, 24),
                  QStringLiteral("code"), theme.color(kv::ColorRole::onSurfaceVariant));
    // Leaves 56 pixels on each side: 16 of margin, 24 of icon and 16 of gap. At a width of 320 the
    // text runs from 56 to 264 and the right icon starts at 280. Title and subtitle share this
    // box, one at its top and one at its bottom.
    const QRect text(56, 12, width() - 112, height() - 24);
    painter.setFont(theme.textStyle(kv::TextRole::titleMedium).font());
    painter.setPen(theme.color(kv::ColorRole::onSurface));
    painter.drawText(text, Qt::AlignTop | Qt::AlignLeft | Qt::TextSingleLine, title_);
    painter.setFont(theme.textStyle(kv::TextRole::bodySmall).font());
    painter.setPen(theme.color(kv::ColorRole::onSurfaceVariant));
    painter.drawText(text, Qt::AlignBottom | Qt::AlignLeft | Qt::TextSingleLine, subtitle());
}

void DevRouteCard::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing outside the card cancels the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit tapped(routeName_);
}
