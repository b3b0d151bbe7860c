/*
 * Builds the label-and-value rows shared by the kinds of title and lays a list of such rows out as
 * a two-column themed box.
 */
#include "app/widgets/details/info_rows.h"

#include <QGridLayout>
#include <QLabel>

#include "app/models/enum_parser.h"
#include "app/utils/string_casing.h"
#include "toolkit/ui/theme/style_sheet.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace InfoRows {

// A price of 250 gives a last row of "Ksh. 250", and a price of 0 still gives "Ksh. 0"; only
// premium status removes the row.
QList<InfoRow> common(VideoQuality quality, ContentRating rating, qint64 price, bool premiumUser) {
    QList<InfoRow> rows{
        {QStringLiteral("Resolution"), displayLabel(quality)},
        {QStringLiteral("Age Rating"), toTitleCase(QString(enumName(rating)))},
    };
    if (!premiumUser) rows.append({QStringLiteral("Price"), QStringLiteral("Ksh. %1").arg(price)});
    return rows;
}

QWidget* box(const QList<InfoRow>& rows, QWidget* parent) {
    auto* box = new QWidget(parent);
    // The name must match the #infoBox selector below, which keeps the border and background off
    // the labels inside.
    box->setObjectName(QStringLiteral("infoBox"));
    box->setAttribute(Qt::WA_StyledBackground);
    const kv::Theme& theme = kv::currentTheme();
    // The colours are written in as fixed values, so the sheet does not follow a later theme
    // change by itself.
    box->setStyleSheet(
        QStringLiteral("#infoBox{background:%1;border:1px solid %2;border-radius:12px;}")
            .arg(kv::cssColor(theme.color(kv::ColorRole::card)),
                 kv::cssColor(theme.color(kv::ColorRole::outlineVariant))));
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(16, 12, 16, 12);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(10);
    int line = 0;
    for (const InfoRow& row : rows) {
        auto* label = new QLabel(row.label, box);
        kv::applyTextStyle(label, kv::TextRole::bodyMedium);
        kv::setTextColorRole(label, kv::ColorRole::onSurfaceVariant);
        auto* value = new QLabel(row.value, box);
        value->setObjectName(QStringLiteral("info:") + row.label);
        kv::applyTextStyle(value, kv::TextRole::bodyMedium);
        kv::setTextColorRole(value, kv::ColorRole::onSurface);
        // Copied after the text style is applied, so that only the weight differs from the label's
        // font.
        QFont bold = value->font();
        bold.setWeight(QFont::DemiBold);
        value->setFont(bold);
        grid->addWidget(label, line, 0);
        grid->addWidget(value, line, 1, Qt::AlignRight);
        ++line;
    }
    // The label column takes the spare width, which pushes the values to the right edge.
    grid->setColumnStretch(0, 1);
    return box;
}

}  // namespace InfoRows
