#include "toolkit/ui/messenger/messenger.h"

#include <QEvent>
#include <QPushButton>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include "toolkit/ui/navigation/navigator.h"
#include "toolkit/ui/navigation/route.h"
#include "toolkit/ui/overlays/window_layers.h"

namespace kv {

namespace {

const QString kObjectName = QStringLiteral("kvMessenger");

QPointer<Messenger>& appMessenger() {
    static QPointer<Messenger> messenger;
    return messenger;
}

}  // namespace

Messenger::Messenger(QWidget* host, const SnackBarStyle& style)
    : QObject(host), host_(host), style_(style) {
    setObjectName(kObjectName);
    qRegisterMetaType<kv::SnackBarClosedReason>("kv::SnackBarClosedReason");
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
        if (hiding_) finishCurrent(hideReason_);
    });
    host->installEventFilter(this);
}

Messenger::~Messenger() {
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

int Messenger::showSnackBar(const SnackBar& bar) {
    const int id = nextId_++;
    queue_.push_back(Entry{id, bar});
    if (!current_) showNext();
    return id;
}

void Messenger::hideCurrentSnackBar(SnackBarClosedReason reason) {
    if (!current_ || hiding_) return;
    timer_->stop();
    hiding_ = true;
    hideReason_ = reason;
    if (animationMs_.count() <= 0) {
        finishCurrent(reason);
        return;
    }
    animation_->stop();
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
    queue_.clear();
    hideCurrentSnackBar(SnackBarClosedReason::hide);
}

void Messenger::showNext() {
    if (current_ || queue_.empty() || !host_) return;
    Entry entry = std::move(queue_.front());
    queue_.pop_front();
    watchWindow();
    auto* widget = new SnackBarWidget(entry.bar, style_, window_);
    markTopLayer(widget);
    current_ = widget;
    currentId_ = entry.id;
    hiding_ = false;
    connect(widget, &SnackBarWidget::actionPressed, this, [this, id = entry.id] {
        if (!current_ || currentId_ != id || !current_->bar().action) return;
        auto onPressed = current_->bar().action->onPressed;
        QPointer<Messenger> self(this);
        hideCurrentSnackBar(SnackBarClosedReason::action);
        if (self && onPressed) onPressed();
    });
    if (!entry.bar.action) timer_->start(entry.bar.duration);
    progress_ = animationMs_.count() > 0 ? 0.0 : 1.0;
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
    const int id = currentId_;
    if (current_) {
        current_->hide();
        current_->deleteLater();
    }
    current_ = nullptr;
    currentId_ = 0;
    progress_ = 1.0;
    QPointer<Messenger> self(this);
    emit snackBarClosed(id, reason);
    if (self) showNext();
}

void Messenger::layoutCurrent() {
    if (!current_ || !host_ || !window_) return;
    const QRect area(host_->mapTo(window_, QPoint(0, 0)), host_->size());
    const bool floating = current_->bar().behavior == SnackBarBehavior::floating;
    const int margin = floating ? style_.floatingMargin : 0;
    const int width =
        floating ? std::min(area.width() - 2 * margin, style_.maxFloatingWidth) : area.width();
    const int height = current_->hasHeightForWidth() ? current_->heightForWidth(width)
                                                     : current_->sizeHint().height();
    const int shownY = area.bottom() + 1 - margin - height;
    const int hiddenY = area.bottom() + 1;
    const int y = int(hiddenY + (shownY - hiddenY) * progress_);
    current_->setGeometry(area.left() + (area.width() - width) / 2, y, std::max(0, width), height);
}

void Messenger::watchWindow() {
    QWidget* window = host_->window();
    if (window == window_) return;
    if (window_ && window_ != host_) window_->removeEventFilter(this);
    window_ = window;
    if (window_ != host_) window_->installEventFilter(this);
    if (current_) current_->setParent(window_);
}

bool Messenger::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Resize:
        case QEvent::Move:
            layoutCurrent();
            break;
        case QEvent::ParentChange:
            if (watched == host_) {
                watchWindow();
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
