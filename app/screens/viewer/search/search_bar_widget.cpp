/*
 * Puts a text field with a search icon and a trailing clear button into one row. The button only
 * follows the field's text here; what a click on it does is connected by whoever takes
 * clearButton().
 */
#include "app/screens/viewer/search/search_bar_widget.h"

#include <QHBoxLayout>
#include <QToolButton>

#include "toolkit/ui/controls/text_field.h"
#include "toolkit/ui/theme/icons.h"
#include "toolkit/ui/theme/theme_manager.h"

SearchBarWidget::SearchBarWidget(const QString& hint, QWidget* parent) : QWidget(parent) {
    field_ = new kv::TextField(kv::TextFieldStyle(), this);
    field_->setObjectName(QStringLiteral("searchField"));
    field_->setHint(hint);
    field_->setLeadingIcon(QStringLiteral("search"));
    clear_ = new QToolButton();
    clear_->setAutoRaise(true);
    clear_->setIcon(kv::makeIcon(QStringLiteral("close"),
                                 kv::currentTheme().color(kv::ColorRole::onSurfaceVariant), 20));
    field_->setTrailingWidget(clear_);
    // Hidden by hand, as the field starts empty and no textChanged has come yet.
    clear_->setVisible(false);
    connect(field_, &kv::TextField::textChanged, this,
            [this](const QString& text) { clear_->setVisible(!text.isEmpty()); });
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 16, 0);
    row->addWidget(field_);
}
