/*
 * Measures how long a media file plays by loading it, paused and without output, into a private
 * libmpv instance. mpv's wakeups are turned into drain calls on the probe's own thread, and drain
 * reads events until one settles the answer. Success, error and timeout all end in finish, where
 * 0.0 stands for an unknown duration. probeDuration wraps one probe as a coroutine.
 */
#include "platform/media/duration_probe.h"

#include <mpv/client.h>

#include <QCoroSignal>
#include <clocale>
#include <memory>

namespace kv::media {

DurationProbe::DurationProbe(QObject* parent) : QObject(parent) {
    limit_.setSingleShot(true);
    connect(&limit_, &QTimer::timeout, this, [this] { finish(0.0); });
}

DurationProbe::~DurationProbe() {
    release();
}

void DurationProbe::start(const QString& path, std::chrono::milliseconds limit) {
    // libmpv refuses to start unless numbers are formatted the C way; Qt's application
    // object sets the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    handle_ = mpv_create();
    if (!handle_) return finish(0.0);
    for (const auto& [name, value] : {std::pair{"vo", "null"},
                                      {"ao", "null"},
                                      {"pause", "yes"},
                                      {"config", "no"},
                                      {"terminal", "no"},
                                      {"msg-level", "all=no"},
                                      {"ytdl", "no"},
                                      {"load-scripts", "no"},
                                      {"idle", "yes"}})
        mpv_set_option_string(handle_, name, value);
    if (mpv_initialize(handle_) < 0) return finish(0.0);
    mpv_observe_property(handle_, 0, "duration", MPV_FORMAT_DOUBLE);
    // Set before the load command, so its events find the callback in place.
    mpv_set_wakeup_callback(handle_, &DurationProbe::onWakeup, this);
    const QByteArray file = path.toUtf8();
    const char* command[] = {"loadfile", file.constData(), nullptr};
    if (mpv_command_async(handle_, 1, command) < 0) return finish(0.0);
    limit_.start(limit);
}

// Runs on one of mpv's threads: only posts one drain to the probe's thread.
void DurationProbe::onWakeup(void* context) {
    auto* probe = static_cast<DurationProbe*>(context);
    // Only the wakeup that flips the flag posts; a burst of them shares one drain.
    if (!probe->drainPosted_.exchange(true))
        QMetaObject::invokeMethod(
            probe, [probe] { probe->drain(); }, Qt::QueuedConnection);
}

void DurationProbe::drain() {
    // Cleared before reading, so a wakeup during the loop posts another drain; cleared afterwards,
    // that wakeup could be lost.
    drainPosted_ = false;
    // finish() destroys the handle inside this loop, so both conditions are tested before the next
    // read.
    while (handle_ && !done_) {
        const mpv_event* event = mpv_wait_event(handle_, 0);
        if (event->event_id == MPV_EVENT_NONE) break;
        if (event->event_id == MPV_EVENT_PROPERTY_CHANGE) {
            const auto* property = static_cast<const mpv_event_property*>(event->data);
            if (property->format == MPV_FORMAT_DOUBLE && qstrcmp(property->name, "duration") == 0) {
                const double seconds = *static_cast<const double*>(property->data);
                // A duration of 0 is not taken as an answer; the probe waits on for a later value,
                // an error or the time limit.
                if (seconds > 0) finish(seconds);
            }
        } else if (event->event_id == MPV_EVENT_COMMAND_REPLY && event->error < 0) {
            finish(0.0);
        } else if (event->event_id == MPV_EVENT_END_FILE) {
            const auto* end = static_cast<const mpv_event_end_file*>(event->data);
            if (end->reason == MPV_END_FILE_REASON_ERROR) finish(0.0);
        } else if (event->event_id == MPV_EVENT_SHUTDOWN) {
            finish(0.0);
        }
    }
}

// The first outcome wins and later ones are ignored. The result is stored before the emit because
// the waiter resumes inside it and reads result().
void DurationProbe::finish(double seconds) {
    if (done_) return;
    done_ = true;
    result_ = seconds;
    limit_.stop();
    release();
    emit finished(seconds);
}

void DurationProbe::release() {
    if (!handle_) return;
    // Clearing the member first makes a second call, such as the destructor's after finish(), do
    // nothing.
    mpv_handle* handle = std::exchange(handle_, nullptr);
    // No wakeup can start after this returns; a drain already posted finds no handle.
    mpv_set_wakeup_callback(handle, nullptr, nullptr);
    mpv_terminate_destroy(handle);
}

QCoro::Task<double> probeDuration(QString path, std::chrono::milliseconds limit) {
    // deleteLater: the probe resumes this coroutine from inside its own finished().
    std::unique_ptr<DurationProbe, void (*)(DurationProbe*)> probe(
        new DurationProbe, [](DurationProbe* p) { p->deleteLater(); });
    probe->start(path, limit);
    // start() can fail and emit finished before anyone listens; waiting then would never end.
    if (!probe->isDone()) co_await qCoro(probe.get(), &DurationProbe::finished);
    co_return probe->result();
}

}  // namespace kv::media
