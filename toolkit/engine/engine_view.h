#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

namespace kv {

// The engine's view: the host embeds it over its client area; it holds the app's root
// view and tells when a frame has been produced. While its window is hidden a frame is
// rendered off screen, so the host can show the window only once there is something
// to show.
class EngineView : public QWidget {
    Q_OBJECT
public:
    explicit EngineView(QWidget* parent = nullptr);
    ~EngineView() override;

    // Takes ownership of the root view and produces a frame.
    void setRoot(std::unique_ptr<QWidget> root);
    QWidget* root() const { return root_; }

    // Produces a frame soon, even when nothing changed.
    void requestFrame();

    // Runs once, after the next produced frame.
    void addNextFrameCallback(std::function<void()> callback);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void produceFrame();
    // The hidden window's frame, painted where its first paint once shown will go; false
    // when the window has no raster backing store to paint into.
    [[nodiscard]] bool renderIntoBackingStore();
    void frameProduced();

    QPointer<QWidget> root_;
    std::vector<std::function<void()>> nextFrame_;
    bool frameRequested_ = false;
    bool awaitingPaint_ = false;
};

}  // namespace kv
