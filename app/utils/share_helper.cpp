/*
 * Shows a modal bottom sheet for sharing a title and acts on the tile that was picked. A tile pops
 * the sheet with its ShareTarget as an int; showShareSheet awaits that value and, for the copy
 * target alone, puts the link on the clipboard and shows a snack bar. Link and heading are worked
 * out before the wait, so nothing after it reads the title.
 */
#include "app/utils/share_helper.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>
#include <optional>

#include "app/models/posters/base_poster_model.h"
#include "app/utils/string_casing.h"
#include "toolkit/ui/messenger/messenger.h"
#include "toolkit/ui/navigation/navigator.h"
#include "toolkit/ui/overlays/bottom_sheet_route.h"
#include "toolkit/ui/theme/icons.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace {

enum class ShareTarget { copyLink, whatsApp, facebook, telegram, more };

// One tile: a round 56 px area with a 28 px icon, the label under it.
class ShareOption : public QWidget {
public:
    ShareOption(QString icon, const QString& label, std::optional<QColor> colour,
                std::function<void()> action)
        : icon_(std::move(icon)), colour_(colour), action_(std::move(action)) {
        setObjectName(label);
        setCursor(Qt::PointingHandCursor);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        // The circle is painted by paintEvent and is no child widget, so this gap reserves its
        // height above the label.
        layout->addSpacing(kCircle);
        auto* text = new QLabel(label, this);
        text->setAlignment(Qt::AlignHCenter);
        layout->addWidget(text);
        setMinimumWidth(kCircle);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A long label can make the tile wider than the circle, so the circle is centred on the
        // actual width.
        const QRectF circle((width() - kCircle) / 2.0, 0, kCircle, kCircle);
        const auto& theme = kv::ThemeManager::instance().current();
        QColor fill = colour_ ? *colour_ : theme.color(kv::ColorRole::outlineVariant);
        // A tile with its own colour gets it at 10 percent behind the icon and at full strength
        // for the icon; the others use theme colours, looked up again on each paint.
        if (colour_) fill.setAlphaF(0.1);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(circle);
        const QColor tint = colour_ ? *colour_ : theme.color(kv::ColorRole::onSurface);
        kv::paintIcon(
            painter,
            QRectF(circle.center() - QPointF(kIcon / 2.0, kIcon / 2.0), QSizeF(kIcon, kIcon)),
            icon_, tint);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // A release outside the tile does nothing, so a press can be called off by dragging away.
        // The action closes the sheet that holds this tile, so it stays the last step.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            action_();
    }

private:
    static constexpr int kCircle = 56;
    static constexpr int kIcon = 28;
    QString icon_;
    std::optional<QColor> colour_;
    std::function<void()> action_;
};

class ShareSheet : public QWidget {
public:
    ShareSheet(const QString& heading, const QString& title) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 8, 24, 24);
        auto* head = new QLabel(heading, this);
        head->setObjectName(QStringLiteral("heading"));
        QFont bold = head->font();
        bold.setBold(true);
        bold.setPointSizeF(bold.pointSizeF() * 1.3);
        head->setFont(bold);
        auto* name = new QLabel(title, this);
        name->setObjectName(QStringLiteral("title"));
        layout->addWidget(head);
        layout->addWidget(name);
        layout->addSpacing(16);

        auto* row = new QWidget;
        auto* tiles = new QHBoxLayout(row);
        tiles->setContentsMargins(0, 0, 0, 0);
        tiles->setSpacing(32);
        struct Tile {
            const char* icon;
            const char* label;
            std::optional<QColor> colour;
            ShareTarget target;
        };
        const Tile list[] = {
            {"link", "Copy Link", std::nullopt, ShareTarget::copyLink},
            {"chat", "WhatsApp", QColor(0x25, 0xD3, 0x66), ShareTarget::whatsApp},
            {"facebook", "Facebook", QColor(0x18, 0x77, 0xF2), ShareTarget::facebook},
            {"send", "Telegram", QColor(0x29, 0xB6, 0xF6), ShareTarget::telegram},
            {"more_horiz", "More", std::nullopt, ShareTarget::more}};
        for (const Tile& tile : list) {
            const int value = static_cast<int>(tile.target);
            // The callback keeps the plain int, not the loop's tile, which is gone by the time of
            // a click. The sheet it captures is an ancestor of the tiles and outlives them.
            tiles->addWidget(new ShareOption(
                QString::fromLatin1(tile.icon), QString::fromLatin1(tile.label), tile.colour,
                [this, value] { kv::Navigator::of(this)->pop(value); }));
        }
        // Takes up the spare width, so the tiles stay together at the left on a wide sheet.
        tiles->addStretch();
        auto* scroller = new QScrollArea(this);
        scroller->setFrameShape(QFrame::NoFrame);
        scroller->setWidgetResizable(true);
        scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The row was made without a parent; the scroll area takes ownership of it here.
        scroller->setWidget(row);
        // With the vertical bar switched off, the area itself has to be tall enough for the tiles.
        // The hint is read after they were added, or it would not count them.
        scroller->setMinimumHeight(row->sizeHint().height() + 4);
        layout->addWidget(scroller);
    }
};

}  // namespace

QString ShareHelper::shareLink(const BasePosterModel& title) {
    // Encoding keeps the id in one path segment: "a/b" becomes "a%2Fb". Both values go in through
    // a single arg() call, so a "%" followed by digits in the encoded id is not taken for a place
    // marker.
    return QStringLiteral("korvane://title/%1/%2")
        .arg(QString(enumName(title.category)),
             QString::fromLatin1(QUrl::toPercentEncoding(title.id)));
}

QString ShareHelper::heading(const BasePosterModel& title) {
    return QStringLiteral("Share ") + toTitleCase(QString(enumName(title.category)));
}

QCoro::Task<void> ShareHelper::showShareSheet(QWidget* context, const BasePosterModel& title) {
    // Becomes null if the widget is destroyed while the sheet is open.
    QPointer<QWidget> screen(context);
    // Copies: the record may be gone by the time the sheet closes.
    const QString link = shareLink(title);
    kv::ScreenBuilder builder = [head = heading(title),
                                 name = title.title](const kv::RouteSettings&) {
        return std::unique_ptr<QWidget>(std::make_unique<ShareSheet>(head, name));
    };
    kv::BottomSheetOptions options;
    options.showDragHandle = true;
    options.style.topRadius = 20;
    auto shown = kv::showModalBottomSheet(context, std::move(builder), options);
    const QVariant chosen = co_await std::move(shown);
    // The sheet is closed by now; only "Copy Link" acts.
    if (!chosen.isValid() || chosen.toInt() != static_cast<int>(ShareTarget::copyLink)) co_return;
    // Copying does not need the screen, so it comes before the check; only the snack bar is
    // skipped when the screen is gone.
    QGuiApplication::clipboard()->setText(link);
    if (!screen) co_return;
    if (auto* messenger = kv::Messenger::of(screen)) {
        kv::SnackBar bar;
        bar.message = QStringLiteral("Link copied to clipboard");
        bar.duration = std::chrono::seconds(4);
        messenger->showSnackBar(bar, screen);
    }
}
