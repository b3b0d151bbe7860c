// The profile page's purchase history offscreen: titles resolved from the real catalogue
// holders over boxes in a temporary folder (a filtered-out movie included), the three-row
// limit and its dividers, the amount texts, and the receipt sheet opened from a row.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include "app/constants/app_theme.h"
#include "app/providers/posters/collections_provider.h"
#include "app/providers/posters/movies_provider.h"
#include "app/providers/posters/series_provider.h"
#include "app/providers/user/user_purchases_provider.h"
#include "app/screens/viewer/profile/profile_formats.h"
#include "app/screens/viewer/profile/profile_screen.h"
#include "app/screens/viewer/profile/purchase_details_sheet.h"
#include "app/screens/viewer/profile/purchase_history_widget.h"
#include "app/services/box_service.h"
#include "tests/app/screens/viewer/profile/profile_test_window.h"
#include "tests/app/support/sample_records.h"
#include "tests/support/run_task.h"
#include "toolkit/ui/theme/theme_manager.h"

using kv::test::runTask;
using kv::test::spinUntil;

namespace {

// Checks the purchase history from the title lookup up to the receipt sheet, using completed
// purchases made here with a fixed date and receipt text so that the displayed strings can be
// compared exactly. Before each test the catalogue is written to the boxes and then loaded into
// the three holders, and the lookup reads those holders. Titles and formats are tested as plain
// functions, the row limit on a widget built alone, and the receipt through an open page fed by
// the purchases holder.
Purchases bought(const QString& itemId, MediaItemType type, double amount = 75) {
    Purchases p = kv::test::samplePurchase(itemId);
    p.itemType = type;
    p.amount = amount;
    p.purchaseStatus = PurchaseStatus::complete;
    p.purchaseDate = QDateTime(QDate(2026, 1, 5), QTime(12, 0));
    p.receiptData = QStringLiteral("TXN1736067600000");
    return p;
}

class Purchased : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The theme is installed once for the suite, and transitions take no time so that the
        // receipt snapshot shows final colours.
        AppTheme::install();
        kv::ThemeManager::instance().setTransitionDuration(std::chrono::milliseconds(0));
    }
    void SetUp() override {
        BoxService boxes(page.scope.boxes());
        Movie lion = kv::test::sampleMovie("m1");
        // The titles are stored in lower case on purpose: the lookup returns them as stored, while
        // the rows and the receipt show them with capitals.
        lion.title = "the lion king";
        Movie other = kv::test::sampleMovie("m2");
        other.title = "inception";
        Series show = kv::test::sampleSeries("s1");
        show.title = "the long road";
        Collection mix = kv::test::sampleCollection("c1");
        mix.title = "best of dj afro";
        runTask(boxes.put<Movie>(BoxService::kMoviesBox, "m1", lion));
        runTask(boxes.put<Movie>(BoxService::kMoviesBox, "m2", other));
        runTask(boxes.put<Series>(BoxService::kSeriesBox, "s1", show));
        runTask(boxes.put<Collection>(BoxService::kCollectionsBox, "c1", mix));
        // Loading reads what the boxes hold at that moment, so it has to follow the puts.
        runTask(movies().loadFromCache());
        runTask(series().loadFromCache());
        runTask(collections().loadFromCache());
    }
    // The holders come from the page's own scope, so the test filters and reads the very objects
    // the page is given.
    MoviesProvider& movies() { return page.scope.scope().get<MoviesProvider>(); }
    SeriesProvider& series() { return page.scope.scope().get<SeriesProvider>(); }
    CollectionsProvider& collections() { return page.scope.scope().get<CollectionsProvider>(); }
    QString titleOf(const Purchases& p) {
        return resolveContentTitle(p, movies(), series(), collections());
    }

    // A member, so it is built before SetUp runs, which already needs its scope and boxes.
    kv::test::ProfileWindow page;
};

TEST_F(Purchased, TitlesComeFromTheCatalogueAsItIsFilteredNow) {
    // The movies tab searching for "lion": inception is not in the current list.
    movies().setSearchText(QStringLiteral("lion"));
    // Both conditions are needed: not loading may also be true before the search has begun, and
    // the size of 1 shows that the filter has been applied.
    ASSERT_TRUE(spinUntil([&] { return !movies().isLoading() && movies().items().size() == 1; }));
    // The type decides where to look and the part of the id before the first colon decides what
    // for: "s1:sea1" as a season finds series s1, and "c1:m7" finds collection c1. An episode id
    // is not resolved even though s1 exists, and m1 under an unknown type is not looked up among
    // the movies. m2 is in the box but filtered out, so it counts as unknown.
    const std::tuple<const char*, MediaItemType, const char*> cases[] = {
        {"m1", MediaItemType::movie, "the lion king"},
        {"m2", MediaItemType::movie, "Unknown Movie"},
        {"s1", MediaItemType::series, "the long road"},
        {"s9", MediaItemType::series, "Unknown Series"},
        {"s1:sea1", MediaItemType::season, "the long road"},
        {"s9:sea1", MediaItemType::season, "Unknown Series"},
        {"s1:sea1:e1", MediaItemType::episode, "Content Not Found"},
        {"c1", MediaItemType::collection, "best of dj afro"},
        {"c9", MediaItemType::collection, "Unknown Collection"},
        {"c1:m7", MediaItemType::collectionMovie, "best of dj afro"},
        {"c9:m7", MediaItemType::collectionMovie, "Unknown CollectionMovie"},
        {"m1", MediaItemType::unknownMedia, "Content Not Found"},
        // A plan is named as the payment screen names it.
        {"premium_sub_monthly", MediaItemType::unknownMedia, "Premium Monthly"},
        {"premium_flash_sale", MediaItemType::unknownMedia, "Premium (Flash Sale)"},
    };
    for (const auto& [id, type, title] : cases) {
        // Names the id and type in a failure, since several rows expect the same text.
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(QLatin1String(id), enumName(type)).toStdString());
        EXPECT_EQ(titleOf(bought(id, type)), title);
    }
}

TEST_F(Purchased, AmountsAlwaysKeepAFraction) {
    // Whole numbers gain ".0", other values keep just the digits they need, and 1234.25 gets no
    // thousands separator.
    const std::pair<double, const char*> cases[] = {{75, "75.0"},   {75.5, "75.5"},
                                                    {100, "100.0"}, {0, "0.0"},
                                                    {0.1, "0.1"},   {1234.25, "1234.25"}};
    for (const auto& [amount, text] : cases) EXPECT_EQ(profile::amountText(amount), text) << amount;
    // The day has no leading zero and the time of day is dropped, even at 23:00.
    EXPECT_EQ(profile::dateText(QDateTime(QDate(2026, 1, 5), QTime(23, 0))), "Jan 5, 2026");
}

TEST_F(Purchased, FivePurchasesShowThreeRowsWithTwoDividers) {
    int viewAll = 0;
    QList<Purchases> five;
    // Even positions are the collection and odd ones the movie, giving c1, m1, c1, m1, c1. The ids
    // repeat, and repeated items still take a row each.
    for (int i = 0; i < 5; ++i)
        five.append(
            bought(i % 2 ? "m1" : "c1", i % 2 ? MediaItemType::movie : MediaItemType::collection));
    // The widget gets its titles through a callback, so it can be tested without a page; the
    // second callback counts the presses of the view-all button.
    PurchaseHistoryWidget history(
        five, [&](const Purchases& p) { return titleOf(p); }, [&] { ++viewAll; });
    EXPECT_FALSE(history.showsEmptyState());
    EXPECT_EQ(history.rows().size(), 3);
    // Dividers stand between rows, so there is one fewer than rows: three rows have two, a single
    // row has none.
    EXPECT_EQ(history.dividerCount(), 2);
    EXPECT_EQ(history.rowTitle(0), "Best Of Dj Afro");
    EXPECT_EQ(history.rowTitle(1), "The Lion King");
    // Replaces the list in the same widget, so rows and dividers of the previous list must
    // disappear.
    history.setPurchases(five.mid(0, 1));
    EXPECT_EQ(history.rows().size(), 1);
    EXPECT_EQ(history.dividerCount(), 0);
    history.setPurchases({});
    EXPECT_TRUE(history.showsEmptyState());
    EXPECT_TRUE(history.rows().isEmpty());
    // The view-all button still works when the history is empty.
    history.viewAllButton()->click();
    EXPECT_EQ(viewAll, 1);
}

TEST_F(Purchased, ARowOpensItsReceiptAndBothButtonsCloseIt) {
    UserPurchasesProvider& holder = page.scope.scope().get<UserPurchasesProvider>();
    // No owner is set, so the saves write nothing; a short pause lets them end with the test.
    holder.setSaveDelay(std::chrono::milliseconds(1));
    runTask(holder.addOrUpdatePurchase(bought("m1", MediaItemType::movie, 75)));
    // Differs from a purchase that would be listed in its status alone, so its absence from the
    // rows can be put down to that.
    Purchases pending = bought("c1", MediaItemType::collection);
    pending.purchaseStatus = PurchaseStatus::pending;
    runTask(holder.addOrUpdatePurchase(pending));
    page.open(QSize(420, 900));
    PurchaseHistoryWidget* history = page.screen()->purchaseHistory();
    ASSERT_EQ(history->rows().size(), 1);  // only completed purchases
    // Two rounds over the same row, one per button, which also shows that a receipt can be opened
    // again after it was closed.
    for (const char* button : {"Close", "Download Receipt"}) {
        SCOPED_TRACE(button);
        // Fetched anew in each round instead of keeping a pointer to a row widget across the
        // closing of the sheet.
        QWidget* row = history->rows().first();
        QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
        PurchaseDetailsSheet* sheet = nullptr;
        ASSERT_TRUE(
            spinUntil([&] { return (sheet = page.top<PurchaseDetailsSheet>()) != nullptr; }));
        // Compares the whole list, so a field that is added, missing or moved fails here before
        // the values are read by label.
        EXPECT_EQ(sheet->labels(), (QStringList{"Content", "Amount", "Transaction ID", "Date",
                                                "Payment Method", "Status"}));
        EXPECT_EQ(sheet->value("Content"), "The Lion King");
        EXPECT_EQ(sheet->value("Amount"), "75.0");
        EXPECT_EQ(sheet->value("Transaction ID"), "TXN1736067600000");
        EXPECT_EQ(sheet->value("Date"), "Jan 5, 2026");
        EXPECT_EQ(sheet->value("Payment Method"), "M-Pesa");
        EXPECT_EQ(sheet->value("Status"), "Completed");
        if (QString::fromLatin1(button) == "Close") {
            // Taken before the click, while the sheet is still on screen, and in one round only
            // because both show the same receipt.
            EXPECT_TRUE(page.snapshot(QStringLiteral("profile-receipt-light")));
            sheet->closeButton()->click();
        } else {
            sheet->downloadButton()->click();
        }
        // The sheet must be gone before the next round, or the search for the top sheet could find
        // the old one.
        ASSERT_TRUE(spinUntil([&] { return page.routeCount() == 1; }));
    }
}

}  // namespace
