/*
 * Passes the admin page's fixed title, body line and red colour to the shared base.
 */
#include "app/screens/admin/analytics_screen/analytics_screen.h"

namespace admin {

AnalyticsScreen::AnalyticsScreen(QWidget* parent)
    : TitledTextPage(QStringLiteral("Analytics"), QStringLiteral("Analytics content here"),
                     QColor(0xF4, 0x43, 0x36), parent) {}

}  // namespace admin
