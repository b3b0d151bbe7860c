#pragma once

// Reads a media file's duration with libmpv, without video or audio output. One mpv
// handle per probe, destroyed exactly once: when the first duration above zero arrives,
// when the file cannot be opened, or when the time limit passes, whichever comes first.
// Later reports are ignored.

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>
#include <chrono>

struct mpv_handle;

namespace kv::media {

class DurationProbe : public QObject {
    Q_OBJECT
public:
    explicit DurationProbe(QObject* parent = nullptr);
    ~DurationProbe() override;

    // Starts probing; finished() is emitted once, queued or directly from here when mpv
    // cannot even start.
    void start(const QString& path, std::chrono::milliseconds limit);
    [[nodiscard]] bool isDone() const { return done_; }
    // Seconds; 0 when no duration was found.
    [[nodiscard]] double result() const { return result_; }

signals:
    void finished(double seconds);

private:
    static void onWakeup(void* context);
    void drain();
    void finish(double seconds);
    void release();

    mpv_handle* handle_ = nullptr;
    QTimer limit_;
    std::atomic<bool> drainPosted_{false};
    bool done_ = false;
    double result_ = 0.0;
};

// The duration of the file at `path` in seconds, or 0 when none arrives within `limit`.
QCoro::Task<double> probeDuration(QString path,
                                  std::chrono::milliseconds limit = std::chrono::seconds(5));

}  // namespace kv::media
