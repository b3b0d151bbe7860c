/*
 * Resolves the bucket address through chosen() and strips every trailing slash, so callers can
 * append "/name" without doubling it.
 */
#include "platform/config/public_bucket.h"

#include "platform/config/deployment.h"
#include "platform/config/deployment_choice.h"

namespace kv::deployment {

QString publicBucketUrl() {
    QString base = chosen("KORVANE_PUBLIC_BUCKET_URL", kPublicBucketUrl);
    while (base.endsWith(u'/')) base.chop(1);
    return base;
}

}  // namespace kv::deployment
