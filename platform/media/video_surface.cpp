/*
 * Ties mpv's OpenGL renderer to the repaint cycle of a Qt widget. Qt calls initializeGL with the
 * widget's context current, which makes the render context. From then on mpv's update callback
 * queues repaints, and paintGL has mpv draw into the widget's framebuffer. release() ends this,
 * called by the player's before-destroy hook or by the destructor, and a null render_ tells the
 * other methods that there is nothing to draw or free.
 */
#include "platform/media/video_surface.h"

#include <mpv/client.h>
#include <mpv/render_gl.h>

#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include "platform/media/media_player.h"

namespace kv::media {

namespace {

void* procAddress(void*, const char* name) {
    // Looks in whichever context is current on the calling thread, so mpv must be set up with the
    // widget's context current, as it is inside initializeGL.
    QOpenGLContext* context = QOpenGLContext::currentContext();
    return context ? reinterpret_cast<void*>(context->getProcAddress(name)) : nullptr;
}

}  // namespace

VideoSurface::VideoSurface(MediaPlayer& player, QWidget* parent)
    : QOpenGLWidget(parent), player_(&player) {
    player.setBeforeDestroy([this] { release(); });
    setAutoFillBackground(false);
}

VideoSurface::~VideoSurface() {
    // The hook captures this, so it is cleared before the surface goes: a player that lives longer
    // would otherwise call release() on a destroyed object.
    if (player_) player_->setBeforeDestroy(nullptr);
    release();
}

void VideoSurface::initializeGL() {
    createRenderContext();
    if (!std::exchange(prepared_, true)) emit prepared();
}

void VideoSurface::createRenderContext() {
    if (render_ || !player_ || !player_->handle()) return;
    mpv_opengl_init_params gl{&procAddress, nullptr};
    int advanced = 0;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_OPENGL)},
        {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
        {MPV_RENDER_PARAM_ADVANCED_CONTROL, &advanced},
        {MPV_RENDER_PARAM_INVALID, nullptr}};
    if (mpv_render_context_create(&render_, player_->handle(), params) < 0) {
        render_ = nullptr;
        return;
    }
    mpv_render_context_set_update_callback(render_, &VideoSurface::onUpdate, this);
}

// Runs on one of mpv's threads: asks the widget's thread for a repaint.
void VideoSurface::onUpdate(void* context) {
    // mpv forbids calls into its API from this callback, and widgets belong to the GUI thread; a
    // queued call respects both.
    QMetaObject::invokeMethod(static_cast<VideoSurface*>(context), "update", Qt::QueuedConnection);
}

void VideoSurface::paintGL() {
    const qreal ratio = devicePixelRatioF();
    // The framebuffer is measured in device pixels: a 640x360 widget at ratio 1.5 needs 960x540.
    const int width = int(this->width() * ratio);
    const int height = int(this->height() * ratio);
    QOpenGLFunctions* gl = context()->functions();
    gl->glViewport(0, 0, width, height);
    gl->glClearColor(0, 0, 0, 1);
    gl->glClear(GL_COLOR_BUFFER_BIT);
    if (!render_) return;
    // mpv fits the picture inside the framebuffer it is given and paints the rest black.
    mpv_opengl_fbo fbo{int(defaultFramebufferObject()), width, height, 0};
    // OpenGL puts the origin at the bottom left, so without the flip the picture would stand on
    // its head.
    int flipY = 1;
    mpv_render_param params[] = {{MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
                                 {MPV_RENDER_PARAM_FLIP_Y, &flipY},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    // The flag stays set once a frame has come, so a later repaint without a new frame, after a
    // resize for instance, still counts as showing video.
    if (mpv_render_context_update(render_) & MPV_RENDER_UPDATE_FRAME) hasVideoFrame_ = true;
    mpv_render_context_render(render_, params);
    ++framesDrawn_;
    if (hasVideoFrame_) ++videoFramesDrawn_;
    emit frameDrawn();
}

void VideoSurface::release() {
    if (!render_) return;
    // Freeing needs the GL context the renderer was made in.
    const bool current = context() && isValid();
    if (current) makeCurrent();
    mpv_render_context_set_update_callback(render_, nullptr, nullptr);
    // render_ is null before the free starts, so when the destructor follows the player's hook the
    // second call returns at once.
    mpv_render_context_free(std::exchange(render_, nullptr));
    if (current) doneCurrent();
}

}  // namespace kv::media
