#pragma once

#include <string>
#include <vector>

namespace kv::host {

// The UTF-8 form of `text`. Null, and text that is not valid UTF-16 (a lone surrogate),
// give an empty text.
[[nodiscard]] std::string WideToUtf8(const wchar_t* text);

// The process's command-line arguments after the program path, as UTF-8. Empty when the
// command line cannot be split.
[[nodiscard]] std::vector<std::string> CommandLineArgumentsUtf8();

}  // namespace kv::host
