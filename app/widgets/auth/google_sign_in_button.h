#pragma once

#include <QAbstractButton>

// The Google sign-in button: the Google mark and "Sign in with Google" on a light face, or
// on a dark one while the theme is dark. 48 high, corners of radius 14.
class GoogleSignInButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kHeight = 48;
    static constexpr qreal kRadius = 14;

    explicit GoogleSignInButton(QWidget* parent = nullptr);

    [[nodiscard]] bool isDarkVariant() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
