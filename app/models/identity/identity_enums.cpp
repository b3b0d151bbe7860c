/*
 * Turns a role name into its value through the shared parser.
 */
#include "app/models/identity/identity_enums.h"

UserRole UserRoleParser::fromString(const QString& text) {
    return EnumParser::parse(text, enumValues<UserRole>(), UserRole::viewer);
}
