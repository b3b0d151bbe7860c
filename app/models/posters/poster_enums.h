/*
 * Defines the catalogue enumerations and, for each, an EnumTraits specialisation that supplies
 * what generic code needs: values, texts, a box type id and a box default. Map conversion works
 * with the texts, whereas boxes store a value's index, so both the spelling and the order of the
 * values matter to existing data. Within a specialisation, kValues and kNames are matched by
 * position.
 */
#pragma once

#include <QString>
#include <array>

#include "app/models/enum_parser.h"

// The order is part of the box format, so add new values at the end: putting one before series
// would turn a stored index 1 into a different category.
enum class PosterCategory { movies, series, collections };

// `public` and `private` are keywords; the names below keep the texts.
enum class PosterStatus { Public, premium, Private, draft, pending, rejected };

// The names double as the texts in EnumTraits<ContentRating>::kNames, so renaming one there
// changes what maps are matched against.
enum class ContentRating { ge, pg, r16, r18 };

// Runs from lowest to highest resolution. displayLabel uses the position as an index into its
// label table, so a new value needs a label there too.
enum class VideoQuality {
    low_144p,
    low_240p,
    low_360p,
    sd_480p,
    sd_576p,
    hd_720p,
    fullHd_1080p,
    qhd_1440p,
    ultraHd_2160p,
    max_8k_4320p,
};

// The label of the filters, cards and detail screens ("FHD"); two values can share one.
[[nodiscard]] QString displayLabel(VideoQuality quality);

template <>
struct EnumTraits<PosterCategory> {
    static constexpr const char* kTypeName = "PosterCategory";
    static constexpr int kTypeId = 31;
    // The array size is deduced from the list, while the size of kNames is written by hand and has
    // to be raised together with it.
    static constexpr std::array kValues{PosterCategory::movies, PosterCategory::series,
                                        PosterCategory::collections};
    static constexpr std::array<const char*, 3> kNames{"movies", "series", "collections"};
    static constexpr PosterCategory kBoxDefault = PosterCategory::movies;
};

template <>
struct EnumTraits<PosterStatus> {
    static constexpr const char* kTypeName = "PosterStatus";
    static constexpr int kTypeId = 32;
    // Lists the values in declaration order, so that position and index agree; draft is at 3 in
    // both.
    static constexpr std::array kValues{PosterStatus::Public,  PosterStatus::premium,
                                        PosterStatus::Private, PosterStatus::draft,
                                        PosterStatus::pending, PosterStatus::rejected};
    // Lowercase "public" and "private" are the external texts, even though the enumerators are
    // capitalised.
    static constexpr std::array<const char*, 6> kNames{"public", "premium", "private",
                                                       "draft",  "pending", "rejected"};
    // Applies to boxes only; the map readers of Season and Episode pass draft as their own
    // fallback.
    static constexpr PosterStatus kBoxDefault = PosterStatus::Public;
};

template <>
struct EnumTraits<ContentRating> {
    static constexpr const char* kTypeName = "ContentRating";
    static constexpr int kTypeId = 33;
    static constexpr std::array kValues{ContentRating::ge, ContentRating::pg, ContentRating::r16,
                                        ContentRating::r18};
    static constexpr std::array<const char*, 4> kNames{"ge", "pg", "r16", "r18"};
    static constexpr ContentRating kBoxDefault = ContentRating::ge;
};

template <>
struct EnumTraits<VideoQuality> {
    static constexpr const char* kTypeName = "VideoQuality";
    static constexpr int kTypeId = 34;
    static constexpr std::array kValues{VideoQuality::low_144p,      VideoQuality::low_240p,
                                        VideoQuality::low_360p,      VideoQuality::sd_480p,
                                        VideoQuality::sd_576p,       VideoQuality::hd_720p,
                                        VideoQuality::fullHd_1080p,  VideoQuality::qhd_1440p,
                                        VideoQuality::ultraHd_2160p, VideoQuality::max_8k_4320p};
    // One text per value of kValues, in the same order. With too few entries the rest of the array
    // would be null pointers, and the code would still compile.
    static constexpr std::array<const char*, 10> kNames{
        "low_144p", "low_240p",     "low_360p",  "sd_480p",       "sd_576p",
        "hd_720p",  "fullHd_1080p", "qhd_1440p", "ultraHd_2160p", "max_8k_4320p"};
    static constexpr VideoQuality kBoxDefault = VideoQuality::low_144p;
};
