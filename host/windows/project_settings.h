#pragma once

#include <string>
#include <vector>

#include "toolkit/engine/engine_api.h"

namespace kv::host {

// What the engine is started with: where the app's files are and what its entry point
// receives. Paths are wide, as Windows gives them; the engine takes UTF-8 (see
// EngineSettingsUtf8).
struct EngineProjectSettings {
    std::wstring assetFolderPath;
    std::wstring i18nDataPath;
    std::wstring appLibraryPath;
    // Empty runs the app's default entry point.
    std::string entryPoint;
    std::vector<std::string> entryPointArguments;
    int engineOptionA = 0;
    int engineOptionB = 0;
};

// The folder that holds the running program, without a trailing backslash; empty when
// Windows cannot tell.
[[nodiscard]] std::wstring ExecutableFolder();

// Settings for the app files in `dataFolder`. A relative folder is taken from the
// program's folder, so starting the program from elsewhere finds the same files.
[[nodiscard]] EngineProjectSettings ProjectSettingsForDataFolder(const std::wstring& dataFolder);

// The settings in the engine's C form. It holds the UTF-8 texts that form points to, so
// it must outlive every use of get().
class EngineSettingsUtf8 {
public:
    explicit EngineSettingsUtf8(const EngineProjectSettings& project);
    EngineSettingsUtf8(const EngineSettingsUtf8&) = delete;
    EngineSettingsUtf8& operator=(const EngineSettingsUtf8&) = delete;

    [[nodiscard]] const KvEngineSettings* get() const { return &settings_; }

private:
    std::string assetFolder_;
    std::string i18nData_;
    std::string appLibrary_;
    std::string entryPoint_;
    std::vector<std::string> arguments_;
    std::vector<const char*> argv_;
    KvEngineSettings settings_{};
};

}  // namespace kv::host
