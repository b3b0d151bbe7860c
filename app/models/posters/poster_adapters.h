/*
 * Declares the adapters that connect catalogue types to the box format, pairing a type id with a
 * way to read and write values of that type. The enumeration adapters get their behaviour from
 * kv::EnumAdapter and their settings from EnumTraits, while the record adapters supply their own
 * read and write methods. The type ids are distinct across both groups: records use 0 to 6 and the
 * poster enumerations 31 to 34.
 */
#pragma once

// Box adapters of the catalogue records and their enumerations. Field numbers are part of
// the file format: never renumber a field, only add new numbers.

#include "app/models/posters/base_poster_model.h"
#include "app/models/posters/collection.h"
#include "app/models/posters/collection_movie.h"
#include "app/models/posters/episode.h"
#include "app/models/posters/movie.h"
#include "app/models/posters/poster_enums.h"
#include "app/models/posters/season.h"
#include "app/models/posters/series.h"
#include "platform/box/enum_adapter.h"
#include "platform/box/type_adapter.h"

// An enumeration stored as its index byte, described by its EnumTraits.
template <typename E>
class IndexEnumAdapter : public kv::EnumAdapter<E> {
public:
    // Hands the base class the type id, the number of values and the default. For PosterStatus
    // these are 32, 6 and Public. The value count comes from enumValues, so a value added to the
    // traits needs no change here.
    IndexEnumAdapter()
        : kv::EnumAdapter<E>(EnumTraits<E>::kTypeId, static_cast<int>(enumValues<E>().size()),
                             EnumTraits<E>::kBoxDefault) {}
};

// These empty classes give each enumeration a concrete adapter that can be constructed without
// arguments.
class PosterCategoryAdapter : public IndexEnumAdapter<PosterCategory> {};
class PosterStatusAdapter : public IndexEnumAdapter<PosterStatus> {};
class ContentRatingAdapter : public IndexEnumAdapter<ContentRating> {};
class VideoQualityAdapter : public IndexEnumAdapter<VideoQuality> {};

class BasePosterModelAdapter : public kv::TypeAdapter<BasePosterModel> {
public:
    // Identifies the record type, so it must stay fixed and must not be reused for another type.
    static constexpr int kTypeId = 0;
    int typeId() const override { return kTypeId; }
    BasePosterModel read(kv::BoxReader& reader) const override;
    void write(kv::BoxWriter& writer, const BasePosterModel& value) const override;
};

class MovieAdapter : public kv::TypeAdapter<Movie> {
public:
    // Differs from the base model's id although the record contains all the base fields, since a
    // movie also carries fields 18 to 22.
    static constexpr int kTypeId = 1;
    int typeId() const override { return kTypeId; }
    Movie read(kv::BoxReader& reader) const override;
    void write(kv::BoxWriter& writer, const Movie& value) const override;
};

class SeriesAdapter : public kv::TypeAdapter<Series> {
public:
    static constexpr int kTypeId = 2;
    int typeId() const override { return kTypeId; }
    Series read(kv::BoxReader& reader) const override;
    void write(kv::BoxWriter& writer, const Series& value) const override;
};

class CollectionAdapter : public kv::TypeAdapter<Collection> {
public:
    // A collection's field 20 holds CollectionMovie values, whose own type id is 6.
    static constexpr int kTypeId = 3;
    int typeId() const override { return kTypeId; }
    Collection read(kv::BoxReader& reader) const override;
    void write(kv::BoxWriter& writer, const Collection& value) const override;
};

class SeasonAdapter : public kv::TypeAdapter<Season> {
public:
    // Season and Episode do not extend BasePosterModel, so their ids stand for layouts that share
    // no fields with ids 0 to 3.
    static constexpr int kTypeId = 4;
    int typeId() const override { return kTypeId; }
    Season read(kv::BoxReader& reader) const override;
    void write(kv::BoxWriter& writer, const Season& value) const override;
};

class EpisodeAdapter : public kv::TypeAdapter<Episode> {
public:
    static constexpr int kTypeId = 5;
    int typeId() const override { return kTypeId; }
    Episode read(kv::BoxReader& reader) const override;
    void write(kv::BoxWriter& writer, const Episode& value) const override;
};

class CollectionMovieAdapter : public kv::TypeAdapter<CollectionMovie> {
public:
    // This is the type id of a movie nested in a collection; a standalone Movie has id 1 and a
    // different layout.
    static constexpr int kTypeId = 6;
    int typeId() const override { return kTypeId; }
    CollectionMovie read(kv::BoxReader& reader) const override;
    void write(kv::BoxWriter& writer, const CollectionMovie& value) const override;
};
