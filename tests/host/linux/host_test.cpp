/*
 * Runs the built program as a separate process from a temporary folder and judges it by its exit
 * code and its two output streams. Most tests lay out a ProgramFolder with a chosen app library
 * and call run(), which returns everything in a ProgramRun. The test library prints one line per
 * event, so the order of the lines shows the order of the start-up steps. The test without a
 * display starts the process itself, because run() sets a display platform. The last test calls
 * the argument conversion directly, without a process.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "host/linux/command_line.h"

namespace {

struct ProgramRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Lays out a program folder: korvane beside data/app.so (when `appLibrary` is set).
class ProgramFolder {
public:
    // Whichever library is given, it is copied under the one name data/app.so. An empty string
    // leaves out the data folder as well. A failed step is recorded by EXPECT, since ASSERT cannot
    // be used in a constructor.
    explicit ProgramFolder(const QString& appLibrary) {
        EXPECT_TRUE(dir_.isValid());
        EXPECT_TRUE(QFile::copy(KORVANE_BINARY, program()));
        if (!appLibrary.isEmpty()) {
            EXPECT_TRUE(QDir(dir_.path()).mkdir("data"));
            EXPECT_TRUE(QFile::copy(appLibrary, dir_.filePath("data/app.so")));
        }
    }
    QString program() const { return dir_.filePath("korvane"); }

    ProgramRun run(const QStringList& arguments, const QStringList& environment = {}) const {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the window tests run without a display. It is set before the
        // caller's entries, so an entry of the same name replaces it.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        for (const QString& entry : environment) {
            // Only the first "=" separates name from value; later ones stay in the value, so
            // "A=b=c" sets A to "b=c".
            env.insert(entry.section('=', 0, 0), entry.section('=', 1));
        }
        process.setProcessEnvironment(env);
        // Started from elsewhere: data/ must be found beside the program, not here.
        process.setWorkingDirectory(QDir::tempPath());
        process.start(program(), arguments);
        EXPECT_TRUE(process.waitForFinished(30000)) << "korvane did not exit";
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

private:
    QTemporaryDir dir_;
};

}  // namespace

TEST(LinuxHost, RunsTheAppWithItsArgumentsAndShowsTheWindowAfterTheFirstFrame) {
    ProgramFolder folder(TEST_APP_LIBRARY);
    const ProgramRun run = folder.run({"a", QString::fromUtf8("é")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
    // This stops the test unless there are exactly four lines, so the indexes below are in range
    // and extra output counts as a failure.
    ASSERT_EQ(lines.size(), 4) << run.out.toStdString() << run.err.toStdString();
    // The arguments are printed as hexadecimal bytes: 61 is "a", and c3a9 is "é" in UTF-8.
    EXPECT_EQ(lines[0].toStdString(), "args=2 [61 c3a9]");
    EXPECT_EQ(lines[1].toStdString(),
              "plugins=document_database,network_connectivity,file_selector,authentication,"
              "firebase_core,media_player,video_output");
    // The first frame is drawn while the window is still hidden; then it is shown.
    EXPECT_EQ(lines[2].toStdString(), "frame visible=0");
    EXPECT_EQ(lines[3].toStdString(),
              "shown title=Korvane size=1280x720 root=1280x720 ratio=1 client=10,10");
}

TEST(LinuxHost, ScalesTheWindowByTheScreenRatio) {
    ProgramFolder folder(TEST_APP_LIBRARY);
    const ProgramRun run = folder.run({}, {"QT_SCALE_FACTOR=1.5"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("args=0 []")) << run.out.toStdString();
    // 1280x720 logical pixels at 1.5 are 1920x1080 device pixels.
    EXPECT_TRUE(run.out.contains("shown title=Korvane size=1280x720 root=1280x720 ratio=1.5"))
        << run.out.toStdString();
}

TEST(LinuxHost, FailsWithExitCodeOneWithoutAUsableAppLibrary) {
    struct Case {
        const char* name;
        QString library;
    };
    // The first case has no library file at all. In the second the file is in place but lacks the
    // entry point. Both must end with the same message and exit code.
    const Case cases[] = {{"no library", QString()}, {"no entry point", NOT_AN_APP_LIBRARY}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramFolder folder(c.library);
        const ProgramRun run = folder.run({"a"});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains("Failed to create view controller.")) << run.err.toStdString();
        // Empty standard output shows that no app code got as far as printing its arguments.
        EXPECT_TRUE(run.out.isEmpty());
    }
}

TEST(LinuxHost, SaysHowToRunWithoutADisplay) {
    ProgramFolder folder(TEST_APP_LIBRARY);
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // All three variables must go: the first could choose a platform that needs no display, and
    // the other two could lead to a real one.
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) env.remove(name);
    process.setProcessEnvironment(env);
    process.start(folder.program(), {});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_TRUE(QString::fromUtf8(process.readAllStandardError()).contains("xvfb-run"));
}

TEST(LinuxHost, PassesArgumentsAfterTheProgramNameAsUtf8) {
    char program[] = "korvane";
    char plain[] = "a";
    char accented[] = "\xc3\xa9";
    // The bytes ff and fe never occur in UTF-8. In the next array, c3 opens a two-byte character
    // whose second byte is missing.
    char invalid[] = "\xff\xfe";
    char truncated[] = "x\xc3";
    char* argv[] = {program, plain, accented, invalid, truncated};
    const auto arguments = kv::host::argumentsUtf8(5, argv);
    // An argument that is not valid UTF-8 becomes an empty string and is not dropped, so later
    // arguments keep their positions. In "x\xc3" the valid "x" is lost too, because the argument
    // is judged as a whole.
    ASSERT_EQ(arguments.size(), 4u);
    EXPECT_EQ(arguments[0], "a");
    EXPECT_EQ(arguments[1], "\xc3\xa9");
    EXPECT_EQ(arguments[2], "");
    EXPECT_EQ(arguments[3], "");
    // With a count of 1 there is only the program name, so the list is empty even though `argv`
    // holds more.
    EXPECT_TRUE(kv::host::argumentsUtf8(1, argv).empty());
}
