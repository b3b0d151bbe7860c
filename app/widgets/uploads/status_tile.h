#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>
#include <QVariantAnimation>

// How one publication status reads on its tile.
struct StatusTileLook {
    QString label;
    QString description;
    QString icon;
    QColor accent;
    // A radio mark at the end (empty ring, filled when chosen) in place of the chosen check.
    bool radio = false;
};

// One choosable status of an upload form: its icon on a tint of its colour, label and
// description, and a border that turns 2 pixels of its colour when chosen. The chosen look
// fades in and out over 200 ms.
class StatusTile : public QAbstractButton {
public:
    StatusTile(StatusTileLook look, QWidget* parent = nullptr);
    void setChosen(bool chosen);
    [[nodiscard]] bool isChosen() const { return chosen_; }
    [[nodiscard]] const StatusTileLook& look() const { return look_; }
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static constexpr int kMinHeight = 64;
    static constexpr int kTextLeft = 60;
    static constexpr int kEndRoom = 44;  // the end mark
    static constexpr int kDescriptionTop = 33;
    [[nodiscard]] int descriptionHeight(int width) const;

    StatusTileLook look_;
    bool chosen_ = false;
    qreal shown_ = 0;
    QVariantAnimation fade_;
};
