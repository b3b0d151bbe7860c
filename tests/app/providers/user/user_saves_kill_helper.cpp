// The process the user-saves kill test ends with SIGKILL: it records purchases and positions
// through the real holders over a box folder, printing each change once the holder has
// acknowledged it, and keeps running (its saves going out) until it is killed.
//
//   user_saves_kill_helper <box folder> <namespace url> <session folder> <first> <count>
//
// Prints "READY" after both holders' init, "ACK purchase <itemId>" and
// "ACK position <mediaId> <ms>" per acknowledged change, then "DONE".

#include <QCoreApplication>
#include <QCoroTimer>
#include <QRandomGenerator>
#include <cstdio>

#include "app/core/init/app_init.h"
#include "app/providers/user/user_media_metadata_provider.h"
#include "app/providers/user/user_purchases_provider.h"
#include "platform/async/async.h"
#include "platform/box/box_store.h"
#include "tests/platform/firebase/cloud_clients.h"

namespace {

void say(const QString& line) {
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

QCoro::Task<> record(UserPurchasesProvider& purchases, UserMediaMetadataProvider& viewing,
                     QString uid, int first, int count) {
    co_await purchases.init(uid);
    co_await viewing.init(uid);
    say(QStringLiteral("READY"));
    for (int k = first; k < first + count; ++k) {
        Purchases bought;
        bought.itemId = QStringLiteral("p%1").arg(k);
        bought.itemType = MediaItemType::movie;
        bought.amount = 150.0;
        bought.currency = QStringLiteral("KES");
        bought.paymentMethod = QStringLiteral("M-PESA");
        bought.purchaseStatus = PurchaseStatus::complete;
        bought.purchaseDate = QDateTime::currentDateTimeUtc();
        co_await purchases.addOrUpdatePurchase(bought);
        say(QStringLiteral("ACK purchase ") + bought.itemId);

        // A few items whose positions only grow: the newest is the largest.
        const QString media = QStringLiteral("m%1").arg(k % 3);
        const qint64 position = qint64(k + 1) * 1000;
        co_await viewing.updatePlaybackPosition(MediaItemType::movie, media, position, 10'000'000);
        say(QStringLiteral("ACK position %1 %2").arg(media).arg(position));
        co_await QCoro::sleepFor(
            std::chrono::milliseconds(QRandomGenerator::global()->bounded(20, 200)));
    }
    say(QStringLiteral("DONE"));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 6) {
        std::fputs("usage: user_saves_kill_helper <boxes> <namespace> <session> <first> <count>\n",
                   stderr);
        return 2;
    }
    kv::BoxStore store;
    store.init(args[1]);
    AppInit::registerAdapters(store);
    auto cloud = kv::test::CloudClients::join(QUrl(args[2]), args[3]);
    if (!cloud || !cloud->auth->currentUser()) {
        std::fputs("no cloud or no signed-in user\n", stderr);
        return 2;
    }
    UserPurchasesProvider purchases(store, FirestoreService(cloud->db));
    UserMediaMetadataProvider viewing(store, FirestoreService(cloud->db));
    kv::detach(QStringLiteral("kill helper"),
               record(purchases, viewing, cloud->auth->currentUser()->uid, args[4].toInt(),
                      args[5].toInt()));
    return app.exec();
}
