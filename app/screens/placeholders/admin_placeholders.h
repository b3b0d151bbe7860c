#pragma once

// Stand-in for the collection upload screen. It has the back arrow of the real screens: it
// closes the screen and opens the upload dashboard by name, so the dashboard then stands
// as a route of its own.

#include "app/screens/placeholders/placeholder_screen.h"

class QToolButton;

namespace placeholder {

class UploadPlaceholder : public PlaceholderScreen {
    Q_OBJECT
public:
    explicit UploadPlaceholder(const QString& screenName);

    [[nodiscard]] QToolButton* backButton() const { return back_; }

private:
    QToolButton* back_;
};

class CollectionUploadScreen : public UploadPlaceholder {
    Q_OBJECT
public:
    CollectionUploadScreen() : UploadPlaceholder(QStringLiteral("CollectionUploadScreen")) {}
};

}  // namespace placeholder
