/*
 * Lays out a titled card of settings rows and brings it in line with each new item list. The
 * constructor builds the heading and the empty card, then fills it through setItems, which also
 * serves later updates. rows_ keeps the row widgets in the order they were added to column_, so
 * position i in a list and row i on screen are the same item.
 */
#include "app/screens/viewer/profile/profile_section_widget.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/screens/viewer/profile/profile_card.h"
#include "toolkit/ui/theme/style_sheet.h"

ProfileSectionWidget::ProfileSectionWidget(QString title, QList<ProfileListItem> items,
                                           QWidget* parent)
    : QWidget(parent), title_(std::move(title)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(8);
    auto* heading = new QLabel(title_, this);
    kv::applyTextStyle(heading, kv::TextRole::titleSmall);
    kv::setTextColorRole(heading, kv::ColorRole::primary);
    QFont font = heading->font();
    font.setWeight(QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    heading->setFont(font);
    heading->setContentsMargins(4, 0, 0, 0);
    outer->addWidget(heading);
    auto* card = new ProfileCard(this);
    column_ = new QVBoxLayout(card);
    column_->setContentsMargins(0, 4, 0, 4);
    column_->setSpacing(0);
    outer->addWidget(card);
    // Needs column_, so it runs after the card exists.
    setItems(std::move(items));
}

// Rows are matched by position and type: equal counts and types keep the widgets, while a type
// change at any position deletes and recreates them all, ending pointers taken from rows().
void ProfileSectionWidget::setItems(QList<ProfileListItem> items) {
    bool same = items.size() == rows_.size();
    for (qsizetype i = 0; same && i < items.size(); ++i)
        same = items[i].type == rows_[i]->item().type;
    if (same) {
        for (qsizetype i = 0; i < items.size(); ++i) rows_[i]->setItem(std::move(items[i]));
        return;
    }
    qDeleteAll(rows_);
    rows_.clear();
    QWidget* card = column_->parentWidget();
    for (qsizetype i = 0; i < items.size(); ++i) {
        auto* row = new ProfileListItemWidget(std::move(items[i]), i + 1 < items.size(), card);
        column_->addWidget(row);
        rows_.append(row);
    }
}

// With duplicate titles the topmost row wins.
ProfileListItemWidget* ProfileSectionWidget::row(const QString& title) const {
    for (ProfileListItemWidget* row : rows_)
        if (row->item().title == title) return row;
    return nullptr;
}
