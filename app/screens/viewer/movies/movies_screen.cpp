/*
 * Shows the movies provider's list in the shared catalogue grid and handles what the user does
 * with a card. syncItems() copies the provider's items into model_, and painting, taps and long
 * presses all read their row from that model, so a row means the same movie in each. A long press
 * builds the menu from the user's record of the movie, and its actions come back to the public
 * methods here. They may arrive after the screen is gone, so they hold it weakly.
 */
#include "app/screens/viewer/movies/movies_screen.h"

#include "app/providers/catalogue/app_metadata_provider.h"
#include "app/providers/posters/movies_provider.h"
#include "app/providers/user/user_media_metadata_provider.h"
#include "app/providers/user/user_purchases_provider.h"
#include "app/screens/viewer/movies/movie_context_menu_widget.h"
#include "app/screens/viewer/movies/similar_movies_dialog.h"
#include "app/widgets/grid/catalogue_cards.h"
#include "app/widgets/grid/poster_grid_delegate.h"
#include "app/widgets/grid/poster_grid_view.h"
#include "platform/async/async.h"
#include "toolkit/ui/messenger/messenger.h"

namespace {

// Fills in the texts and sources by which the shared grid becomes the Movies tab.
CatalogueGridScreen::Config moviesConfig(MoviesProvider& movies) {
    CatalogueGridScreen::Config config;
    config.kind = QStringLiteral("Movies");
    config.hint = QStringLiteral("Search DJ movies...");
    config.emptyIcon = QStringLiteral("movie_filter");
    config.emptyTitle = QStringLiteral("No Movies Found");
    config.emptyMessage =
        QStringLiteral("Try adjusting your filters or search terms to find more DJ movies.");
    config.emptyButton = QStringLiteral("Clear Filters");
    config.loading = CatalogueGridScreen::LoadingLook::skeletonGrid;
    config.scrollKey = QStringLiteral("moviesScrollPosition");
    // Metadata, genres and DJs are given as functions, so the grid reads the current values on
    // each call. The latter two keep a reference to the provider, which must therefore outlive the
    // screen.
    config.metadata = [](ScreenContext& app) -> const ContentMetadata& {
        return app.holder<AppMetadataProvider>().moviesMetadata();
    };
    config.genres = [&movies] { return movies.genres(); };
    config.djArtists = [&movies] { return movies.djArtists(); };
    return config;
}

}  // namespace

// The base class is constructed before any member, so the provider is fetched through
// ScreenContext::current() for it; app_ can be used only once the base exists.
MoviesScreen::MoviesScreen(QWidget* parent)
    : CatalogueGridScreen(ScreenContext::current().holder<MoviesProvider>(),
                          moviesConfig(ScreenContext::current().holder<MoviesProvider>()), parent),
      movies_(app_.holder<MoviesProvider>()) {
    UserPurchasesProvider& purchases = app_.holder<UserPurchasesProvider>();
    auto* delegate = new PosterGridDelegate(
        model_, [this, &purchases](QPainter& painter, const QRectF& rect,
                                   const PosterGridDelegate::CellContext& cell) {
            const Movie& movie = model_.at(cell.index.row());
            // Ownership is asked at paint time, not stored in the model, so a new purchase shows
            // at the card's next repaint.
            CatalogueCards::paintMovieGridCard(painter, rect, movie,
                                               {purchases.hasPurchased(movie.id), false}, *images(),
                                               cell.index, cell.state.hovered);
        });
    // Takes the movie from the same model row as the painter above, so what is prepared matches
    // what is drawn.
    delegate->setCardPreparer([this](QList<kv::PaintCache::Part>& parts, const QRectF& rect,
                                     const QModelIndex& index, bool, qreal dpr) {
        CatalogueCards::prepareMovieGridCard(parts, rect, model_.at(index.row()), dpr);
    });
    installGrid(model_, delegate);
    refreshArea()->addAction([this] { return movies_.refreshMovies(); });
}

void MoviesScreen::syncItems() {
    model_.setItems(movies_.items());
}

void MoviesScreen::cardActivated(int row) {
    push(QStringLiteral("/movie-details-screen"), model_.at(row).id);
}

void MoviesScreen::cardLongPressed(int row) {
    showContextMenu(model_.at(row));
}

// A movie the user has no record of counts as neither on the watchlist nor downloaded.
void MoviesScreen::showContextMenu(const Movie& movie) {
    const std::optional<MediaMetadata> record =
        app_.holder<UserMediaMetadataProvider>().getById(movie.id);
    MovieContextMenuWidget::Actions actions;
    // The menu runs an action after its sheet was popped. The QPointer turns null if this screen
    // has been destroyed by then, and the action does nothing.
    QPointer<MoviesScreen> self(this);
    actions.watchlist = [self](const Movie& m) {
        if (self) self->toggleWatchlist(m);
    };
    actions.download = [self](const Movie& m) {
        if (self) self->downloadMovie(m);
    };
    actions.share = [self](const Movie& m) {
        if (self) self->shareMovie(m);
    };
    actions.similar = [self](const Movie& m) {
        if (self) self->showSimilarMovies(m);
    };
    MovieContextMenuWidget::open(this, movie, record && record->isWatchList,
                                 record && record->isDownloaded, std::move(actions));
}

// Not a coroutine itself, so it starts the provider's toggle detached and returns to the menu's
// click handler without awaiting it.
void MoviesScreen::toggleWatchlist(const Movie& movie) {
    kv::detach(
        QStringLiteral("watchlist toggle"),
        app_.holder<UserMediaMetadataProvider>().toggleWatchlist(movie.id, MediaItemType::movie));
    refresh();
}

// The menu offers this only for a movie not marked as downloaded when it opened, which is why the
// message can speak of adding.
void MoviesScreen::downloadMovie(const Movie& movie) {
    kv::detach(
        QStringLiteral("download toggle"),
        app_.holder<UserMediaMetadataProvider>().toggleDownload(movie.id, MediaItemType::movie));
    refresh();
    showSnack(QStringLiteral("%1 added to downloads").arg(movie.title), true);
}

void MoviesScreen::shareMovie(const Movie& movie) {
    showSnack(QStringLiteral("Sharing %1...").arg(movie.title), false);
}

// The similar movies are worked out before the dialog opens and handed to it as a finished list. A
// pick opens that movie's details from this screen, provided it still exists.
void MoviesScreen::showSimilarMovies(const Movie& movie) {
    QPointer<MoviesScreen> self(this);
    SimilarMoviesDialog::open(
        this, movie, movies_.getSimilarMovies(movie), [self](const Movie& picked) {
            if (self) self->push(QStringLiteral("/movie-details-screen"), picked.id);
        });
}

// Without a messenger around the screen the message is dropped silently; the action that led here
// has already been started and is unaffected.
void MoviesScreen::showSnack(const QString& message, bool withView) {
    kv::Messenger* messenger = kv::Messenger::of(this);
    if (!messenger) return;
    kv::SnackBar bar;
    bar.message = message;
    // "View" only closes the bar (the messenger closes it on any action); the bar stays
    // until then.
    if (withView) bar.action = kv::SnackBarAction{QStringLiteral("View"), {}};
    messenger->showSnackBar(bar, this);
}
