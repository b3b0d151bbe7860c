#include "app/screens/viewer/home/home_skeleton.h"

#include <QVBoxLayout>

#include "app/widgets/posters/skeleton_row.h"

HomeSkeleton::HomeSkeleton(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("homeSkeleton"));
    // Each row pads its own sides, so it is as wide as the skeleton.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 16, 0, 16);
    column->setSpacing(12);
    for (int section = 0; section < kSections; ++section) column->addWidget(new SkeletonRow(this));
    column->addStretch();
}

int HomeSkeleton::visibleCards() const {
    return SkeletonRow::cardCount(width());
}
