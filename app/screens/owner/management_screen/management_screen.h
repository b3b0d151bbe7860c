/*
 * A titled text page that adds no behaviour to its base.
 */
#pragma once

#include "app/widgets/titled_text_page.h"

namespace owner {

class ManagementScreen : public TitledTextPage {
    Q_OBJECT
public:
    explicit ManagementScreen(QWidget* parent = nullptr);
};

}  // namespace owner
