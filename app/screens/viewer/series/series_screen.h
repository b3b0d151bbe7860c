#pragma once

// The Series tab ("/series-screen"): the series holder's current list as a grid or a list,
// with search, filters, chips and sort (whose sheet also switches the form). While a pass
// runs the items stay, followed by two pulsing skeleton cells. A pull re-reads the box
// (the spinner waits for it) and also starts a reload shown by the toast "Series updated".

#include "app/models/posters/series.h"
#include "app/widgets/catalogue/catalogue_grid_screen.h"
#include "app/widgets/grid/poster_grid_model.h"

class SeriesProvider;

class SeriesScreen : public CatalogueGridScreen {
    Q_OBJECT
public:
    explicit SeriesScreen(QWidget* parent = nullptr);

    [[nodiscard]] const PosterGridModel<Series>& model() const { return model_; }

protected:
    void syncItems() override;
    void cardActivated(int row) override;

private:
    SeriesProvider& series_;
    PosterGridModel<Series> model_;
};
