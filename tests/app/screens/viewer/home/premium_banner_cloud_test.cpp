// The premium banner and its subscription sheet in a real window with a real navigator, over
// devcloud's Firestore: the statistics document decides the offer, the sheet leads to the
// payment route with the offer's summary.

#include <gtest/gtest.h>

#include <QDir>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "app/constants/app_theme.h"
#include "app/providers/user/user_provider.h"
#include "app/screens/viewer/home/premium_promotion_banner.h"
#include "app/screens/viewer/home/subscription_preview_sheet.h"
#include "app/services/system_stats_service.h"
#include "app/widgets/tv_focus_wrapper.h"
#include "platform/firebase/firestore/firestore.h"
#include "tests/app/support/screen_scope.h"
#include "tests/platform/firebase/cloud_clients.h"
#include "tests/support/run_task.h"
#include "toolkit/engine/plugin_registry.h"
#include "toolkit/ui/navigation/navigator.h"
#include "toolkit/ui/overlays/bottom_sheet_route.h"
#include "toolkit/ui/theme/theme_manager.h"

using kv::test::CloudClients;
using kv::test::runTask;
using kv::test::spin;
using kv::test::spinUntil;
using namespace std::chrono_literals;

namespace {

// Document path below the database's documents root; writeStats, removeStats and fault all build
// on it, so they address the same document the service reads.
const QString kStats = QString::fromLatin1(SystemStatsService::kPath);

// A home column holding only the banner, as the home screen places it.
class HomeStandIn : public QWidget {
public:
    HomeStandIn() {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(16, 16, 16, 16);
        banner = new PremiumPromotionBanner(this);
        // The stretch below takes up the spare height, so the banner's height is its own and not
        // what the window happens to leave over.
        column->addWidget(banner);
        column->addStretch(1);
    }
    PremiumPromotionBanner* banner;
};

// The payment route's stand-in: keeps the argument it was opened with.
class PaymentStandIn : public QWidget {
public:
    // In the initialiser the outer name is the member and the inner one the parameter, so the
    // route's argument is moved into the member.
    explicit PaymentStandIn(QVariant argument) : argument(std::move(argument)) {}
    QVariant argument;
};

// Each test gets its own cloud client, plugin registrations and screen scope, and opens its
// windows itself. A test first sets the statistics document and any fault, then calls open() or
// openLoaded(), because the banner starts its read when it is created.
class PremiumBanner : public ::testing::Test {
protected:
    void SetUp() override {
        cloud = CloudClients::start(QStringLiteral("banner"));
        // A fatal failure here skips the test body but still runs TearDown, which therefore has to
        // cope with a window and scope that were never made.
        ASSERT_TRUE(cloud) << "KORVANE_CLOUD_ENV does not name a running cloud";
        auto& registry = kv::PluginRegistry::instance();
        // The registry is shared by the whole process, so it is emptied before the plugins go in
        // and again in TearDown; otherwise one test's clients would reach the next.
        registry.reset();
        registry.provide<kv::firebase::Firestore>(cloud->db);
        registry.provide<kv::firebase::Authentication>(cloud->auth);
        // The statistics are readable by signed-in users only.
        runTask(cloud->auth->createUserWithEmailAndPassword(CloudClients::uniqueEmail("banner"),
                                                            QStringLiteral("pass-123456")));
        // Built last, so that whatever it looks up in the registry finds both plugins and a
        // signed-in user.
        scope = std::make_unique<kv::test::ScreenScope>();
    }
    void TearDown() override {
        // The widgets go first, while the scope and the plugins still exist; the spin lets
        // deferred deletions finish before those are taken away too.
        window.reset();
        spin(20ms);  // deferred deletions
        scope.reset();
        kv::PluginRegistry::instance().reset();
    }

    // Written as the server holds them, each value with its own wire type (a client may not
    // set the counters at will).
    void writeStats(const QVariantMap& data) {
        // The QVariant's exact type picks the wire type: qint64(499) becomes an integerValue,
        // 499.0 a doubleValue, and whatever is not bool, long long or double a stringValue. A
        // plain int would thus be sent as text, so callers must write counters as qint64.
        QJsonObject fields;
        for (auto it = data.begin(); it != data.end(); ++it) {
            const QVariant& v = it.value();
            if (v.typeId() == QMetaType::Bool)
                fields.insert(it.key(), QJsonObject{{"booleanValue", v.toBool()}});
            else if (v.typeId() == QMetaType::LongLong)
                fields.insert(it.key(), QJsonObject{{"integerValue", v.toString()}});
            else if (v.typeId() == QMetaType::Double)
                fields.insert(it.key(), QJsonObject{{"doubleValue", v.toDouble()}});
            else
                fields.insert(it.key(), QJsonObject{{"stringValue", v.toString()}});
        }
        ASSERT_EQ(runTask(cloud->admin("PUT", "/documents/" + kStats, {{"fields", fields}})).status,
                  200);
    }
    // The status is ignored because the document may well not exist yet, which is just the state
    // the caller wants.
    void removeStats() { (void)runTask(cloud->admin("DELETE", "/documents/" + kStats)); }
    // Arms a devcloud fault on the statistics document.
    void fault(const QJsonObject& how) {
        // The caller gives only the behaviour, such as a status with a count or a stallMs; the
        // full resource name of the document is added to a copy.
        QJsonObject body = how;
        body.insert("path", "/v1/projects/" + cloud->env.projectId +
                                "/databases/(default)/documents/" + kStats);
        ASSERT_EQ(runTask(cloud->admin("POST", "/faults", body)).status, 200);
    }

    // A shown window whose first route is the home stand-in.
    void open(QSize size = QSize(400, 800)) {
        // Replacing the window destroys an earlier one together with its navigator, so the
        // navigator pointer is set anew right after.
        window = std::make_unique<QWidget>();
        window->resize(size);
        navigator = new kv::Navigator(window.get());
        // The window has no layout, so the navigator must be sized by hand to cover it.
        navigator->setGeometry(QRect(QPoint(), size));
        navigator->setRouteTable(kv::RouteTable{
            {"/home", [](const kv::RouteSettings&) { return std::make_unique<HomeStandIn>(); }},
            {"/payment-screen",
             [](const kv::RouteSettings& settings) {
                 return std::make_unique<PaymentStandIn>(settings.arguments);
             }},
        });
        window->show();
        navigator->setInitialRoute("/home");
        // Returns once the home content exists; the banner may still be loading, which the tests
        // of the loading state rely on.
        ASSERT_TRUE(spinUntil([&] { return home() != nullptr; }));
    }
    HomeStandIn* home() const {
        // Looks at the bottom of the stack, so it finds home even with a sheet or the payment
        // route on top. Gives null while there are no routes yet, which lets open() poll it.
        const auto routes = navigator->routes();
        return routes.isEmpty() ? nullptr : dynamic_cast<HomeStandIn*>(routes.first()->content());
    }
    // Needs a home route: call it only after open() has succeeded and before the window is reset.
    PremiumPromotionBanner* banner() const { return home()->banner; }
    // The signed-in user turns premium.
    void becomePremium() {
        Users user;
        user.uid = QStringLiteral("premium-viewer");
        user.email = QStringLiteral("p@korvane.test");
        user.isPremium = true;
        user.createdAt = QDateTime::fromMSecsSinceEpoch(1'714'557'630'123, Qt::UTC);
        // The user is held by the scope's provider and not by the window, so a window opened later
        // in the same test still sees a premium user.
        runTask(scope->scope().get<UserProvider>().setUser(user));
    }
    void openLoaded(QSize size = QSize(400, 800)) {
        open(size);
        ASSERT_TRUE(spinUntil([&] { return !banner()->isLoading(); }));
        spin(30ms);  // the layout settles
    }
    template <typename T>
    T* top() const {
        // Null when there is no route or its content is of another type, so the call can serve as
        // a polling condition.
        kv::Route* route = navigator->currentRoute();
        return route ? dynamic_cast<T*>(route->content()) : nullptr;
    }
    // The sheet once its route is on top.
    SubscriptionPreviewSheet* sheet() const {
        kv::Route* route = navigator->currentRoute();
        if (!qobject_cast<kv::BottomSheetRoute*>(route)) return nullptr;
        // The sheet is looked up among the route's descendants, since it need not be the route's
        // direct content.
        return route->findChild<SubscriptionPreviewSheet*>();
    }
    SubscriptionPreviewSheet* waitForSheet() const {
        // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that
        // returns a value; callers assert on the returned pointer themselves.
        EXPECT_TRUE(spinUntil([&] { return sheet() != nullptr; }));
        return sheet();
    }

    std::unique_ptr<CloudClients> cloud;
    std::unique_ptr<kv::test::ScreenScope> scope;
    std::unique_ptr<QWidget> window;
    // Owned by the window; dangles after window.reset() until the next open().
    kv::Navigator* navigator = nullptr;
};

// One row of the table: the first fields set up the document and the read, flashSale and spotsLeft
// are what the banner must then show.
struct OfferCase {
    const char* name;
    std::optional<QVariantMap> document;  // nullopt: no document
    bool failRead;
    bool flashSale;
    qint64 spotsLeft;  // checked in a flash sale only
};

TEST_F(PremiumBanner, TheStatisticsDecideTheOfferAsAWhole) {
    // A running sale with one spot left (500 - 499 = 1). The rows change at most one thing about
    // it, so a different result is due to that change alone.
    const QVariantMap base{{"flash_sale_active", true},
                           {"total_subscribers", qint64(499)},
                           {"flash_sale_limit", qint64(500)}};
    auto with = [&](const QString& key, const QVariant& value) {
        QVariantMap map = base;
        // An invalid QVariant stands for a field that is absent, as opposed to one with an odd
        // value.
        if (value.isValid())
            map.insert(key, value);
        else
            map.remove(key);
        return map;
    };
    // A missing document means a sale with all 500 spots open, but a document with one unusable
    // field loses the sale as a whole. The text count "12" and the decimal limit 600.0 would both
    // leave spots if they were read as numbers, yet they give the regular offer.
    const std::vector<OfferCase> cases{
        {"no document", std::nullopt, false, true, 500},
        {"500 of 500", with("total_subscribers", qint64(500)), false, false, 0},
        {"more than the limit", with("total_subscribers", qint64(620)), false, false, 0},
        {"499 of 500", base, false, true, 1},
        {"a decimal count", with("total_subscribers", 499.0), false, false, 0},
        {"a text count", with("total_subscribers", QStringLiteral("12")), false, false, 0},
        {"a decimal limit", with("flash_sale_limit", 600.0), false, false, 0},
        {"a text flag", with("flash_sale_active", QStringLiteral("true")), false, false, 0},
        {"no flag", with("flash_sale_active", QVariant()), false, false, 0},
        {"a failed read", base, true, false, 0},
    };
    for (const OfferCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.document)
            writeStats(*c.document);
        else
            removeStats();
        // The document itself is the one-spot sale, so only the failed read can explain the
        // regular offer. A failed read is thereby told apart from a missing document, which gives
        // the sale.
        if (c.failRead) fault({{"status", 500}, {"count", 20}});
        openLoaded();
        PremiumPromotionBanner* b = banner();
        // The banner appears in all rows, the failed read included; only its offer differs.
        ASSERT_TRUE(b->offerShown());
        EXPECT_GT(b->height(), 40);
        EXPECT_EQ(b->isFlashSale(), c.flashSale);
        if (c.flashSale) {
            EXPECT_EQ(b->headingText(), "FLASH SALE ENDING SOON!");
            EXPECT_EQ(b->priceText(), "KES 75/mo");
            EXPECT_EQ(
                b->lineText(),
                QStringLiteral("Get Premium for KES 75/mo! (Only %1 spots left)").arg(c.spotsLeft));
        } else {
            EXPECT_EQ(b->headingText(), "Premium Membership");
            EXPECT_EQ(b->priceText(), "KES 100/mo");
            EXPECT_EQ(b->lineText(), "Unlimited library access for only KES 100/mo.");
        }
        // The next row needs a fresh banner that reads again, and the fault is cleared so that it
        // can't spill over into that read.
        window.reset();
        spin(20ms);
        (void)runTask(cloud->admin("DELETE", "/faults"));
    }
}

TEST_F(PremiumBanner, TakesNoRoomWhileLoadingNorForAPremiumUser) {
    removeStats();
    fault({{"stallMs", 1500}});
    open();
    // Far shorter than the 1500 ms stall, so the banner is laid out but its read is still pending.
    spin(100ms);
    ASSERT_TRUE(banner()->isLoading());
    EXPECT_EQ(banner()->height(), 0);
    ASSERT_TRUE(spinUntil([&] { return !banner()->isLoading(); }));
    ASSERT_TRUE(spinUntil([&] { return banner()->height() > 40; }));

    // Becoming premium removes it at once, flash sale or not.
    becomePremium();
    ASSERT_TRUE(spinUntil([&] { return banner()->height() == 0; }));
    EXPECT_FALSE(banner()->offerShown());
    EXPECT_FALSE(banner()->focusWrapper()->isVisible());

    // And a new banner for a premium user never shows.
    window.reset();
    spin(20ms);
    // Also shows that loading ends for a premium user, as openLoaded() waits for that.
    openLoaded();
    EXPECT_EQ(banner()->height(), 0);
    // The size hint is what a layout asks for, so a zero height here is the banner's own wish and
    // not a squeeze by the column.
    EXPECT_EQ(banner()->sizeHint().height(), 0);
}

// Placed as home places it, between two rows of a spaced column and without a parent of its
// own, a hidden banner leaves no gap: its neighbours sit one spacing apart while it loads and
// for a premium user; the offer shown takes its height and one spacing more.
TEST_F(PremiumBanner, AHiddenBannerLeavesNoGapInItsColumn) {
    removeStats();
    fault({{"stallMs", 1500}});
    constexpr int kSpacing = 16;
    window = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(window.get());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kSpacing);
    // Both neighbours have fixed heights, so only the banner can change the distance between them.
    auto* above = new QWidget();
    above->setFixedHeight(40);
    column->addWidget(above);
    // Made without a parent; adding it to the column makes it a child of the window, which the
    // isWindow() check below confirms.
    auto* shown = new PremiumPromotionBanner();
    column->addWidget(shown);
    auto* below = new QWidget();
    below->setFixedHeight(40);
    column->addWidget(below);
    column->addStretch(1);
    window->resize(400, 800);
    window->show();
    // Distance from the lower edge of one neighbour to the upper edge of the other. With a hidden
    // banner it is 16, with one 100 high 16 + 100 + 16 = 132. A banner of zero height that was
    // still visible to the layout would give 32.
    const auto gap = [&] { return below->y() - (above->y() + above->height()); };
    spin(100ms);
    ASSERT_TRUE(shown->isLoading());
    EXPECT_EQ(gap(), kSpacing);

    ASSERT_TRUE(spinUntil([&] { return !shown->isLoading(); }));
    ASSERT_TRUE(spinUntil([&] { return shown->height() > 40; }));
    // Polled, because the column is laid out again only when the event loop runs, after the
    // banner's own height has changed.
    ASSERT_TRUE(spinUntil([&] { return gap() == 2 * kSpacing + shown->height(); }))
        << gap() << " for a banner " << shown->height() << " high";
    EXPECT_FALSE(shown->isWindow());

    becomePremium();
    ASSERT_TRUE(spinUntil([&] { return gap() == kSpacing; })) << gap();
}

TEST_F(PremiumBanner, AReplyAfterTheBannerIsGoneIsDropped) {
    removeStats();
    // The stall has to outlast open() and yet end within the 1500 ms spin below, or the reply
    // would not land after the banner's end.
    fault({{"stallMs", 800}});
    open();
    ASSERT_TRUE(banner()->isLoading());
    window.reset();  // the banner goes while its read stalls
    spin(1500ms);    // the reply arrives; the sanitizer fails a touch of the dead banner
    SUCCEED();
}

TEST_F(PremiumBanner, TheSheetLeadsToPaymentWithTheOffersSummary) {
    struct Case {
        const char* name;
        bool flashSale;
        bool byFocus;  // the wrapper's activation instead of a click on "Join Now"
    };
    // The two rows cover both offers and both ways to open the sheet, a mouse click and the Return
    // key on the focused wrapper.
    for (const Case c : {Case{"flash sale", true, false}, Case{"monthly", false, true}}) {
        SCOPED_TRACE(c.name);
        // No document gives the flash sale; 500 of 500 leaves no spots and gives the monthly offer
        // although the flag is on.
        if (c.flashSale)
            removeStats();
        else
            writeStats({{"flash_sale_active", true},
                        {"total_subscribers", qint64(500)},
                        {"flash_sale_limit", qint64(500)}});
        openLoaded();
        ASSERT_EQ(banner()->isFlashSale(), c.flashSale);
        if (c.byFocus) {
            banner()->focusWrapper()->setFocus(Qt::TabFocusReason);
            QTest::keyClick(banner()->focusWrapper(), Qt::Key_Return);
        } else {
            QTest::mouseClick(banner()->joinButton(), Qt::LeftButton);
        }
        SubscriptionPreviewSheet* s = waitForSheet();
        ASSERT_TRUE(s);
        EXPECT_EQ(s->isFlashSale(), c.flashSale);
        EXPECT_EQ(s->subscribeButton()->text(),
                  c.flashSale ? "Subscribe for KES 75/Month" : "Subscribe for KES 100/Month");
        QTest::mouseClick(s->subscribeButton(), Qt::LeftButton);

        ASSERT_TRUE(spinUntil([&] { return top<PaymentStandIn>() != nullptr; }));
        // The sheet is gone from under the payment route.
        ASSERT_EQ(navigator->routes().size(), 2);
        EXPECT_TRUE(dynamic_cast<HomeStandIn*>(navigator->routes().first()->content()));
        const QVariant argument = top<PaymentStandIn>()->argument;
        // Checked first because value() would quietly return a default-made summary for a wrong
        // type.
        ASSERT_TRUE(argument.canConvert<PurchaseItemSummary>());
        const auto summary = argument.value<PurchaseItemSummary>();
        EXPECT_EQ(summary.itemId, c.flashSale ? "premium_flash_sale" : "premium_sub_monthly");
        EXPECT_EQ(summary.itemType, MediaItemType::unknownMedia);
        EXPECT_EQ(summary.itemName, c.flashSale ? "Premium (Flash Sale)" : "Premium Monthly");
        EXPECT_EQ(summary.imageUrl, c.flashSale ? "assets/images/premium_flash_sale.webp"
                                                : "assets/images/premium_sub_monthly.webp");
        EXPECT_EQ(summary.price, 100);
        // The price stays 100 for both offers and the discount makes the difference: 100 with 25
        // comes to 75. The monthly offer must carry a discount of 0, since an empty optional would
        // not compare equal.
        EXPECT_EQ(summary.discount, std::optional<qint64>(c.flashSale ? 25 : 0));
        EXPECT_EQ(summary.amount(), c.flashSale ? 75 : 100);
        EXPECT_EQ(summary.imageCache, nullptr);
        EXPECT_TRUE(summary.isSubscription);
        window.reset();
        spin(20ms);
    }
}

TEST_F(PremiumBanner, MaybeLaterOnlyCloses) {
    removeStats();
    openLoaded();
    QTest::mouseClick(banner()->joinButton(), Qt::LeftButton);
    SubscriptionPreviewSheet* s = waitForSheet();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->laterButton()->text(), "Maybe Later");
    QTest::mouseClick(s->laterButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return navigator->routes().size() == 1; }));
    // Gives a wrongly pushed route, such as payment, time to appear before the stack is checked
    // again.
    spin(100ms);
    EXPECT_EQ(navigator->routes().size(), 1);
    EXPECT_TRUE(top<HomeStandIn>());
}

// Both offers and the open sheet, phone and desktop widths, light and dark.
TEST_F(PremiumBanner, Snapshots) {
    AppTheme::install();
    kv::ThemeManager& themes = kv::ThemeManager::instance();
    // Without a transition, the pictures show the final colours right after applyNow().
    themes.setTransitionDuration(0ms);
    const QString dir = QStringLiteral(KV_SNAPSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    // Two offers, two modes and two widths make eight rounds with two pictures each. The pictures
    // are only saved, not compared; the test fails if one can't be written.
    for (const bool flash : {false, true}) {
        if (flash)
            removeStats();
        else
            writeStats({{"flash_sale_active", false},
                        {"total_subscribers", qint64(10)},
                        {"flash_sale_limit", qint64(500)}});
        for (const bool dark : {false, true}) {
            themes.setMode(dark ? kv::ThemeMode::dark : kv::ThemeMode::light);
            themes.applyNow();
            for (const int width : {400, 1300}) {
                // The first call fills the directory and offer together, the next ones the width
                // and then the mode, giving for example premium-flash-400-dark, to which the
                // picture's suffix is added.
                const QString name = QStringLiteral("%1/premium-%2-%3-%4")
                                         .arg(dir, flash ? "flash" : "normal")
                                         .arg(width)
                                         .arg(dark ? "dark" : "light");
                openLoaded(QSize(width, 800));
                ASSERT_EQ(banner()->isFlashSale(), flash);
                // The banner is a direct child of home, so its geometry is in home's coordinates;
                // 16 on each side takes in the column's margins.
                const QRect area = banner()->geometry().adjusted(-16, -16, 16, 16);
                EXPECT_TRUE(home()->grab(area).save(name + "-banner.png"));
                QTest::mouseClick(banner()->joinButton(), Qt::LeftButton);
                ASSERT_TRUE(waitForSheet());
                spin(400ms);  // the sheet's entrance
                // The whole window is grabbed, as the sheet lies in a route of its own above home.
                EXPECT_TRUE(window->grab().save(name + "-sheet.png"));
                window.reset();
                spin(20ms);
            }
        }
    }
    // The theme manager outlives the test, so the light mode is put back for whatever runs next in
    // the process.
    themes.setMode(kv::ThemeMode::light);
    themes.applyNow();
}

}  // namespace
