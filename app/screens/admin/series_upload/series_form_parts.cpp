/*
 * Builds the small widgets that the series forms are put together from, styled by text role and by
 * the theme in use at the time of the call. The widgets come back without a parent, so the caller
 * has to place them in a layout or otherwise take ownership.
 */
#include "app/screens/admin/series_upload/series_form_parts.h"

#include <QLabel>
#include <QVBoxLayout>

#include "toolkit/ui/controls/chips.h"
#include "toolkit/ui/controls/flow_layout.h"
#include "toolkit/ui/theme/style_sheet.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace series_upload {

QLabel* heading(const QString& text) {
    auto* label = new QLabel(text);
    kv::applyTextStyle(label, kv::TextRole::titleLarge);
    return label;
}

QLabel* fieldLabel(const QString& text, bool required) {
    auto* label = new QLabel;
    label->setTextFormat(Qt::RichText);
    // The label is rich text because of the coloured mark, so the text is escaped: "A < B" would
    // otherwise be read as markup.
    label->setText(
        text.toHtmlEscaped() +
        (required ? QStringLiteral(" <span style=\"color:#F44336\">*</span>") : QString()));
    kv::applyTextStyle(label, kv::TextRole::titleSmall);
    return label;
}

QFrame* card(QVBoxLayout*& column, const QString& objectName) {
    const kv::Theme& theme = kv::currentTheme();
    auto* frame = new QFrame;
    const QString name = objectName.isEmpty() ? QStringLiteral("formCard") : objectName;
    frame->setObjectName(name);
    // The "#name" selector keeps the border and background on the frame itself; a bare rule would
    // be inherited by the widgets inside it.
    frame->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; "
                                        "border-radius: 12px; }")
                             .arg(name, kv::cssColor(theme.color(kv::ColorRole::card)),
                                  kv::cssColor(theme.color(kv::ColorRole::divider))));
    column = new QVBoxLayout(frame);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    return frame;
}

ChipRow chipRow(const QStringList& labels, std::function<void(int)> onClick) {
    ChipRow row;
    row.widget = new QWidget;
    auto* flow = new kv::FlowLayout(row.widget, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < int(labels.size()); ++i) {
        auto* chip = new kv::FilterChip(labels[i]);
        // clicked comes from the user's action and not from setChecked, so a form can set the
        // chips without setting off `onClick`.
        QObject::connect(chip, &QAbstractButton::clicked, chip, [onClick, i] { onClick(i); });
        flow->addWidget(chip);
        row.chips.append(chip);
    }
    return row;
}

}  // namespace series_upload
