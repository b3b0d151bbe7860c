#pragma once

#include <QString>
#include <stdexcept>

namespace kv {

// Every failure of the box store: decoding, encoding, file access, a closed box. what()
// holds the message as UTF-8.
class BoxError : public std::runtime_error {
public:
    explicit BoxError(const QString& message);
    [[nodiscard]] QString message() const { return QString::fromUtf8(what()); }
};

// Thrown by an open whose lock file is held by another process or store.
class BoxLockedError : public BoxError {
public:
    using BoxError::BoxError;
};

}  // namespace kv
