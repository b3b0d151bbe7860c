#pragma once

#include <memory>

#include "host/windows/project_settings.h"
#include "host/windows/win32_window.h"
#include "toolkit/engine/engine_api.h"

namespace kv::host {

// The top-level window that hosts the engine's view. The engine starts when the window is
// created; the window stays hidden until the engine has drawn its first frame.
class EngineHostWindow : public Win32Window {
public:
    explicit EngineHostWindow(EngineProjectSettings project);
    ~EngineHostWindow() override;

protected:
    LRESULT HandleWindowMessage(HWND window, UINT message, WPARAM wparam,
                                LPARAM lparam) noexcept override;
    bool OnWindowCreated() override;
    void OnWindowDestroyed() override;

private:
    struct ViewControllerDeleter {
        void operator()(KvViewController* controller) const {
            kv_view_controller_destroy(controller);
        }
    };

    // The engine calls this once, after its first frame.
    static void showOnFirstFrame(void* self);

    EngineProjectSettings project_;
    // Owns the engine as well; null before creation and after destruction.
    std::unique_ptr<KvViewController, ViewControllerDeleter> viewController_;
};

}  // namespace kv::host
