#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

#include "app/providers/catalogue/content_metadata.h"
#include "app/services/box_service.h"
#include "app/services/library_metadata_receiver.h"

// The genres and DJ names of each library section, for the filter sheets. Filled from
// "_metaBox" at start-up (init) and by every library sync that reads the manifest.
class AppMetadataProvider : public LibraryMetadataReceiver {
    Q_OBJECT

public:
    explicit AppMetadataProvider(kv::BoxStore& store = kv::BoxStore::instance(),
                                 QObject* parent = nullptr);

    // Reads "<section>_genres" and "<section>_artists" of movies, series and collections,
    // then notifies. Never fails: an absent, null or unreadable entry gives an empty list,
    // and a "_metaBox" that cannot open is logged once and leaves every list as it is.
    QCoro::Task<> init();

    // Replaces one section's lists (an absent list becomes empty) and notifies; the id
    // lists are not kept. Another section name is logged and changes nothing.
    void updateMetadata(const QString& section, std::optional<QStringList> genres,
                        std::optional<QStringList> artists, std::optional<QStringList> trendingIds,
                        std::optional<QStringList> popularIds) override;

    [[nodiscard]] const ContentMetadata& moviesMetadata() const { return movies_; }
    [[nodiscard]] const ContentMetadata& seriesMetadata() const { return series_; }
    [[nodiscard]] const ContentMetadata& collectionsMetadata() const { return collections_; }

signals:
    void changed();

private:
    ContentMetadata* sectionMetadata(const QString& section);
    QCoro::Task<QStringList> readList(QString key);

    BoxService boxes_;
    ContentMetadata movies_;
    ContentMetadata series_;
    ContentMetadata collections_;
};
