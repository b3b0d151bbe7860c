// Buying as the viewer does it, against the local cloud's simulated M-Pesa: a paid movie (the
// number typed, Pay, the success dialog, the receipt saved, then it plays, shows as owned
// and is listed in the profile with the dialog's transaction id), a paid series and a paid
// collection the same way; a refused number, and a success that comes after the time-out;
// and a premium title opened by the banner's subscription.

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLabel>
#include <QStandardPaths>
#include <QToolButton>

#include "app/models/posters/collection.h"
#include "app/models/posters/movie.h"
#include "app/models/posters/series.h"
#include "app/screens/viewer/video_player/video_player_screen.h"
#include "app/widgets/catalogue/catalogue_grid_screen.h"
#include "tests/journeys/support/journey.h"
#include "tests/support/log_capture.h"

namespace kv::journey {

namespace {

class BuyingJourney : public Journey {
protected:
    // The title of `section` the viewer must buy (status public, a price), the `skip`+1st.
    QString paidTitle(const QString& section, int skip = 0) {
        return firstTitle(section, [&skip](const QJsonObject& record) {
            return record[QStringLiteral("status")].toString() == QLatin1String("public") &&
                   record[QStringLiteral("price")].toDouble() > 0 && skip-- == 0;
        });
    }
    QString premiumTitle(const QString& section) {
        return firstTitle(section, [](const QJsonObject& record) {
            return record[QStringLiteral("status")].toString() == QLatin1String("premium") &&
                   record[QStringLiteral("price")].toDouble() > 0;
        });
    }

    [[nodiscard]] QString playLabel() const {
        auto* play = find<QAbstractButton>(QStringLiteral("playButton"));
        return play ? play->text() : QString();
    }
    // The transaction id the shown dialog or sheet holds ("TXN…").
    [[nodiscard]] QString shownTransaction() const {
        for (QWidget* top : QApplication::topLevelWidgets())
            for (QLabel* label : top->findChildren<QLabel*>())
                if (label->isVisible() && label->text().startsWith(QLatin1String("TXN")))
                    return label->text();
        return {};
    }
    // On the payment screen: the number typed, Pay, and the success dialog; gives the
    // dialog's transaction id.
    QString payAndSucceed(const QString& number) {
        QWidget* field = waitFor(QStringLiteral("mpesaPhoneField"));
        EXPECT_TRUE(field);
        if (!field) return {};
        typeInto(field, number);
        snap(QStringLiteral("number-typed"));
        click(waitFor(QStringLiteral("paymentPay")));
        EXPECT_TRUE(waitForLabel(QStringLiteral("Payment Successful!"), 40s))
            << "no success dialog; the screen says: " << log.lines().join('\n').toStdString();
        settle(500ms);
        snap(QStringLiteral("paid"));
        return shownTransaction();
    }
    // "Watch Now" closes the dialog and the payment screen: back on the details page.
    void watchNow(const QString& detailsRoute) {
        clickButton(QStringLiteral("Watch Now"));
        waitForRoute(detailsRoute);
        ASSERT_TRUE(waitUntil([&] { return playLabel() != QLatin1String("Buy to Play"); }))
            << "the bought title still reads " << playLabel().toStdString();
        settle(500ms);
    }
    void playsThenLeaves() {
        click(waitFor(QStringLiteral("playButton")));
        waitForRoute(QStringLiteral("/video-player-screen"));
        EXPECT_TRUE(waitUntil(
            [&] {
                auto* screen = window()->findChild<VideoPlayerScreen*>();
                return screen && screen->isInitialized() && screen->isPlaying();
            },
            60s))
            << "the bought title does not play";
        snap(QStringLiteral("playing"));
        key(Qt::Key_Escape);
        settle(800ms);
    }
    // A paid title opened from the grid of `tab`: "Buy to Play", paid by M-Pesa, "Watch Now",
    // it plays, and back to the shell.
    template <typename T>
    void buyAndPlay(const QString& tab, const QString& title, const QString& route) {
        SCOPED_TRACE(title.toStdString());
        openDetails<T>(tab, title, route);
        EXPECT_EQ(playLabel(), QStringLiteral("Buy to Play"));
        click(QStringLiteral("playButton"));
        waitForRoute(QStringLiteral("/payment-screen"));
        EXPECT_TRUE(payAndSucceed(QStringLiteral("712345678")).startsWith(QLatin1String("TXN")));
        watchNow(route);
        playsThenLeaves();
        backToShell();
    }
    // Back by each page's own back arrow until the shell's tabs show.
    void backToShell() {
        for (int i = 0; i < 6 && !route().isEmpty(); ++i) {
            QWidget* back = find(QStringLiteral("backButton"));
            if (!back) back = find(QStringLiteral("paymentBack"));
            if (QWidget* bar = back ? nullptr : find(QStringLiteral("profileAppBar")))
                back = bar->findChild<QToolButton*>();
            if (!back) break;
            click(back);
            settle(600ms);
        }
        waitForShell();
    }

    kv::test::LogCapture log;
};

TEST_F(BuyingJourney, Buying) {
    const QString movie = paidTitle(QStringLiteral("movies"));
    const QString series = paidTitle(QStringLiteral("series"));
    const QString collection = paidTitle(QStringLiteral("collections"));
    const QString premiumMovie = premiumTitle(QStringLiteral("movies"));
    ASSERT_FALSE(movie.isEmpty() || series.isEmpty() || collection.isEmpty() ||
                 premiumMovie.isEmpty())
        << "the sample catalogue holds a paid title of each kind and a premium movie";

    launch(QSize(1280, 720));
    reachLogin();
    signIn(viewer);

    // A paid movie.
    openDetails<Movie>(QStringLiteral("Movies"), movie, QStringLiteral("/movie-details-screen"));
    EXPECT_EQ(playLabel(), QStringLiteral("Buy to Play"));
    snap(QStringLiteral("movie-to-buy"));
    click(QStringLiteral("playButton"));
    waitForRoute(QStringLiteral("/payment-screen"));
    const QString transaction = payAndSucceed(QStringLiteral("712345678"));
    ASSERT_TRUE(transaction.startsWith(QLatin1String("TXN"))) << transaction.toStdString();

    // The receipt, saved where pictures go.
    clickButton(QStringLiteral("Receipt"));
    ASSERT_TRUE(waitFor(QStringLiteral("receiptSave")));
    EXPECT_EQ(shownTransaction(), transaction) << "the receipt names another transaction";
    snap(QStringLiteral("receipt"));
    click(QStringLiteral("receiptSave"));
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    EXPECT_TRUE(waitUntil(
        [&] {
            return QFileInfo::exists(
                QDir(pictures).filePath(QStringLiteral("Korvane_Receipt_%1.png").arg(transaction)));
        },
        10s))
        << "no receipt in " << pictures.toStdString();
    if (find(QStringLiteral("receiptClose"))) click(QStringLiteral("receiptClose"));
    settle(500ms);
    click(waitFor(QStringLiteral("paymentBack")));
    waitForRoute(QStringLiteral("/movie-details-screen"));
    ASSERT_TRUE(waitUntil([&] { return playLabel() != QLatin1String("Buy to Play"); }))
        << "the bought movie still reads " << playLabel().toStdString();
    playsThenLeaves();
    backToShell();

    // The grid shows it owned, the profile lists it under the same transaction.
    openTab(QStringLiteral("Movies"));
    settle(1s);
    snap(QStringLiteral("movies-owned"));
    openTab(QStringLiteral("Home"));
    click(waitFor(QStringLiteral("profileAvatar")));
    waitForRoute(QStringLiteral("/profile-screen"));
    ASSERT_TRUE(waitFor(QStringLiteral("purchaseRow")));
    settle(500ms);
    click(waitFor(QStringLiteral("purchaseRow")));
    ASSERT_TRUE(waitFor(QStringLiteral("purchaseDetailsSheet")));
    EXPECT_TRUE(waitUntil([&] { return showsText(transaction); }))
        << "the profile's purchase names another transaction";
    snap(QStringLiteral("profile-purchase"));
    clickButton(QStringLiteral("Close"));
    ASSERT_TRUE(waitUntil([&] { return !find(QStringLiteral("purchaseDetailsSheet")); }));
    backToShell();

    // A paid series and a paid collection, the same way.
    buyAndPlay<Series>(QStringLiteral("Series"), series, QStringLiteral("/series-details-screen"));
    buyAndPlay<Collection>(QStringLiteral("Collections"), collection,
                           QStringLiteral("/collection-details-screen"));

    // A refused number: its message, nothing bought, Pay again.
    const QString another = paidTitle(QStringLiteral("movies"), 1);
    ASSERT_FALSE(another.isEmpty());
    openDetails<Movie>(QStringLiteral("Movies"), another, QStringLiteral("/movie-details-screen"));
    click(QStringLiteral("playButton"));
    waitForRoute(QStringLiteral("/payment-screen"));
    typeInto(waitFor(QStringLiteral("mpesaPhoneField")), QStringLiteral("700000001"));
    click(QStringLiteral("paymentPay"));
    EXPECT_TRUE(waitUntil(
        [&] { return showsText(QStringLiteral("Insufficient funds in your M-Pesa account.")); },
        30s))
        << "the refusal is not told";
    settle(500ms);
    snap(QStringLiteral("refused"));
    EXPECT_FALSE(label(QStringLiteral("Payment Successful!")));
    auto* pay = find<QAbstractButton>(QStringLiteral("paymentPay"));
    ASSERT_TRUE(pay);
    EXPECT_TRUE(waitUntil([&] { return pay->isEnabled(); }, 5s)) << "Pay does not come back";

    // The good number, with M-Pesa answering only after the screen's 60 s wait: the late
    // success replaces the time-out text and is stored once.
    admin("POST", QStringLiteral("/settings"), {{"paymentDelayMs", 66'000}});
    QWidget* field = waitFor(QStringLiteral("mpesaPhoneField"));
    ASSERT_TRUE(field);
    click(field);
    key(Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("712345678"));
    click(pay);
    const QString timedOut = QStringLiteral("Payment timed out. Please try again.");
    EXPECT_TRUE(waitUntil([&] { return showsText(timedOut); }, 80s)) << "no time-out";
    snap(QStringLiteral("timed-out"));
    ASSERT_TRUE(waitForLabel(QStringLiteral("Payment Successful!"), 40s)) << "no late success";
    settle(500ms);
    EXPECT_FALSE(showsText(timedOut)) << "the time-out text stays under the success";
    snap(QStringLiteral("late-success"));
    const QString late = shownTransaction();
    admin("POST", QStringLiteral("/settings"), {{"paymentDelayMs", 1'500}});
    watchNow(QStringLiteral("/movie-details-screen"));
    // Stored once, on the server too, under the dialog's transaction.
    QString anotherId;
    for (const QJsonValue& record : librarySection(QStringLiteral("movies")))
        if (record[QStringLiteral("title")].toString() == another)
            anotherId = record[QStringLiteral("id")].toString();
    QJsonObject stored;
    waitUntil([&] {
        stored = admin(
            "GET", QStringLiteral("/documents/users/%1/purchases/%2").arg(viewer.uid, anotherId));
        return stored.contains(QStringLiteral("fields"));
    });
    EXPECT_EQ(stored.value(QStringLiteral("fields"))
                  .toObject()
                  .value(QStringLiteral("receiptData"))
                  .toObject()
                  .value(QStringLiteral("stringValue"))
                  .toString(),
              late)
        << QJsonDocument(stored).toJson().toStdString();
    backToShell();

    // A premium movie is bought too, until the banner's subscription opens it.
    openDetails<Movie>(QStringLiteral("Movies"), premiumMovie,
                       QStringLiteral("/movie-details-screen"));
    EXPECT_EQ(playLabel(), QStringLiteral("Buy to Play"));
    backToShell();
    openTab(QStringLiteral("Home"));
    QAbstractButton* join = waitForButton(QStringLiteral("Join Now"));
    ASSERT_TRUE(join);
    ASSERT_TRUE(wheelUntilVisible(join));
    click(join);
    QAbstractButton* subscribe = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            for (QAbstractButton* b : top->findChildren<QAbstractButton*>())
                if (b->isVisible() && b->text().startsWith(QLatin1String("Subscribe for")))
                    subscribe = b;
        return subscribe != nullptr;
    })) << "the subscription sheet did not open";
    snap(QStringLiteral("subscription-sheet"));
    click(subscribe);
    waitForRoute(QStringLiteral("/payment-screen"));
    EXPECT_TRUE(payAndSucceed(QStringLiteral("712345678")).startsWith(QLatin1String("TXN")));
    clickButton(QStringLiteral("Watch Now"));
    waitForShell();
    openDetails<Movie>(QStringLiteral("Movies"), premiumMovie,
                       QStringLiteral("/movie-details-screen"));
    EXPECT_TRUE(waitUntil([&] { return playLabel() != QLatin1String("Buy to Play"); }))
        << "the subscription did not open the premium movie";
    playsThenLeaves();
    backToShell();
    // Prices are gone from the grid and from home.
    openTab(QStringLiteral("Movies"));
    settle(1s);
    auto* grid = window()->findChild<CatalogueGridScreen*>();
    EXPECT_TRUE(grid && grid->isVisible() && grid->viewerIsPremium())
        << "the grid still counts the viewer as not premium";
    snap(QStringLiteral("movies-premium"));
    openTab(QStringLiteral("Home"));
    settle(1s);
    snap(QStringLiteral("home-premium"));
    EXPECT_FALSE(log.contains(QStringLiteral("Player error")))
        << log.lines().filter(QStringLiteral("Play")).join('\n').toStdString();
}

}  // namespace

}  // namespace kv::journey
