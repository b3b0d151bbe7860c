#pragma once

// The pattern of the three catalogue grids (movies, series, collections): the header with
// search, filter button and chips, a body that is a skeleton grid, an empty state or the
// poster grid in a pull-to-refresh area, and a floating sort button. It shows the holder's
// current list and settings and hands every request to the holder; it holds no data. The
// screens configure it with their texts, cards and refresh actions.
//
// The search belongs to the field: a grid opens with an empty field and empties its holder's
// search, and empties it again when it goes, so that no other screen reading the holder (home's
// rows, the details pages) sees a list narrowed by a search nobody shows. The filters and the
// sort stay in the holder and show as chips and in the sheets.

#include <QHash>
#include <QPointer>
#include <QStackedWidget>
#include <QWidget>
#include <functional>

#include "app/core/screen_context.h"
#include "app/providers/catalogue/content_metadata.h"
#include "app/widgets/catalogue/catalogue_header.h"
#include "app/widgets/catalogue/filter_bottom_sheet_widget.h"
#include "toolkit/ui/controls/refresh_area.h"

class ContentProviderBase;
class DelegateImageSource;
class EmptyStateWidget;
class PosterGridDelegate;
class PosterGridModelBase;
class PosterGridView;
class QToolButton;

class CatalogueGridScreen : public QWidget {
    Q_OBJECT
public:
    enum class Body { skeleton, empty, grid };
    // What shows while the holder loads: six static skeleton cards in place of the grid
    // (movies), or the items followed by two pulsing skeleton cells (series, collections).
    enum class LoadingLook { skeletonGrid, trailingSkeletons };

    struct Config {
        QString kind;  // "Movies", "Series", "Collections": the sheets' titles
        QString hint;
        QString emptyIcon;
        QString emptyTitle;
        QString emptyMessage;
        QString emptyButton;
        int sixColumnsFrom = 1200;
        LoadingLook loading = LoadingLook::skeletonGrid;
        bool layoutToggle = false;  // the sort sheet offers grid and list
        QString scrollKey;          // the page-storage key of the grid's offset
        // The metadata section and the holder's own lists, for the filter sheet's options.
        std::function<const ContentMetadata&(ScreenContext&)> metadata;
        std::function<QStringList()> genres;
        std::function<QStringList()> djArtists;
    };

    static constexpr int kLoadingSkeletons = 6;
    static constexpr int kTrailingSkeletons = 2;

    ~CatalogueGridScreen() override;

    [[nodiscard]] CatalogueHeader* header() const { return header_; }
    [[nodiscard]] PosterGridView* grid() const { return grid_; }
    [[nodiscard]] PosterGridView* skeletonGrid() const { return skeletonGrid_; }
    [[nodiscard]] EmptyStateWidget* emptyState() const { return empty_; }
    [[nodiscard]] kv::RefreshArea* refreshArea() const { return refresh_; }
    [[nodiscard]] QToolButton* sortButton() const { return sortButton_; }
    [[nodiscard]] DelegateImageSource* images() const { return images_; }
    [[nodiscard]] Body body() const;
    [[nodiscard]] bool isListForm() const { return listForm_; }
    // The grid's offset as kept for the next time it shows.
    [[nodiscard]] int keptScrollOffset() const { return pageStorage_.value(config_.scrollKey); }

    // The sheets, as the sort and filter buttons open them.
    void showSortSheet();
    void showFilterSheet();
    // Flips grid and list (series and collections); the items stay as they are.
    void toggleLayout();
    // What the filter sheet reads its options from.
    [[nodiscard]] FilterBottomSheetWidget::Sources filterSources();

    // Whether the signed-in user is premium (no user is not), followed by the cards.
    [[nodiscard]] bool viewerIsPremium() const { return premium_; }

signals:
    // A toast was shown over the window.
    void toastShown(const QString& message);

protected:
    CatalogueGridScreen(ContentProviderBase& holder, Config config, QWidget* parent);

    // A short message over the bottom of the window, outside the snack bar queue.
    void showToast(const QString& message);
    // Puts the screen's model and delegate in place; call once from the screen's constructor.
    void installGrid(PosterGridModelBase& model, PosterGridDelegate* delegate);
    // Copies the holder's current list into the screen's model.
    virtual void syncItems() = 0;
    virtual void cardActivated(int row) = 0;
    virtual void cardLongPressed(int /*row*/) {}
    // Shows the holder's state: header, body and cells. Runs on every holder notify.
    void refresh();
    void push(const QString& route, const QVariant& argument = {});

    ScreenContext& app_;
    ContentProviderBase& holder_;
    Config config_;

private:
    void showBody(Body body);

    CatalogueHeader* header_;
    QStackedWidget* stack_;
    PosterGridModelBase* model_ = nullptr;
    PosterGridModelBase* skeletonModel_ = nullptr;
    PosterGridView* grid_ = nullptr;
    PosterGridView* skeletonGrid_ = nullptr;
    DelegateImageSource* images_ = nullptr;
    EmptyStateWidget* empty_;
    kv::RefreshArea* refresh_;
    QToolButton* sortButton_;
    bool listForm_ = false;
    bool restoring_ = false;
    bool premium_ = false;
    // The per-route page storage: scroll offsets by key, kept while the screen lives.
    QHash<QString, int> pageStorage_;

protected:
    void resizeEvent(QResizeEvent* event) override;
};
