/*
 * Splits the process's wide command line and converts each argument after the program path to
 * UTF-8, measuring first and then filling a string of that size.
 */
#include "host/windows/command_line.h"

// <windows.h> goes before the other Windows headers.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <cwchar>
#include <memory>

namespace kv::host {
namespace {

// CommandLineToArgvW returns the pointer array and its strings as one block, which a single
// LocalFree releases.
struct LocalDeleter {
    void operator()(wchar_t** block) const { LocalFree(block); }
};

}  // namespace

std::string WideToUtf8(const wchar_t* text) {
    if (!text) return {};
    // Length -1 makes the count include the terminator: "ab" gives 3, so length is 2. Empty text
    // gives 1 and returns early below, as does a failed call, which gives 0.
    const int lengthWithTerminator =
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, nullptr, 0, nullptr, nullptr);
    const int length = lengthWithTerminator - 1;
    if (lengthWithTerminator == 0 || length <= 0) return {};
    std::string utf8(static_cast<size_t>(length), '\0');
    const int converted = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text,
                                              static_cast<int>(std::wcslen(text)), utf8.data(),
                                              length, nullptr, nullptr);
    if (converted == 0) return {};
    return utf8;
}

std::vector<std::string> CommandLineArgumentsUtf8() {
    int count = 0;
    const std::unique_ptr<wchar_t*, LocalDeleter> arguments(
        CommandLineToArgvW(GetCommandLineW(), &count));
    if (!arguments) return {};
    std::vector<std::string> utf8;
    // The first element is the program path, which the app never sees.
    for (int i = 1; i < count; ++i) utf8.push_back(WideToUtf8(arguments.get()[i]));
    return utf8;
}

}  // namespace kv::host
