/*
 * Wraps one top-level Win32 window in an object that subclasses extend through virtual hooks.
 * CreateHostWindow passes the object to Windows, HostWindowProc ties it to the handle at
 * WM_NCCREATE, and later messages go from there to HandleWindowMessage. That handler keeps the
 * embedded child sized and focused, follows DPI and theme changes, and clears the stored handle at
 * WM_DESTROY. A process-wide count of live objects, not of open windows, decides when the shared
 * window class is unregistered.
 */
#include "host/windows/win32_window.h"

#include <cstdint>

#include "host/windows/resource.h"
#include "host/windows/title_bar_theme.h"
#include "toolkit/engine/engine_api.h"

namespace kv::host {
namespace {

constexpr wchar_t kWindowClassName[] = L"HOST_WIN32_WINDOW";
constexpr double kBaseDpi = 96.0;

// Window objects alive in the process; touched on the main thread only.
std::int32_t g_liveWindows = 0;

// Owns the registration of the window class, so it is made once and undone once.
class WindowClassRegistrar {
public:
    static WindowClassRegistrar& instance() {
        static WindowClassRegistrar registrar;
        return registrar;
    }

    const wchar_t* GetWindowClass(WNDPROC procedure) {
        // The class keeps the procedure it was registered with; while registered_ is set, the
        // argument of a later call is ignored.
        if (!registered_) {
            WNDCLASSW windowClass{};
            windowClass.style = CS_HREDRAW | CS_VREDRAW;
            windowClass.lpfnWndProc = procedure;
            windowClass.hInstance = GetModuleHandleW(nullptr);
            windowClass.hIcon = LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(IDI_APP_ICON));
            windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
            windowClass.lpszClassName = kWindowClassName;
            // A failed registration makes CreateWindowExW fail, which creation reports.
            registered_ = RegisterClassW(&windowClass) != 0;
        }
        return kWindowClassName;
    }

    // Fails while a window of the class exists (WM_DESTROY of the last one runs before the
    // window is gone), so the flag stays set for the next attempt.
    void UnregisterWindowClass() {
        if (registered_ && UnregisterClassW(kWindowClassName, GetModuleHandleW(nullptr))) {
            registered_ = false;
        }
    }

private:
    bool registered_ = false;
};

// Drops the fraction: at 144 DPI the scale is 1.5, so 1280 gives 1920 and 15 gives 22.
int scaled(unsigned int value, double scale) {
    return static_cast<int>(value * scale);
}

// Windows 10 before 1607 lacks it; the frame then stays at 96 DPI.
void enableNonClientDpiScaling(HWND window) {
    HMODULE user32 = LoadLibraryW(L"User32.dll");
    if (!user32) return;
    using EnableNonClientDpiScalingFunction = BOOL(WINAPI*)(HWND);
    // Looked up at run time, because a direct import would keep the program from starting where
    // User32 lacks the function.
    auto enable = reinterpret_cast<EnableNonClientDpiScalingFunction>(
        reinterpret_cast<void (*)()>(GetProcAddress(user32, "EnableNonClientDpiScaling")));
    if (enable) enable(window);
    FreeLibrary(user32);
}

}  // namespace

Win32Window::Win32Window() {
    ++g_liveWindows;
}

Win32Window::~Win32Window() {
    // Counted down first, so that destroying the last object's window finds zero and unregisters
    // the class. A subclass's overrides are already out of reach here: its own destructor must
    // call DestroyHostWindow if its OnWindowDestroyed has to run.
    --g_liveWindows;
    DestroyHostWindow();
}

bool Win32Window::CreateHostWindow(const std::wstring& title, const Point& origin,
                                   const Size& size) {
    DestroyHostWindow();
    const wchar_t* windowClass = WindowClassRegistrar::instance().GetWindowClass(HostWindowProc);

    const POINT target{static_cast<LONG>(origin.x), static_cast<LONG>(origin.y)};
    // The unscaled origin picks the monitor; an origin off every screen gets the nearest one, so
    // there is still a monitor to take the DPI from.
    HMONITOR monitor = MonitorFromPoint(target, MONITOR_DEFAULTTONEAREST);
    const double scale = kv_get_dpi_for_monitor(monitor) / kBaseDpi;

    // `this` reaches HostWindowProc as lpCreateParams during this call, so window_ is already set
    // when the call returns.
    HWND window = CreateWindowExW(0, windowClass, title.c_str(), WS_OVERLAPPEDWINDOW,
                                  scaled(origin.x, scale), scaled(origin.y, scale),
                                  scaled(size.width, scale), scaled(size.height, scale), nullptr,
                                  nullptr, GetModuleHandleW(nullptr), this);
    if (!window) return false;
    ApplyTitleBarTheme(window);
    return OnWindowCreated();
}

bool Win32Window::ShowHostWindow() {
    // ShowWindow tells whether the window was visible before, so showing a hidden window gives
    // false even though it worked.
    return ShowWindow(window_, SW_SHOWNORMAL) != 0;
}

void Win32Window::DestroyHostWindow() {
    OnWindowDestroyed();
    if (window_) {
        // Sends WM_DESTROY before it returns, so HandleWindowMessage clears window_ and runs
        // OnWindowDestroyed a second time; overrides must bear repeated calls.
        DestroyWindow(window_);
        window_ = nullptr;
    }
    // Zero only when the last object's destructor calls; a live object keeps the class for its
    // next window. The attempt inside WM_DESTROY comes while the window still exists, this one
    // after DestroyWindow has returned.
    if (g_liveWindows == 0) WindowClassRegistrar::instance().UnregisterWindowClass();
}

void Win32Window::EmbedChildWindow(HWND content) {
    childContent_ = content;
    SetParent(content, window_);
    const RECT frame = GetClientArea();
    MoveWindow(content, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top,
               TRUE);
    SetFocus(content);
}

void Win32Window::SetQuitWhenClosed(bool quitWhenClosed) {
    quitWhenClosed_ = quitWhenClosed;
}

RECT Win32Window::GetClientArea() const {
    RECT frame{};
    GetClientRect(window_, &frame);
    return frame;
}

LRESULT Win32Window::HandleWindowMessage(HWND window, UINT message, WPARAM wparam,
                                         LPARAM lparam) noexcept {
    switch (message) {
        case WM_DESTROY:
            // The window can also be closed without DestroyHostWindow; clearing the handle keeps a
            // later call from destroying it again.
            window_ = nullptr;
            OnWindowDestroyed();
            // Still counted while this object lives; the destructor unregisters the class.
            if (g_liveWindows == 0) WindowClassRegistrar::instance().UnregisterWindowClass();
            if (quitWhenClosed_) PostQuitMessage(0);
            return 0;
        case WM_SIZE:
            if (childContent_) {
                const RECT frame = GetClientArea();
                MoveWindow(childContent_, frame.left, frame.top, frame.right - frame.left,
                           frame.bottom - frame.top, TRUE);
            }
            return 0;
        case WM_ACTIVATE:
            // The default handling would focus the top-level window, and key presses would not
            // reach the child.
            if (childContent_) SetFocus(childContent_);
            return 0;
        case WM_DPICHANGED:
            if (const auto* suggested = reinterpret_cast<const RECT*>(lparam)) {
                // Windows suggests a frame fitted to the new DPI; the resize this causes brings
                // WM_SIZE, which refits the child.
                SetWindowPos(window_, nullptr, suggested->left, suggested->top,
                             suggested->right - suggested->left, suggested->bottom - suggested->top,
                             SWP_NOZORDER | SWP_NOACTIVATE);
            }
            return 0;
        case WM_DWMCOLORIZATIONCOLORCHANGED:
            ApplyTitleBarTheme(window_);
            return 0;
    }
    // The message's own window: after WM_DESTROY the stored handle is already cleared, and
    // WM_NCDESTROY still needs the default handling.
    return DefWindowProcW(window, message, wparam, lparam);
}

bool Win32Window::OnWindowCreated() {
    return true;
}

void Win32Window::OnWindowDestroyed() {}

LRESULT CALLBACK Win32Window::HostWindowProc(HWND window, UINT message, WPARAM wparam,
                                             LPARAM lparam) noexcept {
    if (message == WM_NCCREATE) {
        // The first message that carries the object; messages before it get the defaults.
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
        auto* self = static_cast<Win32Window*>(create->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        enableNonClientDpiScaling(window);
        self->window_ = window;
        return DefWindowProcW(window, message, wparam, lparam);
    }
    if (auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA))) {
        return self->HandleWindowMessage(window, message, wparam, lparam);
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace kv::host
