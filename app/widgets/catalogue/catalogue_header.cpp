/*
 * Builds the search field, filter button and chip row, and turns their input into the header's own
 * signals. Typing, the clear button, chip removals and filter taps go out as signals, while the
 * shown filters come back in only through setFilters. The single piece of state is whether the
 * filter button is lit, which restyleFilterButton reads each time it colours the icons.
 */
#include "app/widgets/catalogue/catalogue_header.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "toolkit/ui/controls/text_field.h"
#include "toolkit/ui/theme/icons.h"
#include "toolkit/ui/theme/theme_manager.h"

CatalogueHeader::CatalogueHeader(const QString& hint, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 4);
    column->setSpacing(8);
    auto* row = new QHBoxLayout();
    row->setSpacing(12);
    field_ = new kv::TextField(kv::TextFieldStyle(), this);
    field_->setObjectName(QStringLiteral("catalogueSearch"));
    field_->setHint(hint);
    field_->setLeadingIcon(QStringLiteral("search"));
    clear_ = new QToolButton();
    clear_->setObjectName(QStringLiteral("clearSearch"));
    clear_->setAutoRaise(true);
    clear_->setCursor(Qt::PointingHandCursor);
    clear_->setIconSize(QSize(20, 20));
    clear_->setToolTip(QStringLiteral("Clear"));
    field_->setTrailingWidget(clear_);
    clear_->setVisible(false);
    row->addWidget(field_, 1);
    filter_ = new QToolButton(this);
    filter_->setObjectName(QStringLiteral("filterButton"));
    filter_->setCursor(Qt::PointingHandCursor);
    filter_->setFixedSize(48, 48);
    filter_->setIconSize(QSize(24, 24));
    filter_->setToolTip(QStringLiteral("Filters"));
    row->addWidget(filter_, 0, Qt::AlignVCenter);
    column->addLayout(row);
    row_ = new ActiveFilterRow(
        [this](CatalogueFilterType key, const QVariant& value) { emit chipRemoved(key, value); },
        [this] { emit clearAllTapped(); }, this);
    column->addWidget(row_);

    connect(field_, &kv::TextField::textEdited, this,
            [this](const QString& text) { emit searchEdited(text); });
    // Follows every change of the text, not just edits, so the button also hides when the text is
    // emptied from code.
    connect(field_, &kv::TextField::textChanged, this,
            [this](const QString& text) { clear_->setVisible(!text.isEmpty()); });
    // The empty search is emitted by hand, because searchEdited is otherwise wired only to
    // textEdited.
    connect(clear_, &QToolButton::clicked, this, [this] {
        field_->setText(QString());
        emit searchEdited(QString());
    });
    connect(filter_, &QToolButton::clicked, this, &CatalogueHeader::filterTapped);
    connect(&kv::ThemeManager::instance(), &kv::ThemeManager::themeChanged, this,
            &CatalogueHeader::restyleFilterButton);
    // Needed once here: setFilters returns early for an empty map while lit_ is false, so it would
    // never give the buttons their first icons.
    restyleFilterButton();
}

void CatalogueHeader::setFilters(const FilterMap& filters) {
    row_->setFilters(filters);
    // The chips are refreshed on every call, the button only when it switches between lit and
    // unlit. Going from one filter to two keeps lit_ true and skips the restyle.
    if (lit_ == !filters.isEmpty()) return;
    lit_ = !filters.isEmpty();
    restyleFilterButton();
}

// The icons and the style string hold fixed colours, so both are made again on a theme change.
void CatalogueHeader::restyleFilterButton() {
    const kv::Theme& theme = kv::currentTheme();
    const QColor primary = theme.color(kv::ColorRole::primary);
    const QColor outline = theme.color(kv::ColorRole::outline);
    const QColor iconColor = lit_ ? QColor(Qt::white) : theme.color(kv::ColorRole::onSurface);
    filter_->setIcon(kv::makeIcon(QStringLiteral("filter_list"), iconColor, 24));
    filter_->setStyleSheet(
        QStringLiteral("QToolButton { background: %1; border: 1px solid %2; border-radius: 12px; }")
            .arg(lit_ ? primary.name() : QStringLiteral("transparent"),
                 (lit_ ? primary : outline).name()));
    clear_->setIcon(
        kv::makeIcon(QStringLiteral("clear"), theme.color(kv::ColorRole::onSurfaceVariant), 20));
}
