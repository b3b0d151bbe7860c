/*
 * Lays out the upload sheet and paints its option tiles by hand. The constructor places the
 * handle, the heading and the subtitle, then turns a table of options into OptionTile buttons,
 * which read the current theme at each repaint. A click goes from the tile's clicked signal to a
 * lambda that pops the navigator and then calls the option's function. The handle is an empty
 * child that only reserves space; the sheet's own paintEvent draws the bar where that child lies.
 */
#include "app/screens/admin/upload/upload_action_sheet_widget.h"

#include <QAbstractButton>
#include <QFocusEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include "toolkit/ui/controls/keyboard_focus.h"
#include "toolkit/ui/navigation/navigator.h"
#include "toolkit/ui/theme/icons.h"
#include "toolkit/ui/theme/style_sheet.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace {

// Leaves 12 pixels above and below the 64-pixel icon square, the same as its inset from the left
// edge.
constexpr int kTileHeight = 88;

// One option: an icon in a 64-pixel square, the title over a one-line description, and a
// forward arrow at the end.
class OptionTile : public QAbstractButton {
public:
    OptionTile(QString icon, QString title, QString description, QWidget* parent)
        : QAbstractButton(parent),
          icon_(std::move(icon)),
          title_(std::move(title)),
          description_(std::move(description)) {
        // paintEvent draws title_ and not the button's text; setting the text as well lets code
        // that reads text() find the title.
        setText(title_);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        // Makes Qt repaint the tile when the pointer enters or leaves, which the underMouse() test
        // in paintEvent relies on.
        setAttribute(Qt::WA_Hover);
        setFixedHeight(kTileHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const kv::Theme& theme = kv::currentTheme();
        // The half-pixel inset centres the 1-pixel outline on whole pixels, so it stays sharp and
        // is not clipped at the widget's edge.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(box, 16, 16);
        QColor fill = theme.color(kv::ColorRole::card);
        // darker() divides the brightness by factor/100. A factor of 80 therefore lightens the
        // card by 1.25 in a dark theme, while 104 darkens it slightly in a light one.
        if (underMouse() || keyboardFocus_) fill = fill.darker(theme.isDark() ? 80 : 104);
        painter.fillPath(path, fill);
        painter.setPen(QPen(theme.color(kv::ColorRole::divider), 1));
        painter.drawPath(path);

        const QRectF square(12, (height() - 64) / 2.0, 64, 64);
        QPainterPath tile;
        tile.addRoundedRect(square, 14, 14);
        QColor tint = theme.color(kv::ColorRole::primary);
        tint.setAlphaF(0.14);
        painter.fillPath(tile, tint);
        // Insetting the 64-pixel square by 16 on each side leaves a 32-pixel icon.
        kv::paintIcon(painter, square.adjusted(16, 16, -16, -16), icon_,
                      theme.color(kv::ColorRole::primary));

        // The text gets what lies between the square and the arrow. In a tile 400 wide it starts
        // at 12 + 64 + 16 = 92, the arrow starts at 364, and 364 - 8 - 92 leaves 264 pixels.
        const qreal textLeft = square.right() + 16;
        const QRectF arrow(width() - 36, (height() - 24) / 2.0, 24, 24);
        const qreal textWidth = arrow.left() - 8 - textLeft;
        QFont titleFont = theme.textStyle(kv::TextRole::titleMedium).font();
        titleFont.setWeight(QFont::DemiBold);
        const QFont bodyFont = theme.textStyle(kv::TextRole::bodySmall).font();
        const QFontMetricsF titleMetrics(titleFont);
        const QFontMetricsF bodyMetrics(bodyFont);
        // Centres the two lines and the 4-pixel gap between them as one block. With line heights
        // of 20 and 16 in the 88-pixel tile, the title starts at 24.
        const qreal top = (height() - titleMetrics.height() - 4 - bodyMetrics.height()) / 2;
        painter.setFont(titleFont);
        painter.setPen(theme.color(kv::ColorRole::onSurface));
        painter.drawText(QRectF(textLeft, top, textWidth, titleMetrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         titleMetrics.elidedText(title_, Qt::ElideRight, textWidth));
        painter.setFont(bodyFont);
        painter.setPen(theme.color(kv::ColorRole::onSurfaceVariant));
        painter.drawText(
            QRectF(textLeft, top + titleMetrics.height() + 4, textWidth, bodyMetrics.height()),
            Qt::AlignLeft | Qt::AlignVCenter,
            bodyMetrics.elidedText(description_, Qt::ElideRight, textWidth));
        kv::paintIcon(painter, arrow, QStringLiteral("arrow_forward_ios"),
                      theme.color(kv::ColorRole::onSurfaceVariant));
    }

    // Records whether the focus came from the keyboard, so that focus by a mouse click does not
    // leave the tile highlighted. The base handler schedules the repaint that shows the change.
    void focusInEvent(QFocusEvent* event) override {
        keyboardFocus_ = kv::isKeyboardFocus(event->reason());
        QAbstractButton::focusInEvent(event);
    }
    void focusOutEvent(QFocusEvent* event) override {
        keyboardFocus_ = false;
        QAbstractButton::focusOutEvent(event);
    }

private:
    bool keyboardFocus_ = false;
    QString icon_;
    QString title_;
    QString description_;
};

}  // namespace

UploadActionSheetWidget::UploadActionSheetWidget(std::function<void()> onUploadMovie,
                                                 std::function<void()> onCreateSeries,
                                                 std::function<void()> onCreateCollection,
                                                 QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("uploadActionSheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 12, 20, 24);
    column->setSpacing(12);
    // Keeps the sheet's minimum size at the layout's own minimum, so the tiles are not squeezed
    // together.
    column->setSizeConstraint(QLayout::SetMinimumSize);

    // paintEvent looks this child up by its object name and draws at its geometry; renaming it in
    // one place only would lose the bar.
    auto* handle = new QWidget(this);
    handle->setObjectName(QStringLiteral("sheetHandle"));
    handle->setFixedSize(48, 4);
    column->addWidget(handle, 0, Qt::AlignHCenter);
    column->addSpacing(8);

    auto* heading = new QLabel(QStringLiteral("Upload New Content"), this);
    kv::applyTextStyle(heading, kv::TextRole::titleLarge);
    QFont bold = heading->font();
    bold.setWeight(QFont::Bold);
    heading->setFont(bold);
    column->addWidget(heading);
    auto* subtitle =
        new QLabel(QStringLiteral("Choose the type of content you want to upload"), this);
    kv::applyTextStyle(subtitle, kv::TextRole::bodyMedium);
    kv::setTextColorRole(subtitle, kv::ColorRole::onSurfaceVariant);
    subtitle->setWordWrap(true);
    column->addWidget(subtitle);
    column->addSpacing(8);

    // The table lives only as long as the constructor, and its entries are const, so each
    // connection below copies its callback out of it.
    const struct {
        const char* name;
        const char* icon;
        const char* title;
        const char* description;
        std::function<void()> callback;
    } options[] = {
        {"uploadMovieOption", "movie", "Upload Movie", "Single movie file with poster and details",
         std::move(onUploadMovie)},
        {"createSeriesOption", "tv", "Create Series",
         "Multi-episode series with seasons and episodes", std::move(onCreateSeries)},
        {"createCollectionOption", "library_music", "Create Collection",
         "Bundle multiple movies into a discounted package", std::move(onCreateCollection)},
    };
    for (const auto& option : options) {
        auto* tile =
            new OptionTile(QString::fromLatin1(option.icon), QString::fromLatin1(option.title),
                           QString::fromLatin1(option.description), this);
        tile->setObjectName(QString::fromLatin1(option.name));
        connect(tile, &QAbstractButton::clicked, this, [this, callback = option.callback] {
            // The sheet's route goes first; the callback then acts on the route beneath.
            if (kv::Navigator* navigator = kv::Navigator::of(this)) navigator->pop();
            if (callback) callback();
        });
        column->addWidget(tile);
    }
}

// Paints on the sheet and not on the handle, whose geometry is already in the sheet's coordinates.
// The corner radius of 2 is half the bar's height of 4, which gives it round ends.
void UploadActionSheetWidget::paintEvent(QPaintEvent*) {
    // The handle bar; the sheet's surface is the route's.
    if (auto* handle = findChild<QWidget*>(QStringLiteral("sheetHandle"))) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor colour = kv::currentTheme().color(kv::ColorRole::onSurfaceVariant);
        colour.setAlphaF(0.4);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawRoundedRect(QRectF(handle->geometry()), 2, 2);
    }
}
