/*
 * Supplies fixed title and body strings; the base page does the rest.
 */
#include "app/screens/owner/settings_screen/settings_screen.h"

namespace owner {

SettingsScreen::SettingsScreen(QWidget* parent)
    : TitledTextPage(QStringLiteral("Settings"), QStringLiteral("Settings content here"),
                     std::nullopt, parent) {}

}  // namespace owner
