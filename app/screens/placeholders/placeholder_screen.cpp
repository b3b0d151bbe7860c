#include "app/screens/placeholders/placeholder_screen.h"

#include <QLabel>
#include <QVBoxLayout>

#include "toolkit/ui/theme/style_sheet.h"

PlaceholderScreen::PlaceholderScreen(const QString& screenName, QWidget* parent) : QWidget(parent) {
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
    detail_->setVisible(!detail.isEmpty());
}

TitledTextPage::TitledTextPage(const QString& title, const QString& text, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QLabel(title, this);
    bar->setObjectName(QStringLiteral("pageTitle"));
    bar->setContentsMargins(16, 16, 16, 16);
    kv::applyTextStyle(bar, kv::TextRole::titleLarge);
    layout->addWidget(bar);
    auto* body = new QLabel(text, this);
    body->setObjectName(QStringLiteral("pageText"));
    body->setAlignment(Qt::AlignCenter);
    kv::applyTextStyle(body, kv::TextRole::bodyLarge);
    layout->addWidget(body, 1);
}
