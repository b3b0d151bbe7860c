#pragma once

#include "app/models/posters/collection.h"
#include "toolkit/ui/lists/card_delegate.h"
#include "toolkit/ui/lists/value_list_model.h"

class DelegateImageSource;

// A collection's card: its first poster under a dark gradient with a "<n> Movies" badge, a
// playlist icon in the middle and the title and DJ names over the image; under the image a
// star with the rating and, unless prices are hidden, "• <price>". A collection without a
// poster shows the error image.
class CollectionCardDelegate : public kv::CardDelegate {
    Q_OBJECT
public:
    CollectionCardDelegate(const kv::ValueListModel<Collection>& model, DelegateImageSource& images,
                           QObject* parent = nullptr);

    void setImageHeight(int height) { imageHeight_ = height; }
    [[nodiscard]] int imageHeight() const { return imageHeight_; }
    void setShowPrices(bool shown) { showPrices_ = shown; }
    [[nodiscard]] bool showsPrices() const { return showPrices_; }

    // The line under the image: "4.5 • KES 200", or "4.5" with prices hidden.
    [[nodiscard]] QString footer(const Collection& collection) const;

protected:
    void paintCard(QPainter& painter, const QRectF& rect, const QModelIndex& index,
                   const kv::CardState& state) const override;

private:
    const kv::ValueListModel<Collection>& model_;
    DelegateImageSource& images_;
    int imageHeight_ = 300;
    bool showPrices_ = true;
};
