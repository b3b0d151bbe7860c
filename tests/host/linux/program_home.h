#pragma once

// The environment the real program runs in for a test: offscreen, in a home of the test's
// own (data, settings, cache and temporary files all inside it).

#include <signal.h>

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace kv::test {

inline QProcessEnvironment programEnvironment(const QTemporaryDir& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString tmp = home.filePath(QStringLiteral("tmp"));
    QDir().mkpath(tmp);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("TMPDIR"), tmp);
    return env;
}

// Sends `signal` to the program while it runs; false, sending nothing, once it has ended:
// its process id is then 0, and kill(0, ...) would signal the whole process group (ctest).
inline bool signalProgram(QProcess& process, int signal) {
    const qint64 pid = process.processId();
    if (process.state() != QProcess::Running || pid <= 0) return false;
    return ::kill(pid_t(pid), signal) == 0;
}

}  // namespace kv::test
