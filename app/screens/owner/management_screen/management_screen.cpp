/*
 * Supplies the title and body text; all layout is left to the base page.
 */
#include "app/screens/owner/management_screen/management_screen.h"

namespace owner {

ManagementScreen::ManagementScreen(QWidget* parent)
    : TitledTextPage(QStringLiteral("Management"), QStringLiteral("Management content here"),
                     std::nullopt, parent) {}

}  // namespace owner
