#pragma once

// The Collections tab ("/collections-screen"): the collections holder's current list as a
// grid or a list, with search, filters, chips and sort (whose sheet also switches the form).
// While a pass runs the items stay, followed by two pulsing skeleton cells. A pull starts a
// reload and shows the toast "Collections updated".

#include "app/models/posters/collection.h"
#include "app/widgets/catalogue/catalogue_grid_screen.h"
#include "app/widgets/grid/poster_grid_model.h"

class CollectionsProvider;

class CollectionsScreen : public CatalogueGridScreen {
    Q_OBJECT
public:
    explicit CollectionsScreen(QWidget* parent = nullptr);

    [[nodiscard]] const PosterGridModel<Collection>& model() const { return model_; }

protected:
    void syncItems() override;
    void cardActivated(int row) override;

private:
    CollectionsProvider& collections_;
    PosterGridModel<Collection> model_;
};
