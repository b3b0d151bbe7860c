/*
 * Tries a platform toast first and falls back to a floating snack bar with the same text and
 * colours, and also words the watchlist messages.
 */
#include "app/widgets/details/details_toast.h"

#include "app/utils/string_casing.h"
#include "toolkit/engine/plugin_registry.h"
#include "toolkit/ui/messenger/messenger.h"
#include "toolkit/ui/messenger/toast.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace DetailsToast {

void show(QWidget* context, const QString& message) {
    const kv::Theme& theme = kv::currentTheme();
    kv::ToastRequest request;
    request.message = message;
    request.length = kv::ToastLength::short_;
    request.gravity = kv::ToastGravity::bottom;
    request.backgroundColor = theme.color(kv::ColorRole::surface);
    request.textColor = theme.color(kv::ColorRole::onSurface);
    // Success returns from inside the try block, so one message never shows twice. Only the
    // missing plugin is caught here; another exception would reach the caller.
    try {
        kv::showToast(request);
        return;
    } catch (const kv::MissingPluginException&) {
        // No toast channel on this platform: fall through to the snack bar.
    }
    kv::Messenger* messenger = kv::Messenger::of(context);
    // With no messenger found for the context, the message is dropped silently.
    if (!messenger) return;
    kv::SnackBar bar;
    bar.message = message;
    bar.behavior = kv::SnackBarBehavior::floating;
    // The request's colours are optional values; dereferencing them is valid because both were set
    // above.
    bar.backgroundColor = *request.backgroundColor;
    bar.foregroundColor = *request.textColor;
    bar.duration = std::chrono::milliseconds(2000);
    messenger->showSnackBar(bar, context);
}

QString watchlistMessage(bool added, const QString& title) {
    return added ? QStringLiteral("Added %1 to Watchlist").arg(toTitleCase(title))
                 : QStringLiteral("Removed %1 from Watchlist").arg(toTitleCase(title));
}

}  // namespace DetailsToast
