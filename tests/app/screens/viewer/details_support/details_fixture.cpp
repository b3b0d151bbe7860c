/*
 * Builds the surroundings a details-screen test runs in and offers the steps it takes there. SetUp
 * puts a sign service and a toast recorder in place; the seeding steps then write to devcloud or
 * to a holder and wait until the holders have the data. Run viewer before setPremium and
 * savedPosition, since both work on the user it signs in. Screens are then opened over the movies
 * listing, and what they show is read back as route names, label texts or PNGs.
 */
#include "tests/app/screens/viewer/details_support/details_fixture.h"

#include <QDir>
#include <QJsonObject>
#include <QLabel>
#include <QScrollArea>

#include "app/constants/app_theme.h"
#include "app/providers/catalogue/app_metadata_provider.h"
#include "app/providers/posters/collections_provider.h"
#include "app/providers/posters/movies_provider.h"
#include "app/providers/posters/series_provider.h"
#include "app/providers/user/user_media_metadata_provider.h"
#include "app/providers/user/user_provider.h"
#include "app/providers/user/user_purchases_provider.h"
#include "app/widgets/details/details_page.h"
#include "platform/async/async.h"
#include "tests/support/run_task.h"
#include "toolkit/engine/plugin_registry.h"
#include "toolkit/ui/navigation/route.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace kv::test {

void DetailsFixture::SetUp() {
    AuthScreenFixture::SetUp();
    // A fatal assertion in the base only returns from the base's SetUp, so it has to be checked
    // here before cloud and scope are dereferenced.
    if (HasFatalFailure()) return;
    // Posters are fetched from devcloud's public bucket.
    bucket_.emplace(cloud->base);
    // The fixture owns the sign service while services() gets a bare pointer to it, so it must
    // outlive whatever signs through services().
    signing = std::make_unique<SignService>(cloud->base.toString());
    signing->followAuthentication(cloud->auth);
    services().signing = signing.get();
    // Over a store of the test's own, the series holder takes its season fetch from here.
    scope->get<SeriesProvider>().followLibrarySync(*sync);
    // The fixture keeps a share of the recorder it gives the registry, so that a test can read the
    // messages afterwards.
    toasts = std::make_shared<RecordingToasts>();
    PluginRegistry::instance().provide<ToastPlugin>(toasts);
}

void DetailsFixture::TearDown() {
    // The base is torn down first, while the sign service and the bucket override still exist;
    // resetting them earlier would leave services() with a dangling pointer during that teardown.
    AuthScreenFixture::TearDown();
    signing.reset();
    bucket_.reset();
}

void DetailsFixture::seedCatalogue(int movies, int series, int collections, bool media) {
    // A failed assertion returns from this helper alone, so a calling test goes on unless it
    // checks HasFatalFailure().
    ASSERT_EQ(admin("POST", "/seed", catalogueSeed(movies, series, collections, media)).status,
              200);
    // The sync has to finish before the three loads, which read what it cached. It gets a limit of
    // its own, 60 seconds, as it covers the whole catalogue.
    runTask(sync->performLibrarySync(scope->get<AppMetadataProvider>()), std::chrono::seconds(60));
    runTask(scope->get<MoviesProvider>().loadFromCache());
    runTask(scope->get<SeriesProvider>().loadFromCache());
    runTask(scope->get<CollectionsProvider>().loadFromCache());
    ASSERT_EQ(scope->get<MoviesProvider>().items().size(), movies);
}

firebase::AuthUser DetailsFixture::viewer() {
    // Kept in the fixture because savedPosition builds its document path from this uid.
    user = signUpUser(QStringLiteral("details"));
    // EXPECT, since a fatal ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(runTask(scope->get<UserProvider>().syncUser(user.uid)).has_value());
    runTask(scope->get<UserMediaMetadataProvider>().init(user.uid));
    runTask(scope->get<UserPurchasesProvider>().init(user.uid));
    return user;
}

void DetailsFixture::setPremium(bool isPremium, std::optional<QDateTime> expiry) {
    UserProvider& users = scope->get<UserProvider>();
    // A copy of the current record is changed and written back, so its other fields keep their
    // values. Without an expiry argument, an earlier expiry is cleared.
    std::optional<Users> record = users.currentUser();
    ASSERT_TRUE(record);
    record->isPremium = isPremium;
    record->premiumExpiry = expiry;
    runTask(users.setUser(*record));
}

void DetailsFixture::purchase(const QString& itemId, PurchaseStatus status, MediaItemType type) {
    Purchases record;
    record.itemId = itemId;
    record.itemType = type;
    record.amount = 100;
    record.purchaseStatus = status;
    record.purchaseDate = QDateTime::currentDateTime();
    runTask(scope->get<UserPurchasesProvider>().addOrUpdatePurchase(record));
}

void DetailsFixture::savedPosition(const QString& mediaId, const QString& kind, qint64 positionMs) {
    // Firestore's typed JSON carries a 64-bit integer as a string, hence the number turned to
    // text. The progress stays 0.4 whatever position is given.
    const QJsonObject fields{
        {"itemType", QJsonObject{{"stringValue", kind}}},
        {"watchProgress", QJsonObject{{"doubleValue", 0.4}}},
        {"lastPosition", QJsonObject{{"integerValue", QString::number(positionMs)}}},
        {"isDownloaded", QJsonObject{{"booleanValue", false}}},
        {"isWatchList", QJsonObject{{"booleanValue", false}}},
        {"isLiked", QJsonObject{{"booleanValue", false}}},
        {"lastViewed", QJsonObject{{"timestampValue",
                                    QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)}}},
    };
    // The id is percent-encoded because it may hold colons: "s1:e1" becomes "s1%3Ae1". The
    // two-argument arg() fills both places in one pass, so that "%3A" is not taken for a place
    // marker.
    ASSERT_EQ(admin("PUT",
                    QStringLiteral("/documents/users/%1/media_metadata/%2")
                        .arg(user.uid, QString::fromUtf8(QUrl::toPercentEncoding(mediaId))),
                    {{"fields", fields}})
                  .status,
              200);
    // The record went to devcloud without passing through the holder, which has to read it from
    // there.
    runTask(scope->get<UserMediaMetadataProvider>().syncFromFirestore());
}

void DetailsFixture::openDetails(const QString& route, const QVariant& argument, QSize size) {
    openWithAppRoutes(QStringLiteral("/movies-screen"), size);
    push(route, argument);
    // Two routes on the stack are not enough: the top one must also have its content, and that
    // content must be visible, before a test looks into it.
    ASSERT_TRUE(spinUntil([&] {
        return navigator->routes().size() == 2 && navigator->currentRoute()->content() &&
               navigator->currentRoute()->content()->isVisible();
    }));
}

void DetailsFixture::push(const QString& route, const QVariant& argument) {
    detach(route, navigator->pushNamed(route, argument));
}

QStringList DetailsFixture::routeNames() const {
    QStringList names;
    for (Route* route : navigator->routes()) names.append(route->settings().name);
    return names;
}

QString DetailsFixture::topName() const {
    return navigator->currentRoute()->settings().name;
}

QString DetailsFixture::labelText(const QWidget* page, const char* name) {
    // A null page and a missing label both give "(none)", so a comparison fails with readable text
    // instead of a crash.
    auto* label = page ? page->findChild<QLabel*>(QString::fromLatin1(name)) : nullptr;
    return label ? label->text() : QStringLiteral("(none)");
}

QStringList DetailsFixture::factTexts(const QWidget* page) {
    QStringList out;
    // The facts share one object name and are searched for at any depth. Unlike labelText, this
    // needs a page that is not null.
    for (auto* label : page->findChildren<QLabel*>(QStringLiteral("fact")))
        out.append(label->text());
    return out;
}

void DetailsFixture::snapshot(const QString& name) {
    const QString dir = QStringLiteral(KV_SNAPSHOT_DIR);
    // mkpath also succeeds when the folder is already there, so repeated snapshots are fine.
    ASSERT_TRUE(QDir().mkpath(dir));
    EXPECT_TRUE(window->grab().save(QStringLiteral("%1/%2.png").arg(dir, name)));
}

void DetailsFixture::snapshotFormsAndThemes(const QString& kind,
                                            const std::function<DetailsPage*(QSize)>& open) {
    AppTheme::install();
    ThemeManager& themes = ThemeManager::instance();
    // With no transition, a grab cannot catch colours halfway between two themes.
    themes.setTransitionDuration(std::chrono::milliseconds(0));
    for (const bool dark : {false, true}) {
        themes.setMode(dark ? ThemeMode::dark : ThemeMode::light);
        themes.applyNow();
        for (const QSize size : {QSize(420, 860), QSize(1300, 900)}) {
            // Called again for each of the four theme and size pairs, so `open` has to cope with
            // the screens left from the pair before.
            DetailsPage* page = open(size);
            ASSERT_NE(page, nullptr);
            CustomImageWidget* image = page->headerImage();
            // Waits for any state but loading, so an image that fails is reported by the check
            // below at once and not after 20 seconds.
            ASSERT_TRUE(
                spinUntil([&] { return image->state() != CustomImageWidget::State::loading; },
                          std::chrono::seconds(20)));
            EXPECT_EQ(image->state(), CustomImageWidget::State::shown);
            spin(std::chrono::milliseconds(600));  // the related cards' posters
            // For kind "movie" at 420 px in the light theme this gives
            // "movie-details-narrow-light"; the whole page adds "-page".
            const QString name =
                QStringLiteral("%1-details-%2-%3")
                    .arg(kind, size.width() < 1000 ? "narrow" : "wide", dark ? "dark" : "light");
            snapshot(name);
            // A first grab paints the rows below the fold, which asks for their posters.
            page->scrollArea()->widget()->grab();
            spin(std::chrono::milliseconds(1500));
            EXPECT_TRUE(page->scrollArea()->widget()->grab().save(
                QStringLiteral("%1/%2-page.png").arg(KV_SNAPSHOT_DIR, name)));
        }
    }
    // The theme manager is shared by the whole process, so light is put back for the tests that
    // follow.
    themes.setMode(ThemeMode::light);
    themes.applyNow();
}

}  // namespace kv::test
