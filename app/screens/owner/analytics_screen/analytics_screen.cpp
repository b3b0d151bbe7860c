/*
 * Supplies the title and the single line of text shown by the base page.
 */
#include "app/screens/owner/analytics_screen/analytics_screen.h"

namespace owner {

AnalyticsScreen::AnalyticsScreen(QWidget* parent)
    : TitledTextPage(QStringLiteral("Analytics"), QStringLiteral("Analytics content here"),
                     std::nullopt, parent) {}

}  // namespace owner
