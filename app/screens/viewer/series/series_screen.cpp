/*
 * Fits the general catalogue grid to series by handing it a config, a cell delegate and two pull
 * actions. The holder's items are copied into model_ by syncItems, and painting, card preparation
 * and taps then read that copy by row. Purchases and the viewer's premium state are looked up at
 * paint time instead of being stored with the items.
 */
#include "app/screens/viewer/series/series_screen.h"

#include "app/providers/catalogue/app_metadata_provider.h"
#include "app/providers/posters/series_provider.h"
#include "app/providers/user/user_purchases_provider.h"
#include "app/widgets/grid/catalogue_cards.h"
#include "app/widgets/grid/grid_columns.h"
#include "app/widgets/grid/poster_grid_delegate.h"
#include "app/widgets/grid/poster_grid_view.h"
#include "platform/async/async.h"

namespace {

// The genre and artist callbacks keep a reference to the holder and ask it at each call, so later
// changes are picked up, but the holder must outlive the screen that owns the config.
CatalogueGridScreen::Config seriesConfig(SeriesProvider& series) {
    CatalogueGridScreen::Config config;
    config.kind = QStringLiteral("Series");
    config.hint = QStringLiteral("Search DJ series...");
    config.emptyIcon = QStringLiteral("search_off");
    config.emptyTitle = QStringLiteral("No series found");
    config.emptyMessage = QStringLiteral("Try adjusting your filters or search query");
    config.emptyButton = QStringLiteral("Browse All Series");
    config.sixColumnsFrom = GridColumns::kSeriesSixColumnsFrom;
    config.loading = CatalogueGridScreen::LoadingLook::trailingSkeletons;
    config.layoutToggle = true;
    config.scrollKey = QStringLiteral("seriesScrollPosition");
    config.metadata = [](ScreenContext& app) -> const ContentMetadata& {
        return app.holder<AppMetadataProvider>().seriesMetadata();
    };
    config.genres = [&series] { return series.genres(); };
    config.djArtists = [&series] { return series.djArtists(); };
    return config;
}

}  // namespace

// The base class is built before any member, so its arguments fetch the holder through
// ScreenContext::current(); series_ can already use app_, which the base has set up by then.
SeriesScreen::SeriesScreen(QWidget* parent)
    : CatalogueGridScreen(ScreenContext::current().holder<SeriesProvider>(),
                          seriesConfig(ScreenContext::current().holder<SeriesProvider>()), parent),
      series_(app_.holder<SeriesProvider>()) {
    // Captured by reference in the paint callback, so a new purchase shows at the next repaint
    // without refilling the model.
    UserPurchasesProvider& purchases = app_.holder<UserPurchasesProvider>();
    auto* delegate = new PosterGridDelegate(
        model_, [this, &purchases](QPainter& painter, const QRectF& rect,
                                   const PosterGridDelegate::CellContext& cell) {
            const Series& series = model_.at(cell.index.row());
            CatalogueCards::paintSeriesCard(
                painter, rect, series, {purchases.hasPurchased(series.id), viewerIsPremium()},
                *images(), cell.index, cell.listForm, cell.state.hovered);
        });
    delegate->setCardPreparer([this](QList<kv::PaintCache::Part>& parts, const QRectF& rect,
                                     const QModelIndex& index, bool listForm, qreal dpr) {
        CatalogueCards::prepareSeriesCard(parts, rect, model_.at(index.row()), listForm, dpr);
    });
    installGrid(model_, delegate);
    // One pull runs both: the re-read, which holds the spinner, and a reload left running
    // with its toast.
    refreshArea()->addAction([this] { return series_.refreshSeries(); });
    // Awaits nothing, so it doesn't hold up the pull; the co_return is what makes the lambda a
    // coroutine that yields a Task.
    refreshArea()->addAction([this]() -> QCoro::Task<> {
        kv::detach(QStringLiteral("series reload"), series_.loadFromCache());
        showToast(QStringLiteral("Series updated"));
        co_return;
    });
}

// Rows used by the delegate and by cardActivated refer to this copy, not to the holder's list.
void SeriesScreen::syncItems() {
    model_.setItems(series_.items());
}

void SeriesScreen::cardActivated(int row) {
    push(QStringLiteral("/series-details-screen"), model_.at(row).id);
}
