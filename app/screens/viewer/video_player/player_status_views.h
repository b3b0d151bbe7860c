#pragma once

// The player's views between the picture and the controls: "PREPARING PLAYBACK" while the
// URL is signed, "Loading video..." while it opens, "Buffering...", the error view with
// RETRY, and the level display of a vertical drag. Each shows as the screen's state says.

#include <QWidget>

class QLabel;
class QPushButton;
class VideoPlayerScreen;
namespace kv {
class IconView;
class ProgressRing;
}  // namespace kv

class PlayerStatusViews : public QWidget {
    Q_OBJECT
public:
    PlayerStatusViews(VideoPlayerScreen& screen, QWidget* parent);

    void refresh();

    [[nodiscard]] QWidget* preparingView() const { return preparing_; }
    [[nodiscard]] QWidget* loadingView() const { return loading_; }
    [[nodiscard]] QWidget* bufferingView() const { return buffering_; }
    [[nodiscard]] QWidget* errorView() const { return error_; }
    [[nodiscard]] QPushButton* retryButton() const { return retry_; }
    [[nodiscard]] QWidget* levelView() const { return level_; }
    [[nodiscard]] QString levelIcon() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    VideoPlayerScreen& screen_;
    QWidget* preparing_ = nullptr;
    QWidget* loading_ = nullptr;
    QWidget* buffering_ = nullptr;
    QWidget* error_ = nullptr;
    QPushButton* retry_ = nullptr;
    QWidget* level_ = nullptr;
    kv::IconView* levelIcon_ = nullptr;
    class LevelBar* levelBar_ = nullptr;
};
