#pragma once

#include <QColor>
#include <QMargins>

#include "toolkit/ui/controls/chips.h"
#include "toolkit/ui/controls/progress_ring.h"
#include "toolkit/ui/controls/text_field.h"
#include "toolkit/ui/controls/toggle_switch.h"
#include "toolkit/ui/messenger/snack_bar.h"
#include "toolkit/ui/theme/text_style.h"

// The looks of the standard controls in one theme. The kit's own controls take the kit
// style structs below; the rest are plain values for the app's own bars, cards and sheets.
// Read them through AppTheme::controls(isLight).
struct AppControlStyles {
    struct Bar {
        QColor background;
        QColor foreground;
        qreal elevation = 0;
        qreal scrolledElevation = 0;
        kv::TextStyle title;
    };
    struct Card {
        QColor color;
        QColor shadow;
        qreal elevation = 2;
        QMargins margin{16, 8, 16, 8};
        qreal radius = 8;
    };
    struct BottomNavigation {
        QColor background;
        QColor selected;
        QColor unselected;
        qreal elevation = 8;
        kv::TextStyle selectedLabel;
        kv::TextStyle unselectedLabel;
    };
    struct ActionButton {
        QColor background;
        QColor foreground;
        qreal elevation = 4;
        qreal radius = 12;
    };
    struct Surface {
        QColor background;
        QColor shadow;
        qreal elevation = 8;
        qreal radius = 12;
        kv::TextStyle title;
        kv::TextStyle content;
    };
    struct Slider {
        qreal trackHeight = 4;
        QColor activeTrack;
        QColor inactiveTrack;
        QColor thumb;
        qreal thumbRadius = 8;
        QColor overlay;
    };
    struct Tooltip {
        QColor background;
        qreal radius = 4;
        QMargins padding{8, 4, 8, 4};
        kv::TextStyle text;
    };
    struct ListTile {
        QColor icon;
        QColor text;
        kv::TextStyle title;
        kv::TextStyle subtitle;
        QMargins padding{16, 8, 16, 8};
        QColor selectedTile;
    };

    Bar appBar;
    Card card;
    BottomNavigation bottomNavigation;
    ActionButton floatingActionButton;
    kv::SwitchStyle toggleSwitch;
    kv::ChipStyle chip;  // the dark theme's own; the light theme keeps the kit's defaults
    kv::TextFieldStyle textField;
    kv::ProgressRingStyle progress;
    kv::SnackBarStyle snackBar;
    Surface bottomSheet;  // top corners only
    Surface dialog;
    Slider slider;
    Tooltip tooltip;
    ListTile listTile;  // the dark theme's own
    QColor checkMark = Qt::black;

    [[nodiscard]] static AppControlStyles build(bool isLight);
};
