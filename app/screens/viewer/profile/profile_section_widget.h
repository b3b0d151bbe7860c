#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include "app/screens/viewer/profile/profile_list_item.h"

class QVBoxLayout;

// A titled group of settings rows on one card, a divider under every row but the last.
class ProfileSectionWidget : public QWidget {
    Q_OBJECT
public:
    ProfileSectionWidget(QString title, QList<ProfileListItem> items, QWidget* parent = nullptr);

    // The same rows with new values are updated in place; another number of rows is rebuilt.
    void setItems(QList<ProfileListItem> items);
    [[nodiscard]] QString title() const { return title_; }
    [[nodiscard]] QList<ProfileListItemWidget*> rows() const { return rows_; }
    // The row titled `title`, or null.
    [[nodiscard]] ProfileListItemWidget* row(const QString& title) const;

private:
    QString title_;
    QVBoxLayout* column_;
    QList<ProfileListItemWidget*> rows_;
};
