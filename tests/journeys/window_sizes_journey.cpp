// Home, a grid, a details page and the profile at three window sizes, for a viewer and for a
// premium subscriber (whose home has no banner, and no gap where it was).

#include <QLayout>
#include <QToolButton>
#include <algorithm>

#include "tests/journeys/support/journey.h"

namespace kv::journey {

namespace {

// The gaps between the visible rows of home's column, top to bottom.
QList<int> rowGaps(QWidget* rows) {
    QList<int> gaps;
    QWidget* last = nullptr;
    for (int i = 0; rows && rows->layout() && i < rows->layout()->count(); ++i) {
        QWidget* row = rows->layout()->itemAt(i)->widget();
        if (!row || !row->isVisible() || row->height() == 0) continue;
        if (last) gaps.append(row->y() - (last->y() + last->height()));
        last = row;
    }
    return gaps;
}

}  // namespace

TEST_F(Journey, WindowSizes) {
    const Account premium = makeAccount(QStringLiteral("premium"));
    makePremium(premium);
    for (const Account* account : std::initializer_list<const Account*>{&viewer, &premium}) {
        const QString who =
            account == &viewer ? QStringLiteral("viewer") : QStringLiteral("premium");
        launch();
        reachLogin();
        signIn(*account);
        ASSERT_TRUE(waitFor(QStringLiteral("trendingRow"), 60s));
        for (const QSize size : {QSize(1280, 720), QSize(800, 600), QSize(1920, 1080)}) {
            const QString at =
                QStringLiteral("%1-%2x%3").arg(who).arg(size.width()).arg(size.height());
            resizeWindow(size);
            openTab(QStringLiteral("Home"));
            QWidget* rows = waitFor(QStringLiteral("homeRows"));
            settle(1s);
            snap(at + QStringLiteral("-home"));
            const QList<int> gaps = rowGaps(rows);
            for (int gap : gaps)
                EXPECT_LE(gap, gaps.isEmpty() ? 0 : *std::min_element(gaps.begin(), gaps.end()))
                    << at.toStdString() << ": a blank gap in home's rows";

            openTab(QStringLiteral("Movies"));
            auto* grid = qobject_cast<QAbstractItemView*>(waitFor(QStringLiteral("posterGrid")));
            ASSERT_TRUE(grid);
            ASSERT_TRUE(waitUntil([&] { return grid->model()->rowCount() > 0; }));
            settle(800ms);
            snap(at + QStringLiteral("-movies"));
            clickCell(grid, grid->model()->index(0, 0));
            waitForRoute(QStringLiteral("/movie-details-screen"));
            settle(1s);
            snap(at + QStringLiteral("-details"));
            click(QStringLiteral("backButton"));
            // The tabs are no routes of the root navigator: back on the shell, the grid shows.
            ASSERT_TRUE(
                waitUntil([&] { return route() != QLatin1String("/movie-details-screen"); }));
            ASSERT_TRUE(waitFor(QStringLiteral("posterGrid")));

            openTab(QStringLiteral("Home"));
            click(waitFor(QStringLiteral("profileAvatar")));
            waitForRoute(QStringLiteral("/profile-screen"));
            settle(600ms);
            snap(at + QStringLiteral("-profile"));
            QToolButton* back = nullptr;
            for (QToolButton* each :
                 waitFor(QStringLiteral("profileAppBar"))->findChildren<QToolButton*>())
                if (each->accessibleName() == QLatin1String("Back")) back = each;
            click(back);
            ASSERT_TRUE(waitUntil([&] { return route() != QLatin1String("/profile-screen"); }));
            ASSERT_TRUE(waitFor(QStringLiteral("homeRows")));
        }
        // Signed out, so that the next launch in this home asks for the next account.
        click(waitFor(QStringLiteral("profileAvatar")));
        waitForRoute(QStringLiteral("/profile-screen"));
        QWidget* logout = waitFor(QStringLiteral("profileLogout"));
        ASSERT_TRUE(wheelUntilVisible(logout));
        click(logout);
        click(QStringLiteral("logoutConfirm"));
        waitForRoute(QStringLiteral("/login-screen"));
        closeWindow();
    }
}

}  // namespace kv::journey
