/*
 * The shared half of a step-by-step screen: it holds the state and fills in the app bar and
 * sidebar, while a subclass lays them out and draws changes through refresh() and
 * refreshProgress(). The subclass sets sidebar_ before it calls finishSidebar(), which only hands
 * that pointer back. Both ways out, the back arrow and the system's back, read unsaved_ at the
 * moment they are used.
 */
#include "app/widgets/uploads/step_upload_screen.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/async/async.h"

StepUploadScreen::StepUploadScreen(QWidget* parent)
    : QWidget(parent),
      app_(ScreenContext::current()),
      upload_(makeUploadService(app_)),
      picker_(makeMediaPicker(app_)) {}

StepUploadScreen::~StepUploadScreen() = default;

void StepUploadScreen::markChanged() {
    unsaved_ = true;
    refresh();
}

void StepUploadScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Reaches the subclass's override, which a call from this class's constructor could not.
    refreshProgress();
    // The system's back action: held while something is unsaved, until "Discard".
    guardSystemBack(this, [this] { return unsaved_; });
}

QCoro::Task<> StepUploadScreen::leave() {
    if (uploading_) co_return;
    auto leaving = leaveForDashboard(this, unsaved_);
    co_await std::move(leaving);
}

UploadAppBar StepUploadScreen::makeAppBar(const QString& title, const QString& leaveLabel) {
    bar_ = makeUploadAppBar(title);
    connect(bar_.back, &QToolButton::clicked, this,
            [this, leaveLabel] { kv::detach(leaveLabel, leave()); });
    return bar_;
}

QWidget* StepUploadScreen::finishSidebar(QVBoxLayout* column, const QStringList& titles,
                                         int signSize, QWidget* card) {
    sidebarSteps_ = addSidebarSteps(column, titles, signSize);
    sidebarProgress_ = makeSidebarProgressPart(card);
    column->addWidget(sidebarProgress_);
    column->addStretch();
    return sidebar_;
}

// `main` comes back without being added to the row; the caller adds it, after anything that
// belongs between it and the sidebar.
QHBoxLayout* StepUploadScreen::makeBodyRow(QWidget* sidebar, QVBoxLayout*& main) {
    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    body->addWidget(sidebar);
    main = new QVBoxLayout;
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    return body;
}
