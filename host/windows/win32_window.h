#pragma once

#include <windows.h>

#include <string>

namespace kv::host {

// A plain top-level window of the class HOST_WIN32_WINDOW. Positions and sizes are given
// in logical pixels and scaled by the DPI of the monitor the window starts on. The class
// is registered with the first window and unregistered once no window object is left.
class Win32Window {
public:
    struct Point {
        unsigned int x;
        unsigned int y;
    };
    struct Size {
        unsigned int width;
        unsigned int height;
    };

    Win32Window();
    virtual ~Win32Window();
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    // Creates the window hidden, replacing an earlier one. True when the window exists and
    // OnWindowCreated succeeded.
    [[nodiscard]] bool CreateHostWindow(const std::wstring& title, const Point& origin,
                                        const Size& size);
    bool ShowHostWindow();
    void DestroyHostWindow();

    // Makes `content` a child filling the client area and gives it the keyboard focus.
    void EmbedChildWindow(HWND content);

    // When set, destroying the window ends the thread's message loop.
    void SetQuitWhenClosed(bool quitWhenClosed);

    [[nodiscard]] HWND GetHandle() const { return window_; }
    [[nodiscard]] RECT GetClientArea() const;

protected:
    virtual LRESULT HandleWindowMessage(HWND window, UINT message, WPARAM wparam,
                                        LPARAM lparam) noexcept;
    // Runs once the window exists, still hidden; false makes creation fail.
    virtual bool OnWindowCreated();
    // Runs when the window is being destroyed, possibly more than once.
    virtual void OnWindowDestroyed();

private:
    static LRESULT CALLBACK HostWindowProc(HWND window, UINT message, WPARAM wparam,
                                           LPARAM lparam) noexcept;

    bool quitWhenClosed_ = false;
    HWND window_ = nullptr;
    HWND childContent_ = nullptr;
};

}  // namespace kv::host
