#include "toolkit/engine/engine_view.h"

#include <QEvent>
#include <QLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace kv {

EngineView::EngineView(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setFocusPolicy(Qt::StrongFocus);
}

EngineView::~EngineView() = default;

void EngineView::setRoot(std::unique_ptr<QWidget> root) {
    delete root_;
    root_ = root.release();
    layout()->addWidget(root_);
    root_->installEventFilter(this);
    setFocusProxy(root_);
    if (hasFocus()) root_->setFocus();
    requestFrame();
}

void EngineView::requestFrame() {
    if (frameRequested_) return;
    frameRequested_ = true;
    QTimer::singleShot(0, this, [this] { produceFrame(); });
}

void EngineView::addNextFrameCallback(std::function<void()> callback) {
    nextFrame_.push_back(std::move(callback));
}

void EngineView::produceFrame() {
    frameRequested_ = false;
    if (!root_) return;  // the frame comes with the root
    if (window()->isVisible()) {
        awaitingPaint_ = true;
        root_->update();
        return;
    }
    // Hidden: lay out at the window's size and render once off screen.
    if (QLayout* top = window()->layout()) top->activate();
    layout()->activate();
    (void)root_->grab();
    frameProduced();
}

bool EngineView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == root_ && event->type() == QEvent::Paint && awaitingPaint_) {
        awaitingPaint_ = false;
        // After the paint has finished, not inside it.
        QTimer::singleShot(0, this, [this] { frameProduced(); });
    }
    return QWidget::eventFilter(watched, event);
}

void EngineView::frameProduced() {
    auto callbacks = std::move(nextFrame_);
    nextFrame_.clear();
    for (auto& callback : callbacks) callback();
}

}  // namespace kv
