// Search from the developer route list: typing at once lands in the field, a result's ⋮ opens
// its quick actions, and closing the window with a search open ends cleanly.

#include <QLineEdit>

#include "app/gates/dev_gate.h"
#include "tests/journeys/support/journey.h"

namespace kv::journey {

TEST_F(Journey, Search) {
    const Account developer = makeAccount(QStringLiteral("developer"), QStringLiteral("dev"));
    const QString title =
        librarySection(QStringLiteral("movies")).first().toObject().value("title").toString();
    const QString word = title.section(u' ', 0, 0);
    ASSERT_FALSE(word.isEmpty());

    launch();
    reachLogin();
    signIn(developer, QStringLiteral("DevGate"));
    settle(500ms);
    snap(QStringLiteral("route-list"));
    DevRouteCard* card = nullptr;
    for (DevRouteCard* each : window()->findChildren<DevRouteCard*>())
        if (each->routeName() == QLatin1String("/search-screen")) card = each;
    ASSERT_TRUE(card);
    click(card);
    waitForRoute(QStringLiteral("/search-screen"));

    // The letters typed right after it opens are in the field.
    type(word);
    QWidget* box = waitFor(QStringLiteral("searchField"));
    auto* field = box ? (qobject_cast<QLineEdit*>(box) ? qobject_cast<QLineEdit*>(box)
                                                       : box->findChild<QLineEdit*>())
                      : nullptr;
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text(), word)
        << "the typing went to " << (focused() ? focused()->metaObject()->className() : "nothing");
    EXPECT_EQ(route(), QStringLiteral("/search-screen"));
    if (field->text() != word) typeInto(field, word);
    auto* results = qobject_cast<QAbstractItemView*>(waitFor(QStringLiteral("searchResults")));
    ASSERT_TRUE(results);
    ASSERT_TRUE(
        waitUntil([&] { return results->model() && results->model()->rowCount() > 0; }, 10s));
    settle(600ms);
    snap(QStringLiteral("results"));

    // The ⋮ at the end of the first result opens its quick actions, not its details.
    const QModelIndex first = results->model()->index(0, 0);
    ASSERT_TRUE(wheelToCell(results, first));
    const QRect cell = results->visualRect(first);
    click(results->viewport(), QPoint(cell.right() - 18, cell.center().y()));
    ASSERT_TRUE(waitFor(QStringLiteral("quickActionsSheet"), 5s))
        << "the top is " << route().toStdString();
    snap(QStringLiteral("quick-actions"));
    key(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !find(QStringLiteral("quickActionsSheet")); }));
    EXPECT_EQ(route(), QStringLiteral("/search-screen"));

    // The window closed with the search open: the program ends cleanly.
    closeWindow();
    SUCCEED();
}

}  // namespace kv::journey
