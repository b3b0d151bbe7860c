#include "app/widgets/details/details_screen.h"

#include <QStackedLayout>
#include <QVBoxLayout>

#include "app/core/layout/responsive_layout.h"
#include "app/providers/user/user_provider.h"
#include "platform/async/async.h"
#include "platform/log/log.h"
#include "toolkit/ui/controls/progress_ring.h"
#include "toolkit/ui/navigation/navigator.h"
#include "toolkit/ui/navigation/route.h"

DetailsScreen::DetailsScreen(QString fallbackRoute, QWidget* parent)
    : QWidget(parent),
      app_(ScreenContext::current()),
      fallbackRoute_(std::move(fallbackRoute)),
      exit_(this) {
    stack_ = new QStackedLayout(this);
    loading_ = new QWidget(this);
    loading_->setObjectName(QStringLiteral("detailsLoading"));
    auto* centre = new QVBoxLayout(loading_);
    centre->addWidget(new kv::ProgressRing(kv::ProgressRingStyle(), loading_), 0, Qt::AlignCenter);
    stack_->addWidget(loading_);
    // The builders run inside the layout, after the derived screen has been constructed.
    layout_ =
        new ResponsiveLayout(ResponsiveLayout::Layouts{
                                 .mobile = [this] { return makePage(DetailsPage::Form::narrow); },
                                 .tablet = [this] { return makePage(DetailsPage::Form::narrow); },
                                 .desktop = [this] { return makePage(DetailsPage::Form::wide); },
                                 .tv = [this] { return makePage(DetailsPage::Form::wide); },
                             },
                             this);
    stack_->addWidget(layout_);
    stack_->setCurrentWidget(loading_);
    app_.listen<UserProvider>(this, [this] { refresh(); });
}

DetailsScreen::~DetailsScreen() = default;

void DetailsScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (hasArgument_ || exit_.done()) return;
    kv::Route* route = kv::Route::of(this);
    const auto id = route ? route->settings().argumentAs<QString>() : std::nullopt;
    if (!id) {
        exit_.replaceWith(fallbackRoute_);
        return;
    }
    hasArgument_ = true;
    id_ = *id;
    connect(route, &kv::Route::becameTop, this, [this] {
        // Whatever a flow pushed has closed: a press right after counts again.
        playGate_.end();
        buyGate_.end();
        refresh();
    });
    started();
    refresh();
}

bool DetailsScreen::showsLoading() const {
    return stack_->currentWidget() == loading_;
}

DetailsPage* DetailsScreen::page() const {
    return showsLoading() ? nullptr : qobject_cast<DetailsPage*>(layout_->current());
}

void DetailsScreen::refresh() {
    if (!hasArgument_) return;
    if (!lookUp(*id_)) {
        stack_->setCurrentWidget(loading_);
        exit_.leave();
        return;
    }
    // Sized before it shows, so that its first layout is chosen for the real width.
    layout_->setGeometry(contentsRect());
    stack_->setCurrentWidget(layout_);
    if (auto* shown = qobject_cast<DetailsPage*>(layout_->current())) fill(*shown);
}

DetailsActions DetailsScreen::baseActions() {
    DetailsActions actions;
    actions.back = [this] {
        if (kv::Navigator* navigator = kv::Navigator::of(this)) navigator->pop();
    };
    return actions;
}

void DetailsScreen::push(const QString& route, const QVariant& argument) {
    kv::Navigator* navigator = kv::Navigator::of(this);
    if (!navigator) {
        kv::log(QStringLiteral("⚠️ Details: no navigator for ") + route);
        return;
    }
    kv::detach(route, navigator->pushNamed(route, argument));
}
