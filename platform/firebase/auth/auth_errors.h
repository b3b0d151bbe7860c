#pragma once

#include <QString>

#include "platform/firebase/core/firebase_exception.h"
#include "platform/firebase/core/rest_transport.h"

namespace kv::firebase {

// The error Firebase reports for an Identity Toolkit or secure-token error name
// ("EMAIL_NOT_FOUND", "WEAK_PASSWORD : Password should be at least 6 characters").
AuthException authErrorForName(const QString& serverMessage);
// The error for a failed exchange: its error name, or "network-request-failed" when the
// service could not be reached.
AuthException authError(const HttpResponse& response);

}  // namespace kv::firebase
