#pragma once

// What the home screen shows while it loads: four card rows' skeletons (SkeletonRow), each a
// title bar over a strip of placeholder cards, as many cards as the width has room for.
// Static grey shapes.

#include <QWidget>

class HomeSkeleton : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSections = 4;

    explicit HomeSkeleton(QWidget* parent = nullptr);

    // Cards shown per strip at the current width.
    [[nodiscard]] int visibleCards() const;
};
