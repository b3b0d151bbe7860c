// The real program against the local cloud: a position a killed run left in the box unsaved
// goes to the server soon after the next start, and SIGTERM while that save is on its way
// still lets it land before the program exits.

#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "app/core/init/app_init.h"
#include "app/providers/user/user_media_metadata_provider.h"
#include "platform/box/box_store.h"
#include "tests/host/linux/program_home.h"
#include "tests/platform/firebase/cloud_clients.h"
#include "tests/support/run_task.h"

using kv::test::CloudClients;
using kv::test::runTask;
using kv::test::spinUntil;
using namespace std::chrono_literals;

namespace {

// Plays both sides of a recovery. The fixture seeds an account in a cloud namespace of its own,
// signs it in inside the data folder the program will open, and plants a dirty position there
// through an in-process provider. The test then starts the program on that folder and judges it by
// what the server holds, read through admin calls, and by its output. SetUp must come first, and
// leaveUnsaved must close its store before startProgram, since both work on the same `data`
// folder.
class ProgramSaves : public ::testing::Test {
protected:
    void SetUp() override {
        const auto env = kv::test::cloudEnv();
        ASSERT_TRUE(env) << "KORVANE_CLOUD_ENV does not name a running cloud";
        cloud = *env;
        ns = kv::test::uniqueNamespace(QStringLiteral("program-saves"));
        base = cloud.namespaceUrl(ns);
        ASSERT_TRUE(home.isValid());
        // programEnvironment sets XDG_DATA_HOME to `data` inside the home, so this path must stay
        // in step with it for the program to find the session, preferences and box written here.
        data = home.filePath(QStringLiteral("data/korvane"));
        ASSERT_TRUE(QDir().mkpath(data));

        // A viewer (the server writes the user document), signed in in the program's own
        // session folder, past the onboarding.
        const QString email = CloudClients::uniqueEmail(QStringLiteral("program"));
        const QJsonObject seeded =
            admin("POST", "/seed",
                  {{"users", QJsonArray{QJsonObject{{"email", email},
                                                    {"password", "viewer-pass-1"},
                                                    {"displayName", "Vera"},
                                                    {"role", "viewer"}}}}});
        uid = seeded["users"][0]["uid"].toString();
        ASSERT_FALSE(uid.isEmpty());
        clients = CloudClients::join(base, data + QStringLiteral("/firebase"));
        ASSERT_TRUE(clients);
        runTask(clients->auth->signInWithEmailAndPassword(email, "viewer-pass-1"));
        QFile prefs(data + QStringLiteral("/preferences.json"));
        ASSERT_TRUE(prefs.open(QIODevice::WriteOnly));
        prefs.write(R"({"hasSeenOnboarding": true})");
    }

    // Hands back only the JSON body; the HTTP status is dropped, so a caller has to tell failure
    // by the keys that are missing.
    QJsonObject admin(const QByteArray& verb, const QString& route, const QJsonObject& body = {}) {
        const QUrl url(kv::test::CloudEnv::adminUrl(base).toString() + route);
        return runTask(kv::test::httpCall(verb, url, body)).json;
    }
    // Every commit of the namespace answers `fault` for the next `count` requests.
    void faultCommits(QJsonObject fault, int count) {
        fault["path"] = "/v1/projects/" + cloud.projectId + "/databases/(default)/documents:commit";
        fault["count"] = count;
        admin("POST", "/faults", fault);
    }
    // A reply without `data` reads as no position, whatever the cause. A document that lacks
    // `lastPosition` gives 0 instead, the default of toInteger, so the two cases stay distinct.
    std::optional<qint64> serverPosition(const QString& mediaId) {
        const QJsonObject reply =
            admin("GET", "/documents/users/" + uid + "/media_metadata/" + mediaId);
        if (!reply.contains("data")) return std::nullopt;
        return reply["data"]["lastPosition"].toInteger();
    }

    // What a run killed inside the save's pause leaves: the position in the box, its save
    // never through (here: refused), the server without it.
    void leaveUnsaved(const QString& mediaId, qint64 positionMs) {
        kv::BoxStore store;
        store.init(data);
        AppInit::registerAdapters(store);
        {
            // The inner block ends the provider before closeAll, because it was built on this
            // store.
            UserMediaMetadataProvider holder(store, FirestoreService(clients->db));
            holder.setSaveDelay(10ms);
            runTask(holder.init(uid));
            // Armed after init and right before the update, so the single refusal is still unspent
            // when the commit of the position arrives.
            faultCommits({{"status", 500}}, 1);
            runTask(
                holder.updatePlaybackPosition(MediaItemType::movie, mediaId, positionMs, 600'000));
            // The fault leaves the list once its count of 1 is used up, which shows that the
            // commit went out and was refused.
            ASSERT_TRUE(spinUntil([&] {
                return admin("GET", "/faults")["faults"].toArray().isEmpty();
            })) << "the refused save never went";
            ASSERT_TRUE(holder.getById(mediaId)->isDirty);
        }
        store.closeAll();
        ASSERT_FALSE(serverPosition(mediaId));
    }

    std::unique_ptr<QProcess> startProgram() {
        QProcessEnvironment env = kv::test::programEnvironment(home);
        env.insert("FIREBASE_AUTH_EMULATOR_HOST", cloud.authEmulatorHost);
        // The namespace travels inside the host value, so the program works on the same documents
        // that serverPosition reads.
        env.insert("FIRESTORE_EMULATOR_HOST", cloud.firestoreHost + "/ns/" + ns);
        env.insert("KORVANE_PUBLIC_BUCKET_URL", base.toString() + "/file/korvane-public");
        env.insert("RENDER_API_URL", base.toString());
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(env);
        // With both streams merged, the searches in the output work whichever stream a line was
        // written to.
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->start(QStringLiteral(KORVANE_BINARY), {});
        // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function that
        // returns void.
        EXPECT_TRUE(process->waitForStarted(30000));
        return process;
    }
    // Reads the program's output until a line holds `text`; false after `limit`.
    static bool waitForOutput(QProcess& process, QByteArray& output, const QByteArray& text,
                              std::chrono::milliseconds limit) {
        QElapsedTimer clock;
        clock.start();
        // Output is gathered before each search, so a text split over two reads is still found. An
        // exit of the program ends the wait early, and the search after the loop covers what the
        // last read brought.
        while (!output.contains(text) && clock.elapsed() < limit.count() &&
               process.state() == QProcess::Running) {
            process.waitForReadyRead(50);
            output += process.readAll();
        }
        return output.contains(text);
    }
    static void terminate(QProcess& process, QByteArray& output) {
        EXPECT_TRUE(kv::test::signalProgram(process, SIGTERM)) << "korvane had already exited";
        EXPECT_TRUE(process.waitForFinished(30000)) << "korvane did not exit";
        output += process.readAll();
        // QProcess reports CrashExit for a process that a signal killed, so NormalExit with code 0
        // means the program handled SIGTERM and left by itself.
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << output.toStdString();
        EXPECT_EQ(process.exitCode(), 0) << output.toStdString();
    }

    kv::test::CloudEnv cloud;
    QString ns;
    QUrl base;
    QTemporaryDir home;
    QString data;
    QString uid;
    std::unique_ptr<CloudClients> clients;
};

TEST_F(ProgramSaves, ARestartSendsWhatAKilledRunLeftAndSigtermWaitsForTheSave) {
    leaveUnsaved(QStringLiteral("m1"), 42'000);
    // A failed ASSERT inside leaveUnsaved returns from that helper only, so the test has to stop
    // itself here.
    if (HasFatalFailure()) return;
    auto program = startProgram();
    QByteArray output;
    QElapsedTimer clock;
    clock.start();
    // An empty optional compares unequal to 42'000, so a missing document keeps the loop going.
    // Waiting for output paces the polling and collects the text for the failure messages.
    while (serverPosition(QStringLiteral("m1")) != 42'000 && clock.elapsed() < 60'000) {
        program->waitForReadyRead(100);
        output += program->readAll();
    }
    const qint64 sentAfter = clock.elapsed();
    EXPECT_EQ(serverPosition(QStringLiteral("m1")), 42'000)
        << "the restart never sent the position\n"
        << output.toStdString();
    terminate(*program, output);
    // The claims line names the account by its uid alone.
    EXPECT_TRUE(output.contains("🔑 Token claims: {user_id: " + uid.toUtf8() + "}"))
        << output.toStdString();
    EXPECT_FALSE(output.contains("@korvane.test")) << output.toStdString();

    // SIGTERM while the resent save is held up on its way to the server.
    leaveUnsaved(QStringLiteral("m2"), 77'000);
    if (HasFatalFailure()) return;
    // Must follow leaveUnsaved, which arms a fault of its own and waits for the list to be empty.
    // A count of 20 leaves stalls over for commits other than the resent one.
    faultCommits({{"stallMs", 2000}}, 20);
    program = startProgram();
    output.clear();
    // This line marks the start of the resend, so the signal below falls into the 2000 ms stall.
    // If it does not come, the test returns and the QProcess destructor kills the program.
    ASSERT_TRUE(waitForOutput(*program, output, "sending 1 unsaved records", 60s))
        << output.toStdString();
    clock.restart();
    terminate(*program, output);
    const qint64 exitTook = clock.elapsed();
    EXPECT_EQ(serverPosition(QStringLiteral("m2")), 77'000)
        << "the save on its way was dropped at the exit\n"
        << output.toStdString();
    std::printf(
        "the restart sent the position %lld ms after the start; SIGTERM during a "
        "stalled save exited after %lld ms\n",
        sentAfter, exitTook);
}

}  // namespace
