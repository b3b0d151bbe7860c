/*
 * Shows the search text carried by the route's argument map under the screen name, reading it at
 * the first show only.
 */
#include "app/screens/placeholders/viewer_placeholders.h"

#include <QVariantMap>

#include "toolkit/ui/navigation/route.h"

namespace placeholder {

SearchScreen::SearchScreen() : PlaceholderScreen(QStringLiteral("SearchScreen")) {}

void SearchScreen::showEvent(QShowEvent* event) {
    PlaceholderScreen::showEvent(event);
    if (argumentRead_) return;
    argumentRead_ = true;
    const kv::Route* route = kv::Route::of(this);
    const auto arguments = route ? route->settings().argumentAs<QVariantMap>() : std::nullopt;
    if (!arguments) return;
    const QVariant query = arguments->value(QStringLiteral("initialQuery"));
    // The type must be exactly QString: a missing key gives an invalid variant and a number is not
    // converted, so both leave the line hidden.
    if (query.metaType() == QMetaType::fromType<QString>())
        setDetail(QStringLiteral("initialQuery: %1").arg(query.toString()));
}

}  // namespace placeholder
