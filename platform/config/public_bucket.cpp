#include "platform/config/public_bucket.h"

#include <QByteArray>

#include "platform/config/deployment.h"

namespace kv::deployment {

QString publicBucketUrl() {
    const QByteArray override = qgetenv("KORVANE_PUBLIC_BUCKET_URL");
    QString base =
        override.isEmpty() ? QString::fromUtf8(kPublicBucketUrl) : QString::fromUtf8(override);
    while (base.endsWith(u'/')) base.chop(1);
    return base;
}

}  // namespace kv::deployment
