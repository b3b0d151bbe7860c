/*
 * Lays out a name and a hidden second line between two equal stretches, which keeps the pair
 * vertically centred.
 */
#include "app/screens/placeholders/placeholder_screen.h"

#include <QLabel>
#include <QVBoxLayout>

#include "toolkit/ui/theme/style_sheet.h"

PlaceholderScreen::PlaceholderScreen(const QString& screenName, QWidget* parent) : QWidget(parent) {
    // The object name is also what screenName() returns, so renaming the widget changes that
    // result.
    setObjectName(screenName);
    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    auto* name = new QLabel(screenName, this);
    name->setAlignment(Qt::AlignCenter);
    kv::applyTextStyle(name, kv::TextRole::headlineSmall);
    layout->addWidget(name);
    detail_ = new QLabel(this);
    detail_->setAlignment(Qt::AlignCenter);
    detail_->setVisible(false);
    kv::applyTextStyle(detail_, kv::TextRole::bodyMedium);
    layout->addWidget(detail_);
    layout->addStretch();
}

void PlaceholderScreen::setDetail(const QString& detail) {
    detail_->setText(detail);
    // An empty detail hides the label again, so it takes no room in the layout.
    detail_->setVisible(!detail.isEmpty());
}
