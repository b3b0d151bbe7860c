#pragma once

#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/utils/filter_utils.h"

class QPushButton;
class QToolButton;

// The sort sheet of the catalogue grids: six options, each a sort key and an order. A tap
// calls the sort callback with them and closes the sheet. The option whose key and order
// are the holder's shows selected; the default `latest` marks none. With a layout callback
// (series, collections) the title row ends in a grid/list switch.
class SortBottomSheetWidget : public QWidget {
    Q_OBJECT
public:
    struct Option {
        QString key;
        QString title;
        QString icon;
        CatalogueSortType sort;
        SortOrder order;
    };
    using OnSort = std::function<void(CatalogueSortType, SortOrder)>;

    // The six options, in the order shown.
    [[nodiscard]] static const QList<Option>& options();

    SortBottomSheetWidget(const QString& title, std::optional<CatalogueSortType> current,
                          SortOrder order, OnSort onSort, std::optional<bool> isGrid = std::nullopt,
                          std::function<void()> onLayout = {}, QWidget* parent = nullptr);

    // Opens the sheet over `context`'s window; at most 70 % of its height.
    static void open(QWidget* context, const QString& title,
                     std::optional<CatalogueSortType> current, SortOrder order, OnSort onSort,
                     std::optional<bool> isGrid = std::nullopt,
                     std::function<void()> onLayout = {});

    [[nodiscard]] QList<QPushButton*> rows() const { return rows_; }
    // The key of the option shown selected, or empty.
    [[nodiscard]] QString selectedKey() const { return selected_; }
    // Null without a layout callback.
    [[nodiscard]] QToolButton* layoutButton() const { return layout_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<QPushButton*> rows_;
    QString selected_;
    QToolButton* layout_ = nullptr;
};
