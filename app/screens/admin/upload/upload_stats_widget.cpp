/*
 * Builds the statistics panel once, in the constructor, from the map it is given: a heading, then
 * a grid of cards whose figures are turned into text before the cards are made. Each card carries
 * its figure key as object name, and the getters read the shown text back from the labels, not
 * from the map. The cards paint their own background, and the value label picks its font size anew
 * whenever its width changes.
 */
#include "app/screens/admin/upload/upload_stats_widget.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "app/screens/admin/upload/upload_figures.h"
#include "toolkit/ui/controls/icon_view.h"
#include "toolkit/ui/theme/style_sheet.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace {

// A figure in large bold type that steps its size down until it fits its width.
class FigureLabel : public QLabel {
public:
    FigureLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
        // A plain QLabel asks for the width of its text, which would keep the card from getting
        // narrower. With the width hint ignored the layout decides, and fit() adapts the font.
        setMinimumWidth(1);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    void setBaseFont(const QFont& font) {
        base_ = font;
        fit();
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        fit();
    }

private:
    // Starts from base_ each time, not from the current font, so a card that widens again gets its
    // larger figures back. A base of 24 whose text first fits at 18 steps 24, 23 and so on to 18;
    // at 14 the loop stops even if the text is still too wide. A width of 0 keeps the base size.
    void fit() {
        QFont font = base_;
        const int available = contentsRect().width();
        while (available > 0 && font.pixelSize() > 14 &&
               QFontMetrics(font).horizontalAdvance(text()) > available)
            font.setPixelSize(font.pixelSize() - 1);
        // Setting a font invalidates the layout, and this runs during a resize, so an unchanged
        // font is not set again.
        if (font != this->font()) setFont(font);
    }

    QFont base_;
};

// One figure: an icon, the value in large bold figures, its label below.
class StatCard : public QWidget {
public:
    StatCard(const QString& icon, std::optional<QColor> colour, const QString& value,
             const QString& label, QWidget* parent)
        : QWidget(parent) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(14, 12, 14, 12);
        column->setSpacing(4);
        auto* iconView = new kv::IconView(
            icon,
            colour ? kv::ColorRef::fixed(*colour, *colour) : kv::ColorRef(kv::ColorRole::primary),
            24, this);
        column->addWidget(iconView);
        auto* valueLabel = new FigureLabel(value, this);
        valueLabel->setObjectName(QStringLiteral("statValue"));
        kv::applyTextStyle(valueLabel, kv::TextRole::headlineSmall);
        QFont bold = valueLabel->font();
        bold.setWeight(QFont::Bold);
        // A font sized in points reports a pixel size of -1, which fit() could not step down.
        if (bold.pixelSize() <= 0) bold.setPixelSize(24);
        valueLabel->setBaseFont(bold);
        column->addWidget(valueLabel);
        auto* labelLabel = new QLabel(label, this);
        kv::applyTextStyle(labelLabel, kv::TextRole::bodySmall);
        kv::setTextColorRole(labelLabel, kv::ColorRole::onSurfaceVariant);
        column->addWidget(labelLabel);
        column->addStretch(1);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const kv::Theme& theme = kv::currentTheme();
        QPainterPath path;
        // The 1-pixel pen is centred on the path, so half a pixel of inset keeps the border inside
        // the widget: at a width of 200 the path runs from 0.5 to 199.5 and the stroke from 0 to
        // 200.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        painter.fillPath(path, theme.color(kv::ColorRole::card));
        painter.setPen(QPen(theme.color(kv::ColorRole::divider), 1));
        painter.drawPath(path);
    }
};

qint64 figure(const QVariantMap& stats, const QString& key) {
    return stats.value(key, qint64(0)).toLongLong();
}

}  // namespace

UploadStatsWidget::UploadStatsWidget(const QVariantMap& stats, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("uploadStats"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(12);
    heading_ = new QLabel(
        stats.value(UploadFigures::kCategory).toString() + QStringLiteral(" Overview"), this);
    heading_->setObjectName(QStringLiteral("statsHeading"));
    kv::applyTextStyle(heading_, kv::TextRole::titleLarge);
    QFont bold = heading_->font();
    bold.setWeight(QFont::Bold);
    heading_->setFont(bold);
    column->addWidget(heading_);

    auto* grid = new QGridLayout();
    grid->setSpacing(12);
    const QColor green(0xFF4CAF50);
    const struct {
        const QString& key;
        const char* icon;
        std::optional<QColor> colour;
        QString value;
        const char* label;
    } cards[] = {
        {UploadFigures::kTotalUploads, "cloud_upload", std::nullopt,
         QString::number(figure(stats, UploadFigures::kTotalUploads)), "Total Uploads"},
        {UploadFigures::kPublished, "check_circle", green,
         QString::number(figure(stats, UploadFigures::kPublished)), "Published"},
        {UploadFigures::kTotalViews, "visibility", std::nullopt,
         UploadFigures::compactCount(figure(stats, UploadFigures::kTotalViews)), "Total Views"},
        {UploadFigures::kTotalRevenue, "account_balance_wallet", std::nullopt,
         QStringLiteral("KES ") +
             UploadFigures::compactCount(figure(stats, UploadFigures::kTotalRevenue)),
         "Total Revenue"},
    };
    int slot = 0;
    for (const auto& card : cards) {
        auto* view = new StatCard(QString::fromLatin1(card.icon), card.colour, card.value,
                                  QString::fromLatin1(card.label), this);
        // valueText() finds the card by this name, so it has to stay the figure key.
        view->setObjectName(card.key);
        // Fills row by row: slots 0 and 1 land in row 0, slots 2 and 3 in row 1.
        grid->addWidget(view, slot / 2, slot % 2);
        ++slot;
    }
    column->addLayout(grid);
    column->addStretch(1);
}

QString UploadStatsWidget::heading() const {
    return heading_->text();
}

QString UploadStatsWidget::valueText(const QString& key) const {
    // Two steps, because every card names its value label "statValue"; a search from the panel
    // could return another card's. An unknown key gives an empty string.
    auto* card = findChild<QWidget*>(key);
    auto* value = card ? card->findChild<QLabel*>(QStringLiteral("statValue")) : nullptr;
    return value ? value->text() : QString();
}
