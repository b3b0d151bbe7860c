#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

// A rounded tag: an optional Material icon and a short text in one colour, on a ground
// tinted with that colour (or filled with it, with white on top).
class ProfilePill : public QWidget {
    Q_OBJECT
public:
    enum class Look { tinted, filled };

    ProfilePill(QString icon, QString text, QColor color, Look look = Look::tinted,
                QWidget* parent = nullptr);

    void set(QString icon, QString text, QColor color);
    [[nodiscard]] QString icon() const { return icon_; }
    [[nodiscard]] QString text() const { return text_; }
    [[nodiscard]] QColor color() const { return color_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] QFont textFont() const;

    QString icon_;
    QString text_;
    QColor color_;
    Look look_;
};
