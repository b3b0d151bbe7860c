/*
 * Builds a page with an app bar on top and one text centred in the space below, all set up in the
 * constructor.
 */
#include "app/widgets/titled_text_page.h"

#include <QLabel>
#include <QVBoxLayout>

#include "toolkit/ui/controls/app_bar.h"
#include "toolkit/ui/theme/style_sheet.h"

TitledTextPage::TitledTextPage(const QString& title, const QString& text,
                               std::optional<QColor> textColor, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new kv::AppBar(title, this));
    auto* body = new QLabel(text, this);
    body->setObjectName(QStringLiteral("pageText"));
    body->setAlignment(Qt::AlignCenter);
    kv::applyTextStyle(body, kv::TextRole::bodyLarge);
    // Without a colour the label keeps the look applyTextStyle() gave it.
    if (textColor) body->setStyleSheet(QStringLiteral("color: %1;").arg(kv::cssColor(*textColor)));
    // The stretch makes the label fill the remaining height, so its centred text sits mid-page.
    layout->addWidget(body, 1);
}
