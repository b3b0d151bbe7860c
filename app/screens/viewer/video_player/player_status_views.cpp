/*
 * Shows the screen's state as stacked views over the picture. The constructor builds the views
 * once; refresh() then reads the screen's flags and levels and switches visibility, icon and bar
 * to match. Nothing about the playback itself is stored here, so the screen must call refresh()
 * after a change, as its changed() does. The one input that goes back is RETRY, which calls the
 * screen's retry().
 */
#include "app/screens/viewer/video_player/player_status_views.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/screens/viewer/video_player/player_parts.h"
#include "app/screens/viewer/video_player/video_player_screen.h"
#include "toolkit/ui/controls/icon_view.h"
#include "toolkit/ui/controls/progress_ring.h"

namespace {

QLabel* caption(const QString& text, int pixels, QWidget* parent, qreal spacing = 0,
                QFont::Weight weight = QFont::Normal) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(pixels);
    font.setWeight(weight);
    font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    // centred() styles its view without a selector, so that background would reach the label too;
    // the label's own sheet keeps it transparent.
    label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    return label;
}

kv::ProgressRing* ring(const QColor& color, int diameter, qreal stroke, QWidget* parent) {
    kv::ProgressRingStyle style;
    style.color = kv::ColorRef::fixed(color);
    style.track = kv::ColorRef::fixed(QColor(color.red(), color.green(), color.blue(), 50));
    style.diameter = diameter;
    style.strokeWidth = stroke;
    return new kv::ProgressRing(style, parent);
}

// A page-sized view with its parts stacked in the middle.
QWidget* centred(QWidget* parent, const QColor& cover, std::initializer_list<QWidget*> parts) {
    auto* view = new QWidget(parent);
    view->setAttribute(Qt::WA_StyledBackground);
    view->setStyleSheet(QStringLiteral("background: %1;").arg(cover.name(QColor::HexArgb)));
    auto* column = new QVBoxLayout(view);
    column->addStretch();
    for (QWidget* part : parts) {
        // Parts may come without a parent; from here the view owns them.
        part->setParent(view);
        column->addWidget(part, 0, Qt::AlignHCenter);
    }
    column->addStretch();
    return view;
}

}  // namespace

// A vertical bar filled from the bottom to the level.
class LevelBar : public QWidget {
public:
    explicit LevelBar(QWidget* parent) : QWidget(parent) { setFixedSize(8, 100); }
    // The level is a share from 0 to 1 and isn't clamped here; the screen's drag handling clamps
    // it before it arrives.
    void setLevel(double level) {
        level_ = level;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, 60));
        painter.drawRoundedRect(rect(), 4, 4);
        // At level 0.25 of 100 px, 25 px are filled, drawn from y = 75 down to the bottom edge.
        const int filled = int(height() * level_);
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(QRect(0, height() - filled, width(), filled), 4, 4);
    }

private:
    double level_ = 0;
};

PlayerStatusViews::PlayerStatusViews(VideoPlayerScreen& screen, QWidget* parent)
    : QWidget(parent), screen_(screen) {
    // A play icon inside two red rings.
    auto* rings = new QWidget;
    rings->setFixedSize(96, 96);
    auto* outer = ring(kPlayerRed, 96, 3, rings);
    auto* inner = ring(kPlayerRed, 70, 2, rings);
    // Centres the 70 px ring in the 96 px box: (96 - 70) / 2 = 13. The 40 px icon gets its 28 the
    // same way.
    inner->move(13, 13);
    auto* play =
        new kv::IconView(QStringLiteral("play_arrow"), kv::ColorRef::fixed(Qt::white), 40, rings);
    play->setGeometry(28, 28, 40, 40);
    outer->move(0, 0);
    auto* preparingText =
        caption(QStringLiteral("PREPARING PLAYBACK"), 12, nullptr, 4, QFont::Light);
    preparing_ = centred(this, QColor(0, 0, 0, 204), {rings, preparingText});
    auto* fade = new QGraphicsOpacityEffect(preparing_);
    preparing_->setGraphicsEffect(fade);
    auto* fadeIn = new QPropertyAnimation(fade, "opacity", preparing_);
    fadeIn->setDuration(600);
    fadeIn->setStartValue(0.0);
    fadeIn->setEndValue(1.0);
    // Runs once, from construction; refresh() doesn't restart it, so after the first fade the view
    // appears at full opacity.
    fadeIn->start();

    loading_ = centred(this, Qt::transparent,
                       {ring(kPlayerRed, 40, 3, nullptr),
                        caption(QStringLiteral("Loading video..."), 14, nullptr)});
    buffering_ = centred(
        this, Qt::transparent,
        {ring(Qt::white, 28, 2, nullptr), caption(QStringLiteral("Buffering..."), 13, nullptr)});

    retry_ = new QPushButton(QStringLiteral("RETRY"));
    retry_->setCursor(Qt::PointingHandCursor);
    retry_->setStyleSheet(
        QStringLiteral(
            "QPushButton { color: %1; background: transparent; border: none; font-weight: bold;"
            " font-size: 15px; padding: 8px 16px; } QPushButton:focus { border: 2px solid %1;"
            " border-radius: 6px; }")
            .arg(kPlayerRed.name()));
    connect(retry_, &QPushButton::clicked, this, [this] { screen_.retry(); });
    error_ = centred(
        this, Qt::transparent,
        {new kv::IconView(QStringLiteral("error_outline"), kv::ColorRef::fixed(kPlayerRed), 56),
         caption(QStringLiteral("Connection lost or URL expired"), 15, nullptr), retry_});

    // Made after the four page-sized views, so it is stacked above them; resizeEvent() places it,
    // since no layout does.
    level_ = new QWidget(this);
    level_->setAttribute(Qt::WA_StyledBackground);
    level_->setStyleSheet(QStringLiteral("background: rgba(0,0,0,180); border-radius: 12px;"));
    level_->setFixedSize(72, 170);
    auto* levelColumn = new QVBoxLayout(level_);
    levelIcon_ =
        new kv::IconView(QStringLiteral("volume_up"), kv::ColorRef::fixed(Qt::white), 28, level_);
    levelBar_ = new LevelBar(level_);
    levelColumn->addWidget(levelIcon_, 0, Qt::AlignHCenter);
    levelColumn->addWidget(levelBar_, 0, Qt::AlignHCenter);
    // Comes last because refresh() uses the views made above.
    refresh();
}

QString PlayerStatusViews::levelIcon() const {
    // isVisibleTo() asks about the level view alone, whether or not the page itself is on screen.
    // Hidden, the view keeps its last icon, so an empty string is returned instead.
    return level_->isVisibleTo(this) ? levelIcon_->icon() : QString();
}

void PlayerStatusViews::refresh() {
    const bool loading = screen_.isLoading();
    const bool error = screen_.hasError();
    const bool initialized = screen_.isInitialized();
    preparing_->setVisible(loading && !error);
    // While the URL is being signed isLoading() is true and the view above shows; once it is false
    // and playback has not begun, this one does.
    loading_->setVisible(!loading && !initialized && !error);
    buffering_->setVisible(initialized && screen_.isBuffering());
    // Read before the view is switched, so that only the change from hidden to shown takes the
    // focus; a refresh during a standing error leaves it where the viewer put it.
    const bool errorShown = error_->isVisibleTo(this);
    error_->setVisible(error);
    // Return retries at once; Escape still leaves.
    if (error && !errorShown) retry_->setFocus(Qt::OtherFocusReason);
    const auto volume = screen_.volumeLevel();
    const auto brightness = screen_.brightnessLevel();
    // A level counts by being set, not by its value: a volume of 0 still shows, with an empty bar.
    level_->setVisible(volume || brightness);
    if (volume) {
        levelIcon_->setIcon(*volume > 0.5 ? QStringLiteral("volume_up")
                                          : QStringLiteral("volume_down"));
        levelBar_->setLevel(*volume);
    } else if (brightness) {
        levelIcon_->setIcon(*brightness > 0.5 ? QStringLiteral("brightness_high")
                                              : QStringLiteral("brightness_low"));
        levelBar_->setLevel(*brightness);
    }
}

void PlayerStatusViews::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    for (QWidget* view : {preparing_, loading_, buffering_, error_}) view->setGeometry(rect());
    // On a 1280 x 720 page the 72 x 170 box lands at (604, 275).
    level_->move((width() - level_->width()) / 2, (height() - level_->height()) / 2);
}
