#pragma once

// Stand-ins for the upload dashboard and the owner's pages. The pages that are only a
// title over a line of text are complete as they are.

#include "app/screens/placeholders/placeholder_screen.h"

namespace placeholder {

class UploadScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    UploadScreen() : PlaceholderScreen(QStringLiteral("UploadScreen")) {}
};

class MovieUploadScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    MovieUploadScreen() : PlaceholderScreen(QStringLiteral("MovieUploadScreen")) {}
};

class SeriesUploadScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    SeriesUploadScreen() : PlaceholderScreen(QStringLiteral("SeriesUploadScreen")) {}
};

class CollectionUploadScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    CollectionUploadScreen() : PlaceholderScreen(QStringLiteral("CollectionUploadScreen")) {}
};

class SupportScreen : public TitledTextPage {
    Q_OBJECT
public:
    SupportScreen()
        : TitledTextPage(QStringLiteral("Support"), QStringLiteral("Support content here")) {}
};

namespace upload {
// The upload dashboard's analytics page.
class AnalyticsScreen : public TitledTextPage {
    Q_OBJECT
public:
    AnalyticsScreen()
        : TitledTextPage(QStringLiteral("Analytics"), QStringLiteral("Analytics content here")) {}
};
}  // namespace upload

namespace owner {
// The owner's analytics page (a class of its own, the same look).
class AnalyticsScreen : public TitledTextPage {
    Q_OBJECT
public:
    AnalyticsScreen()
        : TitledTextPage(QStringLiteral("Analytics"), QStringLiteral("Analytics content here")) {}
};
}  // namespace owner

class ManagementScreen : public TitledTextPage {
    Q_OBJECT
public:
    ManagementScreen()
        : TitledTextPage(QStringLiteral("Management"), QStringLiteral("Management content here")) {}
};

class SettingsScreen : public TitledTextPage {
    Q_OBJECT
public:
    SettingsScreen()
        : TitledTextPage(QStringLiteral("Settings"), QStringLiteral("Settings content here")) {}
};

}  // namespace placeholder
