// A stand-in for the engine library: implements the engine's C interface over a plain child
// window and records every call in a log, one line per fact. Environment variables steer it:
//   KV_STANDIN_LOG     the log file (standard output without it)
//   KV_STANDIN_DPI     the DPI it reports for every monitor (96 without it)
//   KV_STANDIN_FAIL    "engine", "view" or "noview": which part fails to come up
//   KV_STANDIN_CLAIM   "<message>=<result>": the message hook handles that message
//   KV_STANDIN_SCRIPT  ";"-separated steps run on the host window after its first frame:
//                      dpichanged=L,T,R,B  font  resize=W,H  light=N|none|text  close
// Paths are used as given, so the host's own resolution of relative paths is what is tested.
#define KV_STANDIN_ENGINE_BUILD
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/host/windows/standins/standin_log.h"
#include "toolkit/engine/engine_api.h"

// Takes a host through a window's whole life with no real engine. The host creates an engine,
// gives it to a view controller, sets a next-frame callback and forces a redraw. The redraw starts
// a timer on the child view, whose tick runs produceFrame: it logs the host window, fires the
// callback and plays the script. The script's messages go to the host's window, and what the host
// passes on to the message hook is logged there. State hangs off KvEngine, which the view window
// reaches through its user data.
struct KvPluginRegistrar {
    std::string name;
};

// Keeps its own copies of the strings in the settings, so the host may free them after
// kv_engine_create. `view` is the controller's window, not a second one to destroy.
struct KvEngine {
    std::string assetFolder;
    std::string i18nData;
    std::string appLibrary;
    std::string entryPoint;
    std::vector<std::string> arguments;
    int optionA = 0;
    int optionB = 0;
    KvFrameCallback frameCallback = nullptr;
    void* frameUserData = nullptr;
    // Held by pointer so that the addresses given to the host stay valid when the vector grows.
    std::vector<std::unique_ptr<KvPluginRegistrar>> registrars;
    HWND view = nullptr;
    bool framed = false;
};

struct KvView {
    HWND window = nullptr;
};

// Owns the engine and holds the view by value, so pointers from both getters are valid just as
// long as the controller.
struct KvViewController {
    std::unique_ptr<KvEngine> engine;
    KvView view;
};

namespace {

constexpr wchar_t kViewClassName[] = L"KV_STANDIN_VIEW";
constexpr UINT_PTR kFrameTimer = 1;
constexpr UINT kFrameDelayMs = 100;
constexpr wchar_t kPersonalizeKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The size is passed explicitly, so the length excludes a terminator. Empty text returns early
// because the conversion fails on a length of zero.
std::wstring widen(const std::string& text) {
    if (text.empty()) return {};
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(length, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), length);
    return wide;
}

// With -1 the length includes the terminator: "abc" gives 4, hence a string of 3. A length of 1 is
// empty text and 0 is a failure; both return an empty string.
std::string narrow(const wchar_t* text) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1) return {};
    std::string utf8(length - 1, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), length, nullptr, nullptr);
    return utf8;
}

// Going through unsigned char keeps bytes from 0x80 up from turning negative and indexing outside
// `digits`; 0xC3 becomes "c3".
std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char c : bytes) {
        text += digits[c >> 4];
        text += digits[c & 15];
    }
    return text;
}

void say(const std::string& line) {
    kv_standin_log(line.c_str());
}

// Position, then size: a rectangle with edges 10,20,110,70 reads "10,20 100x50".
std::string rectText(const RECT& r) {
    std::ostringstream text;
    text << r.left << ',' << r.top << ' ' << (r.right - r.left) << 'x' << (r.bottom - r.top);
    return text.str();
}

std::string sizeText(HWND window) {
    RECT r{};
    GetClientRect(window, &r);
    return std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top);
}

std::string windowRect(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return rectText(r);
}

// GetIconInfo creates new bitmaps that the caller must delete, while the icon itself stays with
// the window class. An icon without a colour bitmap is measured by its mask.
std::string iconSize(HWND window) {
    auto icon = reinterpret_cast<HICON>(GetClassLongPtrW(window, GCLP_HICON));
    ICONINFO info{};
    if (!icon || !GetIconInfo(icon, &info)) return "none";
    BITMAP bitmap{};
    GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof(bitmap), &bitmap);
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
    return std::to_string(bitmap.bmWidth) + "x" + std::to_string(bitmap.bmHeight);
}

// GetFocus sees only windows of the calling thread's queue, so "none" can also mean that another
// program has the focus.
std::string focusText(HWND view, HWND top) {
    HWND focus = GetFocus();
    return focus == view ? "view" : focus == top ? "host" : focus ? "other" : "none";
}

// Items that are not numbers become 0, so "1,,3" gives 1, 0, 3. Callers check the count, not the
// values.
std::vector<int> numbers(const std::string& text) {
    std::vector<int> values;
    std::istringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) values.push_back(std::atoi(item.c_str()));
    return values;
}

// Changes the value in the current user's registry: "none" deletes it, "text" stores a string
// where the other branch stores a DWORD, so a host can be shown a value of the wrong type.
void setLightTheme(const std::string& value) {
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_CURRENT_USER, kPersonalizeKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                    nullptr);
    if (!key) return;
    if (value == "none") {
        RegDeleteValueW(key, L"AppsUseLightTheme");
    } else if (value == "text") {
        const wchar_t text[] = L"0";
        RegSetValueExW(key, L"AppsUseLightTheme", 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                       sizeof(text));
    } else {
        const DWORD number = std::strtoul(value.c_str(), nullptr, 10);
        RegSetValueExW(key, L"AppsUseLightTheme", 0, REG_DWORD,
                       reinterpret_cast<const BYTE*>(&number), sizeof(number));
    }
    RegCloseKey(key);
}

// "resize=800,600" splits into the name "resize" and the value "800,600"; a step without "=" is
// all name. Unknown names and wrong counts of numbers are skipped without a log line.
void runStep(const std::string& step, HWND view, HWND top) {
    const size_t equals = step.find('=');
    const std::string name = step.substr(0, equals);
    const std::string value = equals == std::string::npos ? "" : step.substr(equals + 1);
    if (name == "dpichanged") {
        const std::vector<int> v = numbers(value);
        if (v.size() != 4) return;
        RECT suggested{v[0], v[1], v[2], v[3]};
        // The message carries the DPI for both axes, 144 being 1.5 times 96, and the suggested
        // rectangle by pointer. SendMessageW returns after the host has handled it, so the
        // rectangle logged next is the result.
        const LRESULT result = SendMessageW(top, WM_DPICHANGED, MAKEWPARAM(144, 144),
                                            reinterpret_cast<LPARAM>(&suggested));
        say("dpichanged result=" + std::to_string(result) + " rect=" + windowRect(top) +
            " view=" + sizeText(view));
    } else if (name == "font") {
        const LRESULT result = SendMessageW(top, WM_FONTCHANGE, 0, 0);
        say("fontchange result=" + std::to_string(result));
    } else if (name == "resize") {
        const std::vector<int> v = numbers(value);
        if (v.size() != 2) return;
        SetWindowPos(top, nullptr, 0, 0, v[0], v[1], SWP_NOMOVE | SWP_NOZORDER);
        say("resized client=" + sizeText(top) + " view=" + sizeText(view));
    } else if (name == "light") {
        // Written before the message goes out, so a host that reads the registry in its handler
        // sees the new value.
        setLightTheme(value);
        SendMessageW(top, WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
        say("colorization sent");
    } else if (name == "close") {
        // Posted, not sent, so the close is handled after the script and produceFrame have
        // returned and cannot destroy the engine while they still use it.
        PostMessageW(top, WM_CLOSE, 0, 0);
    }
}

// The first frame: what the host window looks like before and after the callback.
void produceFrame(KvEngine& engine) {
    HWND view = engine.view;
    HWND top = GetAncestor(view, GA_ROOT);
    const bool first = !engine.framed;
    engine.framed = true;
    if (first) {
        wchar_t className[64] = {};
        wchar_t title[64] = {};
        GetClassNameW(top, className, 64);
        GetWindowTextW(top, title, 64);
        const LONG_PTR style = GetWindowLongPtrW(top, GWL_STYLE);
        say("frame visible=" + std::to_string(IsWindowVisible(top) ? 1 : 0));
        say("window class=" + narrow(className) + " title=" + narrow(title) +
            " rect=" + windowRect(top) + " client=" + sizeText(top) + " overlapped=" +
            std::to_string((style & WS_OVERLAPPEDWINDOW) == WS_OVERLAPPEDWINDOW ? 1 : 0) +
            " icon=" + iconSize(top));
        say(std::string("view parent=") + (GetParent(view) == top ? "host" : "other") +
            " size=" + sizeText(view));
    }
    // Cleared before the call, so it fires once, and a callback that registers a successor does
    // not have it wiped afterwards.
    if (KvFrameCallback callback = engine.frameCallback) {
        engine.frameCallback = nullptr;
        callback(engine.frameUserData);
    }
    // Later frames only run a pending callback; the log lines and the script belong to the first.
    if (!first) return;
    say("shown visible=" + std::to_string(IsWindowVisible(top) ? 1 : 0) +
        " focus=" + focusText(view, top));
    std::istringstream script(environment("KV_STANDIN_SCRIPT"));
    std::string step;
    while (std::getline(script, step, ';')) runStep(step, view, top);
}

LRESULT CALLBACK viewProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // Null until createView has stored the engine, so messages that arrive during creation find
    // none.
    auto* engine = reinterpret_cast<KvEngine*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
        case WM_TIMER:
            if (wparam == kFrameTimer && engine) {
                // A Windows timer repeats until it is killed; this makes it one frame per redraw
                // request.
                KillTimer(window, kFrameTimer);
                produceFrame(*engine);
            }
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(window, &paint);
            FillRect(dc, &paint.rcPaint, reinterpret_cast<HBRUSH>(COLOR_HIGHLIGHT + 1));
            EndPaint(window, &paint);
            return 0;
        }
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

HWND createView(KvEngine& engine, int width, int height) {
    // Registers the class once per process. The result is kept, so after a failure later calls
    // return null without another try.
    static const bool registered = [] {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = viewProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.lpszClassName = kViewClassName;
        return RegisterClassW(&windowClass) != 0;
    }();
    if (!registered) return nullptr;
    // The view starts under the message-only parent and stays off screen until the host adopts it,
    // which the "view parent=" line later reports.
    HWND view = CreateWindowExW(0, kViewClassName, L"", WS_CHILD | WS_VISIBLE, 0, 0, width, height,
                                HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (view) SetWindowLongPtrW(view, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&engine));
    return view;
}

void failView(const std::string& reason) {
    say("view failed: " + reason);
    std::fprintf(stderr, "Failed to create view controller.\n");
    std::fflush(stderr);
}

}  // namespace

extern "C" {

// Reads the variable and opens the file anew for each line, so nothing is left buffered at exit.
// Append access puts every line at the end, and the sharing flags let other handles to the file
// stay open meanwhile.
void kv_standin_log(const char* line) {
    const std::wstring path = widen(environment("KV_STANDIN_LOG"));
    const std::string text = std::string(line) + "\n";
    if (path.empty()) {
        std::fputs(text.c_str(), stdout);
        std::fflush(stdout);
        return;
    }
    HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr);
    CloseHandle(file);
}

const char* kv_standin_registrar_name(const KvPluginRegistrar* registrar) {
    return registrar ? registrar->name.c_str() : "(null)";
}

KvEngine* kv_engine_create(const KvEngineSettings* settings) {
    if (environment("KV_STANDIN_FAIL") == "engine" || !settings) {
        say("engine failed");
        return nullptr;
    }
    auto engine = std::make_unique<KvEngine>();
    engine->assetFolder = settings->asset_folder ? settings->asset_folder : "(null)";
    engine->i18nData = settings->i18n_data_path ? settings->i18n_data_path : "(null)";
    engine->appLibrary = settings->app_library_path ? settings->app_library_path : "(null)";
    engine->entryPoint = settings->entry_point ? settings->entry_point : "(null)";
    std::string argumentsHex;
    for (int i = 0; i < settings->entry_point_argc; ++i) {
        engine->arguments.emplace_back(settings->entry_point_argv[i]);
        if (i) argumentsHex += ' ';
        argumentsHex += hex(engine->arguments.back());
    }
    engine->optionA = settings->option_a;
    engine->optionB = settings->option_b;
    say("engine assets=" + engine->assetFolder);
    say("engine i18n=" + engine->i18nData);
    say("engine app=" + engine->appLibrary);
    say("engine entry=[" + engine->entryPoint + "] options=" + std::to_string(engine->optionA) +
        "," + std::to_string(engine->optionB));
    say("args=" + std::to_string(settings->entry_point_argc) + " [" + argumentsHex + "]");
    // The caller owns the engine from here until it passes it to kv_view_controller_create.
    return engine.release();
}

// Takes ownership of the engine at once, so every early return destroys it too. The caller must
// not use its pointer after a failure.
KvViewController* kv_view_controller_create(int width, int height, KvEngine* engine) {
    std::unique_ptr<KvEngine> owned(engine);
    if (!owned) {
        failView("no engine");
        return nullptr;
    }
    if (GetFileAttributesW(widen(owned->appLibrary).c_str()) == INVALID_FILE_ATTRIBUTES) {
        failView("no app library at " + owned->appLibrary);
        return nullptr;
    }
    const std::string fail = environment("KV_STANDIN_FAIL");
    if (fail == "view") {
        failView("asked to");
        return nullptr;
    }
    say("view create size=" + std::to_string(width) + "x" + std::to_string(height));
    auto controller = std::make_unique<KvViewController>();
    controller->engine = std::move(owned);
    // "noview" still returns a controller, but one without a window: get_view then gives null and
    // force_redraw does nothing, so the host meets a failure separate from a null controller.
    if (fail != "noview") {
        controller->view.window = createView(*controller->engine, width, height);
        controller->engine->view = controller->view.window;
    }
    return controller.release();
}

void kv_view_controller_destroy(KvViewController* controller) {
    if (!controller) return;
    say("view destroyed");
    // The view may already be gone, since destroying a parent window destroys its children. A
    // surviving one has to go before the controller is deleted, because its user data points at
    // the engine.
    if (controller->view.window && IsWindow(controller->view.window)) {
        DestroyWindow(controller->view.window);
    }
    delete controller;
}

KvEngine* kv_view_controller_get_engine(KvViewController* controller) {
    return controller ? controller->engine.get() : nullptr;
}

KvView* kv_view_controller_get_view(KvViewController* controller) {
    return controller && controller->view.window ? &controller->view : nullptr;
}

void kv_view_controller_force_redraw(KvViewController* controller) {
    if (!controller || !controller->view.window) return;
    say("redraw");
    // The frame comes from the message loop 100 ms later, not from inside this call, so the host
    // can finish its setup first. Asking again before then restarts the same timer.
    SetTimer(controller->view.window, kFrameTimer, kFrameDelayMs, nullptr);
}

// With a claim of "29=7", message 29 sets the result to 7 and returns true, while others return
// false and leave the result untouched. The three watched messages are logged whether claimed or
// not.
bool kv_view_controller_handle_top_level_message(KvViewController*, void*, uint32_t message,
                                                 uintptr_t, intptr_t, intptr_t* result) {
    if (message == WM_FONTCHANGE || message == WM_DPICHANGED ||
        message == WM_DWMCOLORIZATIONCOLORCHANGED) {
        say("hook message=" + std::to_string(message));
    }
    const std::string claim = environment("KV_STANDIN_CLAIM");
    const size_t equals = claim.find('=');
    if (equals == std::string::npos) return false;
    if (std::strtoul(claim.substr(0, equals).c_str(), nullptr, 10) != message) return false;
    *result = std::atoi(claim.substr(equals + 1).c_str());
    return true;
}

void* kv_view_get_native_handle(KvView* view) {
    return view ? view->window : nullptr;
}

void kv_engine_reload_system_fonts(KvEngine*) {
    say("fonts reloaded");
}

void kv_engine_set_next_frame_callback(KvEngine* engine, KvFrameCallback callback,
                                       void* user_data) {
    if (!engine) return;
    engine->frameCallback = callback;
    engine->frameUserData = user_data;
}

// Each call makes a new registrar, even for a name already used. The engine owns it, so the
// pointer ends with the engine.
KvPluginRegistrar* kv_engine_get_plugin_registrar(KvEngine* engine, const char* plugin_name) {
    if (!engine) return nullptr;
    auto registrar = std::make_unique<KvPluginRegistrar>();
    registrar->name = plugin_name ? plugin_name : "(null)";
    say("registrar " + registrar->name);
    engine->registrars.push_back(std::move(registrar));
    return engine->registrars.back().get();
}

// Reports whether the host asked about the monitor at point 10,10. The DPI is the same for any
// monitor, and text that is not a number gives 0.
uint32_t kv_get_dpi_for_monitor(void* monitor) {
    const HMONITOR origin = MonitorFromPoint(POINT{10, 10}, MONITOR_DEFAULTTONEAREST);
    say(std::string("dpi monitor=") + (monitor == origin ? "origin" : "other"));
    const std::string dpi = environment("KV_STANDIN_DPI");
    return dpi.empty() ? 96 : static_cast<uint32_t>(std::strtoul(dpi.c_str(), nullptr, 10));
}

void kv_resync_output_streams(void) {
    say("resync");
}

// `reserved` is non-null when the process is ending and null when the library is merely unloaded,
// so the check runs only in the first case. The class is looked up under the executable's module,
// not this library's.
BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    // At process exit: the host's window class must be gone by then.
    if (reason == DLL_PROCESS_DETACH && reserved) {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof(windowClass);
        const bool registered =
            GetClassInfoExW(GetModuleHandleW(nullptr), L"HOST_WIN32_WINDOW", &windowClass);
        say("exit class_registered=" + std::to_string(registered ? 1 : 0));
    }
    return TRUE;
}

}  // extern "C"
