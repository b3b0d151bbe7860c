#pragma once

#include <QColor>
#include <QList>
#include <QString>

// One entry of a shell's navigation: a Material icon name and a label.
struct NavItem {
    QString icon;
    QString label;
};
using NavItems = QList<NavItem>;

// The colours of the shells' bars in the current theme (dark when its brightness is).
struct NavColors {
    QColor selected;
    QColor unselected;
    QColor background;

    [[nodiscard]] static NavColors current();
};
