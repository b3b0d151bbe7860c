#include "app/services/box_service.h"

#include "app/models/iso_date_time.h"

namespace {

QString stampKey(const QString& name) {
    return name + QStringLiteral("_lastSync");
}

template <typename T, typename Matches>
QList<kv::BoxKey> keysWhere(const kv::Box<T>& box, Matches matches) {
    const QList<kv::BoxKey> keys = box.keys();
    const QList<T> values = box.values();
    QList<kv::BoxKey> found;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (matches(values[i])) found.append(keys[i]);
    }
    return found;
}

}  // namespace

QThreadPool* BoxService::openingPool() {
    static QThreadPool* const pool = [] {
        auto* made = new QThreadPool;
        // One open at a time: an open decodes a large box on every core already (the box
        // store's own decode pool), so several at once only crowd the machine, the UI thread
        // among it. At start-up "_metaBox" comes first, then the catalogue sections.
        made->setMaxThreadCount(1);
        return made;
    }();
    return pool;
}

QString BoxService::formatStamp(const QDateTime& when) {
    // Microseconds, as the stamps have always been written; the clock gives milliseconds.
    return when.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) +
           QStringLiteral("000");
}

std::optional<QDateTime> BoxService::parseStamp(const QVariant& stored) {
    if (stored.typeId() != QMetaType::QString) return std::nullopt;
    return parseIsoDateTime(stored.toString());
}

QDateTime BoxService::defaultStamp() {
    return QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::LocalTime);
}

QCoro::Task<> BoxService::setLastSync(QString name) {
    co_await setLastSync(std::move(name), QDateTime::currentDateTime());
}

QCoro::Task<> BoxService::setLastSync(QString name, QDateTime when) {
    // The text has no zone: in the hour repeated when the clocks go back it reads back as
    // the later of the two instants, and a stamp later than the truth skips changes. Such a
    // stamp is kept an hour early instead; reading an hour twice is harmless.
    QString text = formatStamp(when);
    if (parseStamp(text).value_or(when) > when) text = formatStamp(when.addSecs(-3600));
    metaBox().put(stampKey(name), text);
    co_return;
}

QCoro::Task<QDateTime> BoxService::getLastSync(QString name) {
    const std::optional<QVariant> stored = metaBox().get(stampKey(name));
    co_return (stored ? parseStamp(*stored) : std::nullopt).value_or(defaultStamp());
}

QCoro::Task<> BoxService::clearLibraryMetadata() {
    QList<kv::BoxKey> keys{QStringLiteral("movies_version"), QStringLiteral("series_version"),
                           QStringLiteral("collections_version"),
                           QStringLiteral("library_lastSync")};
    for (const char* section : {"movies", "series", "collections"}) {
        for (const char* list : {"genres", "artists", "trendingIds", "popularIds"}) {
            keys.append(
                QStringLiteral("%1_%2").arg(QLatin1StringView(section), QLatin1StringView(list)));
        }
    }
    metaBox().deleteAll(keys);
    co_return;
}

QCoro::Task<QList<Season>> BoxService::getSeriesSeasons(QString seriesId) {
    QList<Season> seasons;
    for (Season& season : typedBox<Season>(QString::fromLatin1(kSeasonsBox)).values()) {
        if (season.seriesId == seriesId) seasons.append(std::move(season));
    }
    std::stable_sort(seasons.begin(), seasons.end(), [](const Season& a, const Season& b) {
        return a.seasonNumber < b.seasonNumber;
    });
    co_return seasons;
}

QCoro::Task<QList<Episode>> BoxService::getSeasonEpisodes(QString seasonId) {
    QList<Episode> episodes;
    for (Episode& episode : typedBox<Episode>(QString::fromLatin1(kEpisodesBox)).values()) {
        if (episode.seasonId == seasonId) episodes.append(std::move(episode));
    }
    std::stable_sort(episodes.begin(), episodes.end(), [](const Episode& a, const Episode& b) {
        return a.episodeNumber < b.episodeNumber;
    });
    co_return episodes;
}

QCoro::Task<std::optional<Episode>> BoxService::getCachedEpisode(QString episodeId) {
    co_return typedBox<Episode>(QString::fromLatin1(kEpisodesBox)).get(episodeId);
}

QCoro::Task<> BoxService::cacheMultipleSeasons(QList<Season> seasons) {
    kv::Box<Season> box = typedBox<Season>(QString::fromLatin1(kSeasonsBox));
    if (seasons.isEmpty()) co_return;
    QList<std::pair<kv::BoxKey, Season>> entries;
    entries.reserve(seasons.size());
    for (const Season& season : seasons) entries.append({season.id, season});
    box.putAll(entries);
}

QCoro::Task<> BoxService::cacheMultipleEpisodes(QList<Episode> episodes) {
    kv::Box<Episode> box = typedBox<Episode>(QString::fromLatin1(kEpisodesBox));
    if (episodes.isEmpty()) co_return;
    QList<std::pair<kv::BoxKey, Episode>> entries;
    entries.reserve(episodes.size());
    for (const Episode& episode : episodes) entries.append({episode.id, episode});
    box.putAll(entries);
}

QCoro::Task<> BoxService::deleteSeriesSeasons(QString seriesId) {
    kv::Box<Season> box = typedBox<Season>(QString::fromLatin1(kSeasonsBox));
    box.deleteAll(keysWhere(box, [&](const Season& s) { return s.seriesId == seriesId; }));
    co_return;
}

QCoro::Task<> BoxService::deleteSeriesEpisodes(QString seriesId) {
    kv::Box<Episode> box = typedBox<Episode>(QString::fromLatin1(kEpisodesBox));
    box.deleteAll(keysWhere(box, [&](const Episode& e) { return e.seriesId == seriesId; }));
    co_return;
}

QCoro::Task<> BoxService::deleteCachedSeries(QString seriesId) {
    typedBox<Series>(QString::fromLatin1(kSeriesBox)).deleteKey(seriesId);
    co_return;
}

QCoro::Task<> BoxService::deleteCompleteSeriesData(QString seriesId) {
    co_await deleteCachedSeries(seriesId);
    co_await deleteSeriesSeasons(seriesId);
    co_await deleteSeriesEpisodes(seriesId);
}
