#pragma once

#include <QString>

namespace kv::deployment {

// A deployment value that a run may point elsewhere (a local cloud on other ports): the
// environment's `variable` when set, else the compiled-in `deployed` value; trimmed.
[[nodiscard]] QString chosen(const char* variable, const char* deployed);

// The backend's M-Pesa STK push route: KORVANE_PAYMENT_URL, else the deployment's.
[[nodiscard]] QString paymentUrl();
// The backend's upload token route: KORVANE_UPLOAD_TOKEN_URL, else the deployment's.
[[nodiscard]] QString uploadTokenUrl();

}  // namespace kv::deployment
