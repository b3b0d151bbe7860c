#pragma once

#include <QCoroTask>

// The device's flags, set once per process by the start-up sequence. A desktop is never a
// TV; Dimens::isTV reads the flag.
class DeviceUtils {
public:
    DeviceUtils() = delete;

    [[nodiscard]] static bool isTV() { return isTV_; }

    // Sets the flags and logs them on its first call; later calls do nothing.
    static QCoro::Task<> init();

private:
    static inline bool isTV_ = false;
    static inline bool initialised_ = false;
};
