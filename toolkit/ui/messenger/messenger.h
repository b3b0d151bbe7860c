#pragma once

#include <QObject>
#include <QPointer>
#include <chrono>
#include <deque>

#include "toolkit/ui/messenger/snack_bar.h"

class QTimer;
class QVariantAnimation;

namespace kv {

// The app-wide messenger: shows snack bars over the bottom of its host widget, above the
// navigator and its dialogs, and outlives every route. One bar shows at a time; later ones
// wait in a queue (first in, first out). A bar with an action stays until it is pressed or
// the bar is hidden; one without hides after its duration.
class Messenger : public QObject {
    Q_OBJECT
public:
    explicit Messenger(QWidget* host, const SnackBarStyle& style = SnackBarStyle());
    ~Messenger() override;

    // The messenger of the nearest host above `widget` (through a route's navigator), or
    // the app-wide one (the first made that still lives); null when none exists.
    [[nodiscard]] static Messenger* of(const QWidget* widget);

    // Shows `bar` now or queues it; answers its id for snackBarClosed.
    int showSnackBar(const SnackBar& bar);
    // Slides the current bar out, then shows the next.
    void hideCurrentSnackBar(SnackBarClosedReason reason = SnackBarClosedReason::hide);
    // Removes the current bar at once and shows the next.
    void removeCurrentSnackBar(SnackBarClosedReason reason = SnackBarClosedReason::remove);
    // Drops the queue and hides the current bar.
    void clearSnackBars();

    [[nodiscard]] SnackBarWidget* currentSnackBar() const { return current_; }
    [[nodiscard]] int queuedCount() const { return int(queue_.size()); }

    // The slide in and out; zero shows and hides at once.
    void setAnimationDuration(std::chrono::milliseconds duration) { animationMs_ = duration; }

signals:
    void snackBarShown(int id);
    void snackBarClosed(int id, kv::SnackBarClosedReason reason);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        int id;
        SnackBar bar;
    };

    void showNext();
    void finishCurrent(SnackBarClosedReason reason);
    void layoutCurrent();
    void watchWindow();

    QPointer<QWidget> host_;
    QPointer<QWidget> window_;
    SnackBarStyle style_;
    std::deque<Entry> queue_;
    QPointer<SnackBarWidget> current_;
    int currentId_ = 0;
    int nextId_ = 1;
    bool hiding_ = false;
    SnackBarClosedReason hideReason_ = SnackBarClosedReason::hide;
    qreal progress_ = 1.0;
    std::chrono::milliseconds animationMs_{200};
    QTimer* timer_;
    QVariantAnimation* animation_;
};

}  // namespace kv
