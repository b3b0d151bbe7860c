/*
 * Defines the enumerations of the user records, and for each the traits through which the generic
 * enum code finds its names, values and box default. A value's declaration index links the three
 * lists: enumName uses it to pick from kNames and enumFromIndex to pick from kValues, so all must
 * keep the same order.
 */
#pragma once

#include <QString>
#include <array>

#include "app/models/enum_parser.h"

// Boxes store the declaration index (admin is 2), so a new role belongs at the end; inserting one
// earlier would change the meaning of stored bytes.
enum class UserRole { viewer, dj, admin, owner, dev };

enum class MediaItemType {
    movie,
    series,
    season,
    episode,
    collection,
    collectionMovie,
    unknownMedia
};

enum class PurchaseStatus { pending, complete, failed, refunded };

enum class DevicePlatform { android, ios, web, desktop };

struct UserRoleParser {
    // The role named by `text` exactly; `viewer` for anything else.
    [[nodiscard]] static UserRole fromString(const QString& text);
};

template <>
struct EnumTraits<UserRole> {
    static constexpr const char* kTypeName = "UserRole";
    // The enumerations take the odd ids 19 to 25, and the record adapters 20, 22 and 24 lie
    // between them.
    static constexpr int kTypeId = 19;
    static constexpr std::array kValues{UserRole::viewer, UserRole::dj, UserRole::admin,
                                        UserRole::owner, UserRole::dev};
    // The size is written out, so a name too many fails to compile, but a name too few leaves a
    // null pointer at the end.
    static constexpr std::array<const char*, 5> kNames{"viewer", "dj", "admin", "owner", "dev"};
    static constexpr UserRole kBoxDefault = UserRole::viewer;
};

template <>
struct EnumTraits<MediaItemType> {
    static constexpr const char* kTypeName = "MediaItemType";
    static constexpr int kTypeId = 21;
    static constexpr std::array kValues{MediaItemType::movie,       MediaItemType::series,
                                        MediaItemType::season,      MediaItemType::episode,
                                        MediaItemType::collection,  MediaItemType::collectionMovie,
                                        MediaItemType::unknownMedia};
    static constexpr std::array<const char*, 7> kNames{
        "movie", "series", "season", "episode", "collection", "collectionMovie", "unknownMedia"};
    // This default serves box bytes only; a map read passes its own fallback, such as unknownMedia
    // for purchases.
    static constexpr MediaItemType kBoxDefault = MediaItemType::movie;
};

template <>
struct EnumTraits<PurchaseStatus> {
    static constexpr const char* kTypeName = "PurchaseStatus";
    static constexpr int kTypeId = 23;
    static constexpr std::array kValues{PurchaseStatus::pending, PurchaseStatus::complete,
                                        PurchaseStatus::failed, PurchaseStatus::refunded};
    static constexpr std::array<const char*, 4> kNames{"pending", "complete", "failed", "refunded"};
    // An unknown byte reads as pending, so it can't turn a purchase into a completed one.
    static constexpr PurchaseStatus kBoxDefault = PurchaseStatus::pending;
};

template <>
struct EnumTraits<DevicePlatform> {
    static constexpr const char* kTypeName = "DevicePlatform";
    static constexpr int kTypeId = 25;
    static constexpr std::array kValues{DevicePlatform::android, DevicePlatform::ios,
                                        DevicePlatform::web, DevicePlatform::desktop};
    static constexpr std::array<const char*, 4> kNames{"android", "ios", "web", "desktop"};
    static constexpr DevicePlatform kBoxDefault = DevicePlatform::android;
};
