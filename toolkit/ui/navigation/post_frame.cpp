/*
 * Runs callbacks after a widget's next frame. One watcher, a child of the widget, is looked up by
 * object name or created on first use; it collects callbacks, asks the window to repaint, and from
 * the events it filters schedules a queued run() that takes the whole batch. As a child it is
 * destroyed with the widget, and its pending callbacks go with it.
 */
#include "toolkit/ui/navigation/post_frame.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <vector>

namespace kv {

namespace {

// One per widget with pending callbacks. It watches the widget's own paints, its window's
// update requests and the native window's exposes; a frame has been produced once any of
// them has been handled, so the callbacks run from a queued call after it.
class FrameWatcher : public QObject {
public:
    explicit FrameWatcher(QWidget* widget) : QObject(widget), widget_(widget) {
        setObjectName(QStringLiteral("kvFrameWatcher"));
        widget->installEventFilter(this);
        watchWindow();
    }

    void add(std::function<void()> callback) {
        callbacks_.push_back(std::move(callback));
        // The widget may have changed windows or gained a native handle since the last call, so
        // the filters are brought up to date before the repaint is requested.
        watchWindow();
        widget_->window()->update();
    }

protected:
    // A filter sees an event before its target handles it, so at this point nothing is painted
    // yet; that is why frameDone() queues the run instead of calling it.
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Paint:
                if (watched == widget_) frameDone();
                break;
            case QEvent::UpdateRequest:
                if (watched == window_) frameDone();
                break;
            case QEvent::Expose:
                if (watched == handle_ && handle_->isExposed()) frameDone();
                break;
            case QEvent::ParentChange:
            case QEvent::Show:
                if (watched == widget_ || watched == window_) watchWindow();
                break;
            default:
                break;
        }
        return false;
    }

private:
    void watchWindow() {
        QWidget* window = widget_->window();
        if (window != window_) {
            // When the widget is its own window, the constructor's filter already covers it. That
            // filter must survive window changes, so it is neither removed nor installed again
            // here.
            if (window_ && window_ != widget_) window_->removeEventFilter(this);
            window_ = window;
            if (window_ != widget_) window_->installEventFilter(this);
        }
        QWindow* handle = window_->windowHandle();
        if (handle != handle_) {
            if (handle_) handle_->removeEventFilter(this);
            handle_ = handle;
            if (handle_) handle_->installEventFilter(this);
        }
    }

    void frameDone() {
        // One frame can bring a paint, an update request and an expose; the flag folds them into a
        // single run.
        if (callbacks_.empty() || scheduled_) return;
        scheduled_ = true;
        QMetaObject::invokeMethod(
            this, [this] { run(); }, Qt::QueuedConnection);
    }

    void run() {
        scheduled_ = false;
        // The batch is moved out first, so a callback that adds another one neither disturbs this
        // loop nor runs in it.
        auto callbacks = std::move(callbacks_);
        callbacks_.clear();
        QPointer<FrameWatcher> self(this);
        for (auto& callback : callbacks) {
            callback();
            if (!self) return;  // a callback deleted the widget
        }
    }

    QWidget* widget_;
    QPointer<QWidget> window_;
    QPointer<QWindow> handle_;
    std::vector<std::function<void()>> callbacks_;
    bool scheduled_ = false;
};

}  // namespace

void addPostFrameCallback(QWidget* widget, std::function<void()> callback) {
    if (!widget || !callback) return;
    auto* watcher = widget->findChild<FrameWatcher*>(QStringLiteral("kvFrameWatcher"),
                                                     Qt::FindDirectChildrenOnly);
    if (!watcher) watcher = new FrameWatcher(widget);
    watcher->add(std::move(callback));
}

}  // namespace kv
