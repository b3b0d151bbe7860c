/*
 * Free functions that build the parts of an upload screen and run its waits. The builders return
 * widgets without a parent, and the caller places them in a layout. The coroutines hold the screen
 * in a QPointer and test it after each wait, because a file dialog, a video check or a question
 * can outlast the screen. Picking a video is pickInto() with playablePick() put in front, so
 * messages for failures come from one place; leaving goes through confirmDiscard() for the arrow
 * and the system's back alike.
 */
#include "app/widgets/uploads/upload_screen_parts.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/services/playable_video.h"
#include "app/widgets/uploads/dashboard_return.h"
#include "app/widgets/uploads/upload_dialogs.h"
#include "platform/async/async.h"
#include "toolkit/ui/controls/button.h"
#include "toolkit/ui/messenger/messenger.h"
#include "toolkit/ui/navigation/mounted.h"
#include "toolkit/ui/navigation/route.h"
#include "toolkit/ui/theme/icons.h"
#include "toolkit/ui/theme/style_sheet.h"
#include "toolkit/ui/theme/theme_manager.h"

// The sign-in and the token address are copied into the options now; a later change in the
// context's services does not reach a service already made.
std::unique_ptr<DirectUploadService> makeUploadService(ScreenContext& app) {
    DirectUploadService::Options options;
    options.auth = app.services().authentication;
    options.tokenUrl = app.services().uploadTokenUrl;
    return std::make_unique<DirectUploadService>(options);
}

std::unique_ptr<MediaPicker> makeMediaPicker(ScreenContext& app) {
    // mediaPicker is a factory that may be empty; when set it is called anew for each screen.
    return app.services().mediaPicker ? app.services().mediaPicker()
                                      : std::make_unique<DesktopMediaPicker>();
}

QWidget* makeProgressSidebar(int width, QVBoxLayout*& column) {
    auto* sidebar = new QWidget;
    sidebar->setObjectName(QStringLiteral("progressSidebar"));
    sidebar->setFixedWidth(width);
    // Creating the layout on `sidebar` installs it there, so rows the caller adds to `column` land
    // under the title.
    column = new QVBoxLayout(sidebar);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    auto* title = new QLabel(QStringLiteral("Upload Progress"));
    kv::applyTextStyle(title, kv::TextRole::titleMedium);
    column->addWidget(title);
    return sidebar;
}

QList<std::pair<QLabel*, QLabel*>> addSidebarSteps(QVBoxLayout* column, const QStringList& titles,
                                                   int signSize) {
    QList<std::pair<QLabel*, QLabel*>> steps;
    for (const QString& title : titles) {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        auto* sign = new QLabel;
        // A fixed square keeps the titles aligned whatever mark a step shows, or none.
        sign->setFixedSize(signSize, signSize);
        sign->setAlignment(Qt::AlignCenter);
        auto* name = new QLabel(title);
        name->setTextFormat(Qt::PlainText);
        kv::applyTextStyle(name, kv::TextRole::bodyLarge);
        row->addWidget(sign);
        row->addWidget(name, 1);
        column->addLayout(row);
        steps.append(std::pair<QLabel*, QLabel*>(sign, name));
    }
    return steps;
}

QWidget* makeSidebarProgressPart(QWidget* card) {
    auto* part = new QWidget;
    auto* column = new QVBoxLayout(part);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(12);
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: %1;")
                            .arg(kv::cssColor(kv::currentTheme().color(kv::ColorRole::divider))));
    column->addWidget(line);
    column->addWidget(card);
    // Hidden explicitly, so showing the parent later does not reveal it; the screen has to show it
    // itself.
    part->hide();
    return part;
}

StepButtons makeStepButtons(const QString& mainObjectName, int mainStretch) {
    StepButtons out;
    out.bar = new QWidget;
    // Messages about the upload must not hide its Next and Publish buttons.
    kv::keepClearOfSnackBars(out.bar);
    auto* row = new QHBoxLayout(out.bar);
    row->setContentsMargins(16, 10, 16, 12);
    row->setSpacing(12);
    out.previous = new kv::Button(QStringLiteral("Previous"), kv::ButtonVariant::outlined);
    out.previous->setObjectName(QStringLiteral("previousButton"));
    out.main = new kv::Button(QStringLiteral("Next"));
    out.main->setObjectName(mainObjectName);
    row->addWidget(out.previous, 1);
    // The stretches share the width: with `mainStretch` 2 the main button gets about two thirds
    // and "Previous" one third.
    row->addWidget(out.main, mainStretch);
    return out;
}

QCoro::Task<> pickInto(QWidget* screen, QCoro::Task<std::optional<QString>> picking,
                       QString failurePrefix, std::function<void(const QString&)> apply) {
    // Becomes null when the screen is destroyed, which the raw pointer could not tell after the
    // wait.
    QPointer<QWidget> self(screen);
    std::exception_ptr failure;
    try {
        const std::optional<QString> path = co_await std::move(picking);
        // The screen is tested before `apply` runs, since `apply` usually reaches into it; an
        // empty path is a cancel and stays silent.
        if (!self || !path) co_return;
        // Inside the try on purpose of the message: an exception thrown by `apply` is shown with
        // the prefix just like a failed pick.
        apply(*path);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // Tested again because the pick may have failed after the screen was gone.
    if (self) showUploadMessage(self, failurePrefix + kv::describeException(failure), false);
}

namespace {

// The picked path when the video is playable; a refusal is shown and answers as a cancel.
QCoro::Task<std::optional<QString>> playablePick(QPointer<QWidget> screen,
                                                 QCoro::Task<std::optional<QString>> picking) {
    // A failure here is not caught; it travels on to pickInto(), which shows it.
    const std::optional<QString> path = co_await std::move(picking);
    if (!path || !screen) co_return std::nullopt;
    auto checking = checkPlayableVideo(*path);
    const std::optional<QString> refused = co_await std::move(checking);
    // The check is a second wait, so the screen may have gone since the test above.
    if (!screen) co_return std::nullopt;
    if (refused) {
        showUploadMessage(screen, *refused, false);
        // The reason has been shown already, and pickInto() takes the empty path as a cancel and
        // adds no second message.
        co_return std::nullopt;
    }
    co_return path;
}

}  // namespace

QCoro::Task<> pickVideoInto(QWidget* screen, QCoro::Task<std::optional<QString>> picking,
                            QString failurePrefix, std::function<void(const QString&)> apply) {
    // Not a coroutine itself: it wires the two together and returns pickInto()'s task, so the
    // arguments are moved on before it returns.
    return pickInto(screen, playablePick(screen, std::move(picking)), std::move(failurePrefix),
                    std::move(apply));
}

UploadAppBar makeUploadAppBar(const QString& title) {
    const kv::Theme& theme = kv::currentTheme();
    UploadAppBar out;
    out.bar = new QWidget;
    out.bar->setFixedHeight(56);
    out.row = new QHBoxLayout(out.bar);
    out.row->setContentsMargins(8, 0, 8, 0);
    out.back = new QToolButton;
    out.back->setObjectName(QStringLiteral("backButton"));
    // The icon is drawn in the theme colour of this moment and is not redrawn by this code when
    // the theme changes.
    out.back->setIcon(
        kv::makeIcon(QStringLiteral("arrow_back"), theme.color(kv::ColorRole::onSurface), 24));
    out.back->setIconSize(QSize(24, 24));
    out.back->setAutoRaise(true);
    auto* heading = new QLabel(title);
    kv::applyTextStyle(heading, kv::TextRole::titleLarge);
    out.unsavedBadge = new QLabel(QStringLiteral("⚠ Unsaved"));
    out.unsavedBadge->setObjectName(QStringLiteral("unsavedBadge"));
    out.unsavedBadge->setFixedHeight(26);
    out.unsavedBadge->setStyleSheet(
        QStringLiteral("background: rgba(255,152,0,0.18); color: #FF9800;"
                       " border: 1px solid #FF9800; border-radius: 12px;"
                       " padding: 2px 10px; font-weight: 600;"));
    out.unsavedBadge->hide();
    out.row->addWidget(out.back);
    out.row->addSpacing(8);
    // The heading takes the spare width, which pushes the badge, and actions a screen appends to
    // the row, to the right end.
    out.row->addWidget(heading, 1);
    out.row->addWidget(out.unsavedBadge, 0, Qt::AlignVCenter);
    return out;
}

void styleStepTabs(QTabBar* tabs) {
    const kv::Theme& theme = kv::currentTheme();
    tabs->setUsesScrollButtons(true);
    tabs->setExpanding(false);
    tabs->setDrawBase(false);
    // Unselected tabs carry a transparent line of the same 2 pixels, so a title does not move when
    // its tab is chosen. "border: none" has to come before "border-bottom", or it would remove
    // that line again.
    tabs->setStyleSheet(
        QStringLiteral("QTabBar::tab { background: transparent; border: none; padding: 10px "
                       "18px; color: %1; border-bottom: 2px solid transparent; }"
                       "QTabBar::tab:selected { color: %2; border-bottom: 2px solid %2; "
                       "font-weight: 600; }")
            .arg(kv::cssColor(theme.color(kv::ColorRole::onSurfaceVariant)),
                 kv::cssColor(theme.color(kv::ColorRole::primary))));
}

QWidget* scrolledPage(QWidget* page) {
    auto* area = new QScrollArea;
    // The page is resized with the area and fills its width. With the horizontal bar off, a page
    // whose minimum width is larger than the area is cut off at the side.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area takes ownership of `page` and deletes it with itself.
    area->setWidget(page);
    return area;
}

ResponsiveLayout::Kind uploadLayoutKind(const QWidget* screen) {
    const QWidget* window = screen->window();
    return ResponsiveLayout::choose(screen->width(), window ? window->size() : screen->size(),
                                    false, true, true, false)
        .kind;
}

void guardSystemBack(QWidget* screen, std::function<bool()> unsaved) {
    kv::Route* route = kv::Route::of(screen);
    // A screen shown outside a route has no system back to hold.
    if (!route) return;
    route->setWillPop([screen, unsaved = std::move(unsaved)]() -> QCoro::Task<bool> {
        // `unsaved` is asked at each back, not when the guard is set. This handler is a plain
        // function that returns a task, so its captures are read before it returns; the inner
        // coroutine captures nothing, as its closure is gone once this statement ends.
        if (!unsaved()) return []() -> QCoro::Task<bool> { co_return true; }();
        return confirmDiscard(screen);
    });
}

QCoro::Task<> leaveForDashboard(QWidget* screen, bool unsaved) {
    QPointer<QWidget> self(screen);
    if (unsaved) {
        auto asking = confirmDiscard(screen);
        const bool discard = co_await std::move(asking);
        // After the question the screen may be destroyed, the user may have chosen to stay, or the
        // screen may still exist but no longer be mounted; in each case nothing is left to do.
        if (!self || !discard || !kv::Mounted::isMounted(self)) co_return;
    }
    // With nothing unsaved this is reached without a wait, in the same call.
    returnToUploadDashboard(self);
}
