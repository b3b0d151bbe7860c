/*
 * Stores catalogue records in a box as numbered fields and rebuilds them from those numbers.
 * Movies, series and collections share the base fields 0 to 17 through writeBase and readBase and
 * number their own from 18, while seasons, episodes and collection movies have separate layouts
 * starting at 0. A read method fetches the record's fields, copies them into a model and then
 * passes its strings to packTexts, except for the plain base model. The number and type used for a
 * field must agree between the read and write methods of a kind, because the number is what links
 * them.
 */
#include "app/models/posters/poster_adapters.h"

#include "platform/box/box_reader.h"
#include "platform/box/box_writer.h"
#include "platform/box/shared_texts.h"

namespace {

// Base fields 0 to 17; the kinds write their own fields (from 18) before these.
void writeBase(kv::RecordWriter& record, const BasePosterModel& m) {
    // isDirty is not written, as it is state of the object in memory. A new base field cannot
    // simply take 18, because the derived kinds already use that number for their own data.
    record.field(0, m.id)
        .field(1, m.category)
        .field(2, m.title)
        .field(3, m.status)
        .field(4, m.clipUrl)
        .field(5, m.contentRating)
        .field(6, m.quality)
        .field(7, m.uploaderId)
        .field(8, m.genres)
        .field(9, m.price)
        .field(10, m.likes)
        .field(11, m.views)
        .field(12, m.purchases)
        .field(13, m.rating)
        .field(14, m.isPopular)
        .field(15, m.isTrending)
        .field(16, m.createdAt)
        .field(17, m.updatedAt);
}

// Fields are looked up by number, so it does not matter that a derived kind writes 18 and up
// before 0 to 17. Only updatedAt is read as an optional; the other base fields are requested as
// plain values.
void readBase(const kv::RecordFields& f, BasePosterModel& m) {
    m.id = f.get<QString>(0);
    m.category = f.get<PosterCategory>(1);
    m.title = f.get<QString>(2);
    m.status = f.get<PosterStatus>(3);
    m.clipUrl = f.get<QString>(4);
    m.contentRating = f.get<ContentRating>(5);
    m.quality = f.get<VideoQuality>(6);
    m.uploaderId = f.get<QString>(7);
    m.genres = f.get<QStringList>(8);
    m.price = f.get<qint64>(9);
    m.likes = f.get<qint64>(10);
    m.views = f.get<qint64>(11);
    m.purchases = f.get<qint64>(12);
    m.rating = f.get<double>(13);
    m.isPopular = f.get<bool>(14);
    m.isTrending = f.get<bool>(15);
    m.createdAt = f.get<QDateTime>(16);
    m.updatedAt = f.optional<QDateTime>(17);
    // Not a stored field: a model that has just been read has no local changes yet.
    m.isDirty = false;
}

}  // namespace

BasePosterModel BasePosterModelAdapter::read(kv::BoxReader& reader) const {
    BasePosterModel model;
    // The record fields are a temporary here that lives until readBase returns, which is long
    // enough because every value is copied into the model.
    readBase(reader.readRecord(), model);
    return model;
}

void BasePosterModelAdapter::write(kv::BoxWriter& writer, const BasePosterModel& value) const {
    kv::RecordWriter record(writer);
    writeBase(record, value);
}

Movie MovieAdapter::read(kv::BoxReader& reader) const {
    Movie movie;
    {
        // The surrounding block ends the life of f before packTexts runs, so by then the movie no
        // longer shares the scope with the record it was read from.
        const kv::RecordFields f = reader.readRecord();
        readBase(f, movie);
        // 18 is the first number after the base range. b2FileId has no field, so it stays empty in
        // a movie read from a box.
        movie.djName = f.get<QString>(18);
        movie.posterUrl = f.get<QString>(19);
        movie.videoPath = f.get<QString>(20);
        movie.duration = f.get<QString>(21);
        movie.fileSize = f.get<QString>(22);
    }
    // Runs after all fields are set, since it works through pointers to the strings and would
    // otherwise be handed empty ones. The genres list is not part of the call.
    kv::box::packTexts({&movie.id, &movie.title, &movie.clipUrl, &movie.uploaderId, &movie.djName,
                        &movie.posterUrl, &movie.videoPath, &movie.duration, &movie.fileSize});
    return movie;
}

void MovieAdapter::write(kv::BoxWriter& writer, const Movie& value) const {
    kv::RecordWriter record(writer);
    // The movie's own fields go first and the base fields after them; keep these numbers in step
    // with MovieAdapter::read.
    record.field(18, value.djName)
        .field(19, value.posterUrl)
        .field(20, value.videoPath)
        .field(21, value.duration)
        .field(22, value.fileSize);
    writeBase(record, value);
}

Series SeriesAdapter::read(kv::BoxReader& reader) const {
    Series series;
    {
        const kv::RecordFields f = reader.readRecord();
        readBase(f, series);
        // Fields 18 and 19 mean the same as in a movie record, but 20 is the season count here and
        // the video path there, so a record must be read by the adapter of its own kind.
        series.djName = f.get<QString>(18);
        series.posterUrl = f.get<QString>(19);
        series.seasonsCount = f.get<qint64>(20);
    }
    // b2PosterId and b2ClipId are not stored, so they are still empty at this point.
    kv::box::packTexts({&series.id, &series.title, &series.clipUrl, &series.uploaderId,
                        &series.djName, &series.posterUrl});
    return series;
}

void SeriesAdapter::write(kv::BoxWriter& writer, const Series& value) const {
    kv::RecordWriter record(writer);
    // seasonsCount is a qint64 and must be read back as one.
    record.field(18, value.djName).field(19, value.posterUrl).field(20, value.seasonsCount);
    writeBase(record, value);
}

Collection CollectionAdapter::read(kv::BoxReader& reader) const {
    Collection collection;
    {
        const kv::RecordFields f = reader.readRecord();
        readBase(f, collection);
        // Collections reuse 18 to 21 with a layout of their own: 18 is a count here, not a DJ
        // name.
        collection.collectionCount = f.get<qint64>(18);
        collection.djNames = f.get<QStringList>(19);
        // The movies are nested whole inside the collection's record, as a list in a single field.
        collection.movies = f.get<QList<CollectionMovie>>(20);
        collection.posterUrls = f.get<QStringList>(21);
    }
    // The posters are mostly those of the collection's movies: equal texts share one.
    for (QString& poster : collection.posterUrls) {
        // as_const keeps the loop from detaching the movie list. The scan compares each poster
        // with the movies in order, so 4 posters and 10 movies take at most 40 comparisons.
        for (const CollectionMovie& movie : std::as_const(collection.movies)) {
            if (movie.posterUrl == poster) {
                // The texts are already equal, so the visible value does not change; the
                // assignment makes the poster use the movie's string data through QString's
                // implicit sharing and drops its own copy. A poster that matches no movie keeps
                // its own text.
                poster = movie.posterUrl;
                break;
            }
        }
    }
    // The posters are left out of this call, after the loop above has made them share the movies'
    // texts. The DJ names and genres are left out as well.
    kv::box::packTexts(
        {&collection.id, &collection.title, &collection.clipUrl, &collection.uploaderId});
    return collection;
}

void CollectionAdapter::write(kv::BoxWriter& writer, const Collection& value) const {
    kv::RecordWriter record(writer);
    // The count is written as it stands in the model and is not derived from the size of the
    // movies list, so the two can differ.
    record.field(18, value.collectionCount)
        .field(19, value.djNames)
        .field(20, value.movies)
        .field(21, value.posterUrls);
    writeBase(record, value);
}

Season SeasonAdapter::read(kv::BoxReader& reader) const {
    Season season;
    {
        const kv::RecordFields f = reader.readRecord();
        // A season has no base part, so its numbering starts at 0 and is unrelated to that of
        // writeBase: field 1 is the season number here, not a category.
        season.id = f.get<QString>(0);
        season.seasonNumber = f.get<qint64>(1);
        season.episodesCount = f.get<qint64>(2);
        season.price = f.get<qint64>(3);
        season.purchases = f.get<qint64>(4);
        season.seriesId = f.get<QString>(5);
        season.seriesTitle = f.get<QString>(6);
        season.status = f.get<PosterStatus>(7);
        // Both times are optional in Season, so a record without them is read as a season with
        // empty times.
        season.createdAt = f.optional<QDateTime>(8);
        season.updatedAt = f.optional<QDateTime>(9);
    }
    kv::box::packTexts({&season.id, &season.seriesId, &season.seriesTitle});
    return season;
}

void SeasonAdapter::write(kv::BoxWriter& writer, const Season& value) const {
    kv::RecordWriter record(writer);
    // Writes the optional times as optionals, matching the f.optional calls in
    // SeasonAdapter::read.
    record.field(0, value.id)
        .field(1, value.seasonNumber)
        .field(2, value.episodesCount)
        .field(3, value.price)
        .field(4, value.purchases)
        .field(5, value.seriesId)
        .field(6, value.seriesTitle)
        .field(7, value.status)
        .field(8, value.createdAt)
        .field(9, value.updatedAt);
}

Episode EpisodeAdapter::read(kv::BoxReader& reader) const {
    Episode episode;
    {
        const kv::RecordFields f = reader.readRecord();
        // Episodes also number their fields from 0. b2FileId is not among them and stays empty
        // after a read.
        episode.id = f.get<QString>(0);
        episode.episodeNumber = f.get<qint64>(1);
        episode.seasonNumber = f.get<qint64>(2);
        episode.seasonId = f.get<QString>(3);
        episode.seriesId = f.get<QString>(4);
        episode.title = f.get<QString>(5);
        episode.videoPath = f.get<QString>(6);
        episode.fileSize = f.get<QString>(7);
        episode.duration = f.get<QString>(8);
        episode.status = f.get<PosterStatus>(9);
        episode.createdAt = f.optional<QDateTime>(10);
        episode.updatedAt = f.optional<QDateTime>(11);
    }
    // Only the seven strings are passed; the numbers, the status and the times need no packing.
    kv::box::packTexts({&episode.id, &episode.seasonId, &episode.seriesId, &episode.title,
                        &episode.videoPath, &episode.fileSize, &episode.duration});
    return episode;
}

void EpisodeAdapter::write(kv::BoxWriter& writer, const Episode& value) const {
    kv::RecordWriter record(writer);
    // The order follows the field numbers, which differs from the order of the members in Episode:
    // the season and series ids come before the title.
    record.field(0, value.id)
        .field(1, value.episodeNumber)
        .field(2, value.seasonNumber)
        .field(3, value.seasonId)
        .field(4, value.seriesId)
        .field(5, value.title)
        .field(6, value.videoPath)
        .field(7, value.fileSize)
        .field(8, value.duration)
        .field(9, value.status)
        .field(10, value.createdAt)
        .field(11, value.updatedAt);
}

CollectionMovie CollectionMovieAdapter::read(kv::BoxReader& reader) const {
    CollectionMovie movie;
    {
        const kv::RecordFields f = reader.readRecord();
        // The numbering starts at 0, and b2FileId is not read, so it stays empty.
        movie.movieId = f.get<QString>(0);
        movie.movieName = f.get<QString>(1);
        movie.posterUrl = f.get<QString>(2);
        movie.price = f.get<qint64>(3);
        movie.status = f.get<PosterStatus>(4);
        movie.videoPath = f.get<QString>(5);
        movie.fileSize = f.get<QString>(6);
        movie.duration = f.get<QString>(7);
    }
    // Runs for each movie on its own, so the strings are settled before the movie is returned to
    // whoever builds the collection's list.
    kv::box::packTexts({&movie.movieId, &movie.movieName, &movie.posterUrl, &movie.videoPath,
                        &movie.fileSize, &movie.duration});
    return movie;
}

void CollectionMovieAdapter::write(kv::BoxWriter& writer, const CollectionMovie& value) const {
    kv::RecordWriter record(writer);
    // The fields must keep the types used in CollectionMovieAdapter::read; fileSize is stored here
    // although the movie's JSON form leaves it out.
    record.field(0, value.movieId)
        .field(1, value.movieName)
        .field(2, value.posterUrl)
        .field(3, value.price)
        .field(4, value.status)
        .field(5, value.videoPath)
        .field(6, value.fileSize)
        .field(7, value.duration);
}
