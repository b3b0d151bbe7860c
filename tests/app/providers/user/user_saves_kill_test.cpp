// The per-user holders killed at random points: a helper process records purchases and
// positions over real boxes and is SIGKILLed, round after round; each restart's init sends
// what the rounds before acknowledged but never saved. At the end the server holds every
// acknowledged purchase and each item's newest acknowledged position.

#include <gtest/gtest.h>
#include <signal.h>

#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>

#include "app/services/firestore_service.h"
#include "tests/platform/firebase/cloud_clients.h"
#include "tests/support/run_task.h"

using kv::test::CloudClients;
using kv::test::runTask;
using namespace std::chrono_literals;

namespace {

// Proves that an acknowledged change survives the sudden death of the process. The test starts the
// helper program again and again over one box folder, kills it after a random time and collects
// the acknowledgements it printed. A last helper that records nothing new then gets time to send
// what is left, while the test polls the server and compares it with the collected list. Anything
// still missing when the time is up fails the test.
constexpr int kRounds = 24;
// With 24 rounds of 4 changes the items are p0 to p95; round 5, for example, records p20 to p23.
constexpr int kPerRound = 4;

// What the helper has promised over all rounds so far. It is filled only from printed lines, so a
// change cut off before its acknowledgement is not demanded of the server.
struct Acknowledged {
    QSet<QString> purchases;
    QMap<QString, qint64> positions;  // media id -> newest position
};

// Runs one helper process and gathers its output as complete lines. Output is read only while
// waiting or killing, so kill() has to come before collect() for the last acknowledgements to be
// included.
class Helper {
public:
    Helper(const QStringList& arguments) {
        // Errors go straight to the test's own error output; standard output stays in the pipe for
        // read() to parse.
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral(USER_SAVES_KILL_HELPER), arguments);
    }
    // Reads the output until `line` came or `limit` passed; true when it came.
    bool waitForLine(const QString& line, std::chrono::milliseconds limit) {
        QElapsedTimer clock;
        clock.start();
        // Looks at the lines already read before anything else, so a line that came during an
        // earlier wait still counts. With a limit of 0 ms it only looks and reads nothing new.
        while (!lines_.contains(line)) {
            if (clock.elapsed() >= limit.count()) return false;
            if (process_.state() == QProcess::NotRunning) {
                // The process may have written its last lines just before it ended, so the pipe is
                // emptied once more before the answer.
                read();
                return lines_.contains(line);
            }
            // Waits in slices of up to 50 ms, so the limit is checked regularly even when the
            // helper prints nothing.
            process_.waitForReadyRead(50);
            read();
        }
        return true;
    }
    // Waits for a line the helper never prints, which uses up the whole time and keeps reading its
    // output. It returns early only if the process ends.
    void runFor(std::chrono::milliseconds time) { waitForLine(QStringLiteral("\x01"), time); }
    void kill() {
        ::kill(pid_t(process_.processId()), SIGKILL);
        // The process must be gone before the next one opens the same box folder. The read
        // afterwards picks up acknowledgements that were still in the pipe.
        process_.waitForFinished(10000);
        read();
    }
    void collect(Acknowledged& into) const {
        for (const QString& line : lines_) {
            // "ACK purchase p7" has three parts and "ACK position m1 8000" has four; READY and
            // DONE match neither. The same media id comes back in later rounds, so the larger
            // position is kept.
            const QStringList parts = line.split(QLatin1Char(' '));
            if (parts.size() == 3 && parts[0] == "ACK" && parts[1] == "purchase")
                into.purchases.insert(parts[2]);
            if (parts.size() == 4 && parts[0] == "ACK" && parts[1] == "position")
                into.positions[parts[2]] =
                    std::max(into.positions.value(parts[2]), parts[3].toLongLong());
        }
    }

private:
    void read() {
        buffer_ += process_.readAllStandardOutput();
        while (true) {
            const qsizetype end = buffer_.indexOf('\n');
            // An unfinished line stays in the buffer until its end arrives. If the kill cut it
            // off, it never becomes a line and is not counted as acknowledged.
            if (end < 0) break;
            lines_.append(QString::fromUtf8(buffer_.left(end)));
            buffer_.remove(0, end + 1);
        }
    }
    QProcess process_;
    QByteArray buffer_;
    QStringList lines_;
};

TEST(UserSavesKill, EveryAcknowledgedChangeReachesTheServerAfterTheRestart) {
    auto cloud = CloudClients::start(QStringLiteral("saveskill"));
    ASSERT_TRUE(cloud) << "KORVANE_CLOUD_ENV does not name a running cloud";
    const QString uid = runTask(cloud->auth->createUserWithEmailAndPassword(
                                    CloudClients::uniqueEmail("kill"), "pass-123456"))
                            .uid;
    // A complete purchase is taken only after its payment.
    for (int k = 0; k < kRounds * kPerRound; ++k)
        ASSERT_EQ(runTask(cloud->completedPayment(uid, QStringLiteral("p%1").arg(k))).status, 200);
    // One folder for all rounds: each new helper finds the unsaved records its predecessors left
    // behind.
    QTemporaryDir boxes;
    ASSERT_TRUE(boxes.isValid());
    // The session folder lets the helper start as the user signed in here; the two numbers choose
    // which items it records.
    const auto arguments = [&](int first, int count) {
        return QStringList{boxes.path(), cloud->base.toString(), cloud->sessionFolder(),
                           QString::number(first), QString::number(count)};
    };

    // Kills fall while the changes are recorded, in the pause before their save, while it is
    // written and after: the save pause is 2 s.
    Acknowledged acknowledged;
    int killedBeforeDone = 0;
    for (int round = 0; round < kRounds; ++round) {
        Helper helper(arguments(round * kPerRound, kPerRound));
        ASSERT_TRUE(helper.waitForLine(QStringLiteral("READY"), 60s)) << "round " << round;
        // Anything from 0 to 3199 ms after READY. The helper's own sleeps for four changes add up
        // to 80 to 796 ms, so later kills fall into the 2-second pause or after it.
        helper.runFor(std::chrono::milliseconds(QRandomGenerator::global()->bounded(0, 3200)));
        // Asked before the kill, from lines already read. The number is only reported at the end;
        // the test does not depend on it.
        if (!helper.waitForLine(QStringLiteral("DONE"), 0ms)) ++killedBeforeDone;
        helper.kill();
        helper.collect(acknowledged);
    }

    // One more start: its init sends what is still unsaved.
    Helper last(arguments(0, 0));
    // A count of 0 records nothing, but the process keeps its event loop running after DONE, so
    // saves can still go out.
    ASSERT_TRUE(last.waitForLine(QStringLiteral("READY"), 60s));
    FirestoreService firestore(cloud->db);
    QSet<QString> missingPurchases;
    QStringList wrongPositions;
    QElapsedTimer clock;
    clock.start();
    do {
        last.runFor(500ms);
        // Every pass starts again from the full list and strikes out what the server holds now, so
        // no result of an earlier poll is carried over.
        missingPurchases = acknowledged.purchases;
        for (const QVariantMap& document :
             runTask(firestore.fetchCollection("users/" + uid + "/purchases")))
            if (document.value("purchaseStatus").toString() == "complete")
                missingPurchases.remove(document.value("itemId").toString());
        wrongPositions.clear();
        QMap<QString, qint64> onServer;
        for (const QVariantMap& document :
             runTask(firestore.fetchCollection("users/" + uid + "/media_metadata")))
            onServer[document.value("id").toString()] = document.value("lastPosition").toLongLong();
        // An item without a document counts as -1, which cannot match, since the smallest position
        // the helper records is 1000.
        for (auto it = acknowledged.positions.cbegin(); it != acknowledged.positions.cend(); ++it)
            if (onServer.value(it.key(), -1) != it.value())
                wrongPositions.append(QStringLiteral("%1: %2 on the server, %3 acknowledged")
                                          .arg(it.key())
                                          .arg(onServer.value(it.key(), -1))
                                          .arg(it.value()));
    } while ((!missingPurchases.isEmpty() || !wrongPositions.isEmpty()) && clock.elapsed() < 30000);
    const qint64 sentWithin = clock.elapsed();
    last.kill();

    std::printf(
        "kill rounds: %d (%d inside the recording); purchases acknowledged %lld, missing on the "
        "server %lld; items with positions %lld, newest position missing %lld; the last start "
        "sent all within %lld ms\n",
        kRounds, killedBeforeDone, qlonglong(acknowledged.purchases.size()),
        qlonglong(missingPurchases.size()), qlonglong(acknowledged.positions.size()),
        qlonglong(wrongPositions.size()), sentWithin);
    // With no acknowledgement at all the two checks below would pass without having tested
    // anything.
    EXPECT_FALSE(acknowledged.purchases.isEmpty());
    EXPECT_TRUE(missingPurchases.isEmpty())
        << QStringList(missingPurchases.values()).join(", ").toStdString();
    EXPECT_TRUE(wrongPositions.isEmpty()) << wrongPositions.join("; ").toStdString();
}

}  // namespace
