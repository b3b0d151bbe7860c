#pragma once

#include <QColor>
#include <QPointer>
#include <functional>

#include "toolkit/ui/lists/card_delegate.h"
#include "toolkit/ui/lists/paint_cache.h"

class PosterGridModelBase;
class QAbstractItemView;

// Paints the cells of a PosterGridModel: a record's card through the painter the screen
// configures, a placeholder cell as a skeleton card in the current form (grid or list).
// Skeletons are static or pulse with the shared pulse, which it holds only while
// placeholder cells exist. Those skeleton cards are the design's SkeletonCardWidget.
class PosterGridDelegate : public kv::CardDelegate {
    Q_OBJECT
public:
    struct CellContext {
        const QModelIndex& index;
        const kv::CardState& state;
        bool listForm;
    };
    using CardPainter = std::function<void(QPainter&, const QRectF&, const CellContext&)>;
    // Adds the parts a record's card would draw from the paint cache and the cache lacks
    // (for painters of the given pixel ratio), so that the view paints them ahead.
    using CardPreparer = std::function<void(QList<kv::PaintCache::Part>&, const QRectF&,
                                            const QModelIndex&, bool listForm, qreal dpr)>;

    // The skeleton's bars under (grid) or beside (list) its block, as shares of the card's
    // width; the block takes `blockShare` of the card's height (grid) or width (list).
    struct SkeletonShape {
        bool pulsing = false;
        qreal gridBlockShare = 0.6;
        qreal listBlockShare = 0.3;
        QList<qreal> bars{1.0, 0.6, 0.4};
    };

    PosterGridDelegate(const PosterGridModelBase& model, CardPainter painter,
                       QObject* parent = nullptr);
    ~PosterGridDelegate() override;

    void setCardPreparer(CardPreparer preparer) { preparer_ = std::move(preparer); }
    // What painting the cell at `cell` would need painted ahead (none for a placeholder).
    void prepareCell(QList<kv::PaintCache::Part>& parts, const QRect& cell,
                     const QModelIndex& index, qreal dpr) const;

    void setSkeletonShape(SkeletonShape shape) { shape_ = std::move(shape); }
    [[nodiscard]] const SkeletonShape& skeletonShape() const { return shape_; }
    void setListForm(bool list) { list_ = list; }
    [[nodiscard]] bool isListForm() const { return list_; }
    // The view whose skeleton cells pulse; follows the model's rows from now on.
    void attach(QAbstractItemView* view);
    [[nodiscard]] bool isPulsing() const { return holding_; }

protected:
    void paintCard(QPainter& painter, const QRectF& rect, const QModelIndex& index,
                   const kv::CardState& state) const override;

private:
    void paintSkeleton(QPainter& painter, const QRectF& rect) const;
    void paintSkeletonShape(QPainter& painter, const QRectF& rect, const QColor& color) const;
    void updateHold();
    void repaintSkeletons();

    const PosterGridModelBase& model_;
    CardPainter painter_;
    CardPreparer preparer_;
    SkeletonShape shape_;
    bool list_ = false;
    bool holding_ = false;
    QPointer<QAbstractItemView> view_;
};
