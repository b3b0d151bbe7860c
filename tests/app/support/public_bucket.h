#pragma once

// Tests whose screens load posters and library files from devcloud's public bucket.

#include <QByteArray>
#include <QJsonObject>
#include <QUrl>

namespace kv::test {

// Points the app's public bucket ("KORVANE_PUBLIC_BUCKET_URL") at the one of devcloud at
// `devcloud` while it lives; puts back what was set before, also when a test stops early.
class PublicBucketOverride {
public:
    explicit PublicBucketOverride(const QUrl& devcloud);
    ~PublicBucketOverride();
    PublicBucketOverride(const PublicBucketOverride&) = delete;
    PublicBucketOverride& operator=(const PublicBucketOverride&) = delete;

private:
    QByteArray before_;
};

// devcloud's "/seed" body of a catalogue of these counts; with `media`, generated posters
// and one one-second video variant per title.
[[nodiscard]] QJsonObject catalogueSeed(int movies, int series, int collections, bool media);

}  // namespace kv::test
