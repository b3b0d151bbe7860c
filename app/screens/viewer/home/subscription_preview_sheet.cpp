/*
 * Builds the premium offer as a modal sheet and leads from it to payment. show() hands the route a
 * factory for the sheet, and the constructor fills one column with the title, benefit rows and two
 * buttons. summaryFor() is the single source of the offer's figures: the subscribe button's label
 * and the payment route's argument both come from it, so the price shown and the price passed on
 * agree. Both buttons pop the sheet through the navigator around it, and subscribing then pushes
 * the payment route on that same navigator.
 */
#include "app/screens/viewer/home/subscription_preview_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include "app/models/ui/premium_plans.h"
#include "platform/async/async.h"
#include "toolkit/ui/controls/button.h"
#include "toolkit/ui/controls/icon_view.h"
#include "toolkit/ui/navigation/navigator.h"
#include "toolkit/ui/overlays/bottom_sheet_route.h"
#include "toolkit/ui/theme/style_sheet.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace {

// Used by the route's style in show() and by the outline in paintEvent(), so both keep the same
// corner.
constexpr qreal kTopRadius = 24;

// The grip at the top; the sheet draws its own, as it paints its own surface.
class DragHandle : public QWidget {
public:
    // The fixed 20 pixels leave 8 above and 8 below the 4 pixel bar that paintEvent() draws.
    explicit DragHandle(QWidget* parent) : QWidget(parent) { setFixedHeight(20); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor color = kv::currentTheme().color(kv::ColorRole::onSurfaceVariant);
        color.setAlphaF(0.4);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        // Centred by hand: in a handle 300 wide the bar runs from x = 130 to x = 170. A radius of
        // 2, half its height, makes the ends fully round.
        painter.drawRoundedRect(QRectF(width() / 2.0 - 20, 8, 40, 4), 2, 2);
    }
};

// Wraps long text, so a label grows in height rather than forcing the sheet wider. The parent owns
// the label.
QLabel* styledLabel(const QString& text, kv::TextRole role, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    kv::applyTextStyle(label, role);
    label->setWordWrap(true);
    return label;
}

}  // namespace

SubscriptionPreviewSheet::SubscriptionPreviewSheet(bool isFlashSale, QWidget* parent)
    : QWidget(parent), isFlashSale_(isFlashSale) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 4, 24, 20);
    column->setSpacing(0);
    column->addWidget(new DragHandle(this));
    column->addSpacing(12);

    QLabel* title = styledLabel(
        isFlashSale ? QStringLiteral("🔥 Flash Sale Offer!") : QStringLiteral("Korvane Premium"),
        kv::TextRole::headlineSmall, this);
    // The font is read back after the text style was applied, so only the weight changes and the
    // role's other font settings stay.
    QFont bold = title->font();
    bold.setWeight(QFont::Bold);
    title->setFont(bold);
    title->setAlignment(Qt::AlignHCenter);
    column->addWidget(title);
    column->addSpacing(8);
    QLabel* line = styledLabel(
        isFlashSale ? QStringLiteral("Act fast! Use this limited time offer to unlock everything.")
                    : QStringLiteral("Choose the ultimate DJ entertainment experience."),
        kv::TextRole::bodyMedium, this);
    kv::setTextColorRole(line, kv::ColorRole::onSurfaceVariant);
    line->setAlignment(Qt::AlignHCenter);
    column->addWidget(line);
    column->addSpacing(20);

    column->addWidget(buildBenefitItem(
        QStringLiteral("all_inclusive"), QStringLiteral("Unlimited Access"),
        QStringLiteral("Watch all movies, series, and collections without individual purchases.")));
    column->addWidget(buildBenefitItem(
        QStringLiteral("speed"), QStringLiteral("Early Releases"),
        QStringLiteral("Be the first to watch new content before everyone else.")));
    column->addWidget(
        buildBenefitItem(QStringLiteral("hd"), QStringLiteral("High Quality"),
                         QStringLiteral("Stream in the best available quality for all content.")));
    column->addWidget(buildBenefitItem(
        QStringLiteral("block"), QStringLiteral("Ad-Free Experience"),
        QStringLiteral("No interruptions while you enjoy your favorite content.")));
    column->addSpacing(16);

    // A flash sale reads "KES 75" (100 less 25), the normal offer "KES 100".
    subscribe_ = new kv::Button(
        QStringLiteral("Subscribe for KES %1/Month").arg(summaryFor(isFlashSale).amount()),
        kv::ButtonVariant::filled, this);
    subscribe_->setMinimumHeight(50);
    column->addWidget(subscribe_);
    column->addSpacing(8);
    later_ = new kv::Button(QStringLiteral("Maybe Later"), kv::ButtonVariant::text, this);
    column->addWidget(later_);

    connect(subscribe_, &QPushButton::clicked, this, [this] { navigateToPayment(); });
    connect(later_, &QPushButton::clicked, this, [this] { close(); });
    // paintEvent() reads the theme's colour on each call, so a repaint is enough to follow a theme
    // change. update() has several overloads, hence the explicit choice of the one without
    // arguments.
    connect(&kv::ThemeManager::instance(), &kv::ThemeManager::themeChanged, this,
            qOverload<>(&QWidget::update));
}

// Returns a row already parented to the sheet; the caller still has to place it in the column.
QWidget* SubscriptionPreviewSheet::buildBenefitItem(const QString& icon, const QString& title,
                                                    const QString& description) {
    auto* item = new QWidget(this);
    auto* row = new QHBoxLayout(item);
    row->setContentsMargins(0, 8, 0, 8);
    row->setSpacing(16);
    // Top alignment keeps the icon beside the heading when the description wraps over several
    // lines.
    row->addWidget(new kv::IconView(icon, kv::ColorRole::primary, 28, item), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    QLabel* heading = styledLabel(title, kv::TextRole::titleMedium, item);
    QFont bold = heading->font();
    bold.setWeight(QFont::Bold);
    heading->setFont(bold);
    texts->addWidget(heading);
    QLabel* body = styledLabel(description, kv::TextRole::bodySmall, item);
    texts->addWidget(body);
    // The stretch of 1 gives the texts all the width the icon leaves. addLayout() also takes
    // ownership of the layout, which was created without a parent.
    row->addLayout(texts, 1);
    return item;
}

// Needs no sheet, so the offer can be worked out before one exists or after it is gone.
PurchaseItemSummary SubscriptionPreviewSheet::summaryFor(bool isFlashSale) {
    PurchaseItemSummary summary;
    summary.itemId =
        QString::fromLatin1(isFlashSale ? PremiumPlans::kFlashSaleId : PremiumPlans::kMonthlyId);
    summary.itemType = MediaItemType::unknownMedia;
    // A plan id without a name gives an empty item name instead of an error.
    summary.itemName = PremiumPlans::nameOf(summary.itemId).value_or(QString());
    summary.imageUrl = isFlashSale ? QStringLiteral("assets/images/premium_flash_sale.webp")
                                   : QStringLiteral("assets/images/premium_sub_monthly.webp");
    // Both offers carry the monthly price; the flash sale is a discount on it (75 paid).
    summary.price = 100;
    summary.discount = isFlashSale ? 25 : 0;
    summary.imageCache = nullptr;
    summary.isSubscription = true;
    return summary;
}

// Static, and it hides QWidget::show(): within this class, the plain name means opening the route,
// not making a widget visible.
void SubscriptionPreviewSheet::show(QWidget* context, bool isFlashSale) {
    kv::BottomSheetOptions options;
    options.maxHeightFactor = 1.0;
    // The sheet paints its own rounded surface; a second one from the route would lie behind it.
    options.paintSurface = false;
    options.style.topRadius = kTopRadius;
    kv::detach(QStringLiteral("subscription sheet"),
               kv::showModalBottomSheet(
                   context,
                   [isFlashSale](const kv::RouteSettings&) {
                       // Created without a parent and returned as a unique_ptr, so ownership
                       // passes to the route. The flag is captured by value, which keeps the
                       // factory free of references to show()'s locals.
                       return std::unique_ptr<QWidget>(
                           std::make_unique<SubscriptionPreviewSheet>(isFlashSale));
                   },
                   options));
}

// Hides the non-virtual QWidget::close(), so the "Maybe Later" handler pops the route instead of
// just closing the widget. Without a navigator around the sheet it does nothing.
void SubscriptionPreviewSheet::close() {
    if (kv::Navigator* navigator = kv::Navigator::of(this)) navigator->pop();
}

void SubscriptionPreviewSheet::navigateToPayment() {
    // Popping removes this sheet: take what the push needs first.
    QPointer<kv::Navigator> navigator(kv::Navigator::of(this));
    // Read from the member now, because after the pop no member may be touched.
    const PurchaseItemSummary summary = summaryFor(isFlashSale_);
    if (!navigator) return;
    navigator->pop();
    // The pop may take the navigator with it; the QPointer then turns null and the push is
    // skipped.
    if (!navigator) return;
    kv::detach(
        QStringLiteral("payment route"),
        navigator->pushNamed(QStringLiteral("/payment-screen"), QVariant::fromValue(summary)));
}

void SubscriptionPreviewSheet::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = rect();
    QPainterPath path;
    // Runs clockwise from the bottom left. At a width of 400 the left edge rises to y = 24, curves
    // to x = 24 on the top edge, goes straight to x = 376 and curves down to y = 24 on the right.
    // The bottom corners stay square.
    path.moveTo(area.left(), area.bottom());
    path.lineTo(area.left(), area.top() + kTopRadius);
    path.quadTo(area.topLeft(), QPointF(area.left() + kTopRadius, area.top()));
    path.lineTo(area.right() - kTopRadius, area.top());
    path.quadTo(area.topRight(), QPointF(area.right(), area.top() + kTopRadius));
    path.lineTo(area.bottomRight());
    path.closeSubpath();
    painter.fillPath(path, kv::currentTheme().color(kv::ColorRole::surface));
}
