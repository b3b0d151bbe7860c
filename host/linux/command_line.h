#pragma once

#include <QByteArray>
#include <vector>

namespace kv::host {

// The arguments after the program name as UTF-8. An argument that is not valid UTF-8
// becomes an empty text. Call before QApplication strips the options it knows.
std::vector<QByteArray> argumentsUtf8(int argc, char** argv);

}  // namespace kv::host
