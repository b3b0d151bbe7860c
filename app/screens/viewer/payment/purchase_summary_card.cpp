/*
 * Builds the summary card once from texts that are already formatted, and works out one figure
 * itself: the total, parsed back from the subtotal and discount texts. Each price row goes through
 * one helper that keeps its value label, so the accessors read what the card really displays.
 * Nothing is updated after construction, so a changed price needs a new card.
 */
#include "app/screens/viewer/payment/purchase_summary_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <cmath>

#include "app/screens/viewer/payment/payment_parts.h"
#include "app/utils/media_utils.h"
#include "app/widgets/custom_image_widget.h"
#include "toolkit/ui/theme/style_sheet.h"
#include "toolkit/ui/theme/theme_manager.h"

using kv::ColorRef;
using kv::ColorRole;
using kv::TextRole;

namespace {

// Everything except digits and dots is dropped before parsing, so "KES 1,500.50" reads as 1500.5.
// The sign goes too, which makes "-25" and "25" the same amount. Text with no digits, or with two
// dots such as "1.500.50", fails to parse and counts as 0.
double readAmount(const QString& text) {
    static const QRegularExpression notNumber(QStringLiteral("[^0-9.]"));
    QString digits = text;
    digits.remove(notNumber);
    bool ok = false;
    const double value = digits.toDouble(&ok);
    return ok ? value : 0.0;
}

}  // namespace

PurchaseSummaryCard::PurchaseSummaryCard(Options options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new RoundedBox(ColorRole::card, ColorRef(ColorRole::outline, 0.5), 12, this);
    outer->addWidget(card);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    column->addWidget(PaymentParts::text(QStringLiteral("Purchase Summary"), TextRole::titleMedium,
                                         card, std::nullopt, true));

    auto* item = new QHBoxLayout();
    item->setSpacing(16);
    CustomImageWidget::Options image;
    // Only the path of a non-subscription item goes through fullImagePath(); a subscription's path
    // reaches the image widget untouched.
    image.source = options_.isSubscription ? options_.imagePath
                                           : MediaUtils::fullImagePath(options_.imagePath);
    image.width = 80;
    image.height = 120;
    image.fit = kv::ImageFit::cover;
    image.alignment = Qt::AlignTop | Qt::AlignHCenter;
    image.store = options_.imageStore;
    image.cornerRadius = 8;
    auto* picture = new CustomImageWidget(image, card);
    picture->setFixedSize(80, 120);
    item->addWidget(picture, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(8);
    QLabel* title = PaymentParts::text(options_.title, TextRole::titleMedium, card);
    title->setWordWrap(true);
    // Caps the title at two lines of its own font plus 2 pixels of slack. The picture beside it is
    // 120 high, and a long wrapped title would otherwise stretch the row.
    title->setMaximumHeight(title->fontMetrics().lineSpacing() * 2 + 2);
    texts->addWidget(title);
    chip_ = PaymentParts::pill(
        options_.isSubscription ? QStringLiteral("Subscription") : options_.typeLabel,
        ColorRef(ColorRole::primary, 0.15), ColorRef(ColorRole::primary), card, 12);
    texts->addWidget(chip_, 0, Qt::AlignLeft);
    texts->addStretch(1);
    item->addLayout(texts, 1);
    column->addLayout(item);

    column->addWidget(PaymentParts::divider(card));
    column->addWidget(buildPriceRow(QStringLiteral("Subtotal"), options_.subtotal, false, false));
    // Without a discount there is no row at all, so priceValues() has two entries instead of three
    // and the total is best taken as the last one. The minus sign is added for display only;
    // totalText() gets the plain discount text.
    if (options_.discount)
        column->addWidget(buildPriceRow(QStringLiteral("Discount"),
                                        QStringLiteral("-") + *options_.discount, true, false));
    column->addWidget(PaymentParts::divider(card));
    column->addWidget(buildPriceRow(QStringLiteral("Total"),
                                    totalText(options_.subtotal, options_.discount), false, true));
}

QWidget* PurchaseSummaryCard::buildPriceRow(const QString& label, const QString& value,
                                            bool isDiscount, bool isTotal) {
    auto* rowWidget = new QWidget(this);
    auto* row = new QHBoxLayout(rowWidget);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(PaymentParts::text(label, isTotal ? TextRole::titleMedium : TextRole::bodyMedium,
                                      rowWidget, std::nullopt, isTotal),
                   1);
    // The total is set apart by weight and size, 700 at 18 against 500 at 14, and by its colour
    // below. An ordinary row gets neither colour role and keeps the label's own.
    QLabel* amount = PaymentParts::data(value, isTotal ? 700 : 500, isTotal ? 18 : 14, rowWidget);
    if (isDiscount) kv::setTextColorRole(amount, ColorRole::error);
    if (isTotal) kv::setTextColorRole(amount, ColorRole::primary);
    row->addWidget(amount);
    // Labels are appended in the order the rows are built, which gives priceValues() its
    // top-to-bottom order. The pointers do not own the labels.
    values_.append(amount);
    return rowWidget;
}

QString PurchaseSummaryCard::totalText(const QString& subtotal,
                                       const std::optional<QString>& discount) {
    // With "100" and "25" this is 100 - 25 = 75, shown as "KES 75". A missing discount takes away
    // nothing.
    const double total = readAmount(subtotal) - (discount ? readAmount(*discount) : 0.0);
    // Zero decimals means rounding, not cutting: 99.60 is shown as "KES 100".
    return QStringLiteral("KES ") + QString::number(total, 'f', 0);
}

QString PurchaseSummaryCard::chipText() const {
    return chip_->text();
}

QStringList PurchaseSummaryCard::priceValues() const {
    QStringList out;
    for (const QLabel* value : values_) out.append(value->text());
    return out;
}
