// The backend signs what the client's access rule opens: for every case of the shared
// table, a movie, a series and a collection with the case's status and price, the user's
// premium flag and expiry and the purchase seeded in devcloud, then the signing routes
// called through the app's SignService (a URL, or a 403; a series without access signs only
// its free first episode).

#include <gtest/gtest.h>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

#include "app/models/enum_parser.h"
#include "app/services/sign_service.h"
#include "tests/app/support/access_cases.h"
#include "tests/platform/firebase/cloud_clients.h"
#include "tests/support/run_task.h"

using kv::test::errorOf;
using kv::test::runTask;

namespace {

class AccessCloud : public ::testing::Test {
protected:
    void SetUp() override {
        cloud = kv::test::CloudClients::start(QStringLiteral("access"));
        ASSERT_TRUE(cloud) << "KORVANE_CLOUD_ENV does not name a running cloud";
        signing = std::make_unique<SignService>(cloud->base.toString());
        uid = runTask(cloud->auth->createUserWithEmailAndPassword(
                          kv::test::CloudClients::uniqueEmail("access"), "pass-123456"))
                  .uid;
        token = runTask(cloud->auth->getIdToken());
    }

    void put(const QString& path, const QJsonObject& data) {
        const auto result = runTask(cloud->admin("PUT", "/documents/" + path, {{"data", data}}));
        ASSERT_EQ(result.status, 200) << path.toStdString();
    }

    // The title of one kind as the case has it, with its purchase when the case has one.
    void seedTitle(const kv::test::AccessCase& c, const QString& collection, const QString& id,
                   QJsonObject data) {
        data.insert("id", id);
        data.insert("price", c.price);
        data.insert("status", QString(enumName(c.status)));
        put(collection + '/' + id, data);
        if (c.purchase)
            put(QStringLiteral("users/%1/purchases/%2").arg(uid, id),
                {{"itemId", id}, {"purchaseStatus", QString(enumName(*c.purchase))}});
    }

    std::unique_ptr<kv::test::CloudClients> cloud;
    std::unique_ptr<SignService> signing;
    QString uid;
    QString token;
};

TEST_F(AccessCloud, TheSigningRoutesFollowTheAccessTable) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    int n = 0;
    for (const kv::test::AccessCase& c : kv::test::accessCases()) {
        SCOPED_TRACE(c.name.toStdString());
        ++n;
        QJsonObject user{{"role", "viewer"}, {"isPremium", c.isPremium}};
        if (const auto expiry = c.expiryAt(now))
            user.insert("premiumExpiry",
                        QJsonObject{{"timestamp", expiry->toString(Qt::ISODateWithMs)}});
        put("users/" + uid, user);

        const QString movie = QStringLiteral("mv%1").arg(n);
        seedTitle(c, "movies", movie,
                  {{"videoPath", QStringLiteral("videos/movies/%1.mp4").arg(movie)}});
        const QString series = QStringLiteral("sr%1").arg(n);
        const QString season = series + "s1";
        seedTitle(c, "series", series, {});
        for (int e : {1, 2})
            put(QStringLiteral("episodes/%1e%2").arg(series).arg(e),
                {{"seriesId", series},
                 {"seasonId", season},
                 {"seasonNumber", 1},
                 {"episodeNumber", e},
                 {"videoPath", QStringLiteral("videos/series/%1/e%2.mp4").arg(series).arg(e)}});
        const QString collection = QStringLiteral("cl%1").arg(n);
        seedTitle(
            c, "posters", collection,
            {{"movies",
              QJsonArray{QJsonObject{
                  {"movieId", collection + "m1"},
                  {"videoPath", QStringLiteral("videos/collections/%1.mp4").arg(collection)}}}}});

        if (c.access) {
            EXPECT_TRUE(runTask(signing->signMovie(movie, token)).contains(movie + ".mp4?"));
            EXPECT_TRUE(runTask(signing->signCollection(collection, token, false))
                            .contains(collection + ".mp4?"));
        } else {
            EXPECT_EQ(errorOf(signing->signMovie(movie, token)), "Server Error: 403");
            EXPECT_EQ(errorOf(signing->signCollection(collection, token, false)),
                      "Server Error: 403");
        }
        // The first episode of season 1 is the preview anyone plays; access adds the rest.
        EXPECT_TRUE(runTask(signing->signSeries(series, season, token)).contains("/e1.mp4?"));
        QStringList queue{series + "e1"};
        if (c.access) queue << series + "e2";
        EXPECT_EQ(signing->playQueue(QStringLiteral("series_%1_%2").arg(series, season)), queue);
    }
}

}  // namespace
