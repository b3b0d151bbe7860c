#pragma once

// The controls overlay of the player: a 45 % black cover with the top bar (back, title,
// subtitle), the centre buttons (back 10 s, play/pause, forward 10 s), the up-next card and
// the bottom bar (seek slider, times, lock, full screen); while locked only "Tap to
// Unlock". It fades in over 300 ms, takes the keyboard focus when shown, and seeks 10 s on
// the left and right arrow keys (also while locked). It holds no state of its own: it shows
// what the screen's state says and acts through the screen.

#include <QWidget>

class QLabel;
class QPropertyAnimation;
class QPushButton;
class QSlider;
class VideoPlayerScreen;
namespace kv {
class ProgressRing;
}

class PlayerControls : public QWidget {
    Q_OBJECT
public:
    PlayerControls(VideoPlayerScreen& screen, QWidget* parent);

    void refresh();
    void fadeIn();

    [[nodiscard]] QWidget* topBar() const { return top_; }
    [[nodiscard]] QWidget* centreControls() const { return centre_; }
    [[nodiscard]] QWidget* bottomControls() const { return bottom_; }
    [[nodiscard]] QWidget* lockedView() const { return locked_; }
    [[nodiscard]] QWidget* upNextCard() const { return upNext_; }
    [[nodiscard]] QPushButton* playPauseButton() const { return playPause_; }
    [[nodiscard]] QPushButton* lockButton() const { return lock_; }
    [[nodiscard]] QPushButton* unlockButton() const { return unlock_; }
    [[nodiscard]] QPushButton* fullscreenButton() const { return fullscreen_; }
    [[nodiscard]] QPushButton* playNowButton() const { return playNow_; }
    [[nodiscard]] QPushButton* closeUpNextButton() const { return closeUpNext_; }
    [[nodiscard]] QSlider* slider() const { return slider_; }
    [[nodiscard]] QLabel* positionLabel() const { return position_; }
    [[nodiscard]] QLabel* remainingLabel() const { return remaining_; }
    [[nodiscard]] QLabel* titleLabel() const { return title_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutParts();

    VideoPlayerScreen& screen_;
    QPropertyAnimation* fade_ = nullptr;
    QWidget* top_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QWidget* centre_ = nullptr;
    QPushButton* playPause_ = nullptr;
    QWidget* playPauseGap_ = nullptr;
    QWidget* bottom_ = nullptr;
    QSlider* slider_ = nullptr;
    QLabel* position_ = nullptr;
    QLabel* remaining_ = nullptr;
    QPushButton* lock_ = nullptr;
    QPushButton* fullscreen_ = nullptr;
    QWidget* locked_ = nullptr;
    QPushButton* unlock_ = nullptr;
    QWidget* upNext_ = nullptr;
    kv::ProgressRing* upNextRing_ = nullptr;
    QLabel* upNextNumber_ = nullptr;
    QPushButton* playNow_ = nullptr;
    QPushButton* closeUpNext_ = nullptr;
    bool sliderHeld_ = false;
};
