#pragma once

#include <QString>

// "07:05" under an hour, "1:02:09" from one hour on; whole seconds, negatives as zero.
[[nodiscard]] QString formatPlayerDuration(qint64 ms);
