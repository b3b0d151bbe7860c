// <windows.h> goes before the other Windows headers.
// clang-format off
#include <windows.h>
#include <objbase.h>
// clang-format on

#include "host/windows/command_line.h"
#include "host/windows/console.h"
#include "host/windows/engine_host_window.h"
#include "host/windows/project_settings.h"

int APIENTRY wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int) {
    // Output reaches the console the program was started from, or a debugger's own one.
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && IsDebuggerPresent()) {
        kv::host::CreateConsoleForDebugger();
    }
    // Plugins may use COM; the main thread is a single-threaded apartment.
    (void)CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    kv::host::EngineProjectSettings project = kv::host::ProjectSettingsForDataFolder(L"data");
    project.entryPointArguments = kv::host::CommandLineArgumentsUtf8();

    kv::host::EngineHostWindow window(project);
    if (!window.CreateHostWindow(L"Korvane", {10, 10}, {1280, 720})) return 1;
    window.SetQuitWhenClosed(true);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    CoUninitialize();
    return 0;
}
