#pragma once

#include <QWidget>

#include "app/widgets/catalogue/filter_chips.h"

class QToolButton;
namespace kv {
class TextField;
}

// The top of a catalogue grid: the search box (with a clear button while it holds text) and
// the filter button on one row, the active-filter row under them. It only reports: the
// screen passes each edit and tap to its holder.
class CatalogueHeader : public QWidget {
    Q_OBJECT
public:
    explicit CatalogueHeader(const QString& hint, QWidget* parent = nullptr);

    [[nodiscard]] kv::TextField* searchField() const { return field_; }
    [[nodiscard]] QToolButton* clearButton() const { return clear_; }
    [[nodiscard]] QToolButton* filterButton() const { return filter_; }
    [[nodiscard]] ActiveFilterRow* filterRow() const { return row_; }
    [[nodiscard]] bool isFilterButtonLit() const { return lit_; }

    // Shows the holder's filters: the chips, and the button lit for any non-empty map.
    void setFilters(const FilterMap& filters);

signals:
    // The whole text after an edit by the user, or empty after the clear button.
    void searchEdited(const QString& text);
    void filterTapped();
    void chipRemoved(CatalogueFilterType key, const QVariant& value);
    void clearAllTapped();

private:
    void restyleFilterButton();

    kv::TextField* field_;
    QToolButton* clear_;
    QToolButton* filter_;
    ActiveFilterRow* row_;
    bool lit_ = false;
};
