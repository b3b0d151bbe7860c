#pragma once

#include <QStringList>
#include <QWidget>
#include <functional>

#include "app/models/posters/poster_enums.h"
#include "app/utils/filter_utils.h"

class QVBoxLayout;

// The filter sheet of a dashboard tab. It edits a copy of the holder's filter map: chips
// for status, genres, DJ artists and content rating (a deselected chip leaves its list,
// empty or not, stored), and switches for popular, trending and premium (a switch turned
// off removes its key). "Apply Changes" hands the copy to `onApply`, "Reset" an empty map;
// both then close the sheet's route. Closing it any other way applies nothing.
class UploadFilterWidget : public QWidget {
    Q_OBJECT
public:
    using Apply = std::function<void(const FilterMap&)>;
    // The chip options, each sorted case-sensitively.
    struct Options {
        QStringList genres;
        QStringList djs;
    };

    UploadFilterWidget(FilterMap currentFilters, Apply onApply, PosterCategory category,
                       Options options, QWidget* parent = nullptr);

    // The filter key a key name stands for ("dj" is djName); none for any other name.
    [[nodiscard]] static std::optional<CatalogueFilterType> filterKey(const QString& name);
    [[nodiscard]] static Options sortedOptions(QStringList genres, QStringList djs);

    [[nodiscard]] const FilterMap& workingFilters() const { return filters_; }
    [[nodiscard]] PosterCategory category() const { return category_; }

private:
    void addChipSection(QVBoxLayout* column, const QString& title, const QString& keyName,
                        const QList<QVariant>& values, const QStringList& labels);
    void addSwitch(QVBoxLayout* column, const QString& label, const QString& keyName);
    void apply(const FilterMap& filters);

    FilterMap filters_;
    Apply onApply_;
    PosterCategory category_;
};
