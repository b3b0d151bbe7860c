#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>
#include <optional>

#include "app/services/library_metadata_receiver.h"
#include "app/services/sync_manager.h"
#include "tests/app/support/box_fixture.h"
#include "tests/support/gzip.h"

namespace kv::test {

// Remembers every metadata hand-over.
struct RecordingReceiver : LibraryMetadataReceiver {
    struct Call {
        QString section;
        std::optional<QStringList> genres, artists, trendingIds, popularIds;
    };
    QList<Call> calls;
    void updateMetadata(const QString& section, std::optional<QStringList> genres,
                        std::optional<QStringList> artists, std::optional<QStringList> trendingIds,
                        std::optional<QStringList> popularIds) override {
        calls.append({section, genres, artists, trendingIds, popularIds});
    }
};

// A box store in a temporary folder, a devcloud namespace seeded with a generated catalogue,
// and a sync manager reading that namespace's library.
class SyncFixture : public BoxFixture {
protected:
    void SetUp() override;

    void seed(int movies, int series, int collections);
    // Writes a file of the namespace's library folder ("version.json", "seasons/x.json.gz").
    void writeLibraryFile(const QString& path, const QByteArray& bytes);
    [[nodiscard]] QJsonObject manifest() const;
    void writeManifest(const QJsonObject& manifest);
    // GET requests the namespace saw whose path starts with `prefix` below the library.
    [[nodiscard]] int requestCount(const QString& prefix);
    void clearRequests();
    // Runs one sync and lets its queued events arrive.
    void sync(std::optional<QString> force = std::nullopt);
    void makeManager();
    [[nodiscard]] BoxService boxes() { return BoxService(store()); }
    // The value under `key` in "_metaBox", read through a box service as the app does.
    [[nodiscard]] std::optional<QVariant> meta(const QString& key);

    [[nodiscard]] QJsonValue admin(const QByteArray& method, const QString& route,
                                   const QJsonObject& body = {});

    QUrl base;
    // The public bucket of this test's namespace, as the deployment value names it.
    [[nodiscard]] QUrl bucketUrl() const {
        return QUrl(base.toString() + QStringLiteral("/file/korvane-public"));
    }
    QString libraryDir;
    std::unique_ptr<SyncManager> manager;
    RecordingReceiver receiver;
    QStringList events;
};

}  // namespace kv::test
