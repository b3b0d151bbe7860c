#pragma once

#include <QString>
#include <stdexcept>

namespace kv {

// A typed read found a value of another type under the key.
class PreferencesTypeError : public std::runtime_error {
public:
    PreferencesTypeError(const QString& key, const QString& expected, const QString& actual);

    [[nodiscard]] const QString& key() const { return key_; }
    [[nodiscard]] const QString& expected() const { return expected_; }
    [[nodiscard]] const QString& actual() const { return actual_; }

private:
    QString key_;
    QString expected_;
    QString actual_;
};

// The preferences file could not be written; the value stays in memory.
class PreferencesWriteError : public std::runtime_error {
public:
    explicit PreferencesWriteError(const QString& message);
};

}  // namespace kv
