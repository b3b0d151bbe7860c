/*
 * Queues snack bars and shows them one at a time over the host widget's window. A request becomes
 * an Entry tied to a page; showNext() takes the first entry whose page is on screen, builds its
 * widget and starts the slide in, and finishCurrent() takes the bar down and calls showNext()
 * again. Hiding plays the slide backwards before finishCurrent(), while removal goes there
 * directly. Route changes re-check the queue and the shown bar, and the event filters redo the
 * layout when the host, its window or a kept-clear widget moves.
 */
#include "toolkit/ui/messenger/messenger.h"

#include <QEvent>
#include <QPushButton>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>
#include <algorithm>

#include "toolkit/ui/navigation/navigator.h"
#include "toolkit/ui/navigation/route.h"
#include "toolkit/ui/overlays/overlay_route.h"
#include "toolkit/ui/overlays/overlay_stack.h"
#include "toolkit/ui/overlays/window_layers.h"

namespace kv {

namespace {

// of() looks messengers up by this object name, so a messenger given another name is no longer
// found through its host.
const QString kObjectName = QStringLiteral("kvMessenger");
constexpr const char* kKeepClearProperty = "kvKeepClearOfSnackBars";

QPointer<Messenger>& appMessenger() {
    static QPointer<Messenger> messenger;
    return messenger;
}

}  // namespace

Messenger::Messenger(QWidget* host, const SnackBarStyle& style)
    : QObject(host), host_(host), style_(style) {
    setObjectName(kObjectName);
    qRegisterMetaType<kv::SnackBarClosedReason>("kv::SnackBarClosedReason");
    // The QPointer clears itself when that messenger dies, after which the next one constructed
    // takes its place.
    if (!appMessenger()) appMessenger() = this;
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this,
            [this] { hideCurrentSnackBar(SnackBarClosedReason::timeout); });
    animation_ = new QVariantAnimation(this);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        progress_ = value.toReal();
        layoutCurrent();
    });
    connect(animation_, &QVariantAnimation::finished, this, [this] {
        // The slide in ends here too; hiding_ tells the two apart.
        if (hiding_) finishCurrent(hideReason_);
    });
    host->installEventFilter(this);
}

Messenger::~Messenger() {
    // The bar is a child of the window, not of the messenger, so it would stay on screen if it
    // were not deleted here.
    if (current_) delete current_.data();
}

Messenger* Messenger::of(const QWidget* widget) {
    const QWidget* w = widget;
    while (w) {
        if (auto* found = w->findChild<Messenger*>(kObjectName, Qt::FindDirectChildrenOnly)) {
            return found;
        }
        // An overlay route lives outside the host: continue from its navigator.
        auto* route = qobject_cast<const Route*>(w);
        if (route && route->navigator()) {
            w = route->navigator();
            continue;
        }
        w = w->parentWidget();
    }
    return appMessenger();
}

void keepClearOfSnackBars(QWidget* widget) {
    widget->setProperty(kKeepClearProperty, true);
}

int Messenger::showSnackBar(const SnackBar& bar, const QWidget* context) {
    const int id = nextId_++;
    Entry entry{id, bar, {}, false};
    if (Route* page = pageFor(context)) {
        entry.page = page;
        // Stays true after the page is deleted and its pointer reads null. That is how
        // standingOf() tells a bar whose page is gone from one that never had a page.
        entry.owned = true;
        followNavigators(page);
    }
    // The id is used up all the same, but neither snackBarShown nor snackBarClosed follows for it.
    if (standingOf(entry) == Standing::gone) return id;
    queue_.push_back(std::move(entry));
    if (!current_) showNext();
    return id;
}

Messenger::Standing Messenger::standingOf(const Entry& entry) {
    if (!entry.owned) return Standing::shown;
    const Route* page = entry.page;
    if (!page || !page->isActive()) return Standing::gone;
    // Hidden (covered) itself, or inside a route that is.
    return page->isVisibleTo(page->window()) ? Standing::shown : Standing::waiting;
}

Navigator* Messenger::hostNavigator() {
    // Looked up again on each call until one is found, so the navigator may be added to the host
    // after the messenger is made.
    if (!hostNavigator_ && host_) {
        hostNavigator_ = host_->findChild<Navigator*>();
        if (hostNavigator_) {
            connect(hostNavigator_, &Navigator::routesChanged, this, &Messenger::followRoutes,
                    Qt::UniqueConnection);
        }
    }
    return hostNavigator_;
}

Route* Messenger::pageFor(const QWidget* context) {
    Route* route = context ? Route::of(context) : nullptr;
    if (route && !route->isActive()) return route;  // removed: its bar never shows
    Navigator* navigator = route ? route->navigator() : hostNavigator();
    if (!navigator) return nullptr;
    const QList<Route*> stack = navigator->routes();
    // With a stack of page A, page B and a dialog, a context in the dialog starts at index 2 and
    // steps down to B at index 1.
    qsizetype i = route ? stack.indexOf(route) : stack.size() - 1;
    // A dialog or a sheet lends its bars to the page beneath it, which outlives it.
    while (i > 0 && !stack[i]->opaque()) --i;
    return i >= 0 ? stack[i] : nullptr;
}

void Messenger::followNavigators(Route* page) {
    // Every navigator around the page: an outer one may cover the route that holds it.
    for (Navigator* navigator = page->navigator(); navigator;
         navigator = navigator->parentWidget() ? Navigator::of(navigator->parentWidget())
                                               : nullptr) {
        // Runs for each bar shown, so the connection must be unique or followRoutes() would run
        // once per bar on every change.
        connect(navigator, &Navigator::routesChanged, this, &Messenger::followRoutes,
                Qt::UniqueConnection);
    }
    // A nested navigator's pages go without a word when it is deleted. Queued: the window
    // may be half destroyed at that moment.
    connect(page, &QObject::destroyed, this, &Messenger::followRoutes,
            static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::UniqueConnection));
}

void Messenger::followRoutes() {
    std::erase_if(queue_, [](const Entry& entry) { return standingOf(entry) == Standing::gone; });
    if (current_ && standingOf(currentEntry_) != Standing::shown) {
        removeCurrentSnackBar(SnackBarClosedReason::remove);
        // finishCurrent() has already called showNext(), which lays out the next bar itself.
        return;
    }
    if (!current_) {
        showNext();
        return;
    }
    // An overlay may have opened or closed over the page.
    watchKeptClear();
    layoutCurrent();
}

void Messenger::hideCurrentSnackBar(SnackBarClosedReason reason) {
    // A second call during the slide out neither restarts it nor replaces the first reason.
    if (!current_ || hiding_) return;
    timer_->stop();
    hiding_ = true;
    hideReason_ = reason;
    if (animationMs_.count() <= 0) {
        finishCurrent(reason);
        return;
    }
    animation_->stop();
    // The time shrinks with the distance left: a bar caught halfway in, at progress 0.5 of 200 ms,
    // leaves in 101 ms. The added 1 keeps the duration above zero at progress 0.
    animation_->setDuration(int(animationMs_.count() * progress_) + 1);
    animation_->setStartValue(progress_);
    animation_->setEndValue(0.0);
    animation_->start();
}

void Messenger::removeCurrentSnackBar(SnackBarClosedReason reason) {
    if (!current_) return;
    finishCurrent(reason);
}

void Messenger::clearSnackBars() {
    // Emptied first, because hiding ends in showNext(), which would otherwise bring up the next
    // queued bar.
    queue_.clear();
    hideCurrentSnackBar(SnackBarClosedReason::hide);
}

void Messenger::showNext() {
    if (current_ || !host_) return;
    std::erase_if(queue_, [](const Entry& entry) { return standingOf(entry) == Standing::gone; });
    // The first bar whose page is on screen; the bars of covered pages wait.
    const auto next = std::find_if(queue_.begin(), queue_.end(), [](const Entry& entry) {
        return standingOf(entry) == Standing::shown;
    });
    if (next == queue_.end()) return;
    Entry entry = std::move(*next);
    queue_.erase(next);
    // Must come before the widget is made, since it sets window_, the widget's parent.
    watchWindow();
    auto* widget = new SnackBarWidget(entry.bar, style_, window_);
    markTopLayer(widget);
    current_ = widget;
    currentEntry_ = entry;
    hiding_ = false;
    connect(widget, &SnackBarWidget::actionPressed, this, [this, id = entry.id] {
        // A finished bar lives on until its deferred deletion, so a press is accepted only from
        // the bar that is still current.
        if (!current_ || currentEntry_.id != id || !current_->bar().action) return;
        // Copied out first: without animation the hide below finishes this bar at once and may
        // already show the next. A snackBarClosed handler may even delete the messenger, hence
        // `self`.
        auto onPressed = current_->bar().action->onPressed;
        QPointer<Messenger> self(this);
        hideCurrentSnackBar(SnackBarClosedReason::action);
        if (self && onPressed) onPressed();
    });
    if (!entry.bar.action) timer_->start(entry.bar.duration);
    // Without a slide nothing would move progress_ on from 0, so the bar has to start in its final
    // place.
    progress_ = animationMs_.count() > 0 ? 0.0 : 1.0;
    watchKeptClear();
    layoutCurrent();
    widget->show();
    widget->raise();
    if (animationMs_.count() > 0) {
        animation_->stop();
        animation_->setDuration(int(animationMs_.count()));
        animation_->setStartValue(0.0);
        animation_->setEndValue(1.0);
        animation_->start();
    }
    emit snackBarShown(entry.id);
}

void Messenger::finishCurrent(SnackBarClosedReason reason) {
    animation_->stop();
    timer_->stop();
    hiding_ = false;
    const int id = currentEntry_.id;
    if (current_) {
        current_->hide();
        // Deferred, because this can run inside the bar's own actionPressed signal.
        current_->deleteLater();
    }
    current_ = nullptr;
    currentEntry_ = Entry{0, {}, {}, false};
    // With current_ null this only takes the event filters off the old widgets.
    watchKeptClear();
    progress_ = 1.0;
    QPointer<Messenger> self(this);
    // All state is reset by now, so a handler may call showSnackBar() and have its bar shown at
    // once; the showNext() below then finds current_ set and returns.
    emit snackBarClosed(id, reason);
    if (self) showNext();
}

void Messenger::layoutCurrent() {
    if (!current_ || !host_ || !window_) return;
    // All the geometry is in window coordinates, as the bar is a child of the window. For an 800
    // by 600 host at the origin, a floating bar in the default style is 640 wide at left 80. At 48
    // high its bottom is 584; a kept-clear rect with its top at 540 lifts that to 524, so the bar
    // rests at y 476 and slides in from 540.
    const QRect area(host_->mapTo(window_, QPoint(0, 0)), host_->size());
    const bool floating = current_->bar().behavior == SnackBarBehavior::floating;
    const int margin = floating ? style_.floatingMargin : 0;
    const int width =
        floating ? std::min(area.width() - 2 * margin, style_.maxFloatingWidth) : area.width();
    const int height = current_->hasHeightForWidth() ? current_->heightForWidth(width)
                                                     : current_->sizeHint().height();
    const int left = area.left() + (area.width() - width) / 2;
    // The bar's bottom edge (exclusive), lifted above everything it would lie over. Each rect
    // lifts it at most once: the bar only moves up, away from the rects below it.
    int bottom = area.bottom() + 1 - margin;
    const QList<QRect> kept = keptClearRects();
    // Going round again matters: being lifted over one rect can put the bar over another that was
    // already passed in this round.
    for (bool lifted = true; lifted;) {
        lifted = false;
        for (const QRect& rect : kept) {
            if (!rect.intersects(QRect(left, bottom - height, std::max(1, width), height)))
                continue;
            bottom = rect.top() - margin;
            lifted = true;
        }
    }
    // The host's top edge wins over the lifting: a bar 48 high pushed up to a bottom of 30 is put
    // back to 48.
    bottom = std::max(bottom, area.top() + height);
    const int shownY = bottom - height;
    const int hiddenY = bottom + margin;
    const int y = int(hiddenY + (shownY - hiddenY) * progress_);
    current_->setGeometry(left, y, std::max(0, width), height);
}

void Messenger::watchKeptClear() {
    // Filters come off the old set before it is rebuilt, or widgets of an earlier page would go on
    // triggering layouts.
    for (const QPointer<QWidget>& widget : std::as_const(keptClear_)) {
        if (widget) widget->removeEventFilter(this);
    }
    keptClear_.clear();
    if (!current_ || !window_) return;
    // The surface of the top dialog or sheet: the bar sits above it, not on its buttons.
    if (OverlayStack* stack = OverlayStack::find(window_)) {
        if (OverlayRoute* top = stack->topShownRoute(); top && top->surface()) {
            keptClear_.append(top->surface());
        }
    }
    Route* page = currentEntry_.owned ? currentEntry_.page.data() : nullptr;
    // A bar without a page of its own keeps clear of the controls on the host's top page.
    if (!currentEntry_.owned && hostNavigator()) page = pageFor(nullptr);
    if (page) {
        for (QWidget* widget : page->findChildren<QWidget*>()) {
            if (widget->property(kKeepClearProperty).toBool()) keptClear_.append(widget);
        }
    }
    for (const QPointer<QWidget>& widget : std::as_const(keptClear_)) {
        widget->installEventFilter(this);
    }
}

QList<QRect> Messenger::keptClearRects() const {
    QList<QRect> rects;
    for (const QPointer<QWidget>& widget : keptClear_) {
        // Hidden widgets take up no room, and mapTo() needs window_ to be an ancestor of the
        // widget.
        if (!widget || !widget->isVisible() || widget->window() != window_) continue;
        rects.append(QRect(widget->mapTo(window_, QPoint(0, 0)), widget->size()));
    }
    return rects;
}

void Messenger::watchWindow() {
    QWidget* window = host_->window();
    if (window == window_) return;
    // The host carries its own filter from the constructor. When the host is itself the window,
    // that filter has to stay.
    if (window_ && window_ != host_) window_->removeEventFilter(this);
    window_ = window;
    if (window_ != host_) window_->installEventFilter(this);
    if (current_) current_->setParent(window_);
}

bool Messenger::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Resize:
        case QEvent::Move:
        case QEvent::Show:
        case QEvent::Hide:
            layoutCurrent();
            break;
        case QEvent::ParentChange:
            if (watched == host_) {
                watchWindow();
                // setParent() in watchWindow() hides a widget, so the bar has to be shown again.
                if (current_) current_->show();
                layoutCurrent();
            }
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace kv
