/*
 * A titled text page that differs only by its constructor.
 */
#pragma once

#include "app/widgets/titled_text_page.h"

namespace owner {

class SettingsScreen : public TitledTextPage {
    Q_OBJECT
public:
    explicit SettingsScreen(QWidget* parent = nullptr);
};

}  // namespace owner
