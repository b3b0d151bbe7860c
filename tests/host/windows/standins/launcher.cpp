// launcher PROGRAM ARG...: runs PROGRAM with the arguments and returns its exit code. An
// argument "{lone}" is passed as a lone high surrogate, which no Linux argument can carry.
#include <windows.h>

#include <string>

namespace {

std::wstring quoted(const std::wstring& argument) {
    std::wstring text = L"\"";
    for (wchar_t c : argument) {
        if (c == L'"') text += L'\\';
        text += c;
    }
    return text + L"\"";
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 100;
    std::wstring commandLine = quoted(argv[1]);
    for (int i = 2; i < argc; ++i) {
        const std::wstring argument = argv[i];
        commandLine += L' ';
        commandLine += argument == L"{lone}" ? std::wstring(1, wchar_t(0xD800)) : quoted(argument);
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(argv[1], commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        return 101;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exitCode = 102;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(exitCode);
}
