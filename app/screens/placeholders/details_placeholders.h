#pragma once

// Stand-ins for the details screens not built yet. Each reads its route's argument once, as the
// title's id; without one it replaces itself by its grid after the first frame, as the
// real screens do.

#include "app/screens/placeholders/placeholder_screen.h"

namespace placeholder {

class DetailsPlaceholder : public PlaceholderScreen {
    Q_OBJECT
public:
    DetailsPlaceholder(const QString& screenName, QString fallbackRoute);

    // The id the route carried; empty before the screen is shown or without one.
    [[nodiscard]] QString id() const { return id_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString fallbackRoute_;
    QString id_;
    bool argumentRead_ = false;
};

class SeriesDetailsScreen : public DetailsPlaceholder {
    Q_OBJECT
public:
    SeriesDetailsScreen()
        : DetailsPlaceholder(QStringLiteral("SeriesDetailsScreen"),
                             QStringLiteral("/series-screen")) {}
};

}  // namespace placeholder
