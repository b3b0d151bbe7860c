#pragma once

#include <QString>
#include <stdexcept>

// A map or box form that breaks its record's rules: a value of the wrong type, a required
// field missing. The reader produces no record. what() holds the message as UTF-8.
class RecordError : public std::runtime_error {
public:
    explicit RecordError(const QString& message) : std::runtime_error(message.toStdString()) {}
    [[nodiscard]] QString message() const { return QString::fromUtf8(what()); }
};
