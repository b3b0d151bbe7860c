/*
 * Resizes the placeholder tail through row signals, leaving item rows alone: with 10 items, going
 * from 2 placeholders to 5 inserts rows 12 to 14.
 */
#include "app/widgets/grid/poster_grid_model.h"

void PosterGridModelBase::setSkeletonCount(int count) {
    count = std::max(0, count);
    if (count == skeletons_) return;
    const int first = itemCount();
    if (count > skeletons_) {
        beginInsertRows({}, first + skeletons_, first + count - 1);
        skeletons_ = count;
        endInsertRows();
    } else {
        beginRemoveRows({}, first + count, first + skeletons_ - 1);
        skeletons_ = count;
        endRemoveRows();
    }
}
