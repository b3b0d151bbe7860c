/*
 * Converts the three user records to and from numbered box fields. Each write stores the members
 * under fixed numbers and the matching read fetches them by the same numbers and types, so the two
 * must change together. Boxes already on disk hold these numbers too, which means that renumbering
 * a field makes old records read wrongly.
 */
#include "app/models/identity/identity_adapters.h"

#include "platform/box/box_reader.h"
#include "platform/box/box_writer.h"

// The uid is field 0 here, although the document map leaves it out, so a user read from a box
// needs no id from outside.
Users UsersAdapter::read(kv::BoxReader& reader) const {
    const kv::RecordFields f = reader.readRecord();
    Users user;
    user.uid = f.get<QString>(0);
    user.email = f.get<QString>(1);
    user.phone = f.get<QString>(2);
    user.displayName = f.get<QString>(3);
    user.isPremium = f.get<bool>(4);
    user.premiumExpiry = f.optional<QDateTime>(5);
    user.role = f.get<UserRole>(6);
    user.profileUrl = f.optional<QString>(7);
    user.isBanned = f.get<bool>(8);
    user.isActive = f.get<bool>(9);
    user.createdAt = f.get<QDateTime>(10);
    user.lastLogin = f.optional<QDateTime>(11);
    user.lastActive = f.optional<QDateTime>(12);
    // The fallback false lets a record stored without the extra field read as having nothing left
    // to upload.
    user.isDirty = f.getOr<bool>(kDirtyField, false);
    return user;
}

// Numbers 0 to 12 hold the profile and kDirtyField takes 13, so a further field would need 14 or
// higher.
void UsersAdapter::write(kv::BoxWriter& writer, const Users& value) const {
    kv::RecordWriter record(writer);
    record.field(0, value.uid)
        .field(1, value.email)
        .field(2, value.phone)
        .field(3, value.displayName)
        .field(4, value.isPremium)
        .field(5, value.premiumExpiry)
        .field(6, value.role)
        .field(7, value.profileUrl)
        .field(8, value.isBanned)
        .field(9, value.isActive)
        .field(10, value.createdAt)
        .field(11, value.lastLogin)
        .field(12, value.lastActive)
        .field(kDirtyField, value.isDirty);
}

// The optional members keep "not set" apart from zero: an item without a rating is not the same as
// one rated 0.
MediaMetadata MediaMetadataAdapter::read(kv::BoxReader& reader) const {
    const kv::RecordFields f = reader.readRecord();
    MediaMetadata metadata;
    metadata.id = f.get<QString>(0);
    metadata.itemType = f.get<MediaItemType>(1);
    metadata.watchProgress = f.optional<double>(2);
    metadata.lastPosition = f.get<qint64>(3);
    metadata.userRating = f.optional<double>(4);
    metadata.isDownloaded = f.get<bool>(5);
    metadata.isWatchList = f.get<bool>(6);
    metadata.isLiked = f.get<bool>(7);
    metadata.lastViewed = f.optional<QDateTime>(8);
    metadata.updatedAt = f.optional<QDateTime>(9);
    metadata.isDirty = f.getOr<bool>(kDirtyField, false);
    return metadata;
}

// The numbered fields end at 9 and the dirty flag follows as 10. A number used twice would make
// two members share one slot.
void MediaMetadataAdapter::write(kv::BoxWriter& writer, const MediaMetadata& value) const {
    kv::RecordWriter record(writer);
    record.field(0, value.id)
        .field(1, value.itemType)
        .field(2, value.watchProgress)
        .field(3, value.lastPosition)
        .field(4, value.userRating)
        .field(5, value.isDownloaded)
        .field(6, value.isWatchList)
        .field(7, value.isLiked)
        .field(8, value.lastViewed)
        .field(9, value.updatedAt)
        .field(kDirtyField, value.isDirty);
}

// An unset currency or payment method stays unset here; the "KES" and "M-PESA" defaults are
// applied only when a purchase is read from a map.
Purchases PurchasesAdapter::read(kv::BoxReader& reader) const {
    const kv::RecordFields f = reader.readRecord();
    Purchases purchase;
    purchase.itemId = f.get<QString>(0);
    purchase.itemType = f.get<MediaItemType>(1);
    purchase.amount = f.get<double>(2);
    purchase.currency = f.optional<QString>(3);
    purchase.paymentMethod = f.optional<QString>(4);
    purchase.purchaseStatus = f.get<PurchaseStatus>(5);
    purchase.purchaseDate = f.get<QDateTime>(6);
    purchase.receiptData = f.optional<QString>(7);
    purchase.isDirty = f.getOr<bool>(kDirtyField, false);
    return purchase;
}

// The dirty flag is field 8, right after receiptData at 7.
void PurchasesAdapter::write(kv::BoxWriter& writer, const Purchases& value) const {
    kv::RecordWriter record(writer);
    record.field(0, value.itemId)
        .field(1, value.itemType)
        .field(2, value.amount)
        .field(3, value.currency)
        .field(4, value.paymentMethod)
        .field(5, value.purchaseStatus)
        .field(6, value.purchaseDate)
        .field(7, value.receiptData)
        .field(kDirtyField, value.isDirty);
}
