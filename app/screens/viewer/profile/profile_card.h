#pragma once

#include <QWidget>

// The rounded card the profile page's blocks sit on, in the theme's card colour with a
// hairline border; it lays nothing out itself.
class ProfileCard : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kRadius = 16;

    explicit ProfileCard(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
