#pragma once

#include <QString>
#include <QWidget>

// A page that stands in for a screen not built yet: its name, centred.
class PlaceholderScreen : public QWidget {
    Q_OBJECT
public:
    explicit PlaceholderScreen(const QString& screenName, QWidget* parent = nullptr);

    [[nodiscard]] QString screenName() const { return objectName(); }

protected:
    // A second line under the name (the route's argument, for instance).
    void setDetail(const QString& detail);

private:
    class QLabel* detail_;
};
