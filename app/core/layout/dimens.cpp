/*
 * Answers layout questions from the width of the top-level window around a widget, so all widgets
 * in one window get the same size class. The TV answer adds a process-wide flag, which wins over
 * any size.
 */
#include "app/core/layout/dimens.h"

#include <QWidget>
#include <algorithm>

#include "toolkit/ui/theme/theme_manager.h"

namespace {

bool& deviceFlag() {
    static bool flag = false;
    return flag;
}

int windowWidth(const QWidget* context) {
    return context ? context->window()->width() : 0;
}

}  // namespace

bool Dimens::isMobile(const QWidget* context) {
    return windowWidth(context) < kTabletFrom;
}

bool Dimens::isTablet(const QWidget* context) {
    const int width = windowWidth(context);
    return width >= kTabletFrom && width < kDesktopFrom;
}

bool Dimens::isDesktop(const QWidget* context) {
    return windowWidth(context) >= kDesktopFrom;
}

bool Dimens::isTV(const QWidget* context) {
    if (deviceFlag()) return true;
    const auto platform = kv::ThemeManager::instance().targetPlatform();
    if (platform != kv::TargetPlatform::android && platform != kv::TargetPlatform::iOS)
        return false;
    if (!context) return false;
    const QSize size = context->window()->size();
    // 1024 x 768 passes; 768 x 1024 is portrait and 1000 x 500 too short, so both fail.
    return std::min(size.width(), size.height()) >= 600 && size.width() > size.height();
}

void Dimens::setDeviceIsTV(bool isTV) {
    deviceFlag() = isTV;
}

bool Dimens::deviceIsTV() {
    return deviceFlag();
}
