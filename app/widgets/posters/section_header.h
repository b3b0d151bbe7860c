#pragma once

#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

// A row's heading: the title on the left and, when given an action, a "See All" text button
// on the right.
class SectionHeader : public QWidget {
    Q_OBJECT
public:
    SectionHeader(const QString& title, std::function<void()> onSeeAll = {},
                  QWidget* parent = nullptr);

    [[nodiscard]] QLabel* titleLabel() const { return title_; }
    // Null without an action.
    [[nodiscard]] QPushButton* seeAllButton() const { return seeAll_; }

private:
    QLabel* title_;
    QPushButton* seeAll_ = nullptr;
};

// Lays `row` out as its heading over `strip`, the strip indented to the heading's text.
void stackHeaderOverStrip(QWidget* row, SectionHeader* header, QWidget* strip);
