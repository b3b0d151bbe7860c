#pragma once

// One collection ("/collection-details-screen", argument: its id as text): a bundle of
// movies sold at one price. The access rule is the movie screen's, under the collection's
// id; with access Play opens the player on the first movie and a row on its own movie
// (media id "<collection>:<movie>", item type collectionMovie; the player signs them),
// without access Buy opens the payment screen for the whole collection and the rows do
// nothing. A collection with no movies cannot be played, but can still be bought.

#include <optional>

#include "app/models/posters/collection.h"
#include "app/widgets/details/details_screen.h"

class CollectionDetailsScreen : public DetailsScreen {
    Q_OBJECT
public:
    explicit CollectionDetailsScreen(QWidget* parent = nullptr);
    ~CollectionDetailsScreen() override;

    // Play with access (a toast, then the first movie), Buy without; a press while either
    // flow runs is ignored.
    void handleButtonPressed();
    // Plays `movie` of the collection when the viewer has access; nothing otherwise.
    void playCollectionMovie(const CollectionMovie& movie);

    [[nodiscard]] DetailsContent content() const override;
    [[nodiscard]] const std::optional<Collection>& collection() const { return collection_; }

protected:
    std::optional<DetailsTitle> lookUp(const QString& id) override;
    std::unique_ptr<QWidget> section() override;
    void updateSection(QWidget& section) override;
    [[nodiscard]] QList<RelatedItem> related() const override;
    [[nodiscard]] std::optional<RelatedItem> relatedById(const QString& id) const override;
    void play() override { handleButtonPressed(); }

private:
    std::optional<Collection> collection_;
};
