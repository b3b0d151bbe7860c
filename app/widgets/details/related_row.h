#pragma once

// The "More Like This" row of the details screens: a heading over a strip of painted cards,
// 280 high, each 160 wide. A card shows its poster with a "Ksh <price>" badge (unless free)
// and a round play symbol, then the title and a line of facts. A tap opens the title; a long
// press (or a right click) asks for its quick actions. The row hides itself when empty.
// The design's RelatedMoviesWidget, RelatedCollectionsWidget and RelatedSeriesWidget.

#include <QList>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "app/models/posters/poster_enums.h"
#include "toolkit/ui/lists/card_delegate.h"
#include "toolkit/ui/lists/value_list_model.h"

class DelegateImageSource;
class SectionHeader;
namespace kv {
class CardStrip;
class ImageStore;
}  // namespace kv

// One related title as its card shows it.
struct RelatedItem {
    QString id;
    QString title;      // title-cased
    QString imagePath;  // stored path; empty for the error image
    qint64 price = 0;
    PosterStatus status = PosterStatus::Public;
    double rating = 0.0;
    QString detailIcon;  // the icon of the second fact ("schedule", "movie", "tv")
    QString detail;      // "1h 30m", "4 Movies", "3 Seasons"
    QString sheetLine;   // the quick-action sheet's line of facts
};

class RelatedCardDelegate : public kv::CardDelegate {
    Q_OBJECT
public:
    static constexpr int kImageHeight = 200;
    RelatedCardDelegate(const kv::ValueListModel<RelatedItem>& model, DelegateImageSource& images,
                        QObject* parent = nullptr);
    // "Ksh <price>"; none for a free title.
    [[nodiscard]] static QString priceBadge(qint64 price);

protected:
    void paintCard(QPainter& painter, const QRectF& rect, const QModelIndex& index,
                   const kv::CardState& state) const override;

private:
    const kv::ValueListModel<RelatedItem>& model_;
    DelegateImageSource& images_;
};

class RelatedRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 280;
    static constexpr int kCardWidth = 160;
    using ItemAction = std::function<void(const RelatedItem&)>;

    RelatedRow(kv::ImageStore& store, ItemAction onOpen, ItemAction onQuickActions,
               QWidget* parent = nullptr);

    void setItems(QList<RelatedItem> items);
    [[nodiscard]] const QList<RelatedItem>& items() const { return model_.items(); }
    [[nodiscard]] kv::CardStrip* strip() const { return strip_; }

    // What a tap and a long press on card `row` do.
    void open(int row);
    void longPress(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ItemAction onOpen_;
    ItemAction onQuickActions_;
    kv::ValueListModel<RelatedItem> model_;
    SectionHeader* header_;
    kv::CardStrip* strip_;
    DelegateImageSource* images_;
    RelatedCardDelegate* delegate_;
    QTimer hold_;
    int heldRow_ = -1;
    bool swallowRelease_ = false;
};
