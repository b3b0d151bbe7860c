#pragma once

// One libmpv player: open a URL (paused), seek, play and pause, with its state reported
// through signals on the thread that made it. mpv's wakeup callback only posts a drain of
// its event queue to that thread, so every signal is emitted from the event loop.
//
// Loads are numbered: events of a load that a newer open() replaced are dropped, so a
// replaced file never reports completion or an error. Each load reports at most one error
// (its mpv error text with the load's error-level log lines, URL queries removed), or
// completedChanged(true) when it played to its end. An end well before the duration (a
// stream cut short) is an error, not a completion.
//
// mpv's log lines carry no file and reach us after its events, so a replace first stops
// the old file and waits until its last lines have been read: a refusal that the old
// stream kept logging never counts against the new load. An end is reported once the
// event queue is empty, when every line that explains it has arrived.
//
// No audio output that opens is not an error: the file plays without sound, and the player
// reports it once, as a warning with mpv's reasons.
//
// Destroying the player stops mpv at once and emits nothing more; coroutines still waiting
// in open() or seek() resume later without touching the destroyed player.

#include <QCoroTask>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <atomic>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/media/player_config.h"

struct mpv_handle;
struct mpv_event;

namespace kv::media {

class MediaPlayer : public QObject {
    Q_OBJECT
public:
    explicit MediaPlayer(PlayerConfig config = {}, QObject* parent = nullptr);
    ~MediaPlayer() override;

    // Loads `url` paused, replacing what was loaded. Resolves once the file is loaded or
    // this load ended (failed); never throws for media errors, which arrive as
    // errorOccurred.
    QCoro::Task<> open(QUrl url);
    // Absolute; resolves when playback restarted there (or the load ended). Does nothing
    // while nothing is loaded.
    QCoro::Task<> seek(qint64 ms);
    QCoro::Task<> play();
    void pause();

    [[nodiscard]] bool isLoaded() const { return loaded_; }
    [[nodiscard]] bool isPlaying() const { return playing_; }
    [[nodiscard]] bool isBuffering() const { return buffering_; }
    [[nodiscard]] qint64 position() const { return positionMs_; }
    [[nodiscard]] qint64 duration() const { return durationMs_; }
    // Null when mpv could not start.
    [[nodiscard]] mpv_handle* handle() const { return handle_; }
    // Called once, before mpv is destroyed: a video surface frees its render context here.
    void setBeforeDestroy(std::function<void()> release) { beforeDestroy_ = std::move(release); }

signals:
    void playingChanged(bool playing);
    void bufferingChanged(bool buffering);
    void positionChanged(qint64 ms);
    void durationChanged(qint64 ms);
    void completedChanged(bool completed);
    void errorOccurred(const QString& message);
    // Once per player: no audio output opened, so the video plays without sound.
    void warningOccurred(const QString& message);

private:
    // Shared with waiting coroutines, so they can resume after the player is gone.
    struct Waits {
        enum class Kind { open, seek, quiet };
        struct Waiter {
            Kind kind;
            quint64 number;
            std::coroutine_handle<> handle;
        };
        bool closed = false;
        quint64 openSettled = 0;
        quint64 seekSettled = 0;
        quint64 quietSettled = 0;  // stops after which the old file had ended and was heard out
        std::vector<Waiter> waiters;
        [[nodiscard]] quint64 settled(Kind kind) const {
            switch (kind) {
                case Kind::open:
                    return openSettled;
                case Kind::seek:
                    return seekSettled;
                case Kind::quiet:
                    break;
            }
            return quietSettled;
        }
        // Resumes, from the event loop, every waiter whose number is settled.
        void release();
    };
    // Trivially destructible on purpose: the waiting coroutine keeps `waits` alive, and a
    // temporary awaitable with a destructor is destroyed twice by some compilers.
    struct Settle {
        Waits* waits;
        Waits::Kind kind;
        quint64 number;
        bool await_ready() const noexcept {
            return waits->closed || waits->settled(kind) >= number;
        }
        void await_suspend(std::coroutine_handle<> handle) {
            waits->waiters.push_back({kind, number, handle});
        }
        void await_resume() const noexcept {}
    };

    static void onWakeup(void* context);
    void drain();
    void handle(const mpv_event& event);
    void endLoad(int reason, int error);
    // Reports the end of the newest load, with every log line that came before it.
    void reportEnd();
    void settleOpen(quint64 upTo);
    void settleSeeks();
    void setPlaying(bool playing);
    void setBuffering(bool buffering);
    void reportError(const QString& what);
    void warnNoAudio();

    mpv_handle* handle_ = nullptr;
    std::shared_ptr<Waits> waits_ = std::make_shared<Waits>();
    std::function<void()> beforeDestroy_;
    std::atomic<bool> drainPosted_{false};

    quint64 opens_ = 0;         // numbers given to open() calls
    quint64 seeks_ = 0;         // numbers given to seek() calls
    qint64 currentEntry_ = -1;  // mpv's playlist entry of the newest load, once known
    qint64 startedEntry_ = -1;  // the entry mpv started last
    quint64 currentLoad_ = 0;   // the open() number that entry belongs to
    qint64 activeEntry_ = -1;   // the entry mpv started and has not ended yet
    quint64 stops_ = 0;         // stops issued by open() before a replace
    quint64 stopsReplied_ = 0;
    struct PendingEnd {
        quint64 load;
        int reason;
        int error;
    };
    std::optional<PendingEnd> pendingEnd_;  // reported once the event queue is empty
    bool loaded_ = false;
    bool ended_ = false;          // the newest load ended (error, end of file)
    bool errorReported_ = false;  // one error per load
    bool httpRefused_ = false;    // the newest load logged an HTTP 4xx
    QStringList loadLog_;         // error-level lines of the newest load
    QStringList audioLog_;        // the audio outputs' complaints, until the warning
    bool audioWarned_ = false;
    int logLevel_ = 0;  // mpv's number of the configured log level
    bool paused_ = true;
    bool pausedForCache_ = false;
    bool seeking_ = false;
    bool playing_ = false;
    bool buffering_ = false;
    qint64 positionMs_ = 0;
    qint64 durationMs_ = 0;
};

}  // namespace kv::media
