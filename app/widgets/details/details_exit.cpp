/*
 * Puts a screen's departure off until after the frame and looks its route up again there, since
 * the route may have changed by then; pending_ and done_, shared by both methods, admit one
 * request at a time and none after a departure.
 */
#include "app/widgets/details/details_exit.h"

#include "platform/async/async.h"
#include "toolkit/ui/navigation/navigator.h"
#include "toolkit/ui/navigation/post_frame.h"
#include "toolkit/ui/navigation/route.h"

void DetailsExit::replaceWith(const QString& route) {
    if (pending_ || done_ || !screen_) return;
    pending_ = true;
    kv::addPostFrameCallback(screen_, [this, route] {
        pending_ = false;
        kv::Route* own = kv::Route::of(screen_);
        kv::Navigator* navigator = own ? own->navigator() : nullptr;
        // A request dropped here leaves done_ false, so the screen may ask again.
        if (!navigator || !own->isCurrent()) return;
        done_ = true;
        kv::detach(QStringLiteral("details fallback"), navigator->pushReplacementNamed(route));
    });
}

void DetailsExit::leave() {
    if (pending_ || done_ || !screen_) return;
    pending_ = true;
    kv::addPostFrameCallback(screen_, [this] {
        pending_ = false;
        kv::Route* own = kv::Route::of(screen_);
        kv::Navigator* navigator = own ? own->navigator() : nullptr;
        if (!navigator || !own->isActive() || own->isFirst()) return;
        done_ = true;
        navigator->removeRoute(own);
    });
}
