/*
 * Overrides an environment variable for the lifetime of an object, and builds the JSON body that
 * asks for a catalogue.
 */
#include "tests/app/support/public_bucket.h"

namespace kv::test {

namespace {
constexpr char kVariable[] = "KORVANE_PUBLIC_BUCKET_URL";
}  // namespace

// The old value is saved in the initializer list, before the body overwrites it.
PublicBucketOverride::PublicBucketOverride(const QUrl& devcloud) : before_(qgetenv(kVariable)) {
    qputenv(kVariable, (devcloud.toString() + QStringLiteral("/file/korvane-public")).toUtf8());
}

PublicBucketOverride::~PublicBucketOverride() {
    // qgetenv() gives an empty array for an unset variable and for an empty one, so both end up
    // unset.
    if (before_.isEmpty()) {
        qunsetenv(kVariable);
    } else {
        qputenv(kVariable, before_);
    }
}

QJsonObject catalogueSeed(int movies, int series, int collections, bool media) {
    QJsonObject catalogue{{"movies", movies}, {"series", series}, {"collections", collections}};
    // Without media these keys are left out altogether, not sent as false or 0.
    if (media) {
        catalogue.insert("media", true);
        catalogue.insert("videoVariants", 1);
        catalogue.insert("videoSeconds", 1);
    }
    return {{"catalogue", catalogue}};
}

}  // namespace kv::test
