#include "app/screens/viewer/home/home_skeleton.h"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "toolkit/ui/controls/skeleton.h"

namespace {

constexpr int kMostCards = 8;

QWidget* block(QWidget* parent, int width, int height) {
    // No pulse: the placeholders stand still.
    auto* shape = new kv::SkeletonBlock(nullptr, 8, kv::ColorRef(kv::ColorRole::divider), parent);
    if (width > 0) shape->setFixedWidth(width);
    shape->setFixedHeight(height);
    return shape;
}

}  // namespace

HomeSkeleton::HomeSkeleton(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("homeSkeleton"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    for (int section = 0; section < kSections; ++section) {
        column->addWidget(block(this, 160, 32));
        auto* strip = new QWidget(this);
        strip->setFixedHeight(220);
        auto* row = new QHBoxLayout(strip);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        QList<QWidget*> cards;
        for (int n = 0; n < kMostCards; ++n) {
            auto* card = new QWidget(strip);
            card->setFixedWidth(140);
            auto* parts = new QVBoxLayout(card);
            parts->setContentsMargins(0, 0, 0, 0);
            parts->setSpacing(8);
            parts->addWidget(block(card, 140, 180));
            parts->addWidget(block(card, 140, 16));
            parts->addStretch();
            row->addWidget(card);
            cards.append(card);
        }
        row->addStretch();
        column->addWidget(strip);
        strips_.append(cards);
    }
    column->addStretch();
    showCards(cardsFor(width()));
}

int HomeSkeleton::cardsFor(int width) {
    if (width >= 1200) return 8;
    if (width >= 900) return 6;
    if (width >= 600) return 5;
    return 3;
}

void HomeSkeleton::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    showCards(cardsFor(event->size().width()));
}

void HomeSkeleton::showCards(int count) {
    if (count == visible_) return;
    visible_ = count;
    for (const QList<QWidget*>& cards : strips_)
        for (qsizetype n = 0; n < cards.size(); ++n) cards[n]->setVisible(n < count);
}
