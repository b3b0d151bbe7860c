#pragma once

// The state and frame the step-by-step upload screens (series, collection) share: the
// unsaved mark, the running publish and its status line, the screen's own upload service
// and picker, the app bar, the step tabs over their pages, the bottom buttons, the progress
// sidebar, and leaving (the back arrow and the route's system back).
//
// Members here are destroyed after the screen's own; neither the upload service nor the
// picker calls back into the screen when it goes (an awaited reply or dialog that is
// destroyed never resumes its coroutine). The widgets the pointers name are children,
// deleted after every member.

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <utility>

#include "app/core/screen_context.h"
#include "app/services/direct_upload_service.h"
#include "app/widgets/uploads/media_picker.h"
#include "app/widgets/uploads/upload_screen_parts.h"

class QHBoxLayout;
class QLabel;
class QTabBar;
class QToolButton;
class QVBoxLayout;
namespace kv {
class PageView;
}  // namespace kv

class StepUploadScreen : public QWidget {
    Q_OBJECT
public:
    ~StepUploadScreen() override;

    [[nodiscard]] bool hasUnsavedChanges() const { return unsaved_; }
    [[nodiscard]] bool isUploading() const { return uploading_; }
    [[nodiscard]] QString uploadStatus() const { return status_; }

    // The back arrow: asks when something is unsaved, then returns to the upload dashboard;
    // nothing while a publish runs.
    QCoro::Task<> leave();

    [[nodiscard]] kv::Button* previousButton() const { return buttons_.previous; }
    [[nodiscard]] QToolButton* backButton() const { return bar_.back; }
    [[nodiscard]] QLabel* unsavedBadge() const { return bar_.unsavedBadge; }
    [[nodiscard]] QWidget* sidebar() const { return sidebar_; }

protected:
    explicit StepUploadScreen(QWidget* parent);

    // Shows the state after a change of the form.
    virtual void refresh() = 0;
    // Shows the running publish's progress where the layout puts it.
    virtual void refreshProgress() = 0;
    void markChanged();

    // Also holds the route's system back while something is unsaved.
    void showEvent(QShowEvent* event) override;

    // The app bar titled `title`, its back arrow leaving (`leaveLabel` names that work in
    // failure logs); kept in bar_.
    UploadAppBar makeAppBar(const QString& title, const QString& leaveLabel);
    // Ends the sidebar's `column`: a row per step title, then `card` under a divider, shown
    // while a publish runs; returns the sidebar.
    QWidget* finishSidebar(QVBoxLayout* column, const QStringList& titles, int signSize,
                           QWidget* card);
    // The row under the tabs: `sidebar` at the left, then the column the pages go in, given
    // in `main`.
    [[nodiscard]] static QHBoxLayout* makeBodyRow(QWidget* sidebar, QVBoxLayout*& main);

    ScreenContext& app_;
    bool unsaved_ = false;
    bool uploading_ = false;
    QString status_;

    std::unique_ptr<DirectUploadService> upload_;
    std::unique_ptr<MediaPicker> picker_;

    UploadAppBar bar_;
    StepButtons buttons_;
    QTabBar* tabs_ = nullptr;
    kv::PageView* pages_ = nullptr;
    QWidget* sidebar_ = nullptr;
    QList<std::pair<QLabel*, QLabel*>> sidebarSteps_;  // mark, title
    QWidget* sidebarProgress_ = nullptr;
};
