#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

#include "app/models/identity/identity_enums.h"
#include "app/models/map_view/map_view.h"

// The signed-in user's profile (document users/{uid}, box "userBox" under "currentUser").
// A change is a new value, built with copyWith or the aggregate initialiser.
struct Users {
    QString uid{};  // the document id, never a document field
    QString email{};
    QString phone{};  // may be empty
    QString displayName{};
    bool isPremium = false;
    std::optional<QDateTime> premiumExpiry{};
    UserRole role = UserRole::viewer;
    std::optional<QString> profileUrl{};  // avatar image name or path
    bool isBanned = false;
    bool isActive = true;
    QDateTime createdAt{};
    std::optional<QDateTime> lastLogin{};
    std::optional<QDateTime> lastActive{};
    // Changed locally, Firestore write not yet confirmed. Kept in the box too, so that an
    // unsent change survives a restart.
    bool isDirty = false;

    // Throws RecordError naming the user.
    [[nodiscard]] static Users fromFirestore(const MapView& map, const QString& id);
    // The document form: every field but the uid.
    [[nodiscard]] QVariantMap toMap() const;
    // toMap without the fields only the server may write ("role", "isBanned", "isActive"):
    // what the client merges into its own document.
    [[nodiscard]] QVariantMap toMergeMap() const;

    // A copy with the dirty flag set to `isDirty`; a replacement that is not given keeps the
    // current value, so premiumExpiry and profileUrl can never be cleared this way.
    [[nodiscard]] Users copyWith(bool isDirty, std::optional<bool> isPremium = std::nullopt,
                                 std::optional<QDateTime> premiumExpiry = std::nullopt,
                                 std::optional<QString> profileUrl = std::nullopt) const;

    // The document keys only the server writes.
    static const QStringList& serverOwnedKeys();
};
