#pragma once

// The ".env" configuration: KEY=VALUE lines read once at start-up, from a file or a
// resource (":/..."). Blank lines and lines starting with "#" are skipped; an optional
// "export " prefix is dropped; values may be quoted with '' (taken literally) or ""
// (with \n, \t, \" and \\ escapes); an unquoted value ends at " #".
//
// Values can hold deployment secrets: nothing here logs a value.

#include <QHash>
#include <QMutex>
#include <QString>
#include <optional>
#include <stdexcept>

namespace kv {

class DotEnvError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class DotEnv {
public:
    static DotEnv& instance();

    // Reads and parses the file; throws DotEnvError when it cannot be read or a line is
    // not KEY=VALUE. A failed load leaves the previous configuration in place.
    void load(const QString& path);
    // Parses `text` as the configuration (tests, embedded defaults).
    void loadFromText(const QByteArray& text);
    [[nodiscard]] bool isLoaded() const;
    // The value of `key`, or nullopt when the file has no such key. Throws DotEnvError
    // when nothing was loaded.
    [[nodiscard]] std::optional<QString> value(const QString& key) const;
    // Forgets the configuration (tests).
    void clear();

    // The pairs of `text`; throws DotEnvError naming the first bad line.
    [[nodiscard]] static QHash<QString, QString> parse(const QByteArray& text);

private:
    mutable QMutex mutex_;
    std::optional<QHash<QString, QString>> values_;
};

}  // namespace kv
