// Records the window attributes the host sets; the only dwmapi function the host uses.
#include <windows.h>

#include <string>

#include "tests/host/windows/standins/standin_log.h"

extern "C" __declspec(dllexport) HRESULT WINAPI
    DwmSetWindowAttribute(HWND window, DWORD attribute, LPCVOID data, DWORD size) {
    std::string line =
        "dwm attribute=" + std::to_string(attribute) + " size=" + std::to_string(size);
    if (data && size == sizeof(BOOL)) {
        line += " value=" + std::to_string(*static_cast<const BOOL*>(data));
    }
    wchar_t className[64] = {};
    GetClassNameW(window, className, 64);
    line += std::string(" window=") +
            (lstrcmpW(className, L"HOST_WIN32_WINDOW") == 0 ? "host" : "other");
    kv_standin_log(line.c_str());
    return S_OK;
}
