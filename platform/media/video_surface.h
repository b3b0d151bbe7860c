#pragma once

// Draws a MediaPlayer's video through mpv's render API into an OpenGL widget: the picture
// fitted inside the widget and centred on black (the screen gives the widget its 16:9 box). The
// player must be made with vo "libmpv". The render context lives while both the surface and the
// player do; whichever goes first frees it, with the surface's GL context current.

#include <QOpenGLWidget>
#include <QPointer>

struct mpv_render_context;

namespace kv::media {

class MediaPlayer;

class VideoSurface : public QOpenGLWidget {
    Q_OBJECT
public:
    explicit VideoSurface(MediaPlayer& player, QWidget* parent = nullptr);
    ~VideoSurface() override;

    // Whether its GL context has been made (on first show): mpv's video output starts only
    // with a render context, so a file opened earlier fails.
    [[nodiscard]] bool isPrepared() const { return prepared_; }
    // Paints so far, and those that showed a video frame (none before the first decoded one).
    [[nodiscard]] int framesDrawn() const { return framesDrawn_; }
    [[nodiscard]] int videoFramesDrawn() const { return videoFramesDrawn_; }

signals:
    void frameDrawn();
    // Once, when isPrepared() turns true (with or without a render context).
    void prepared();

protected:
    void initializeGL() override;
    void paintGL() override;

private:
    void createRenderContext();
    static void onUpdate(void* context);
    void release();

    QPointer<MediaPlayer> player_;
    mpv_render_context* render_ = nullptr;
    int framesDrawn_ = 0;
    int videoFramesDrawn_ = 0;
    bool hasVideoFrame_ = false;
    bool prepared_ = false;
};

}  // namespace kv::media
