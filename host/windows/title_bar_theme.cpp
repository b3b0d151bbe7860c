/*
 * Reads the user's light-theme flag from the registry and hands its inverse to DWM as the window's
 * dark-mode attribute.
 */
#include "host/windows/title_bar_theme.h"

#include <dwmapi.h>

namespace kv::host {
namespace {

constexpr wchar_t kPersonalizeKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr wchar_t kLightThemeValue[] = L"AppsUseLightTheme";
// DWMWA_USE_IMMERSIVE_DARK_MODE; older SDK headers do not name it.
constexpr DWORD kDarkModeAttribute = 20;

}  // namespace

void ApplyTitleBarTheme(HWND window) {
    DWORD lightTheme = 0;
    DWORD size = sizeof(lightTheme);
    const LSTATUS status = RegGetValueW(HKEY_CURRENT_USER, kPersonalizeKey, kLightThemeValue,
                                        RRF_RT_REG_DWORD, nullptr, &lightTheme, &size);
    if (status != ERROR_SUCCESS) return;
    // The value is 0 for dark apps, so 0 turns the attribute on; passing FALSE otherwise also
    // takes back a dark bar after a theme switch.
    const BOOL dark = lightTheme == 0 ? TRUE : FALSE;
    DwmSetWindowAttribute(window, kDarkModeAttribute, &dark, sizeof(dark));
}

}  // namespace kv::host
