#pragma once

#include <QList>
#include <QWidget>
#include <functional>

#include "app/models/posters/collection.h"
#include "toolkit/ui/lists/value_list_model.h"

class CollectionCardDelegate;
class DelegateImageSource;
class SectionHeader;

namespace kv {
class CardStrip;
}

// "Popular DJ Collections": one card per popular collection, sized by the row's width. An
// empty list still shows the heading over an empty strip.
class PopularCollectionsWidget : public QWidget {
    Q_OBJECT
public:
    using CollectionTap = std::function<void(const Collection&)>;

    PopularCollectionsWidget(QList<Collection> collections, CollectionTap onTap,
                             std::function<void()> onSeeAll, QWidget* parent = nullptr);

    void setCollections(QList<Collection> collections);
    // The price after the rating is left out for a premium user.
    void setShowPrices(bool shown);

    [[nodiscard]] const QList<Collection>& collections() const { return model_.items(); }
    [[nodiscard]] SectionHeader* header() const { return header_; }
    [[nodiscard]] kv::CardStrip* strip() const { return strip_; }
    [[nodiscard]] CollectionCardDelegate* delegate() const { return delegate_; }
    [[nodiscard]] DelegateImageSource* images() const { return images_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyWidth(int width);

    CollectionTap onTap_;
    kv::ValueListModel<Collection> model_;
    SectionHeader* header_;
    kv::CardStrip* strip_;
    DelegateImageSource* images_;
    CollectionCardDelegate* delegate_;
};
