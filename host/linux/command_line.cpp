/*
 * Collects the arguments after argv[0], checking each as UTF-8 but keeping its original bytes.
 */
#include "host/linux/command_line.h"

#include <QStringDecoder>

namespace kv::host {

std::vector<QByteArray> argumentsUtf8(int argc, char** argv) {
    std::vector<QByteArray> arguments;
    for (int i = 1; i < argc; ++i) {
        const QByteArray bytes(argv[i]);
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder.decode(bytes);  // converts; the decoder records errors
        // The empty entry stays in the list, so later arguments keep their positions.
        arguments.push_back(decoder.hasError() ? QByteArray() : bytes);
    }
    return arguments;
}

}  // namespace kv::host
