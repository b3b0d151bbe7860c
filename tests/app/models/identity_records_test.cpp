/*
 * Checks how user, viewing and purchase records are read from Firestore-style maps, copied with
 * changes and written back. The tests start from a valid document or record, change one thing at a
 * time and look at the resulting fields or at the RecordError thrown. Unlike the poster records,
 * these have required fields whose absence fails the read. Documents are built as QVariantMap
 * because the time fields demand real QDateTime values, which JSON text cannot carry. The document
 * id is passed beside the map and is not stored in it.
 */
#include <gtest/gtest.h>

#include <QDateTime>

#include "app/models/identity/media_metadata.h"
#include "app/models/identity/purchases.h"
#include "app/models/identity/users.h"
#include "app/models/map_view/record_error.h"
#include "platform/firebase/field_value.h"

namespace {

// Held in UTC with a millisecond part, so both a change of time spec and a loss of precision can
// be noticed.
const QDateTime kCreated(QDate(2024, 2, 3), QTime(4, 5, 6, 7), Qt::UTC);

// The user document as sign-up writes it, once the server has resolved its times.
QVariantMap signUpDocument() {
    return {
        {"email", "a@b.co"},
        {"phone", ""},
        {"displayName", "Ann"},
        {"isPremium", false},
        {"premiumExpiry", QVariant()},
        {"role", "viewer"},
        {"profileUrl", "Profile_r2_c2.webp"},
        {"isActive", true},
        {"isBanned", false},
        {"createdAt", kCreated},
        {"lastLogin", kCreated},
        {"lastActive", kCreated},
        {"isDirty", false},
    };
}

Users readUser(const QVariantMap& document) {
    return Users::fromFirestore(MapView::fromVariantMap(document), "u1");
}

TEST(UsersRecord, ReadsTheSignUpDocument) {
    const Users user = readUser(signUpDocument());
    EXPECT_EQ(user.uid, "u1");
    EXPECT_EQ(user.role, UserRole::viewer);
    EXPECT_FALSE(user.isDirty);
    EXPECT_FALSE(user.premiumExpiry.has_value());
    EXPECT_EQ(user.profileUrl, "Profile_r2_c2.webp");
    EXPECT_EQ(user.createdAt, kCreated);
    // The instant is unchanged, as the equality above shows, but the reader hands it out in local
    // time.
    EXPECT_EQ(user.createdAt.timeSpec(), Qt::LocalTime);
    EXPECT_TRUE(user.isActive);
}

TEST(UsersRecord, RoleFallsBackToViewer) {
    // The three values stand for a wrong case, a missing key and a wrong type. None of them fails
    // the record; each yields viewer, the role a new account gets.
    for (const QVariant& role : {QVariant("Admin"), QVariant(), QVariant(2)}) {
        QVariantMap document = signUpDocument();
        // An invalid QVariant in the list means "remove the key", so this tests an absent role and
        // not a null one.
        if (role.isValid()) {
            document.insert("role", role);
        } else {
            document.remove("role");
        }
        EXPECT_EQ(readUser(document).role, UserRole::viewer);
    }
    QVariantMap document = signUpDocument();
    document.insert("role", "admin");
    EXPECT_EQ(readUser(document).role, UserRole::admin);
    EXPECT_EQ(UserRoleParser::fromString("dj"), UserRole::dj);
    EXPECT_EQ(UserRoleParser::fromString("DJ"), UserRole::viewer);
}

TEST(UsersRecord, BrokenDocumentsFail) {
    // Each pair replaces or removes one key of a document that otherwise reads well, so the
    // exception can be put down to that key. Times are strict: neither text nor a server-time
    // sentinel that has not been resolved is accepted, and a missing createdAt is not replaced by
    // the current time.
    const std::pair<const char*, QVariant> cases[] = {
        {"email", QVariant()},
        {"phone", 5},
        {"isPremium", "false"},
        {"isActive", QVariant()},
        {"createdAt", QVariant()},
        {"createdAt", "2024-02-03T04:05:06Z"},  // an ISO text is no timestamp
        {"createdAt", kv::firebase::FieldValue::serverTimestamp()},
        {"lastLogin", "2024-02-03"},
        {"profileUrl", 1},
        {"isDirty", "yes"},
    };
    for (const auto& [key, value] : cases) {
        QVariantMap document = signUpDocument();
        if (value.isValid()) {
            document.insert(key, value);
        } else {
            document.remove(key);
        }
        EXPECT_THROW(readUser(document), RecordError) << key;
    }
}

TEST(UsersRecord, CopyWithNeverClears) {
    Users user = readUser(signUpDocument());
    // The sign-up document has no expiry, so one is set first; otherwise the test could not show
    // that copyWith keeps it.
    user.premiumExpiry = kCreated;
    const Users premium = user.copyWith(true, true);
    EXPECT_TRUE(premium.isDirty);
    EXPECT_TRUE(premium.isPremium);
    EXPECT_EQ(premium.premiumExpiry, kCreated);
    EXPECT_EQ(premium.profileUrl, "Profile_r2_c2.webp");
    EXPECT_EQ(premium.email, "a@b.co");

    // An empty optional means "keep the present value". isPremium stays true here, and for the
    // same reason copyWith cannot be used to clear an expiry. The dirty flag is different: it is a
    // plain argument and is replaced.
    const Users kept = premium.copyWith(false, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_FALSE(kept.isDirty);
    EXPECT_TRUE(kept.isPremium);
    EXPECT_EQ(kept.profileUrl, "Profile_r2_c2.webp");
    EXPECT_EQ(premium.copyWith(true, {}, {}, QString("me.webp")).profileUrl, "me.webp");
}

TEST(UsersRecord, MapForms) {
    const Users user = readUser(signUpDocument());
    const QVariantMap map = user.toMap();
    // The map has the same number of keys as the sign-up document. The uid is left out because it
    // is the document's id, which the reader receives separately.
    EXPECT_EQ(map.size(), 13);
    EXPECT_FALSE(map.contains("uid"));
    EXPECT_EQ(map.value("role"), "viewer");
    // Role, ban and active state are left out, which takes the 13 keys down to 10. Merging this
    // map into a stored document therefore leaves those three values as they are.
    const QVariantMap merge = user.toMergeMap();
    for (const char* key : {"role", "isBanned", "isActive"}) EXPECT_FALSE(merge.contains(key));
    EXPECT_EQ(merge.size(), 10);
    const Users back = readUser(map);
    EXPECT_EQ(back.email, user.email);
    EXPECT_EQ(back.lastLogin, user.lastLogin);
}

// A valid viewing document without userRating, which is optional. watchProgress is an integer on
// purpose, to show that it is widened to a double.
QVariantMap viewingDocument() {
    return {{"itemType", "episode"},  {"watchProgress", 1},     {"lastPosition", qint64(1500)},
            {"isDownloaded", false},  {"isWatchList", true},    {"isLiked", true},
            {"lastViewed", kCreated}, {"updatedAt", QVariant()}};
}

TEST(MediaMetadataRecord, ReadRules) {
    const MediaMetadata metadata = MediaMetadata::fromFirestore(
        MapView::fromVariantMap(viewingDocument()), "s1:sea1:e1", MediaItemType::movie);
    // The last argument is just a fallback: the document says episode, and that wins over movie.
    EXPECT_EQ(metadata.itemType, MediaItemType::episode);
    EXPECT_EQ(metadata.watchProgress, 1.0);
    EXPECT_EQ(metadata.lastPosition, 1500);
    EXPECT_FALSE(metadata.userRating.has_value());
    EXPECT_EQ(metadata.lastViewed, kCreated);
    EXPECT_FALSE(metadata.updatedAt.has_value());

    QVariantMap unknownType = viewingDocument();
    // An unknown name does not fail the record; the type given by the caller is used instead.
    unknownType.insert("itemType", "film");
    EXPECT_EQ(MediaMetadata::fromFirestore(MapView::fromVariantMap(unknownType), "x",
                                           MediaItemType::collectionMovie)
                  .itemType,
              MediaItemType::collectionMovie);

    // The number rules differ by field: lastPosition must be an integer, so 1500.0 fails, while
    // watchProgress takes an integer or a double but no text. An invalid QVariant again means that
    // the key is removed.
    const std::pair<const char*, QVariant> broken[] = {
        {"lastPosition", QVariant()}, {"lastPosition", 1500.0}, {"isLiked", QVariant()},
        {"watchProgress", "0.5"},     {"lastViewed", "today"},
    };
    for (const auto& [key, value] : broken) {
        QVariantMap document = viewingDocument();
        if (value.isValid()) {
            document.insert(key, value);
        } else {
            document.remove(key);
        }
        EXPECT_THROW((void)MediaMetadata::fromFirestore(MapView::fromVariantMap(document), "x",
                                                        MediaItemType::movie),
                     RecordError)
            << key;
    }
}

TEST(MediaMetadataRecord, MapRoundTripAndCopy) {
    const MediaMetadata metadata = MediaMetadata::fromFirestore(
        MapView::fromVariantMap(viewingDocument()), "m1", MediaItemType::movie);
    const QVariantMap map = metadata.toMap();
    EXPECT_FALSE(map.contains("id"));
    EXPECT_EQ(map.value("isLiked"), true);
    EXPECT_EQ(map.value("itemType"), "episode");
    const MediaMetadata back =
        MediaMetadata::fromFirestore(MapView::fromVariantMap(map), "m1", MediaItemType::movie);
    EXPECT_EQ(back.watchProgress, metadata.watchProgress);
    EXPECT_EQ(back.lastPosition, metadata.lastPosition);
    EXPECT_EQ(back.lastViewed, metadata.lastViewed);
    EXPECT_EQ(back.isWatchList, metadata.isWatchList);

    // Called without arguments, copyWith marks the copy as dirty and keeps the other values.
    const MediaMetadata dirty = metadata.copyWith();
    EXPECT_TRUE(dirty.isDirty);
    EXPECT_EQ(dirty.lastPosition, 1500);
    // The flag survives the document here, whereas the movie reader resets it to false.
    EXPECT_TRUE(MediaMetadata::fromFirestore(MapView::fromVariantMap(dirty.toMap()), "m1",
                                             MediaItemType::movie)
                    .isDirty);
}

TEST(PurchasesRecord, StatusSurvivesTheDocument) {
    Purchases purchase;
    purchase.itemId = "c1";
    purchase.itemType = MediaItemType::collection;
    purchase.amount = 150;
    purchase.currency = "KES";
    purchase.paymentMethod = "M-PESA";
    purchase.purchaseStatus = PurchaseStatus::complete;
    purchase.purchaseDate = kCreated;
    purchase.receiptData = "TXN1700000000000";
    const QVariantMap map = purchase.toMap();
    EXPECT_EQ(map.value("itemType"), "collection");
    EXPECT_EQ(map.value("purchaseStatus"), "complete");
    // The item id serves as the document id, so it is passed to fromFirestore below and not
    // repeated in the map.
    EXPECT_FALSE(map.contains("itemId"));

    const Purchases back = Purchases::fromFirestore(MapView::fromVariantMap(map), "c1");
    EXPECT_EQ(back.purchaseStatus, PurchaseStatus::complete);
    EXPECT_EQ(back.amount, 150.0);
    EXPECT_EQ(back.purchaseDate, kCreated);
    EXPECT_TRUE(back.copyWith(true).isDirty);
}

// Only amount and purchaseDate are required. The rest falls back, and a null currency counts as
// missing. The integer 75 is widened to 75.0, but the text "75" fails, as does a date given as
// text.
TEST(PurchasesRecord, DefaultsAndFailures) {
    const Purchases purchase = Purchases::fromFirestore(
        MapView::fromVariantMap(
            {{"amount", 75}, {"purchaseDate", kCreated}, {"currency", QVariant()}}),
        "p1");
    EXPECT_EQ(purchase.currency, "KES");
    EXPECT_EQ(purchase.paymentMethod, "M-PESA");
    EXPECT_EQ(purchase.purchaseStatus, PurchaseStatus::pending);
    EXPECT_EQ(purchase.itemType, MediaItemType::unknownMedia);
    EXPECT_EQ(purchase.amount, 75.0);

    for (const QVariantMap& document :
         {QVariantMap{{"purchaseDate", kCreated}},
          QVariantMap{{"amount", "75"}, {"purchaseDate", kCreated}},
          QVariantMap{{"amount", 75}, {"purchaseDate", "2024-01-01"}}}) {
        EXPECT_THROW((void)Purchases::fromFirestore(MapView::fromVariantMap(document), "p"),
                     RecordError);
    }
}

}  // namespace
