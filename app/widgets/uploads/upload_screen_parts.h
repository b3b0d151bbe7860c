#pragma once

// The frame the step-by-step upload screens share: the app bar with its back arrow and
// "Unsaved" badge, the look of the step tabs, scrolled pages, the layout a width asks for,
// and leaving with the unsaved-changes question.

#include <QCoroTask>
#include <QString>
#include <functional>

#include "app/core/layout/responsive_layout.h"

class QHBoxLayout;
class QLabel;
class QTabBar;
class QToolButton;
class QWidget;

struct UploadAppBar {
    QWidget* bar = nullptr;
    QHBoxLayout* row = nullptr;  // back, title, badge; a screen may add its own actions
    QToolButton* back = nullptr;
    QLabel* unsavedBadge = nullptr;
};
// A 56-pixel bar: back arrow, `title`, and the badge (hidden until the screen shows it).
[[nodiscard]] UploadAppBar makeUploadAppBar(const QString& title);

// Tabs without the stock frame: the chosen one in the primary colour over a 2-pixel line.
void styleStepTabs(QTabBar* tabs);

// `page` in a frameless area that scrolls it vertically.
[[nodiscard]] QWidget* scrolledPage(QWidget* page);

// The layout kind of an upload screen (mobile, tablet or desktop) at its current width.
[[nodiscard]] ResponsiveLayout::Kind uploadLayoutKind(const QWidget* screen);

// The system back of the route holding `screen`: held while `unsaved()` says so, until the
// user discards.
void guardSystemBack(QWidget* screen, std::function<bool()> unsaved);

// The back arrow: asks when `unsaved`, then returns to the upload dashboard if the screen
// is still shown and the user discarded.
QCoro::Task<> leaveForDashboard(QWidget* screen, bool unsaved);
