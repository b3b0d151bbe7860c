/*
 * Declares the admin analytics page as a titled text page.
 */
#pragma once

#include "app/widgets/titled_text_page.h"

namespace admin {

class AnalyticsScreen : public TitledTextPage {
    Q_OBJECT
public:
    explicit AnalyticsScreen(QWidget* parent = nullptr);
};

}  // namespace admin
