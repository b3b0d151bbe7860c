#pragma once

// The up-next card of the player: a ring filled to the countdown with its number, "UP NEXT"
// over "Next Episode", "Play Now" and a close button. It lies over the video on a layer of
// its own, so it shows whether the controls are shown or not; it acts through the screen.

#include <QWidget>

class QLabel;
class QPushButton;
class VideoPlayerScreen;
namespace kv {
class ProgressRing;
}

class PlayerUpNextCard : public QWidget {
    Q_OBJECT
public:
    PlayerUpNextCard(VideoPlayerScreen& screen, QWidget* parent);

    void refresh();

    [[nodiscard]] QPushButton* playNowButton() const { return playNow_; }
    [[nodiscard]] QPushButton* closeButton() const { return close_; }

private:
    VideoPlayerScreen& screen_;
    kv::ProgressRing* ring_ = nullptr;
    QLabel* number_ = nullptr;
    QPushButton* playNow_ = nullptr;
    QPushButton* close_ = nullptr;
};
