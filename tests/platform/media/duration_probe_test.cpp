// The libmpv duration probe on media files generated with ffmpeg.

#include "platform/media/duration_probe.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "tests/support/run_task.h"

using kv::test::runTask;

namespace {

// A silent mono WAV of `seconds`, at a low rate so long files stay small.
QString makeWav(const QTemporaryDir& dir, const QString& name, int seconds) {
    const QString path = dir.filePath(name);
    QProcess ffmpeg;
    // One byte per sample at 2000 samples a second makes 9 seconds about 18 kB and 3725 seconds
    // about 7.5 MB.
    ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "anullsrc=r=2000:cl=mono",
                            "-t", QString::number(seconds), "-c:a", "pcm_u8", path});
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(ffmpeg.waitForFinished(60'000));
    EXPECT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();
    return path;
}

TEST(DurationProbe, ReadsTheDurationOfRealMedia) {
    QTemporaryDir dir;
    EXPECT_NEAR(runTask(kv::media::probeDuration(makeWav(dir, "nine.wav", 9))), 9.0, 0.05);
    // 3725 seconds is 1:02:05, so hours, minutes and seconds all count towards the result.
    EXPECT_NEAR(runTask(kv::media::probeDuration(makeWav(dir, "long.wav", 3725))), 3725.0, 0.05);
}

TEST(DurationProbe, GivesZeroForFilesWithoutMedia) {
    QTemporaryDir dir;
    QFile text(dir.filePath("notes.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a video at all\n");
    // Closing flushes the text to disk before the probe opens the file.
    text.close();
    // One file exists but holds no media and the other does not exist; both give 0 rather than an
    // exception.
    for (const QString& path : {text.fileName(), dir.filePath("missing.mp4")}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(runTask(kv::media::probeDuration(path)), 0.0);
    }
}

TEST(DurationProbe, LimitEndsTheProbeOnceAndIgnoresLateReports) {
    QTemporaryDir dir;
    const QString wav = makeWav(dir, "nine.wav", 9);
    kv::media::DurationProbe probe;
    int finished = 0;
    QObject::connect(&probe, &kv::media::DurationProbe::finished, [&](double) { ++finished; });
    probe.start(wav, std::chrono::milliseconds(0));
    ASSERT_TRUE(kv::test::spinUntil([&] { return probe.isDone(); }));
    // Keeps events running after the end, so a late report would raise the count or replace the
    // zero with 9 seconds.
    kv::test::spin(std::chrono::milliseconds(300));
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(probe.result(), 0.0);
}

}  // namespace
