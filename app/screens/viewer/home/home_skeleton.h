#pragma once

// What the home screen shows while it loads: four sections of a title bar over a strip of
// placeholder cards, as many cards as the width has room for. Static grey shapes.

#include <QList>
#include <QWidget>

class HomeSkeleton : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSections = 4;

    explicit HomeSkeleton(QWidget* parent = nullptr);

    // Cards shown per strip at `width`: 8 from 1200, 6 from 900, 5 from 600, else 3.
    [[nodiscard]] static int cardsFor(int width);
    [[nodiscard]] int visibleCards() const { return visible_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showCards(int count);

    QList<QList<QWidget*>> strips_;  // cards of each section, owned by the layout
    int visible_ = -1;
};
