/*
 * Turns SIGTERM and SIGINT into an orderly quit of the Qt event loop. The handler writes the
 * signal number into one end of a socket pair; a notifier on the other end reads it back inside
 * the loop, where logging and quitting are ordinary calls.
 */
#include "platform/process/termination_signals.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>

#include "platform/log/log.h"

namespace kv::process {

namespace {

int signalSockets[2] = {-1, -1};

void onSignal(int number) {
    const char byte = static_cast<char>(number);
    // Nothing to do on failure: a full socket means a quit is already pending.
    [[maybe_unused]] const ssize_t written = ::write(signalSockets[0], &byte, 1);
}

}  // namespace

void quitOnTerminationSignals() {
    // A second call finds the descriptor set and keeps the first pair, notifier and handlers.
    if (signalSockets[0] != -1) return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalSockets) != 0) {
        kv::log(
            QStringLiteral("⚠️ Termination signals: no socket pair, signals end the process"));
        return;
    }
    // The reading end is watched before the handlers are installed, so a byte has a reader from
    // the start.
    auto* notifier =
        new QSocketNotifier(signalSockets[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char byte = 0;
        if (::read(signalSockets[1], &byte, 1) != 1) return;
        kv::log(QStringLiteral("🛑 Signal %1 received, quitting").arg(int(byte)));
        QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

}  // namespace kv::process
