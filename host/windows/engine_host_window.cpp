/*
 * Ties the engine's lifetime to a native window. After the base class has set the window up,
 * OnWindowCreated starts the engine at the client area's size and embeds its view. While the
 * controller exists, messages go to the engine first and reach the base class only if it leaves
 * them unhandled.
 */
#include "host/windows/engine_host_window.h"

#include <utility>

#include "host/windows/plugin_registrant.h"

namespace kv::host {

EngineHostWindow::EngineHostWindow(EngineProjectSettings project) : project_(std::move(project)) {}

EngineHostWindow::~EngineHostWindow() {
    // Before the base class destroys the window the view is a child of.
    viewController_.reset();
}

bool EngineHostWindow::OnWindowCreated() {
    if (!Win32Window::OnWindowCreated()) return false;

    const RECT frame = GetClientArea();
    const EngineSettingsUtf8 settings(project_);
    viewController_.reset(kv_view_controller_create(
        frame.right - frame.left, frame.bottom - frame.top, kv_engine_create(settings.get())));
    if (!viewController_) return false;
    KvEngine* engine = kv_view_controller_get_engine(viewController_.get());
    KvView* view = kv_view_controller_get_view(viewController_.get());
    if (!engine || !view) return false;

    RegisterAllPlugins(engine);
    EmbedChildWindow(static_cast<HWND>(kv_view_get_native_handle(view)));
    // Set before the forced redraw, so that the resulting frame finds the callback in place.
    kv_engine_set_next_frame_callback(engine, &EngineHostWindow::showOnFirstFrame, this);
    kv_view_controller_force_redraw(viewController_.get());
    return true;
}

void EngineHostWindow::OnWindowDestroyed() {
    // reset() clears the pointer before it deletes the controller, so messages arriving during the
    // teardown skip the engine and go straight to the base class.
    viewController_.reset();
    Win32Window::OnWindowDestroyed();
}

LRESULT EngineHostWindow::HandleWindowMessage(HWND window, UINT message, WPARAM wparam,
                                              LPARAM lparam) noexcept {
    // Windows already sends messages while the window is being created, before there is a
    // controller.
    if (viewController_) {
        intptr_t result = 0;
        if (kv_view_controller_handle_top_level_message(viewController_.get(), window, message,
                                                        wparam, lparam, &result)) {
            return result;
        }
        if (message == WM_FONTCHANGE) {
            kv_engine_reload_system_fonts(kv_view_controller_get_engine(viewController_.get()));
        }
    }
    return Win32Window::HandleWindowMessage(window, message, wparam, lparam);
}

void EngineHostWindow::showOnFirstFrame(void* self) {
    static_cast<EngineHostWindow*>(self)->ShowHostWindow();
}

}  // namespace kv::host
