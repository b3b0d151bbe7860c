#pragma once

// Box adapters of the user records and their enumerations. Each user record stores its
// dirty flag as one extra field after its last numbered one (older readers skip unknown
// fields), so a change whose upload had not been confirmed is retried after a restart.

#include "app/models/identity/identity_enums.h"
#include "app/models/identity/media_metadata.h"
#include "app/models/identity/purchases.h"
#include "app/models/identity/users.h"
#include "app/models/posters/poster_adapters.h"
#include "platform/box/type_adapter.h"

class UserRoleAdapter : public IndexEnumAdapter<UserRole> {};
class MediaItemTypeAdapter : public IndexEnumAdapter<MediaItemType> {};
class PurchaseStatusAdapter : public IndexEnumAdapter<PurchaseStatus> {};
class DevicePlatformAdapter : public IndexEnumAdapter<DevicePlatform> {};

class UsersAdapter : public kv::TypeAdapter<Users> {
public:
    static constexpr int kTypeId = 20;
    static constexpr int kDirtyField = 13;
    int typeId() const override { return kTypeId; }
    Users read(kv::BoxReader& reader) const override;
    void write(kv::BoxWriter& writer, const Users& value) const override;
};

class MediaMetadataAdapter : public kv::TypeAdapter<MediaMetadata> {
public:
    static constexpr int kTypeId = 22;
    static constexpr int kDirtyField = 10;
    int typeId() const override { return kTypeId; }
    MediaMetadata read(kv::BoxReader& reader) const override;
    void write(kv::BoxWriter& writer, const MediaMetadata& value) const override;
};

class PurchasesAdapter : public kv::TypeAdapter<Purchases> {
public:
    static constexpr int kTypeId = 24;
    static constexpr int kDirtyField = 8;
    int typeId() const override { return kTypeId; }
    Purchases read(kv::BoxReader& reader) const override;
    void write(kv::BoxWriter& writer, const Purchases& value) const override;
};
