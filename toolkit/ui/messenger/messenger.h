#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <chrono>
#include <deque>

#include "toolkit/ui/messenger/snack_bar.h"

class QTimer;
class QVariantAnimation;

namespace kv {

class Navigator;
class Route;

// The app-wide messenger: shows snack bars over the bottom of its host widget, above the
// navigator and its dialogs, and outlives every route. One bar shows at a time; later ones
// wait in a queue (first in, first out). A bar with an action stays until it is pressed or
// the bar is hidden; one without hides after its duration.
//
// Each bar belongs to a page route (see showSnackBar) and shows only while that page is the
// one on screen: when the page is removed or replaced its bars go, shown and queued alike;
// while another page covers it, its shown bar goes and its queued bars wait. A bar never lies
// over the surface of an open dialog or sheet, nor over a widget marked keepClearOfSnackBars
// (a page's bottom controls): it sits above them.
class Messenger : public QObject {
    Q_OBJECT
public:
    explicit Messenger(QWidget* host, const SnackBarStyle& style = SnackBarStyle());
    ~Messenger() override;

    // The messenger of the nearest host above `widget` (through a route's navigator), or
    // the app-wide one (the first made that still lives); null when none exists.
    [[nodiscard]] static Messenger* of(const QWidget* widget);

    // Shows `bar` now or queues it; answers its id for snackBarClosed. The bar belongs to the
    // page that shows `context` (for a dialog's or sheet's content, the page beneath it) or,
    // without a context or outside every route, to the top page of the host's navigator. A
    // context whose route has been removed shows nothing.
    int showSnackBar(const SnackBar& bar, const QWidget* context = nullptr);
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
        // The page the bar belongs to; `owned` false for a host without a navigator.
        QPointer<Route> page;
        bool owned = false;
    };
    enum class Standing { shown, waiting, gone };

    [[nodiscard]] static Standing standingOf(const Entry& entry);
    [[nodiscard]] Navigator* hostNavigator();
    [[nodiscard]] Route* pageFor(const QWidget* context);
    void followNavigators(Route* page);
    // Routes changed: bars of pages gone or covered leave, queued ones may show.
    void followRoutes();
    void showNext();
    void finishCurrent(SnackBarClosedReason reason);
    void layoutCurrent();
    void watchWindow();
    // Collects what the current bar keeps clear of and watches it move.
    void watchKeptClear();
    [[nodiscard]] QList<QRect> keptClearRects() const;

    QPointer<QWidget> host_;
    QPointer<QWidget> window_;
    SnackBarStyle style_;
    std::deque<Entry> queue_;
    QPointer<SnackBarWidget> current_;
    Entry currentEntry_{0, {}, {}, false};
    QPointer<Navigator> hostNavigator_;
    QList<QPointer<QWidget>> keptClear_;
    int nextId_ = 1;
    bool hiding_ = false;
    SnackBarClosedReason hideReason_ = SnackBarClosedReason::hide;
    qreal progress_ = 1.0;
    std::chrono::milliseconds animationMs_{200};
    QTimer* timer_;
    QVariantAnimation* animation_;
};

// Snack bars sit above `widget` while it shows, never over it: for the controls along the
// bottom of a page (its action row, a bottom navigation bar).
void keepClearOfSnackBars(QWidget* widget);

}  // namespace kv
