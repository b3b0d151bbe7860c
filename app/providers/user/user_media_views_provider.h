#pragma once

// The rows of the home screen's continue-watching row: the in-progress viewing records
// looked up in the catalogue holders, rebuilt 250 ms after the last change of the viewing
// metadata. Only the newest rebuild may set the rows, so a slow one that finishes late
// (after a newer one, or after a logout emptied the records) is dropped.

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <optional>

#include "app/models/ui/media_view_model.h"
#include "app/utils/parsed_media_id.h"

class CollectionsProvider;
class MoviesProvider;
class SeriesProvider;
class UserMediaMetadataProvider;

class UserMediaViewsProvider : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kDefaultRebuildDelay{250};

    // The four holders must outlive this one (or its dispose()).
    UserMediaViewsProvider(CollectionsProvider& collections, UserMediaMetadataProvider& metadata,
                           MoviesProvider& movies, SeriesProvider& series,
                           QObject* parent = nullptr);

    [[nodiscard]] QList<MediaViewModel> continueWatchingViews() const { return views_; }

    // Cancels the pending rebuild and stops listening to the viewing metadata.
    void dispose();

    // The quiet time before a rebuild; applies to rebuilds scheduled afterwards.
    void setRebuildDelay(std::chrono::milliseconds delay);

    // How many rebuilds have started (for tests of the debounce).
    [[nodiscard]] int rebuildCount() const { return rebuildCount_; }

    // Rebuilds now; never fails (an error keeps the old rows and is logged).
    QCoro::Task<> rebuild();

Q_SIGNALS:
    void changed();

private:
    void scheduleRebuild();
    ParsedMediaId parsed(const QString& mediaId);
    // The row of one in-progress record, or nullopt when it has none.
    QCoro::Task<std::optional<MediaViewModel>> rowFor(MediaMetadata record);

    CollectionsProvider* collections_;
    UserMediaMetadataProvider* metadata_;
    MoviesProvider* movies_;
    SeriesProvider* series_;
    QList<MediaViewModel> views_;
    QHash<QString, ParsedMediaId> parsedIds_;
    QTimer rebuildTimer_;
    QMetaObject::Connection metadataConnection_;
    quint64 generation_ = 0;
    int rebuildCount_ = 0;
    bool disposed_ = false;
};
