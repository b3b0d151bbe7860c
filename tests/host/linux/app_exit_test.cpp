// The real program with the real app, offline: how it leaves its folders behind.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>

#include "tests/host/linux/program_home.h"

namespace {

// Both emulator hosts and the public bucket are pointed at this loopback address, where no service
// is expected to answer, so the program runs as if offline.
constexpr const char* kClosedPort = "127.0.0.1:9";

// The sync's private folders (QTemporaryDir names them after the program) in `folder`.
QStringList syncFolders(const QString& folder) {
    // A folder that does not exist gives an empty list, so this can be polled before the program
    // has made anything.
    return QDir(folder).entryList({QStringLiteral("korvane-*")}, QDir::Dirs | QDir::Hidden);
}

// Gives the nine permission bits, or 0 when the path cannot be read, so a missing folder fails the
// comparison with 0700.
mode_t modeOf(const QString& path) {
    struct stat info {};
    if (::stat(path.toLocal8Bit().constData(), &info) != 0) return 0;
    return info.st_mode & 0777;
}

TEST(AppExit, ATerminationSignalLeavesThroughTheNormalExitAndTheDataFolderIsPrivate) {
    // Each signal gets a new home and a new process, so nothing left by the first run can affect
    // the second.
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        const QString tmp = home.filePath(QStringLiteral("tmp"));
        QProcessEnvironment env = kv::test::programEnvironment(home);
        env.insert("FIREBASE_AUTH_EMULATOR_HOST", kClosedPort);
        env.insert("FIRESTORE_EMULATOR_HOST", kClosedPort);
        env.insert(
            "KORVANE_PUBLIC_BUCKET_URL",
            QStringLiteral("http://%1/file/korvane-public").arg(QLatin1StringView(kClosedPort)));
        QProcess process;
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral(KORVANE_BINARY), {});
        ASSERT_TRUE(process.waitForStarted(30000));

        // The library sync makes its private folder once the app runs.
        QElapsedTimer clock;
        clock.start();
        while (syncFolders(tmp).isEmpty() && clock.elapsed() < 60000) QThread::msleep(50);
        // The folder must have been seen before the signal is sent. Otherwise the later check that
        // it is gone would also pass for a program that never made it.
        ASSERT_FALSE(syncFolders(tmp).isEmpty()) << process.readAll().toStdString();

        ASSERT_TRUE(kv::test::signalProgram(process, signal)) << process.readAll().toStdString();
        ASSERT_TRUE(process.waitForFinished(60000)) << "korvane did not exit";
        const std::string output = process.readAll().toStdString();
        // QProcess reports a program killed by a signal as CrashExit, so this passes only if the
        // program turns the signal into an ordinary exit.
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << output;
        EXPECT_EQ(process.exitCode(), 0) << output;
        // QTemporaryDir deletes its folder in its destructor, so a folder still here would mean
        // that the exit skipped that cleanup.
        EXPECT_TRUE(syncFolders(tmp).isEmpty()) << output;
        EXPECT_EQ(modeOf(home.filePath("data/korvane")), mode_t(0700));
    }
}

}  // namespace
