/*
 * Fixes the TV flag at false once and pushes a copy into Dimens, which keeps its own for layout
 * checks.
 */
#include "app/core/device_utils.h"

#include "app/core/layout/dimens.h"
#include "platform/log/log.h"

QCoro::Task<> DeviceUtils::init() {
    if (initialised_) co_return;
    initialised_ = true;
    isTV_ = false;
    Dimens::setDeviceIsTV(isTV_);
    kv::log(QStringLiteral("DeviceUtils Initialized. isTV: %1")
                .arg(isTV_ ? QStringLiteral("true") : QStringLiteral("false")));
}
