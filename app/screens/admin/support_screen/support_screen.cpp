/*
 * Supplies the fixed title and body text and leaves the rest to TitledTextPage.
 */
#include "app/screens/admin/support_screen/support_screen.h"

namespace admin {

SupportScreen::SupportScreen(QWidget* parent)
    : TitledTextPage(QStringLiteral("Support"), QStringLiteral("Support content here"),
                     std::nullopt, parent) {}

}  // namespace admin
