/*
 * A support page that adds only its constructor to TitledTextPage.
 */
#pragma once

#include "app/widgets/titled_text_page.h"

namespace admin {

class SupportScreen : public TitledTextPage {
    Q_OBJECT
public:
    explicit SupportScreen(QWidget* parent = nullptr);
};

}  // namespace admin
