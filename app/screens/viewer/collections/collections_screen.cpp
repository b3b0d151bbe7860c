/*
 * Turns the shared catalogue grid into the collections tab by handing it a holder, a config and a
 * card delegate. The config's callbacks and the card painter ask the holders at call time, while
 * the cells themselves are drawn from model_, which syncItems() refills from the collections
 * holder. A tap comes back as a row of that same model and opens the details route with the
 * collection's id.
 */
#include "app/screens/viewer/collections/collections_screen.h"

#include "app/providers/catalogue/app_metadata_provider.h"
#include "app/providers/posters/collections_provider.h"
#include "app/providers/user/user_purchases_provider.h"
#include "app/widgets/grid/catalogue_cards.h"
#include "app/widgets/grid/grid_columns.h"
#include "app/widgets/grid/poster_grid_delegate.h"
#include "app/widgets/grid/poster_grid_view.h"
#include "platform/async/async.h"

namespace {

// The genre and DJ callbacks keep a reference to the holder, so it must outlive the screen that
// stores this config.
CatalogueGridScreen::Config collectionsConfig(CollectionsProvider& collections) {
    CatalogueGridScreen::Config config;
    config.kind = QStringLiteral("Collections");
    config.hint = QStringLiteral("Search DJ collections...");
    config.emptyIcon = QStringLiteral("search_off");
    config.emptyTitle = QStringLiteral("No collections found");
    config.emptyMessage = QStringLiteral("Try adjusting your filters or search query");
    config.emptyButton = QStringLiteral("Browse All Collections");
    config.sixColumnsFrom = GridColumns::kSixColumnsFrom;
    config.loading = CatalogueGridScreen::LoadingLook::trailingSkeletons;
    config.layoutToggle = true;
    config.scrollKey = QStringLiteral("collectionsScrollPosition");
    config.metadata = [](ScreenContext& app) -> const ContentMetadata& {
        return app.holder<AppMetadataProvider>().collectionsMetadata();
    };
    config.genres = [&collections] { return collections.genres(); };
    config.djArtists = [&collections] { return collections.djArtists(); };
    return config;
}

}  // namespace

// The base class is built before collections_, so its arguments fetch the holder from the current
// context instead of from the member.
CollectionsScreen::CollectionsScreen(QWidget* parent)
    : CatalogueGridScreen(ScreenContext::current().holder<CollectionsProvider>(),
                          collectionsConfig(ScreenContext::current().holder<CollectionsProvider>()),
                          parent),
      collections_(app_.holder<CollectionsProvider>()) {
    // Captured by reference below: the painter asks about the purchase on each paint, so a new
    // purchase shows at the next repaint without a new delegate.
    UserPurchasesProvider& purchases = app_.holder<UserPurchasesProvider>();
    auto* delegate = new PosterGridDelegate(
        model_, [this, &purchases](QPainter& painter, const QRectF& rect,
                                   const PosterGridDelegate::CellContext& cell) {
            const Collection& collection = model_.at(cell.index.row());
            CatalogueCards::paintCollectionCard(
                painter, rect, collection,
                {purchases.hasPurchased(collection.id), viewerIsPremium()}, *images(), cell.index,
                cell.listForm, cell.state.hovered);
        });
    delegate->setCardPreparer([this](QList<kv::PaintCache::Part>& parts, const QRectF& rect,
                                     const QModelIndex& index, bool listForm, qreal dpr) {
        CatalogueCards::prepareCollectionCard(parts, rect, model_.at(index.row()), listForm, dpr);
    });
    installGrid(model_, delegate);
    // The reload is left running; its spinner ends at once.
    refreshArea()->addAction([this]() -> QCoro::Task<> {
        kv::detach(QStringLiteral("collections reload"), collections_.loadFromCache());
        showToast(QStringLiteral("Collections updated"));
        co_return;
    });
}

void CollectionsScreen::syncItems() {
    model_.setItems(collections_.items());
}

void CollectionsScreen::cardActivated(int row) {
    // The row counts in model_, the list on screen, and not in the holder's list, which can change
    // before the next sync.
    push(QStringLiteral("/collection-details-screen"), model_.at(row).id);
}
