/*
 * Wraps the engine's view in a top-level Qt window. The constructor only stores its inputs and
 * prepares a layout without margins; create() starts the engine, registers the plugins, then
 * embeds the view. The window is shown from the engine's frame callback, not by create().
 */
#include "host/linux/host_window.h"

#include <QVBoxLayout>

#include "host/linux/plugin_registrant.h"

namespace kv::host {

HostWindow::HostWindow(QString dataFolder, std::vector<QByteArray> arguments)
    : dataFolder_(std::move(dataFolder)), arguments_(std::move(arguments)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

HostWindow::~HostWindow() {
    // The root view goes before the window and before QApplication.
    kv_view_controller_destroy(controller_);
}

bool HostWindow::create(const QString& title, QPoint origin, QSize size) {
    setWindowTitle(title);
    move(origin);
    resize(size);

    // The settings take raw pointers into these buffers, so they are named locals; temporaries
    // would be gone before kv_engine_create reads them.
    const QByteArray assets = (dataFolder_ + "/assets").toUtf8();
    const QByteArray i18n = (dataFolder_ + "/icudtl.dat").toUtf8();
    const QByteArray library = (dataFolder_ + "/app.so").toUtf8();
    std::vector<const char*> argv;
    for (const QByteArray& arg : arguments_) argv.push_back(arg.constData());
    const KvEngineSettings settings{assets.constData(),
                                    i18n.constData(),
                                    library.constData(),
                                    "",
                                    static_cast<int>(argv.size()),
                                    argv.data(),
                                    0,
                                    0};

    // A repeated create() gives up the controller of the earlier call before replacing it.
    kv_view_controller_destroy(controller_);
    const qreal ratio = devicePixelRatioF();
    // The engine is sized in physical pixels: a 1280 x 720 window at ratio 1.5 gives 1920 x 1080.
    controller_ = kv_view_controller_create(qRound(width() * ratio), qRound(height() * ratio),
                                            kv_engine_create(&settings));
    if (!controller_) return false;
    KvEngine* engine = kv_view_controller_get_engine(controller_);
    KvView* view = kv_view_controller_get_view(controller_);
    // The controller stays in controller_ on this path, and the destructor releases it.
    if (!engine || !view) return false;

    registerAllPlugins(engine);

    auto* content = static_cast<QWidget*>(kv_view_get_native_handle(view));
    layout()->addWidget(content);
    content->setFocus();

    // The callback is set before the redraw is forced, so the frame that redraw produces cannot be
    // missed.
    kv_engine_set_next_frame_callback(engine, &HostWindow::onFirstFrame, this);
    kv_view_controller_force_redraw(controller_);
    return true;
}

void HostWindow::onFirstFrame(void* self) {
    // At once, ahead of the work the app queued for after its first frame: that frame is in
    // the window's backing store already and reaches the screen with the window's map.
    static_cast<HostWindow*>(self)->show();
}

}  // namespace kv::host
