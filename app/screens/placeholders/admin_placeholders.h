#pragma once

// Stand-ins for the upload dashboard and the series and collection upload screens.

#include "app/screens/placeholders/placeholder_screen.h"

namespace placeholder {

class UploadScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    UploadScreen() : PlaceholderScreen(QStringLiteral("UploadScreen")) {}
};

class CollectionUploadScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    CollectionUploadScreen() : PlaceholderScreen(QStringLiteral("CollectionUploadScreen")) {}
};

}  // namespace placeholder
