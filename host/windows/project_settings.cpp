/*
 * Works out where the app's files lie and packs that, with the entry point, into the C struct the
 * engine takes. ProjectSettingsForDataFolder anchors a relative data folder at the program's own
 * folder and appends fixed file names to get wide paths. EngineSettingsUtf8 then copies those
 * settings, converting the paths to UTF-8, and points the struct at its own copies.
 */
#include "host/windows/project_settings.h"

#include <windows.h>

#include "host/windows/command_line.h"

namespace kv::host {
namespace {

// The engine's name for the folder of the app's assets inside the data folder.
constexpr wchar_t kAssetFolderName[] = L"assets";

// Accepts `C:\data`, `C:/data` and `\\server\data`; `C:data` and `\data` count as relative, since
// they still depend on the current directory or drive.
bool isAbsolute(const std::wstring& path) {
    const bool drive = path.size() >= 3 && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/');
    const bool share = path.size() >= 2 && path[0] == L'\\' && path[1] == L'\\';
    return drive || share;
}

}  // namespace

std::wstring ExecutableFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        // When the path is cut, Windows returns the buffer size itself, so only a smaller length
        // means a complete path; otherwise 260 grows to 520 and the call is repeated.
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        // Truncated: long paths can run past MAX_PATH.
        path.resize(path.size() * 2);
    }
    const size_t separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator);
}

EngineProjectSettings ProjectSettingsForDataFolder(const std::wstring& dataFolder) {
    std::wstring folder = dataFolder;
    if (!isAbsolute(folder)) {
        const std::wstring program = ExecutableFolder();
        // When the program's folder is unknown, the path stays relative to the current directory.
        if (!program.empty()) folder = program + L"\\" + dataFolder;
    }
    EngineProjectSettings settings;
    settings.assetFolderPath = folder + L"\\" + kAssetFolderName;
    settings.i18nDataPath = folder + L"\\icudtl.dat";
    settings.appLibraryPath = folder + L"\\app.so";
    return settings;
}

EngineSettingsUtf8::EngineSettingsUtf8(const EngineProjectSettings& project)
    : assetFolder_(WideToUtf8(project.assetFolderPath.c_str())),
      i18nData_(WideToUtf8(project.i18nDataPath.c_str())),
      appLibrary_(WideToUtf8(project.appLibraryPath.c_str())),
      entryPoint_(project.entryPoint),
      arguments_(project.entryPointArguments) {
    // Points into arguments_, the member copy, so argv_ stays valid after `project` is gone;
    // arguments_ must not change from here on.
    for (const std::string& argument : arguments_) argv_.push_back(argument.c_str());
    settings_.asset_folder = assetFolder_.c_str();
    settings_.i18n_data_path = i18nData_.c_str();
    settings_.app_library_path = appLibrary_.c_str();
    settings_.entry_point = entryPoint_.c_str();
    settings_.entry_point_argc = static_cast<int>(argv_.size());
    settings_.entry_point_argv = argv_.data();
    settings_.option_a = project.engineOptionA;
    settings_.option_b = project.engineOptionB;
}

}  // namespace kv::host
