#pragma once

// The frame the step-by-step upload screens share: the app bar with its back arrow and
// "Unsaved" badge, the look of the step tabs, scrolled pages, the layout a width asks for,
// and leaving with the unsaved-changes question.

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "app/core/layout/responsive_layout.h"
#include "app/core/screen_context.h"
#include "app/services/direct_upload_service.h"
#include "app/widgets/uploads/media_picker.h"

class QHBoxLayout;
class QVBoxLayout;
namespace kv {
class Button;
}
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

// A screen's own upload service, with the context's sign-in and token address.
[[nodiscard]] std::unique_ptr<DirectUploadService> makeUploadService(ScreenContext& app);
// The context's picker (a test's), else the desktop's file dialogs.
[[nodiscard]] std::unique_ptr<MediaPicker> makeMediaPicker(ScreenContext& app);

// The desktop layout's progress sidebar, `width` wide, opened by "Upload Progress"; the
// screen adds its rows to `column`.
[[nodiscard]] QWidget* makeProgressSidebar(int width, QVBoxLayout*& column);

// One sidebar row per title: a `signSize` square for the step's mark and the title; returns
// the marks and the titles, in order.
QList<std::pair<QLabel*, QLabel*>> addSidebarSteps(QVBoxLayout* column, const QStringList& titles,
                                                   int signSize);

// The sidebar's part shown while a publish runs: a divider over `card`; hidden at first.
[[nodiscard]] QWidget* makeSidebarProgressPart(QWidget* card);

// The bottom bar of "Previous" (outlined) and the main button, `mainStretch` times as wide.
struct StepButtons {
    QWidget* bar = nullptr;
    kv::Button* previous = nullptr;
    kv::Button* main = nullptr;
};
[[nodiscard]] StepButtons makeStepButtons(const QString& mainObjectName, int mainStretch);

// Awaits `picking`: a chosen path goes to `apply`, a failure shows `failurePrefix` and its
// text; a cancel, or a screen gone meanwhile, does nothing.
QCoro::Task<> pickInto(QWidget* screen, QCoro::Task<std::optional<QString>> picking,
                       QString failurePrefix, std::function<void(const QString&)> apply);
// pickInto for a video: one whose duration cannot be read is refused with
// unplayableVideoMessage() and never reaches `apply`.
QCoro::Task<> pickVideoInto(QWidget* screen, QCoro::Task<std::optional<QString>> picking,
                            QString failurePrefix, std::function<void(const QString&)> apply);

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
