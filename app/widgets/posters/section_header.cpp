/*
 * Builds a row's heading and stacks such a heading over its strip of cards. Qt's parent ownership
 * frees the widgets and layouts made here.
 */
#include "app/widgets/posters/section_header.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "toolkit/ui/controls/button.h"
#include "toolkit/ui/theme/style_sheet.h"

SectionHeader::SectionHeader(const QString& title, std::function<void()> onSeeAll, QWidget* parent)
    : QWidget(parent), title_(new QLabel(title, this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 0, 8, 0);
    layout->setSpacing(8);
    kv::applyTextStyle(title_, kv::TextRole::titleLarge);
    // Read after the text style is applied, so that only the weight differs from it.
    QFont font = title_->font();
    font.setWeight(QFont::Bold);
    title_->setFont(font);
    // The stretch of 1 gives the title all the spare width, which keeps the button at the right
    // edge.
    layout->addWidget(title_, 1);
    if (onSeeAll) {
        auto* button = new kv::Button(QStringLiteral("See All"), kv::ButtonVariant::text, this);
        button->setCursor(Qt::PointingHandCursor);
        // The lambda holds its own copy of the action, so the caller's may go away once the
        // constructor returns.
        connect(button, &QPushButton::clicked, this, [onSeeAll] { onSeeAll(); });
        seeAll_ = button;
        layout->addWidget(button);
    }
}

void stackHeaderOverStrip(QWidget* row, SectionHeader* header, QWidget* strip) {
    auto* layout = new QVBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(header);
    auto* stripRow = new QHBoxLayout;
    // The left margin of 16 matches the one in SectionHeader's layout; change both together.
    stripRow->setContentsMargins(16, 0, 0, 0);
    stripRow->addWidget(strip);
    layout->addLayout(stripRow);
}
