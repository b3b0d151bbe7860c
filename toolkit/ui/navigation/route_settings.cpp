/*
 * Parses a route's name as a URL to get its path.
 */
#include "toolkit/ui/navigation/route_settings.h"

#include <QUrl>

namespace kv {

QString RouteSettings::path() const {
    return QUrl(name).path();
}

}  // namespace kv
