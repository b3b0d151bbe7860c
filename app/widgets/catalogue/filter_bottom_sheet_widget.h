#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "app/providers/catalogue/content_metadata.h"
#include "app/utils/filter_utils.h"

class AppMetadataProvider;
class ContentProviderBase;
class QLabel;
class QPushButton;
class QVBoxLayout;
namespace kv {
class FilterChip;
class FlowLayout;
class ToggleSwitch;
}  // namespace kv

// The filter sheet of the catalogue grids. It edits a working copy of the holder's filter
// map, made once when it opens: chips for genres, DJs and content ratings, switches for
// popular, trending and premium. "Apply Filters" hands the copy to the holder, "Reset" clears
// the holder's filters and search text; any other close leaves the holder untouched. The
// genre and DJ options are the metadata section's lists when not empty, else the holder's,
// sorted by character code; they are worked out again when the holder or the metadata
// notifies, and the copy survives that.
class FilterBottomSheetWidget : public QWidget {
    Q_OBJECT
public:
    struct Sources {
        ContentProviderBase* holder = nullptr;
        // The metadata section's lists, and the holder whose notifies renew them.
        std::function<ContentMetadata()> metadata;
        AppMetadataProvider* metadataHolder = nullptr;
        std::function<QStringList()> genres;
        std::function<QStringList()> djArtists;
    };
    using OnApply = std::function<void(const FilterMap&)>;

    FilterBottomSheetWidget(const QString& title, Sources sources, FilterMap filters,
                            OnApply onApply, QWidget* parent = nullptr);

    // Opens the sheet over `context`'s window, 70 % of its height.
    static void open(QWidget* context, const QString& title, Sources sources,
                     const FilterMap& filters, OnApply onApply);

    // The option lists as they are worked out now.
    [[nodiscard]] QStringList genreOptions() const;
    [[nodiscard]] QStringList djOptions() const;

    [[nodiscard]] const FilterMap& workingFilters() const { return filters_; }
    [[nodiscard]] QList<kv::FilterChip*> chipsOf(CatalogueFilterType key) const;
    [[nodiscard]] kv::ToggleSwitch* switchOf(CatalogueFilterType key) const;
    [[nodiscard]] QPushButton* applyButton() const { return apply_; }
    [[nodiscard]] QPushButton* resetButton() const { return reset_; }

    // Selecting or clearing one chip value: a new list under its key, kept even when empty.
    void toggleValue(CatalogueFilterType key, const QVariant& value, bool selected);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct ChipSection {
        CatalogueFilterType key;
        kv::FlowLayout* flow = nullptr;
        QStringList shown;
        QList<kv::FilterChip*> chips;
    };

    void addHeading(QVBoxLayout* column, const QString& text);
    void fillChips(ChipSection& section, const QList<QVariant>& values, const QStringList& labels);
    void rebuildOptions();
    [[nodiscard]] bool isSelected(CatalogueFilterType key, const QVariant& value) const;
    void close();

    Sources sources_;
    FilterMap filters_;
    OnApply onApply_;
    ChipSection genres_;
    ChipSection djs_;
    ChipSection ratings_;
    QList<std::pair<CatalogueFilterType, kv::ToggleSwitch*>> switches_;
    QPushButton* apply_;
    QPushButton* reset_;
};
