#pragma once

// The controls overlay of the player: a 45 % black cover with the top bar (back, title,
// subtitle), the centre buttons (back 10 s, play/pause, forward 10 s) and the bottom bar
// (seek bar, times, lock, full screen); while locked only "Tap to Unlock"; over the error
// view only the top bar. It fades in over 300 ms and gives the keyboard focus to play/pause
// when shown; the screen's keys (arrows seek, Space plays and pauses, Escape leaves) work
// whichever of its buttons holds the focus. It holds no state of its own: it shows what the
// screen's state says and acts through the screen.

#include <QWidget>

class QLabel;
class QPropertyAnimation;
class QPushButton;
class PlayerSeekBar;
class VideoPlayerScreen;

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
    [[nodiscard]] QPushButton* playPauseButton() const { return playPause_; }
    [[nodiscard]] QPushButton* lockButton() const { return lock_; }
    [[nodiscard]] QPushButton* unlockButton() const { return unlock_; }
    [[nodiscard]] QPushButton* fullscreenButton() const { return fullscreen_; }
    [[nodiscard]] PlayerSeekBar* slider() const { return slider_; }
    [[nodiscard]] QLabel* positionLabel() const { return position_; }
    [[nodiscard]] QLabel* remainingLabel() const { return remaining_; }
    [[nodiscard]] QLabel* titleLabel() const { return title_; }
    // Where the up-next card goes: bottom right, above the bottom bar.
    [[nodiscard]] QRect upNextPlace(QSize card) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutParts();
    [[nodiscard]] QRect padded() const;
    void takeFocus();
    void showTimes(qint64 position);

    VideoPlayerScreen& screen_;
    QPropertyAnimation* fade_ = nullptr;
    QWidget* top_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QWidget* centre_ = nullptr;
    QPushButton* playPause_ = nullptr;
    QWidget* playPauseGap_ = nullptr;
    QWidget* bottom_ = nullptr;
    PlayerSeekBar* slider_ = nullptr;
    QLabel* position_ = nullptr;
    QLabel* remaining_ = nullptr;
    QPushButton* lock_ = nullptr;
    QPushButton* fullscreen_ = nullptr;
    QWidget* locked_ = nullptr;
    QPushButton* unlock_ = nullptr;
};
