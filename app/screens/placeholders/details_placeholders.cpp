/*
 * Reads a text id from the route when the page is first shown, then either displays it or
 * schedules a move to the fallback route.
 */
#include "app/screens/placeholders/details_placeholders.h"

#include <QPointer>

#include "platform/async/async.h"
#include "toolkit/ui/navigation/navigator.h"
#include "toolkit/ui/navigation/post_frame.h"

namespace placeholder {

DetailsPlaceholder::DetailsPlaceholder(const QString& screenName, QString fallbackRoute)
    : PlaceholderScreen(screenName), fallbackRoute_(std::move(fallbackRoute)) {}

void DetailsPlaceholder::showEvent(QShowEvent* event) {
    PlaceholderScreen::showEvent(event);
    // Qt sends a show event each time the widget reappears, so the flag keeps a later show from
    // repeating the redirect.
    if (argumentRead_) return;
    argumentRead_ = true;
    const kv::Route* route = kv::Route::of(this);
    const auto id = route ? route->settings().argumentAs<QString>() : std::nullopt;
    // An argument of another type counts as missing.
    if (id) {
        id_ = *id;
        setDetail(QStringLiteral("id: %1").arg(id_));
        return;
    }
    kv::addPostFrameCallback(this, [this] {
        if (kv::Navigator* navigator = kv::Navigator::of(this)) {
            kv::detach(QStringLiteral("details fallback"),
                       navigator->pushReplacementNamed(fallbackRoute_));
        }
    });
}

}  // namespace placeholder
