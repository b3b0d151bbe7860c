#pragma once

// How a details screen leaves when it has nothing to show: without a route argument it
// replaces itself by its listing; with an id the catalogue does not hold it removes its own
// route. Either happens after the frame and at most once, however often the screen asks
// meanwhile, and never takes another route with it (a route pushed above the screen in the
// meantime stays).

#include <QPointer>
#include <QString>
#include <QWidget>

class DetailsExit {
public:
    explicit DetailsExit(QWidget* screen) : screen_(screen) {}

    // After the frame, replaces the screen's route by `route` while it is the top route.
    void replaceWith(const QString& route);
    // After the frame, removes the screen's route when a route lies below it; while one
    // removal is pending further calls add nothing. A first route stays (the caller keeps
    // its loading indicator).
    void leave();

    [[nodiscard]] bool pending() const { return pending_; }
    // True once the screen's route has been replaced or removed by this exit.
    [[nodiscard]] bool done() const { return done_; }

private:
    QPointer<QWidget> screen_;
    bool pending_ = false;
    bool done_ = false;
};
