#pragma once

#include <QStringList>
#include <QWidget>

// The developer's navigator: one card per named route (but "/dev" itself), sorted by
// name; a tap pushes that route, without arguments, above the gate.
class DevGate : public QWidget {
    Q_OBJECT
public:
    explicit DevGate(QWidget* parent = nullptr);

    // The names listed, in order.
    [[nodiscard]] static QStringList routeNames();
    // "/movie-details-screen" -> "Movie Details".
    [[nodiscard]] static QString _formatRouteName(const QString& routeName);
};

// One card of the list, painted: a navigate-next icon, the title over
// "<name> (Pushes onto stack)", and a code icon.
class DevRouteCard : public QWidget {
    Q_OBJECT
public:
    DevRouteCard(QString routeName, QWidget* parent = nullptr);

    [[nodiscard]] const QString& routeName() const { return routeName_; }
    [[nodiscard]] QString title() const { return title_; }
    [[nodiscard]] QString subtitle() const;

    QSize sizeHint() const override { return {320, 72}; }

signals:
    void tapped(const QString& routeName);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString routeName_;
    QString title_;
};
