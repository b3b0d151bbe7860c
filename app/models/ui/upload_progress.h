#pragma once

#include <QString>
#include <chrono>

// One progress report of a direct upload.
struct UploadProgress {
    double progress = 0.0;  // bytes sent / total, 0 to 1
    double speed = 0.0;     // bytes per second; 0 during the first second
    std::chrono::seconds timeLeft{0};

    // "2.00 KB/s"; MB/s only above 1,048,576 B/s ("1.50 MB/s").
    [[nodiscard]] QString speedLabel() const;
    // "1h 2m", "1m 0s", "59s".
    [[nodiscard]] QString timeLeftLabel() const;
};
