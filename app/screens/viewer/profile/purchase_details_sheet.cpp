/*
 * Shows one purchase as a receipt of label and value pairs, opened as a bottom sheet through
 * open(). The constructor fills the grid once from the purchase and title it is given, and nothing
 * updates it afterwards. Each pair is two QLabels under fixed object names, and value() and
 * labels() read the texts back by searching for those names. Both buttons leave by popping the
 * navigator without a result.
 */
#include "app/screens/viewer/profile/purchase_details_sheet.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/screens/viewer/profile/profile_formats.h"
#include "app/utils/string_casing.h"
#include "platform/async/async.h"
#include "toolkit/ui/controls/button.h"
#include "toolkit/ui/navigation/navigator.h"
#include "toolkit/ui/overlays/bottom_sheet_route.h"
#include "toolkit/ui/theme/style_sheet.h"

namespace {

// The label column takes this share of the sheet's width; the value the rest.
constexpr int kLabelShare = 30;

}  // namespace

PurchaseDetailsSheet::PurchaseDetailsSheet(Purchases purchase, QString contentTitle,
                                           QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("purchaseDetailsSheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 4, 24, 20);
    column->setSpacing(0);
    auto* heading = new QLabel(QStringLiteral("Purchase Receipt"), this);
    kv::applyTextStyle(heading, kv::TextRole::titleLarge);
    QFont bold = heading->font();
    bold.setWeight(QFont::Bold);
    heading->setFont(bold);
    column->addWidget(heading);
    column->addSpacing(16);
    // The grid is filled through addDetailRow, so rows_ has to be set before the first call below.
    rows_ = new QGridLayout();
    rows_->setHorizontalSpacing(12);
    rows_->setVerticalSpacing(12);
    // The label column is 30 % of the width, the values the rest, however long a label is.
    rows_->setColumnStretch(0, kLabelShare);
    rows_->setColumnStretch(1, 100 - kLabelShare);
    column->addLayout(rows_);
    addDetailRow(QStringLiteral("Content"), toTitleCase(contentTitle));
    addDetailRow(QStringLiteral("Amount"), profile::amountText(purchase.amount));
    // A purchase without receipt data shows a dash, so the row is present for every purchase.
    addDetailRow(QStringLiteral("Transaction ID"),
                 purchase.receiptData.value_or(QStringLiteral("—")));
    addDetailRow(QStringLiteral("Date"), profile::dateText(purchase.purchaseDate));
    // This row and the status below are fixed texts, not read from the purchase.
    addDetailRow(QStringLiteral("Payment Method"), QStringLiteral("M-Pesa"));
    addDetailRow(QStringLiteral("Status"), QStringLiteral("Completed"));
    column->addSpacing(24);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(12);
    close_ = new kv::Button(QStringLiteral("Close"), kv::ButtonVariant::outlined, this);
    download_ = new kv::Button(QStringLiteral("Download Receipt"), kv::ButtonVariant::filled, this);
    for (QPushButton* button : {close_, download_}) {
        button->setMinimumHeight(44);
        buttons->addWidget(button, 1);
        connect(button, &QPushButton::clicked, this, [this] {
            if (kv::Navigator* navigator = kv::Navigator::of(this)) navigator->pop();
        });
    }
    column->addLayout(buttons);
}

void PurchaseDetailsSheet::addDetailRow(const QString& label, const QString& value) {
    // The row comes from the cells already filled: the first call finds 0 and uses row 0, the
    // second finds 2 and uses row 1. Adding a single cell or a spanning widget to this grid would
    // upset the count.
    const int at = rows_->count() / 2;  // two cells a row
    auto* name = new QLabel(label, this);
    name->setObjectName(QStringLiteral("detailLabel"));
    kv::applyTextStyle(name, kv::TextRole::bodyMedium);
    kv::setTextColorRole(name, kv::ColorRole::onSurfaceVariant);
    name->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    name->setWordWrap(true);
    // Ignored drops the text's own width from the layout, here and on the value, so the stretch
    // factors alone divide the space. In a 448 px wide sheet, 400 remain inside the margins and
    // 388 after the gap, giving about 116 for the label and 272 for the value.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* text = new QLabel(value, this);
    text->setObjectName(QStringLiteral("detailValue"));
    kv::applyTextStyle(text, kv::TextRole::bodyMedium);
    QFont font = text->font();
    font.setWeight(QFont::DemiBold);
    text->setFont(font);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    rows_->addWidget(name, at, 0, Qt::AlignTop);
    rows_->addWidget(text, at, 1, Qt::AlignTop);
}

QStringList PurchaseDetailsSheet::labels() const {
    QStringList out;
    for (const QLabel* label : findChildren<QLabel*>(QStringLiteral("detailLabel")))
        out.append(label->text());
    return out;
}

// Pairs names and values by index, which holds because addDetailRow creates one of each per call
// and findChildren returns them in that order. A dash is therefore a real value, while an unknown
// label gives an empty text.
QString PurchaseDetailsSheet::value(const QString& label) const {
    const QList<QLabel*> names = findChildren<QLabel*>(QStringLiteral("detailLabel"));
    const QList<QLabel*> values = findChildren<QLabel*>(QStringLiteral("detailValue"));
    for (qsizetype i = 0; i < names.size() && i < values.size(); ++i)
        if (names[i]->text() == label) return values[i]->text();
    return QString();
}

void PurchaseDetailsSheet::open(QWidget* context, const Purchases& purchase,
                                const QString& contentTitle) {
    kv::BottomSheetOptions options;
    options.showDragHandle = true;
    options.maxHeightFactor = 0.9;
    kv::openBottomSheet<PurchaseDetailsSheet>(QStringLiteral("purchase receipt"), context, options,
                                              purchase, contentTitle);
}
