#pragma once

// The Movies tab ("/movies-screen"): the movies holder's current list as a poster grid with
// search, filters, chips and sort; six skeleton cards while a pass runs. A tap opens the
// movie's details, a long press (or right click) its menu.

#include "app/models/posters/movie.h"
#include "app/widgets/catalogue/catalogue_grid_screen.h"
#include "app/widgets/grid/poster_grid_model.h"

class MoviesProvider;

class MoviesScreen : public CatalogueGridScreen {
    Q_OBJECT
public:
    explicit MoviesScreen(QWidget* parent = nullptr);

    [[nodiscard]] const PosterGridModel<Movie>& model() const { return model_; }

    // The menu's actions.
    void showContextMenu(const Movie& movie);
    void toggleWatchlist(const Movie& movie);
    void downloadMovie(const Movie& movie);
    void shareMovie(const Movie& movie);
    void showSimilarMovies(const Movie& movie);

protected:
    void syncItems() override;
    void cardActivated(int row) override;
    void cardLongPressed(int row) override;

private:
    void showSnack(const QString& message, bool withView);

    MoviesProvider& movies_;
    PosterGridModel<Movie> model_;
};
