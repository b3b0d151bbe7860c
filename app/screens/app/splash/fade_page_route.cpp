/*
 * Fades a page in when the navigator installs its route, by animating an opacity effect from 0 to
 * 1. A duration of zero or less makes no effect, and the page is opaque at once.
 */
#include "app/screens/app/splash/fade_page_route.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>

FadePageRoute::FadePageRoute(kv::ScreenBuilder builder, std::chrono::milliseconds duration,
                             kv::RouteSettings settings)
    : kv::PageRoute(std::move(builder), std::move(settings)), duration_(duration) {}

void FadePageRoute::install(kv::Navigator& navigator) {
    kv::PageRoute::install(navigator);
    if (duration_.count() <= 0) return;
    auto* effect = new QGraphicsOpacityEffect(this);
    effect->setOpacity(0);
    setGraphicsEffect(effect);
    auto* fade = new QPropertyAnimation(effect, "opacity", this);
    fade->setDuration(int(duration_.count()));
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    // The effect goes once the page is opaque: it would cost every later paint.
    connect(fade, &QPropertyAnimation::finished, this, [this] { setGraphicsEffect(nullptr); });
    // The animation deletes itself after its run, and setGraphicsEffect(nullptr) deletes the
    // effect, so neither outlives the fade.
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}
