#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>

#include "app/utils/filter_utils.h"
#include "toolkit/ui/controls/chips.h"

class QHBoxLayout;
class QPushButton;
class QScrollArea;

// One removable chip of the active-filter row: the entry it removes and its label.
struct ActiveFilterChip {
    CatalogueFilterType key;
    QVariant value;  // the list element, or true for a switch
    QString label;
    bool operator==(const ActiveFilterChip&) const = default;
};

// The chips of `filters`, entry by entry in the map's order: a true switch gives one chip
// named by its key without "is" ("Popular"); false gives none; a list gives one chip per
// element (a content rating by its name); anything else gives none.
[[nodiscard]] QList<ActiveFilterChip> activeFilterChips(const FilterMap& filters);

// A removable chip in a fixed dark green, the same in both themes.
class FilterChipWidget : public kv::InputChip {
    Q_OBJECT
public:
    FilterChipWidget(const QString& label, std::function<void()> onRemove,
                     QWidget* parent = nullptr);
};

// The row under a grid's search box while its holder has any filter: the chips, then
// "Clear All", 48 high. When they overflow it shows a thin bar and scrolls sideways, by a
// plain wheel turn too.
class ActiveFilterRow : public QWidget {
    Q_OBJECT
public:
    using RemoveChip = std::function<void(CatalogueFilterType, const QVariant&)>;

    ActiveFilterRow(RemoveChip onRemove, std::function<void()> onClearAll,
                    QWidget* parent = nullptr);

    // Rebuilds the chips; hides the row for an empty map.
    void setFilters(const FilterMap& filters);
    [[nodiscard]] QList<FilterChipWidget*> chips() const;
    [[nodiscard]] QPushButton* clearAllButton() const { return clearAll_; }
    [[nodiscard]] QScrollArea* scrollArea() const { return scroll_; }

private:
    RemoveChip onRemove_;
    QScrollArea* scroll_;
    QWidget* strip_;
    QHBoxLayout* chipsLayout_;
    QPushButton* clearAll_;
    FilterMap shown_;
    bool built_ = false;
};
