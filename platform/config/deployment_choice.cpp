/*
 * Picks a deployment address at run time: a non-blank environment variable wins, otherwise the
 * compiled-in constant is used. The route getters only supply the two names to chosen().
 */
#include "platform/config/deployment_choice.h"

#include <QtGlobal>

#include "platform/config/deployment.h"

namespace kv::deployment {

QString chosen(const char* variable, const char* deployed) {
    const QString fromEnvironment = qEnvironmentVariable(variable).trimmed();
    if (!fromEnvironment.isEmpty()) return fromEnvironment;
    return QString::fromUtf8(deployed).trimmed();
}

QString paymentUrl() {
    return chosen("KORVANE_PAYMENT_URL", kPaymentUrl);
}

QString uploadTokenUrl() {
    return chosen("KORVANE_UPLOAD_TOKEN_URL", kUploadTokenUrl);
}

}  // namespace kv::deployment
