/*
 * Shows one catalogue as a poster grid under a search and filter header, with an empty state and,
 * if configured, a skeleton grid in the same stack. Input from the header and the sheets goes to
 * the content holder; its change signal runs refresh(), which syncs the model and picks the page
 * to show. Nothing appears until installGrid() has supplied the model and delegate. Scroll offsets
 * are kept by key, so that a list reset does not lose the place.
 */
#include "app/widgets/catalogue/catalogue_grid_screen.h"

#include <QLabel>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/providers/catalogue/app_metadata_provider.h"
#include "app/providers/posters/content_provider_base.h"
#include "app/providers/user/access_rule.h"
#include "app/providers/user/user_provider.h"
#include "app/providers/user/user_purchases_provider.h"
#include "app/widgets/catalogue/empty_state_widget.h"
#include "app/widgets/catalogue/sort_bottom_sheet_widget.h"
#include "app/widgets/catalogue/sort_button.h"
#include "app/widgets/grid/catalogue_cards.h"
#include "app/widgets/grid/poster_grid_delegate.h"
#include "app/widgets/grid/poster_grid_model.h"
#include "app/widgets/grid/poster_grid_view.h"
#include "app/widgets/posters/delegate_image_source.h"
#include "platform/async/async.h"
#include "platform/images/image_cache.h"
#include "platform/log/log.h"
#include "toolkit/ui/navigation/navigator.h"

namespace {
constexpr int kToastMs = 2000;
constexpr int kFabMargin = 16;
}  // namespace

CatalogueGridScreen::CatalogueGridScreen(ContentProviderBase& holder, Config config,
                                         QWidget* parent)
    : QWidget(parent), app_(ScreenContext::current()), holder_(holder), config_(std::move(config)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    header_ = new CatalogueHeader(config_.hint, this);
    column->addWidget(header_);
    stack_ = new QStackedWidget(this);
    column->addWidget(stack_, 1);

    empty_ = new EmptyStateWidget(
        config_.emptyIcon, config_.emptyTitle, config_.emptyMessage, config_.emptyButton,
        [this] { holder_.clearAllFilters(); }, stack_);
    stack_->addWidget(empty_);
    refresh_ = new kv::RefreshArea(kv::RefreshAreaStyle(), stack_);
    stack_->addWidget(refresh_);

    // The sort button is in no layout: it floats over the stack, and resizeEvent() places it.
    sortButton_ = new SortButton(this);
    connect(sortButton_, &QToolButton::clicked, this, &CatalogueGridScreen::showSortSheet);

    connect(header_, &CatalogueHeader::searchEdited, this,
            [this](const QString& text) { holder_.setSearchText(text); });
    connect(header_, &CatalogueHeader::filterTapped, this, &CatalogueGridScreen::showFilterSheet);
    connect(header_, &CatalogueHeader::chipRemoved, this,
            [this](CatalogueFilterType key, const QVariant& value) {
                holder_.removeFilter(key, value);
            });
    connect(header_, &CatalogueHeader::clearAllTapped, this, [this] { holder_.clearAllFilters(); });
    connect(&holder_, &ContentProviderBase::changed, this, &CatalogueGridScreen::refresh);
    // The field starts empty; a search left in the holder would narrow the list unseen.
    if (!holder_.searchText().isEmpty()) holder_.setSearchText(QString());
    // Price badges follow the premium flag: cards repaint, nothing is rebuilt.
    const auto followUser = [this] {
        premium_ = AccessRule::isPremium(app_.holder<UserProvider>().currentUser());
        if (grid_) grid_->viewport()->update();
    };
    // Run once by hand so that premium_ and the first paint do not depend on a later change of the
    // user.
    followUser();
    app_.listen<UserProvider>(this, followUser);
    app_.listen<UserPurchasesProvider>(this, [this] {
        if (grid_) grid_->viewport()->update();
    });
}

CatalogueGridScreen::~CatalogueGridScreen() {
    if (holder_.searchText().isEmpty()) return;
    // Queued on the holder: a grid destroyed as the app closes starts no pass that nothing
    // would finish, and the call goes with the holder if the holder goes first. A search set
    // meanwhile by someone else is theirs and stays.
    QMetaObject::invokeMethod(
        &holder_,
        [holder = &holder_, left = holder_.searchText()] {
            // The screen is gone by the time this runs, so the call works from the captured holder
            // and text and does not touch any member.
            if (holder->searchText() == left) holder->setSearchText(QString());
        },
        Qt::QueuedConnection);
}

void CatalogueGridScreen::showToast(const QString& message) {
    // The toast belongs to the window, not to this screen, so it is centred over the whole window
    // and stays if the screen is closed.
    QWidget* host = window();
    auto* toast = new QLabel(message, host);
    toast->setObjectName(QStringLiteral("catalogueToast"));
    toast->setTextFormat(Qt::PlainText);
    toast->setAlignment(Qt::AlignCenter);
    toast->setStyleSheet(
        QStringLiteral("QLabel { background: rgba(33, 33, 33, 230); color: white;"
                       " border-radius: 18px; padding: 8px 18px; }"));
    // The size has to be settled before the move, which uses it. In a window of 1000 by 800 a
    // toast of 200 by 40 lands at 400, 664.
    toast->adjustSize();
    toast->move((host->width() - toast->width()) / 2, host->height() - toast->height() - 96);
    toast->show();
    toast->raise();
    // With the toast as its context the timer is dropped if the window deletes the toast first.
    QTimer::singleShot(kToastMs, toast, &QObject::deleteLater);
    emit toastShown(message);
}

// Until this has run model_ is null and refresh() returns at once, so earlier changes of the
// holder have no effect on the page; the refresh() at the end catches up with them. The model is
// kept by address and must stay alive while the grid uses it.
void CatalogueGridScreen::installGrid(PosterGridModelBase& model, PosterGridDelegate* delegate) {
    model_ = &model;
    grid_ = new PosterGridView(delegate);
    grid_->setObjectName(QStringLiteral("posterGrid"));
    grid_->setSixColumnsFrom(config_.sixColumnsFrom);
    grid_->setModel(&model);
    // Cards load through the image cache's default store: only the cells painted ask.
    images_ = new DelegateImageSource(kv::ImageCache::instance().defaultStore(), grid_);
    images_->setShape(CatalogueCards::posterShape());
    refresh_->setContent(grid_);
    connect(grid_, &PosterGridView::cardActivated, this, [this](const QModelIndex& index) {
        // Rows from itemCount() on are skeletons with no item behind them, so a tap or long press
        // there is ignored.
        if (index.row() < model_->itemCount()) cardActivated(index.row());
    });
    connect(grid_, &PosterGridView::cardLongPressed, this, [this](const QModelIndex& index) {
        if (index.row() < model_->itemCount()) cardLongPressed(index.row());
    });
    connect(grid_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // Offsets are stored just for real scrolling of the visible grid. A model reset during
        // refresh() can move the bar as well, and storing that would overwrite the offset about to
        // be restored.
        if (!restoring_ && stack_->currentWidget() == refresh_ && grid_->isVisible())
            pageStorage_.insert(config_.scrollKey, value);
    });

    // The skeleton look gets a grid and model of its own, so placeholders and real cards do not
    // share a model. The other look draws its placeholders after the cards in the real grid,
    // through the delegate.
    if (config_.loading == LoadingLook::skeletonGrid) {
        auto* skeletons = new PosterGridModel<int>(this);
        skeletons->setSkeletonCount(kLoadingSkeletons);
        skeletonModel_ = skeletons;
        skeletonGrid_ = new PosterGridView(new PosterGridDelegate(*skeletons, {}), stack_);
        skeletonGrid_->setObjectName(QStringLiteral("skeletonGrid"));
        skeletonGrid_->setSixColumnsFrom(config_.sixColumnsFrom);
        skeletonGrid_->setModel(skeletons);
        stack_->addWidget(skeletonGrid_);
    } else {
        PosterGridDelegate::SkeletonShape shape;
        shape.pulsing = true;
        shape.gridBlockShare = 0.72;
        delegate->setSkeletonShape(shape);
    }
    refresh();
}

// Read from the stack rather than from a stored flag, so it cannot disagree with the page on show.
CatalogueGridScreen::Body CatalogueGridScreen::body() const {
    if (stack_->currentWidget() == empty_) return Body::empty;
    if (skeletonGrid_ && stack_->currentWidget() == skeletonGrid_) return Body::skeleton;
    return Body::grid;
}

void CatalogueGridScreen::refresh() {
    if (!model_) return;
    header_->setFilters(holder_.filters());
    const bool loading = holder_.isLoading();
    // Returns before syncItems(), so the model keeps its old cards behind the skeletons until the
    // load is over.
    if (config_.loading == LoadingLook::skeletonGrid && loading) {
        showBody(Body::skeleton);
        return;
    }
    // A new list resets the model; the grid then opens at the offset it had.
    restoring_ = true;
    syncItems();
    if (config_.loading == LoadingLook::trailingSkeletons) {
        // Placeholders follow cards that are already there, and the count of 0 removes them once
        // the load ends.
        model_->setSkeletonCount(loading && model_->itemCount() > 0 ? kTrailingSkeletons : 0);
    }
    if (model_->itemCount() == 0) {
        showBody(Body::empty);
    } else {
        showBody(Body::grid);
        // A scroll bar clamps its value to its range, so the new cards have to be laid out first;
        // otherwise an offset of 900 could be cut to the range of the old content.
        grid_->layoutNow();
        grid_->verticalScrollBar()->setValue(pageStorage_.value(config_.scrollKey));
    }
    restoring_ = false;
}

void CatalogueGridScreen::showBody(Body body) {
    // The grid page is the default, and it also stands in for the skeleton page when the
    // configuration made none.
    QWidget* target = refresh_;
    if (body == Body::empty) target = empty_;
    if (body == Body::skeleton && skeletonGrid_) target = skeletonGrid_;
    if (stack_->currentWidget() != target) stack_->setCurrentWidget(target);
    // The button is a sibling of the stack, so it is raised again to stay above whichever page is
    // shown.
    sortButton_->raise();
}

void CatalogueGridScreen::toggleLayout() {
    listForm_ = !listForm_;
    grid_->setListForm(listForm_);
    // An offset from one form points at other cards in the other form, so the stored one is reset
    // along with the view.
    pageStorage_.insert(config_.scrollKey, 0);
    grid_->scrollToTop();
}

void CatalogueGridScreen::showSortSheet() {
    // The sheet's callbacks can come after this screen is destroyed; the guarded pointer turns
    // them into no-ops then.
    QPointer<CatalogueGridScreen> self(this);
    std::function<void()> onLayout;
    if (config_.layoutToggle) {
        onLayout = [self] {
            if (self) self->toggleLayout();
        };
    }
    SortBottomSheetWidget::open(
        this, QStringLiteral("Sort %1").arg(config_.kind), holder_.sortType(), holder_.sortOrder(),
        [self](CatalogueSortType sort, SortOrder order) {
            if (self) self->holder_.setSort(sort, order);
        },
        config_.layoutToggle ? std::optional<bool>(!listForm_) : std::nullopt, onLayout);
}

// The sheet starts from the holder's current filters and hands back a whole map, which replaces
// them in one call.
void CatalogueGridScreen::showFilterSheet() {
    QPointer<CatalogueGridScreen> self(this);
    FilterBottomSheetWidget::open(this, QStringLiteral("Filter %1").arg(config_.kind),
                                  filterSources(), holder_.filters(),
                                  [self](const FilterMap& filters) {
                                      if (self) self->holder_.setFilters(filters);
                                  });
}

FilterBottomSheetWidget::Sources CatalogueGridScreen::filterSources() {
    FilterBottomSheetWidget::Sources sources;
    sources.holder = &holder_;
    AppMetadataProvider& metadata = app_.holder<AppMetadataProvider>();
    sources.metadataHolder = &metadata;
    // The metadata is fetched through a function, at the time it is asked for. The guard covers a
    // provider destroyed in the meantime, and then, as with a catalogue that has no section
    // configured, the result is an empty ContentMetadata.
    QPointer<AppMetadataProvider> guard(&metadata);
    ScreenContext* app = &app_;
    // Copied out of config_ so that the function below does not need this screen.
    const auto section = config_.metadata;
    sources.metadata = [guard, app, section]() -> ContentMetadata {
        return guard && section ? section(*app) : ContentMetadata{};
    };
    sources.genres = config_.genres;
    sources.djArtists = config_.djArtists;
    return sources;
}

void CatalogueGridScreen::push(const QString& route, const QVariant& argument) {
    kv::Navigator* navigator = kv::Navigator::of(this);
    if (!navigator) {
        kv::log(QStringLiteral("⚠️ %1: no navigator for %2").arg(config_.kind, route));
        return;
    }
    // The result of the push is handed to detach() under the route's name, so this call does not
    // wait for the pushed page.
    kv::detach(route, navigator->pushNamed(route, argument));
}

void CatalogueGridScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Worked out afresh on each resize, which keeps the button kFabMargin from the right and
    // bottom edges.
    sortButton_->move(width() - SortButton::kSize - kFabMargin,
                      height() - SortButton::kSize - kFabMargin);
    sortButton_->raise();
}
