#include "toolkit/engine/engine_view.h"

#include <QBackingStore>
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
    if (!renderIntoBackingStore()) (void)root_->grab();
    frameProduced();
}

bool EngineView::renderIntoBackingStore() {
    // Into the window's own backing store rather than a throwaway image: a fresh surface
    // costs a page fault per 4 KiB the first time it is drawn on, and the backing store
    // would otherwise take all of them again in the first paint after the window is shown.
    QWidget* top = window();
    (void)top->winId();  // the native window, still hidden, and its backing store
    QBackingStore* store = top->backingStore();
    if (!store) return false;
    const QRect whole(QPoint(0, 0), top->size());
    if (store->size() != whole.size()) store->resize(whole.size());
    store->beginPaint(whole);
    QPaintDevice* device = store->paintDevice();
    if (device) root_->render(device, root_->mapTo(top, QPoint(0, 0)));
    store->endPaint();
    return device != nullptr;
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
