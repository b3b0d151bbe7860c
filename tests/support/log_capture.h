#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>

namespace kv::test {

// Collects every log line written while it lives.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList lines() const;
    // How many lines contain `text`.
    int count(const QString& text) const;
    bool contains(const QString& text) const { return count(text) > 0; }
    void clear();

private:
    mutable QMutex mutex_;
    QStringList lines_;
    int handle_;
};

}  // namespace kv::test
