/*
 * Converts the user profile between its document map and the struct, and prepares the map that the
 * client merges into its document. toMergeMap starts from toMap and takes out the server's keys,
 * so a field added to toMap is also sent by the client unless its key is listed in
 * serverOwnedKeys.
 */
#include "app/models/identity/users.h"

#include "app/models/map_view/map_rules.h"
#include "app/models/map_view/map_write.h"

Users Users::fromFirestore(const MapView& map, const QString& id) {
    return mapread::withContext("Users", id, [&] {
        Users user;
        user.uid = id;
        // Only the kind is checked, so an empty text passes, but a missing key throws.
        user.email = mapread::requiredText(map, "email");
        user.phone = mapread::requiredText(map, "phone");
        user.displayName = mapread::requiredText(map, "displayName");
        user.isPremium = mapread::requiredBool(map, "isPremium");
        user.premiumExpiry = mapread::optionalTimestamp(map, "premiumExpiry");
        // An unknown or missing role reads as viewer and raises no error.
        user.role = EnumParser::parse(map.value("role"), enumValues<UserRole>(), UserRole::viewer);
        user.profileUrl = mapread::optionalText(map, "profileUrl");
        user.isBanned = mapread::requiredBool(map, "isBanned");
        user.isActive = mapread::requiredBool(map, "isActive");
        user.createdAt = mapread::requiredTimestamp(map, "createdAt");
        user.lastLogin = mapread::optionalTimestamp(map, "lastLogin");
        user.lastActive = mapread::optionalTimestamp(map, "lastActive");
        user.isDirty = mapread::flag(map, "isDirty");
        return user;
    });
}

QVariantMap Users::toMap() const {
    return {
        {QStringLiteral("email"), email},
        {QStringLiteral("phone"), phone},
        {QStringLiteral("displayName"), displayName},
        {QStringLiteral("isPremium"), isPremium},
        {QStringLiteral("premiumExpiry"), mapwrite::optional(premiumExpiry)},
        {QStringLiteral("role"), mapwrite::name(role)},
        {QStringLiteral("profileUrl"), mapwrite::optional(profileUrl)},
        {QStringLiteral("isActive"), isActive},
        {QStringLiteral("isBanned"), isBanned},
        {QStringLiteral("createdAt"), createdAt},
        {QStringLiteral("lastLogin"), mapwrite::optional(lastLogin)},
        {QStringLiteral("lastActive"), mapwrite::optional(lastActive)},
        {QStringLiteral("isDirty"), isDirty},
    };
}

// The list is built on the first call and shared afterwards. Its texts must equal the keys in
// toMap, since removing a key that isn't there does nothing.
const QStringList& Users::serverOwnedKeys() {
    static const QStringList keys{QStringLiteral("role"), QStringLiteral("isBanned"),
                                  QStringLiteral("isActive")};
    return keys;
}

// Of the 13 keys in toMap 10 remain, the dirty flag among them.
QVariantMap Users::toMergeMap() const {
    QVariantMap map = toMap();
    for (const QString& key : serverOwnedKeys()) map.remove(key);
    return map;
}

// The optionals say whether to replace, not what to clear: isPremium given as false sets false,
// while nullopt leaves the current value. Unqualified names here mean the parameters, which hide
// the members.
Users Users::copyWith(bool isDirty, std::optional<bool> isPremium,
                      std::optional<QDateTime> premiumExpiry,
                      std::optional<QString> profileUrl) const {
    Users copy = *this;
    copy.isDirty = isDirty;
    if (isPremium) copy.isPremium = *isPremium;
    if (premiumExpiry) copy.premiumExpiry = std::move(premiumExpiry);
    if (profileUrl) copy.profileUrl = std::move(profileUrl);
    return copy;
}
