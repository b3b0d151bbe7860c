/*
 * Implements the C interface through which a host program loads an app library and shows its
 * widgets in an EngineView. The host creates an engine from its settings and hands it to a view
 * controller, which loads the library, makes the view and queues the app's entry point for the
 * event loop. The global g_running ties the two sides together: runApp puts the root widget into
 * the view of that engine. Without a running view, the root is shown as a window of its own.
 */
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLibrary>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/log/log.h"
#include "toolkit/engine/engine_api.h"
#include "toolkit/engine/engine_view.h"
#include "toolkit/engine/plugin_registry.h"
#include "toolkit/engine/run_app.h"

struct KvEngine {
    QString assetFolder;
    QString i18nDataPath;
    QString appLibraryPath;
    QByteArray entryPoint;
    std::vector<QByteArray> arguments;
    // Points into the byte arrays of `arguments`, which must therefore stay unchanged once this is
    // filled.
    std::vector<const char*> argv;
    int optionA = 0;
    int optionB = 0;

    std::unique_ptr<QLibrary> library;
    KvEntryPoint entry = nullptr;
    // A guarded pointer, because the host embeds the view and its parent may delete it first.
    QPointer<kv::EngineView> view;
    std::vector<std::unique_ptr<KvPluginRegistrar>> registrars;
};

struct KvView {
    QPointer<kv::EngineView> widget;
};

// Owns the engine but not the view's widget, which kv_view_controller_destroy deletes separately.
struct KvViewController {
    std::unique_ptr<KvEngine> engine;
    KvView view;
};

namespace {

constexpr const char* kDefaultEntryPoint = "korvane_main";

// The engine whose view receives runApp's root; one per process.
KvEngine* g_running = nullptr;
// Set by runApp when no view is running. It turns null by itself once the window is closed and
// deleted.
QPointer<QWidget> g_detachedRoot;

// Null and empty paths stay empty. A relative path counts from the program's own directory, not
// the working directory: "data/app" beside /opt/demo/host becomes /opt/demo/data/app.
QString resolvePath(const char* path) {
    const QString text = QString::fromUtf8(path ? path : "");
    if (text.isEmpty() || QDir::isAbsolutePath(text)) return text;
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(text);
}

bool loadApp(KvEngine& engine) {
    engine.library = std::make_unique<QLibrary>(engine.appLibraryPath);
    // Keeps the library loaded after its QLibrary is gone, since code from it may still be
    // referenced.
    engine.library->setLoadHints(QLibrary::PreventUnloadHint);
    if (!engine.library->load()) {
        std::fprintf(stderr, "Engine: cannot load the app library: %s\n",
                     qPrintable(engine.library->errorString()));
        return false;
    }
    engine.entry = reinterpret_cast<KvEntryPoint>(engine.library->resolve(engine.entryPoint));
    if (!engine.entry) {
        std::fprintf(stderr, "Engine: the app library has no entry point %s\n",
                     engine.entryPoint.constData());
        return false;
    }
    return true;
}

}  // namespace

extern "C" {

KvEngine* kv_engine_create(const KvEngineSettings* settings) {
    // The library path is the one setting that must be given; the rest may be null or empty.
    if (!settings || !settings->app_library_path || !*settings->app_library_path) return nullptr;
    auto engine = std::make_unique<KvEngine>();
    engine->assetFolder = resolvePath(settings->asset_folder);
    engine->i18nDataPath = resolvePath(settings->i18n_data_path);
    engine->appLibraryPath = resolvePath(settings->app_library_path);
    engine->entryPoint = (settings->entry_point && *settings->entry_point)
                             ? QByteArray(settings->entry_point)
                             : QByteArray(kDefaultEntryPoint);
    // A null argument becomes an empty string, so the app still receives as many as the host
    // announced.
    for (int i = 0; i < settings->entry_point_argc; ++i) {
        const char* arg = settings->entry_point_argv ? settings->entry_point_argv[i] : nullptr;
        engine->arguments.emplace_back(arg ? arg : "");
    }
    for (const QByteArray& arg : engine->arguments) engine->argv.push_back(arg.constData());
    engine->optionA = settings->option_a;
    engine->optionB = settings->option_b;
    return engine.release();
}

// Takes over the engine whatever the outcome: on failure it is deleted here, and the host must not
// use its pointer again.
KvViewController* kv_view_controller_create(int width, int height, KvEngine* engine) {
    std::unique_ptr<KvEngine> owned(engine);
    if (!owned || !loadApp(*owned)) {
        std::fprintf(stderr, "Failed to create view controller.\n");
        return nullptr;
    }
    auto controller = std::make_unique<KvViewController>();
    controller->engine = std::move(owned);
    auto* view = new kv::EngineView;
    const qreal ratio = view->devicePixelRatioF();
    // The host gives physical pixels while Qt sizes widgets in logical ones: a width of 1600 at a
    // ratio of 2 becomes 800.
    view->resize(qRound(width / ratio), qRound(height / ratio));
    controller->view.widget = view;
    controller->engine->view = view;
    g_running = controller->engine.get();

    // The app starts once the host is back in its event loop, after it registered its
    // plugins and embedded the view.
    KvEngine* running = controller->engine.get();
    // With the view as context, the call is dropped if the view is deleted first, so `running` is
    // not used after its controller is destroyed.
    QTimer::singleShot(0, view, [running] {
        running->entry(static_cast<int>(running->argv.size()), running->argv.data());
    });
    return controller.release();
}

void kv_view_controller_destroy(KvViewController* controller) {
    if (!controller) return;
    if (g_running == controller->engine.get()) g_running = nullptr;
    // The view goes while its engine still exists. If its parent has already deleted it, the
    // guarded pointer is null and this does nothing.
    delete controller->view.widget.data();
    delete controller;
}

KvEngine* kv_view_controller_get_engine(KvViewController* controller) {
    return controller ? controller->engine.get() : nullptr;
}

// Null as soon as the widget is gone, even if the controller still exists.
KvView* kv_view_controller_get_view(KvViewController* controller) {
    return controller && controller->view.widget ? &controller->view : nullptr;
}

void kv_view_controller_force_redraw(KvViewController* controller) {
    if (controller && controller->view.widget) controller->view.widget->requestFrame();
}

bool kv_view_controller_handle_top_level_message(KvViewController*, void*, uint32_t, uintptr_t,
                                                 intptr_t, intptr_t*) {
    return false;
}

void* kv_view_get_native_handle(KvView* view) {
    // Converted to QWidget* before it becomes void*, so the host must cast it back to exactly that
    // type.
    return view ? static_cast<QWidget*>(view->widget.data()) : nullptr;
}

void kv_engine_reload_system_fonts(KvEngine*) {
    // Qt follows fontconfig's changes by itself.
}

void kv_engine_set_next_frame_callback(KvEngine* engine, KvFrameCallback callback,
                                       void* user_data) {
    if (!engine || !engine->view || !callback) return;
    // `user_data` is passed on as it is and must stay valid until the callback has run.
    engine->view->addNextFrameCallback([callback, user_data] { callback(user_data); });
}

KvPluginRegistrar* kv_engine_get_plugin_registrar(KvEngine* engine, const char* plugin_name) {
    if (!engine) return nullptr;
    auto registrar = std::make_unique<KvPluginRegistrar>();
    registrar->name = QString::fromUtf8(plugin_name ? plugin_name : "");
    kv::PluginRegistry::instance().beginRegistration(registrar->name);
    // The engine keeps the registrar. Since the vector holds pointers, the address returned stays
    // valid when more plugins register.
    engine->registrars.push_back(std::move(registrar));
    return engine->registrars.back().get();
}

uint32_t kv_get_dpi_for_monitor(void* monitor) {
    // The handle must be a QScreen, and null stands for the primary screen. A pixel ratio of 1.5
    // gives 144.
    auto* screen = monitor ? static_cast<QScreen*>(monitor) : QGuiApplication::primaryScreen();
    if (!screen) return 96;
    return static_cast<uint32_t>(qRound(96.0 * screen->devicePixelRatio()));
}

void kv_resync_output_streams(void) {
    std::fflush(stdout);
    std::fflush(stderr);
}

}  // extern "C"

namespace kv {

void runApp(std::unique_ptr<QWidget> root) {
    if (g_running && g_running->view) {
        g_running->view->setRoot(std::move(root));
        return;
    }
    // From here the window owns itself: closing it deletes it.
    g_detachedRoot = root.release();
    g_detachedRoot->setAttribute(Qt::WA_DeleteOnClose);
    g_detachedRoot->show();
}

QWidget* rootView() {
    if (g_running && g_running->view) return g_running->view->root();
    return g_detachedRoot.data();
}

}  // namespace kv
