/*
 * Builds each bar as a plain value and shows it in a separate step, so a caller can still adjust a
 * bar before it reaches the screen. The coloured builders share one helper that fixes the floating
 * behaviour, white text and corner radius, and then change what differs. Showing looks up the
 * messenger from the given widget; without one the bar is dropped and a log line is left.
 */
#include "app/widgets/auth/auth_snack_bars.h"

#include "platform/log/log.h"
#include "toolkit/ui/messenger/messenger.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace AuthSnackBars {

namespace {

constexpr qreal kRadius = 12;

kv::SnackBar floating(const QString& message, const QColor& background) {
    kv::SnackBar bar;
    bar.message = message;
    bar.behavior = kv::SnackBarBehavior::floating;
    bar.backgroundColor = background;
    bar.foregroundColor = QColor(Qt::white);
    bar.cornerRadius = kRadius;
    return bar;
}

}  // namespace

kv::SnackBar error(const QString& message) {
    return floating(message, QColor::fromRgba(kRed));
}

kv::SnackBar success(const QString& message) {
    return floating(message, QColor::fromRgba(kGreen));
}

// Does not go through floating(), which would set both colours; left unset, they stay the
// messenger's choice.
kv::SnackBar notice(const QString& message) {
    kv::SnackBar bar;
    bar.message = message;
    bar.behavior = kv::SnackBarBehavior::floating;
    bar.cornerRadius = kRadius;
    return bar;
}

kv::SnackBar resetLinkSent() {
    kv::SnackBar bar = floating(QStringLiteral("Reset link sent! Check your inbox."),
                                QColor::fromRgba(kDarkGreen));
    bar.icon = QStringLiteral("check_circle");
    return bar;
}

kv::SnackBar dismissible(const QString& message, bool themeErrorColours) {
    const kv::Theme& theme = kv::currentTheme();
    kv::SnackBar bar = floating(
        message, themeErrorColours ? theme.color(kv::ColorRole::error) : QColor::fromRgba(kRed));
    // floating() has already made the text white, so the theme's error background needs its
    // matching text colour put in afterwards.
    if (themeErrorColours) bar.foregroundColor = theme.color(kv::ColorRole::onError);
    bar.duration = std::chrono::seconds(5);  // moot: a bar with an action stays
    bar.action = kv::SnackBarAction{QStringLiteral("Dismiss"), {}};
    return bar;
}

kv::Messenger* messengerFor(const QWidget* context) {
    kv::Messenger* messenger = kv::Messenger::of(context);
    if (!messenger) kv::log(QStringLiteral("No messenger to show a snack bar"));
    return messenger;
}

void show(const QWidget* context, const kv::SnackBar& bar) {
    if (kv::Messenger* messenger = messengerFor(context)) messenger->showSnackBar(bar, context);
}

}  // namespace AuthSnackBars
