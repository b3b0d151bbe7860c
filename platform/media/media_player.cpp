#include "platform/media/media_player.h"

#include <mpv/client.h>

#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QRegularExpression>
#include <clocale>
#include <cmath>

#include "platform/media/url_redaction.h"

namespace kv::media {

namespace {

// Observed properties, by their reply ids.
enum Property : uint64_t { kPause = 1, kPausedForCache, kSeeking, kTimePos, kDuration };
// Command replies of seeks and of a replace's stops carry these bits; those of loads carry
// the open() number alone.
constexpr uint64_t kSeekReply = 1ull << 63;
constexpr uint64_t kStopReply = 1ull << 62;
// Enough of a failing load's log to say why, without flooding an error text.
constexpr qsizetype kMaxLogLines = 6;
// An end of file this far before the duration is a stream cut short, not a completion.
constexpr qint64 kEarlyEndMarginMs = 3'000;

QString clock(qint64 ms) {
    const qint64 s = ms / 1000;
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString text(const char* value) {
    return QString::fromUtf8(value ? value : "");
}

}  // namespace

void MediaPlayer::Waits::release() {
    std::vector<Waiter> ready;
    for (auto it = waiters.begin(); it != waiters.end();) {
        if (closed || settled(it->kind) >= it->number) {
            ready.push_back(*it);
            it = waiters.erase(it);
        } else {
            ++it;
        }
    }
    // Resumed from the event loop: a waiter never runs inside the drain that settled it.
    for (const Waiter& waiter : ready)
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [handle = waiter.handle] { handle.resume(); },
            Qt::QueuedConnection);
}

MediaPlayer::MediaPlayer(PlayerConfig config, QObject* parent) : QObject(parent) {
    // libmpv refuses to start unless numbers are formatted the C way; Qt's application
    // object sets the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    handle_ = mpv_create();
    if (!handle_) return;
    const QByteArray vo = config.vo.toUtf8();
    const QByteArray title = config.title.toUtf8();
    const QByteArray cache = QByteArray::number(config.demuxerMaxBytes);
    if (!config.ao.isEmpty()) mpv_set_option_string(handle_, "ao", config.ao.toUtf8().constData());
    for (const auto& [name, value] : {std::pair{"vo", vo.constData()},
                                      {"title", title.constData()},
                                      {"demuxer-max-bytes", cache.constData()},
                                      {"pause", "yes"},
                                      {"idle", "yes"},
                                      {"keep-open", "no"},
                                      {"config", "no"},
                                      {"terminal", "no"},
                                      {"osc", "no"},
                                      {"input-default-bindings", "no"},
                                      {"input-vo-keyboard", "no"},
                                      {"ytdl", "no"},
                                      {"load-scripts", "no"},
                                      // mpv waits for its built-in scripts before the first
                                      // file starts; the player uses none of them.
                                      {"load-stats-overlay", "no"},
                                      {"load-osd-console", "no"},
                                      {"load-auto-profiles", "no"},
                                      {"hwdec", "no"}})
        mpv_set_option_string(handle_, name, value);

    // A node map: given as a flat string, mpv would split the list at its commas.
    QByteArray whitelist = config.protocols.join(u',').toUtf8();
    char key[] = "protocol_whitelist";
    char* keys[] = {key};
    mpv_node value{};
    value.format = MPV_FORMAT_STRING;
    value.u.string = whitelist.data();
    mpv_node_list list{1, &value, keys};
    mpv_node map{};
    map.format = MPV_FORMAT_NODE_MAP;
    map.u.list = &list;
    mpv_set_option(handle_, "demuxer-lavf-o", MPV_FORMAT_NODE, &map);

    if (mpv_initialize(handle_) < 0) {
        mpv_terminate_destroy(std::exchange(handle_, nullptr));
        return;
    }
    // Warnings too, for the HTTP refusals; only lines up to the configured level are kept.
    static const QHash<QString, int> levels{{QStringLiteral("fatal"), MPV_LOG_LEVEL_FATAL},
                                            {QStringLiteral("error"), MPV_LOG_LEVEL_ERROR},
                                            {QStringLiteral("warn"), MPV_LOG_LEVEL_WARN},
                                            {QStringLiteral("info"), MPV_LOG_LEVEL_INFO}};
    logLevel_ = levels.value(config.logLevel, MPV_LOG_LEVEL_ERROR);
    mpv_request_log_messages(
        handle_, logLevel_ >= MPV_LOG_LEVEL_WARN ? config.logLevel.toUtf8().constData() : "warn");
    mpv_observe_property(handle_, kPause, "pause", MPV_FORMAT_FLAG);
    mpv_observe_property(handle_, kPausedForCache, "paused-for-cache", MPV_FORMAT_FLAG);
    mpv_observe_property(handle_, kSeeking, "seeking", MPV_FORMAT_FLAG);
    mpv_observe_property(handle_, kTimePos, "time-pos", MPV_FORMAT_DOUBLE);
    mpv_observe_property(handle_, kDuration, "duration", MPV_FORMAT_DOUBLE);
    mpv_set_wakeup_callback(handle_, &MediaPlayer::onWakeup, this);
}

MediaPlayer::~MediaPlayer() {
    blockSignals(true);
    waits_->closed = true;
    waits_->release();
    if (beforeDestroy_) std::exchange(beforeDestroy_, nullptr)();
    if (!handle_) return;
    mpv_handle* handle = std::exchange(handle_, nullptr);
    // No wakeup can start after this returns; a drain already posted finds no player.
    mpv_set_wakeup_callback(handle, nullptr, nullptr);
    mpv_terminate_destroy(handle);
}

// Runs on one of mpv's threads: only posts one drain to the player's thread.
void MediaPlayer::onWakeup(void* context) {
    auto* player = static_cast<MediaPlayer*>(context);
    if (!player->drainPosted_.exchange(true))
        QMetaObject::invokeMethod(
            player, [player] { player->drain(); }, Qt::QueuedConnection);
}

void MediaPlayer::drain() {
    drainPosted_ = false;
    QPointer<MediaPlayer> self(this);
    while (self && handle_) {
        const mpv_event* event = mpv_wait_event(handle_, 0);
        if (event->event_id == MPV_EVENT_NONE) break;
        handle(*event);
    }
    if (!self || !handle_) return;
    // The queue is empty: every log line written before the events above has been read.
    if (stopsReplied_ == stops_ && activeEntry_ < 0 && waits_->quietSettled < stops_) {
        waits_->quietSettled = stops_;
        waits_->release();
    }
    if (pendingEnd_) reportEnd();
}

QCoro::Task<> MediaPlayer::open(QUrl url) {
    const quint64 number = ++opens_;
    auto waits = waits_;
    currentLoad_ = number;
    currentEntry_ = -1;
    loaded_ = false;
    ended_ = false;
    errorReported_ = false;
    httpRefused_ = false;
    loadLog_.clear();
    pendingEnd_.reset();
    setPlaying(false);
    setBuffering(false);
    positionMs_ = 0;
    durationMs_ = 0;
    emit positionChanged(0);
    emit durationChanged(0);
    emit completedChanged(false);
    if (!handle_) {
        reportError(QStringLiteral("the media player could not start"));
        co_return;
    }
    mpv_set_property_string(handle_, "pause", "yes");
    if (number > 1) {
        // The old file may still be logging (a refused stream retries): stop it and hear it
        // out before the new one starts.
        const quint64 stop = ++stops_;
        const char* command[] = {"stop", nullptr};
        if (mpv_command_async(handle_, kStopReply | stop, command) < 0)
            stopsReplied_ = waits_->quietSettled = stop;
        co_await Settle{waits.get(), Waits::Kind::quiet, stop};
        // Destroyed, or replaced by a newer open() while waiting: that one loads.
        if (waits->closed || number != opens_) co_return;
    }
    const QByteArray target =
        (url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded)).toUtf8();
    const char* command[] = {"loadfile", target.constData(), "replace", nullptr};
    if (const int result = mpv_command_async(handle_, number, command); result < 0) {
        reportError(text(mpv_error_string(result)));
        settleOpen(number);
    }
    co_await Settle{waits.get(), Waits::Kind::open, number};
}

QCoro::Task<> MediaPlayer::seek(qint64 ms) {
    if (!handle_ || !loaded_) co_return;
    const quint64 number = ++seeks_;
    auto waits = waits_;
    const QByteArray seconds = QByteArray::number(double(ms) / 1000.0, 'f', 3);
    const char* command[] = {"seek", seconds.constData(), "absolute+exact", nullptr};
    if (mpv_command_async(handle_, kSeekReply | number, command) < 0) settleSeeks();
    co_await Settle{waits.get(), Waits::Kind::seek, number};
}

QCoro::Task<> MediaPlayer::play() {
    if (handle_) mpv_set_property_string(handle_, "pause", "no");
    co_return;
}

void MediaPlayer::pause() {
    if (handle_) mpv_set_property_string(handle_, "pause", "yes");
}

void MediaPlayer::handle(const mpv_event& event) {
    switch (event.event_id) {
        case MPV_EVENT_COMMAND_REPLY: {
            if (event.reply_userdata & kStopReply) {
                stopsReplied_ =
                    std::max<quint64>(stopsReplied_, event.reply_userdata & ~kStopReply);
                break;
            }
            if (event.reply_userdata & kSeekReply) {
                if (event.error < 0) settleSeeks();
                break;
            }
            if (event.reply_userdata != currentLoad_) break;
            if (event.error < 0) {
                ended_ = true;
                reportError(text(mpv_error_string(event.error)));
                settleOpen(currentLoad_);
                break;
            }
            const auto* reply = static_cast<const mpv_event_command*>(event.data);
            if (reply && reply->result.format == MPV_FORMAT_NODE_MAP) {
                const mpv_node_list* map = reply->result.u.list;
                for (int i = 0; i < map->num; ++i)
                    if (qstrcmp(map->keys[i], "playlist_entry_id") == 0 &&
                        map->values[i].format == MPV_FORMAT_INT64)
                        currentEntry_ = map->values[i].u.int64;
            }
            break;
        }
        case MPV_EVENT_START_FILE: {
            const auto* start = static_cast<const mpv_event_start_file*>(event.data);
            activeEntry_ = start->playlist_entry_id;
            // Without an id from the reply, the first file started after the load is ours;
            // while a replace waits, a file started is the old one.
            if (currentEntry_ < 0 && !ended_ && stopsReplied_ == stops_)
                currentEntry_ = start->playlist_entry_id;
            startedEntry_ = start->playlist_entry_id;
            break;
        }
        case MPV_EVENT_FILE_LOADED:
            if (startedEntry_ != currentEntry_ || ended_) break;
            loaded_ = true;
            setPlaying(!paused_);
            settleOpen(currentLoad_);
            break;
        case MPV_EVENT_END_FILE: {
            const auto* end = static_cast<const mpv_event_end_file*>(event.data);
            if (end->playlist_entry_id == activeEntry_) activeEntry_ = -1;
            // A replaced load ends with STOP or REDIRECT: not ours to report.
            if (end->playlist_entry_id != currentEntry_ || ended_) break;
            endLoad(end->reason, end->error);
            break;
        }
        case MPV_EVENT_PLAYBACK_RESTART:
            settleSeeks();
            break;
        case MPV_EVENT_LOG_MESSAGE: {
            const auto* message = static_cast<const mpv_event_log_message*>(event.data);
            const QString line =
                (text(message->prefix) + QStringLiteral(": ") + text(message->text)).trimmed();
            // The HTTP layer tells a refusal only as a warning.
            static const QRegularExpression refused(QStringLiteral(R"(HTTP error 4\d\d)"));
            const bool isRefusal = line.contains(refused);
            if (message->log_level > logLevel_ && !isRefusal) break;
            // Each audio output that fails to open says why; none of it stops the picture.
            const QString prefix = text(message->prefix);
            if (prefix == QLatin1String("ao") || prefix.startsWith(QLatin1String("ao/"))) {
                if (!audioWarned_ && audioLog_.size() < kMaxLogLines) audioLog_.append(line);
                break;
            }
            if (line.contains(QLatin1String("audio device -> no sound"))) {
                warnNoAudio();
                break;
            }
            // Lines that reach us while a replace waits are the old file's.
            if (waits_->quietSettled < stops_) break;
            if (loadLog_.size() < kMaxLogLines) loadLog_.append(line);
            if (!isRefusal) break;
            httpRefused_ = true;
            // Mid-play, mpv would retry the refused range for ever: this load is over.
            if (loaded_ && !ended_) {
                const char* stop[] = {"stop", nullptr};
                mpv_command_async(handle_, 0, stop);
                reportError(QStringLiteral("the stream was refused"));
            }
            break;
        }
        case MPV_EVENT_PROPERTY_CHANGE: {
            const auto* property = static_cast<const mpv_event_property*>(event.data);
            const bool isFlag = property->format == MPV_FORMAT_FLAG;
            const bool isDouble = property->format == MPV_FORMAT_DOUBLE;
            const int flag = isFlag ? *static_cast<const int*>(property->data) : 0;
            const double number = isDouble ? *static_cast<const double*>(property->data) : 0.0;
            switch (event.reply_userdata) {
                case kPause:
                    if (!isFlag) break;
                    paused_ = flag != 0;
                    setPlaying(loaded_ && !paused_);
                    break;
                case kPausedForCache:
                    pausedForCache_ = isFlag && flag != 0;
                    setBuffering(loaded_ && (pausedForCache_ || seeking_));
                    break;
                case kSeeking:
                    seeking_ = isFlag && flag != 0;
                    setBuffering(loaded_ && (pausedForCache_ || seeking_));
                    break;
                case kTimePos:
                    if (!isDouble || !loaded_) break;
                    if (const qint64 ms = std::llround(number * 1000.0); ms != positionMs_) {
                        positionMs_ = ms;
                        emit positionChanged(ms);
                    }
                    break;
                case kDuration:
                    if (!isDouble || startedEntry_ != currentEntry_ || ended_) break;
                    if (const qint64 ms = std::llround(number * 1000.0); ms != durationMs_) {
                        durationMs_ = ms;
                        emit durationChanged(ms);
                    }
                    break;
                default:
                    break;
            }
            break;
        }
        default:
            break;
    }
}

void MediaPlayer::endLoad(int reason, int error) {
    // The load that ended: a listener below may already open the next file.
    const quint64 load = currentLoad_;
    ended_ = true;
    loaded_ = false;
    settleOpen(load);
    settleSeeks();
    setPlaying(false);
    setBuffering(false);
    const bool reported = reason == MPV_END_FILE_REASON_ERROR || reason == MPV_END_FILE_REASON_EOF;
    if (reported && load == currentLoad_) pendingEnd_ = PendingEnd{load, reason, error};
}

void MediaPlayer::reportEnd() {
    const PendingEnd end = *std::exchange(pendingEnd_, std::nullopt);
    if (end.load != currentLoad_) return;
    if (end.reason == MPV_END_FILE_REASON_ERROR) {
        // mpv ends a file that played without sound as failed; it played all the same.
        if (end.error != MPV_ERROR_AO_INIT_FAILED) {
            reportError(text(mpv_error_string(end.error)));
            return;
        }
        warnNoAudio();
    }
    // A refused range request can end the file as if it were complete; so can a stream cut
    // short: neither played to the end.
    if (httpRefused_) {
        reportError(QStringLiteral("the stream was refused"));
    } else if (durationMs_ > 0 && positionMs_ < durationMs_ - kEarlyEndMarginMs) {
        reportError(QStringLiteral("the stream ended at %1 of %2")
                        .arg(clock(positionMs_), clock(durationMs_)));
    } else {
        emit completedChanged(true);
    }
}

void MediaPlayer::warnNoAudio() {
    if (std::exchange(audioWarned_, true)) return;
    QString message = QStringLiteral("no audio output opened, playing without sound");
    if (!audioLog_.isEmpty())
        message += QStringLiteral(": ") + audioLog_.join(QStringLiteral("; "));
    audioLog_.clear();
    emit warningOccurred(message);
}

void MediaPlayer::settleOpen(quint64 upTo) {
    waits_->openSettled = std::max(waits_->openSettled, upTo);
    waits_->release();
}

void MediaPlayer::settleSeeks() {
    waits_->seekSettled = seeks_;
    waits_->release();
}

void MediaPlayer::setPlaying(bool playing) {
    if (playing_ == playing) return;
    playing_ = playing;
    emit playingChanged(playing);
}

void MediaPlayer::setBuffering(bool buffering) {
    if (buffering_ == buffering) return;
    buffering_ = buffering;
    emit bufferingChanged(buffering);
}

void MediaPlayer::reportError(const QString& what) {
    if (errorReported_) return;
    errorReported_ = true;
    QString message = what;
    if (!loadLog_.isEmpty()) message += QStringLiteral(": ") + loadLog_.join(QStringLiteral("; "));
    emit errorOccurred(withoutUrlQueries(message));
}

}  // namespace kv::media
