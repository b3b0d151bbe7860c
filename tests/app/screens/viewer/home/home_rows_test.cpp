// The home screen's rows over real image stores: posters served by a loopback server, the
// rows' texts, badges and sizes, the taps and "See All", which rows show for empty lists, and
// PNG snapshots of the column in both themes at three widths (in <build>/snapshots).

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include "app/constants/app_theme.h"
#include "app/screens/viewer/home/carousel_sizes.h"
#include "app/screens/viewer/home/continue_watching_widget.h"
#include "app/screens/viewer/home/home_header_widget.h"
#include "app/screens/viewer/home/new_releases_widget.h"
#include "app/screens/viewer/home/popular_collections_widget.h"
#include "app/screens/viewer/home/trending_carousel_widget.h"
#include "app/widgets/posters/collection_card_delegate.h"
#include "app/widgets/posters/delegate_image_source.h"
#include "app/widgets/posters/movie_poster_delegate.h"
#include "app/widgets/posters/section_header.h"
#include "platform/images/image_cache.h"
#include "tests/app/support/sample_records.h"
#include "tests/app/support/screen_environments.h"
#include "tests/support/run_task.h"
#include "tests/toolkit/ui/ui_fixture.h"
#include "toolkit/ui/lists/card_strip.h"
#include "toolkit/ui/theme/theme_manager.h"

using kv::test::spin;
using kv::test::spinUntil;
using kv::test::useTheme;

namespace {

// Posters are PNGs of one colour named by their file: "posters/<hex colour>.png".
[[maybe_unused]] auto* const gEnvironment =
    ::testing::AddGlobalTestEnvironment(new kv::test::PosterServerEnvironment(
        [](const QString& path) { return path.startsWith(QLatin1String("/bucket/posters/")); }));

// One server serves all the tests here, and its request log is shared too, so a test that counts
// requests needs a poster of its own.
kv::test::LoopbackHttp& server() {
    return kv::test::PosterServerEnvironment::server();
}

// Gives a path inside the bucket, without a host: poster("1565c0") is "posters/1565c0.png", which
// the rows fetch from "<server>/bucket/posters/1565c0.png".
QString poster(const char* hex) {
    return QStringLiteral("posters/%1.png").arg(QLatin1String(hex));
}

Movie movie(const QString& id, const QString& title, qint64 price, const char* colour,
            qint64 daysOld = 30) {
    Movie m = kv::test::sampleMovie(id);
    m.title = title;
    m.price = price;
    m.posterUrl = poster(colour);
    // Ages are counted back from now, so a negative one lies ahead: -3 is three days in the
    // future. The default of 30 is well past the days in which a film counts as new.
    m.createdAt = QDateTime::currentDateTimeUtc().addDays(-daysOld);
    return m;
}

QList<Movie> someMovies() {
    // The tests rely on the order and on the values: ages 2 and 7 fall inside the "NEW" limit and
    // 8 outside, the prices mix free and paid, and the fifth film's poster name is no colour, so
    // its image fails.
    return {movie("m1", "the lion king", 0, "c62828", 2),
            movie("m2", "fast and furious seven: the long road home", 150, "1565c0", 7),
            movie("m3", "inception", 200, "2e7d32", 8),
            movie("m4", "black panther", 0, "6a1b9a", -3),
            movie("m5", "missing poster", 50, "nothere"),
            movie("m6", "avatar", 100, "ef6c00")};
}

QList<Collection> someCollections() {
    QList<Collection> out;
    const char* colours[] = {"00838f", "ad1457", "4e342e", "283593"};
    const char* titles[] = {"best of dj afro", "action nights", "classic comedies",
                            "weekend thrillers with a very long name indeed"};
    // The prices come out as 0, 200, 400 and 600. The first collection is the free one with rating
    // 4.0, the third has no DJ names and the fourth has a title too long for its card; the price
    // test uses the first two.
    for (int i = 0; i < 4; ++i) {
        Collection c = kv::test::sampleCollection(QStringLiteral("c%1").arg(i + 1));
        c.title = QString::fromLatin1(titles[i]);
        c.posterUrls = {poster(colours[i])};
        c.price = i == 0 ? 0 : 200 * i;
        c.rating = i == 0 ? 4.0 : 4.5;
        c.djNames = i == 2 ? QStringList{} : QStringList{"dj afro", "dj mo"};
        out.append(c);
    }
    return out;
}

MediaViewModel view(const QString& id, const QString& title, std::optional<double> progress,
                    const char* colour) {
    MediaViewModel v;
    v.id = id;
    v.title = title;
    v.imageUrl = poster(colour);
    v.djNames = {"dj afro"};
    v.watchProgress = progress;
    v.lastPosition = 61000;
    return v;
}

QList<MediaViewModel> someViews() {
    // One view is partly watched, one is nearly finished and one has no progress at all. The
    // progress bar test reads the first and the third.
    return {view("m1", "the lion king", 0.456, "c62828"),
            view("s1:sea1:e1", "sauti sol: the series", 0.999, "1565c0"),
            view("m3", "inception", std::nullopt, "2e7d32")};
}

// Waits until every image asked for so far has arrived and been painted.
bool imagesSettled(QWidget* root) {
    return spinUntil([&] {
        for (auto* strip : root->findChildren<kv::CardStrip*>()) {
            // A card asks for its image when it is painted, so each look forces a paint and then
            // lets waiting events deliver what has arrived.
            strip->viewport()->repaint();
            QCoreApplication::processEvents();
            // A hidden or empty strip paints no cards and so would never ask for an image;
            // counting it would make the wait time out.
            if (!strip->isVisible() || strip->model()->rowCount() == 0) continue;
            for (auto* images : strip->findChildren<DelegateImageSource*>()) {
                // Nothing requested means that the cards have not been painted yet, not that the
                // images are ready. A failed image must not stay pending, or a list with the
                // broken fifth poster could never settle.
                if (images->requested() == 0 || images->pending() > 0) return false;
            }
        }
        return true;
    });
}

// Moves the pointer off the cards of `row`, so that none paints as hovered.
template <typename Row>
void pointerOff(Row* row) {
    QTest::mouseMove(row->header(), QPoint(2, 2));
    // The strip learns that the pointer left through an event, so a grab made right after the move
    // could still show a hovered card.
    ASSERT_TRUE(spinUntil([&] { return !row->strip()->hoveredIndex().isValid(); }));
}

QPoint inWindow(kv::CardStrip* strip, int row, QPoint offset, QWidget* window) {
    // The offset counts from the card's top left corner, and `window` must be an ancestor of the
    // strip. Callers use the point directly as a pixel of the grabbed image, which holds at a
    // device pixel ratio of 1.
    const QRect cell = strip->visualRect(strip->model()->index(row, 0));
    return strip->viewport()->mapTo(window, cell.topLeft() + offset);
}

TEST(HomeRows, CardSizesFollowTheWidthAvailable) {
    struct Case {
        CarouselKind kind;
        int width;
        CarouselSize size;
    };
    // Each size reads card width, image height, strip height. The strip is 100 px taller than the
    // image throughout, which leaves room for the text: 280 gives 380. Trending cards are the same
    // size at 1200 and at 1300.
    const Case cases[] = {
        {CarouselKind::trending, 1300, {200, 280, 380}},
        {CarouselKind::trending, 1200, {200, 280, 380}},
        {CarouselKind::trending, 800, {180, 250, 350}},
        {CarouselKind::trending, 400, {140, 210, 310}},
        {CarouselKind::newReleases, 1200, {180, 250, 350}},
        {CarouselKind::newReleases, 600, {160, 230, 330}},
        {CarouselKind::newReleases, 400, {140, 210, 310}},
        {CarouselKind::popularCollections, 1300, {240, 300, 400}},
        {CarouselKind::popularCollections, 800, {200, 260, 360}},
        {CarouselKind::popularCollections, 400, {160, 208, 308}},
    };
    for (const Case& c : cases) {
        const CarouselSize size = carouselSize(c.kind, c.width);
        EXPECT_EQ(size.cardWidth, c.size.cardWidth) << c.width;
        EXPECT_EQ(size.imageHeight, c.size.imageHeight) << c.width;
        EXPECT_EQ(size.stripHeight, c.size.stripHeight) << c.width;
    }
    // The rows apply them when they are resized.
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* trending = new TrendingCarouselWidget(someMovies(), {}, {}, &window);
    auto* collections = new PopularCollectionsWidget(someCollections(), {}, {}, &window);
    layout->addWidget(trending);
    layout->addWidget(collections);
    layout->addStretch();
    // Without margins a row is exactly as wide as the window, so the widths 400 and 1300 below can
    // be looked up in the table above.
    layout->setContentsMargins(0, 0, 0, 0);
    window.resize(400, 1000);
    window.show();
    // The new width reaches the row through the event loop, and the row picks its card size when
    // that happens.
    ASSERT_TRUE(spinUntil([&] { return trending->width() == 400; }));
    // A card's size joins the card width to the strip height, not to the image height: at 400 px
    // that is 140 by 310, with a 210 px image inside.
    EXPECT_EQ(trending->delegate()->cardSize(), QSize(140, 310));
    EXPECT_EQ(trending->strip()->height(), 310);
    EXPECT_EQ(collections->delegate()->cardSize(), QSize(160, 308));
    window.resize(1300, 1000);
    ASSERT_TRUE(spinUntil([&] { return trending->width() == 1300; }));
    EXPECT_EQ(trending->delegate()->cardSize(), QSize(200, 380));
    EXPECT_EQ(collections->strip()->height(), 400);
}

TEST(HomeRows, NewReleasesBadgeNewUpToSevenWholeDaysAndPricesTopRight) {
    NewReleasesWidget row(someMovies(), {}, {});
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The delegate gets the same instant the creation dates are counted from, so the ages are
    // exact however long the test takes.
    row.delegate()->setClock([now] { return now; });
    struct Case {
        const char* name;
        QDateTime createdAt;
        qint64 price;
        QStringList badges;
    };
    // The badges are compared in order, with "NEW" before the price. A creation date still ahead
    // counts as new, and a price of 0 reads "FREE" and not "KES 0".
    const Case cases[] = {
        {"7 days", now.addDays(-7), 150, {"NEW", "KES 150"}},
        {"8 days", now.addDays(-8), 150, {"KES 150"}},
        {"future", now.addDays(2), 0, {"NEW", "FREE"}},
    };
    for (const Case& c : cases) {
        Movie m = kv::test::sampleMovie();
        m.createdAt = c.createdAt;
        m.price = c.price;
        EXPECT_EQ(row.delegate()->badges(m), c.badges) << c.name;
    }
    // Trending cards never show NEW.
    TrendingCarouselWidget trending(someMovies(), {}, {});
    Movie fresh = kv::test::sampleMovie();
    fresh.createdAt = now;
    fresh.price = 0;
    EXPECT_EQ(trending.delegate()->badges(fresh), QStringList{"FREE"});
}

TEST(HomeRows, APremiumUserSeesNoPrices) {
    TrendingCarouselWidget trending(someMovies(), {}, {});
    NewReleasesWidget releases(someMovies(), {}, {});
    PopularCollectionsWidget collections(someCollections(), {}, {});
    // One day old and priced, so both badges apply while prices are shown; what is left after
    // hiding them tells the two apart.
    const Movie fresh = movie("m9", "fresh", 150, "c62828", 1);
    const Collection priced = someCollections().at(1);
    // The footer holds the rating with one decimal and then the price; the second collection costs
    // 200 * 1. A free one says "Free" here, where the poster badges say "FREE".
    EXPECT_EQ(collections.delegate()->footer(priced), QStringLiteral("4.5 • KES 200"));
    EXPECT_EQ(collections.delegate()->footer(someCollections().at(0)),
              QStringLiteral("4.0 • Free"));

    // Prices are switched off on rows that already exist, and the delegates' answers below must
    // follow at once.
    trending.setShowPrices(false);
    releases.setShowPrices(false);
    collections.setShowPrices(false);
    EXPECT_TRUE(trending.delegate()->badges(fresh).isEmpty());
    EXPECT_EQ(releases.delegate()->badges(fresh), QStringList{"NEW"});
    EXPECT_EQ(collections.delegate()->footer(priced), QStringLiteral("4.5"));

    // Painted: the price badge's green corner is gone from the poster.
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // A white poster makes the second check exact: once the badge is gone, the pixel under it has
    // to be pure white.
    auto* shown = new TrendingCarouselWidget({movie("m1", "one", 150, "ffffff")}, {}, {}, &window);
    layout->addWidget(shown);
    window.resize(1300, 420);
    // Set before the cards are painted, as the expected green is read from the current theme
    // further down.
    useTheme(false);
    window.show();
    ASSERT_TRUE(imagesSettled(&window));
    pointerOff(shown);
    // Worked out once and used for both grabs: hiding the price must not move the card.
    const QPoint badge = inWindow(shown->strip(), 0, QPoint(14, 14), &window);
    const QColor green = kv::currentTheme().color(kv::ColorRole::primary);
    EXPECT_EQ(window.grab().toImage().pixelColor(badge), green);
    shown->setShowPrices(false);
    // grab() renders the widget again, so the change shows without a pass through the event loop.
    EXPECT_EQ(window.grab().toImage().pixelColor(badge), QColor(Qt::white));
}

TEST(HomeRows, WhichRowsShowForEmptyLists) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* trending = new TrendingCarouselWidget(
        {}, {}, [] {}, &window);
    auto* watching = new ContinueWatchingWidget({}, {}, &window);
    auto* releases = new NewReleasesWidget(
        {}, {}, [] {}, &window);
    auto* collections = new PopularCollectionsWidget(
        {}, {}, [] {}, &window);
    // The rows are of different classes, and a braced list in a loop needs one element type, hence
    // the casts.
    for (QWidget* row : {static_cast<QWidget*>(trending), static_cast<QWidget*>(watching),
                         static_cast<QWidget*>(releases), static_cast<QWidget*>(collections)}) {
        layout->addWidget(row);
    }
    window.show();
    // Trending and collections keep their heading and "See All" over an empty strip.
    EXPECT_TRUE(trending->isVisible());
    EXPECT_EQ(trending->header()->titleLabel()->text(), QStringLiteral("Trending Now"));
    // Fatal, because the next line dereferences the button.
    ASSERT_TRUE(trending->header()->seeAllButton());
    EXPECT_TRUE(trending->header()->seeAllButton()->isVisible());
    EXPECT_EQ(trending->strip()->model()->rowCount(), 0);
    EXPECT_TRUE(collections->isVisible());
    EXPECT_EQ(collections->header()->titleLabel()->text(),
              QStringLiteral("Popular DJ Collections"));
    EXPECT_TRUE(collections->header()->seeAllButton()->isVisible());
    // The other two rows disappear as a whole when they have nothing to show, heading included.
    EXPECT_FALSE(releases->isVisible());
    EXPECT_FALSE(watching->isVisible());

    // Filling a hidden row shows it, and emptying it further down hides it again. isVisible() can
    // answer true here because the window itself is already shown.
    releases->setMovies(someMovies());
    watching->setViews(someViews());
    EXPECT_TRUE(releases->isVisible());
    EXPECT_EQ(releases->header()->titleLabel()->text(), QStringLiteral("New Releases"));
    EXPECT_TRUE(watching->isVisible());
    EXPECT_EQ(watching->header()->titleLabel()->text(), QStringLiteral("Continue Watching"));
    EXPECT_FALSE(watching->header()->seeAllButton());  // no "See All" on this row
    releases->setMovies({});
    watching->setViews({});
    EXPECT_FALSE(releases->isVisible());
    EXPECT_FALSE(watching->isVisible());
}

TEST(HomeRows, TapsAndSeeAllReachTheirCallbacksWithTheItem) {
    // Each callback adds its row's name and the item's id, so one list checks the row, the item
    // and the order of the taps together.
    QStringList taps;
    int seeAllTrending = 0;
    int seeAllNew = 0;
    int seeAllCollections = 0;
    int profile = 0;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* header = new HomeHeaderWidget([&] { ++profile; }, &window);
    auto* trending = new TrendingCarouselWidget(
        someMovies(), [&](const Movie& m) { taps << "trending " + m.id; },
        [&] { ++seeAllTrending; }, &window);
    auto* watching = new ContinueWatchingWidget(
        someViews(), [&](const MediaViewModel& v) { taps << "watching " + v.id; }, &window);
    auto* releases = new NewReleasesWidget(
        someMovies(), [&](const Movie& m) { taps << "new " + m.id; }, [&] { ++seeAllNew; },
        &window);
    auto* collections = new PopularCollectionsWidget(
        someCollections(), [&](const Collection& c) { taps << "collection " + c.id; },
        [&] { ++seeAllCollections; }, &window);
    for (QWidget* row : {static_cast<QWidget*>(header), static_cast<QWidget*>(trending),
                         static_cast<QWidget*>(watching), static_cast<QWidget*>(releases),
                         static_cast<QWidget*>(collections)}) {
        layout->addWidget(row);
    }
    // Large enough for the clicked cards to lie inside the window: the fourth collection card ends
    // beyond 4 * 240 = 960 px.
    window.resize(1300, 1800);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    spin(std::chrono::milliseconds(50));

    const auto click = [](kv::CardStrip* strip, int row) {
        const QRect cell = strip->visualRect(strip->model()->index(row, 0));
        // The click goes to the viewport because visualRect() answers in its coordinates; 30 px in
        // from the corner is well inside a card of any row.
        QTest::mouseClick(strip->viewport(), Qt::LeftButton, {}, cell.topLeft() + QPoint(30, 30));
    };
    click(trending->strip(), 1);
    click(watching->strip(), 2);
    click(releases->strip(), 0);
    click(collections->strip(), 3);
    // The keyboard path: Return on the current card must open it as a click does. Row 3 is the
    // film "m4".
    releases->strip()->setFocus();
    releases->strip()->setCurrentIndex(releases->strip()->model()->index(3, 0));
    QTest::keyClick(releases->strip(), Qt::Key_Return);
    // The whole list is compared, so a tap that is reported twice or by the wrong row fails as
    // well.
    EXPECT_EQ(taps,
              (QStringList{"trending m2", "watching m3", "new m1", "collection c4", "new m4"}));

    QTest::mouseClick(trending->header()->seeAllButton(), Qt::LeftButton);
    QTest::mouseClick(releases->header()->seeAllButton(), Qt::LeftButton);
    // A second click on this row gives it a count unlike its neighbours', so swapped callbacks
    // would show.
    QTest::mouseClick(releases->header()->seeAllButton(), Qt::LeftButton);
    QTest::mouseClick(collections->header()->seeAllButton(), Qt::LeftButton);
    EXPECT_EQ(seeAllTrending, 1);
    EXPECT_EQ(seeAllNew, 2);
    EXPECT_EQ(seeAllCollections, 1);
    EXPECT_EQ(trending->header()->seeAllButton()->text(), QStringLiteral("See All"));

    QTest::mouseClick(header->avatar(), Qt::LeftButton);
    EXPECT_EQ(profile, 1);
    int themeTaps = 0;
    // The theme callback is set after construction, unlike the avatar's, which the constructor
    // takes.
    header->setOnThemeTap([&] { ++themeTaps; });
    QTest::mouseClick(header->themeButton(), Qt::LeftButton);
    EXPECT_EQ(themeTaps, 1);
    // The button shows the mode it switches to.
    useTheme(false);
    EXPECT_EQ(header->themeIconName(), QStringLiteral("dark_mode"));
    useTheme(true);
    EXPECT_EQ(header->themeIconName(), QStringLiteral("light_mode"));
    // Back to light, as the theme outlives this test.
    useTheme(false);
    EXPECT_TRUE(header->findChild<QLabel*>());
    EXPECT_EQ(header->findChild<QLabel*>()->text(), QStringLiteral("Korvane"));
    EXPECT_EQ(header->avatar()->accessibleName(),
              QStringLiteral("Profile photo of a young African person smiling at the camera"));
}

TEST(HomeRows, PostersArriveThroughTheRowsStoreAndABrokenOneShowsTheErrorImage) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // A poster no other test asks for, so that its requests are this test's alone.
    QList<Movie> movies = someMovies();
    movies[0].posterUrl = poster("d81b60");
    auto* trending = new TrendingCarouselWidget(movies, {}, {}, &window);
    layout->addWidget(trending);
    window.resize(1300, 420);
    window.show();
    ASSERT_TRUE(imagesSettled(&window));
    pointerOff(trending);
    const QImage shot = window.grab().toImage();
    // The middle of the first poster is its colour; the fifth (404) is the error image.
    EXPECT_EQ(shot.pixelColor(inWindow(trending->strip(), 0, QPoint(100, 150), &window)),
              QColor(0xFFD81B60));
    auto* images = trending->images();
    // Looks an image up as the row does, with the same address, size and index, so that it finds
    // the row's own entry. The size 200 by 280 belongs to the 1300 px width and would not match
    // after the resize below.
    const auto at = [&](int row) {
        const QModelIndex index = trending->strip()->model()->index(row, 0);
        return images->image(
            QStringLiteral("%1/bucket/%2").arg(server().base(), movies.at(row).posterUrl),
            QSize(200, 280), index);
    };
    EXPECT_EQ(at(0).status, DelegateImageSource::Status::shown);
    // Row 4 is the film whose poster name is no colour, which the server answers with 404.
    EXPECT_EQ(at(4).status, DelegateImageSource::Status::failed);
    // A failed entry still carries a picture to paint, the error image.
    EXPECT_FALSE(at(4).pixmap.isNull());
    // Each poster was fetched once, however often it was painted.
    int firstPoster = 0;
    // Counts on the server's side, so a second download would be seen even if the store hid it.
    for (const auto& request : server().requests) {
        if (request.path() == QStringLiteral("/bucket/posters/d81b60.png")) ++firstPoster;
    }
    EXPECT_EQ(firstPoster, 1);

    // A narrower window decodes the posters again at the new card size and drops the old ones.
    EXPECT_EQ(images->requested(), 6);
    window.resize(800, 420);
    // 800 px leads to cards 180 wide with images 250 high, the size asked for below.
    ASSERT_TRUE(spinUntil([&] { return trending->delegate()->cardSize().width() == 180; }));
    ASSERT_TRUE(imagesSettled(&window));
    ASSERT_TRUE(spinUntil([&] {
        // Each look paints again, since it is painting that makes the row ask for its posters at
        // the new size.
        trending->strip()->viewport()->repaint();
        return images
                   ->image(QStringLiteral("%1/bucket/%2").arg(server().base(), movies[0].posterUrl),
                           QSize(180, 250), trending->strip()->model()->index(0, 0))
                   .status == DelegateImageSource::Status::shown;
    }));
    // If the old sizes were kept there could be up to twelve entries. Fewer than six is fine too,
    // because six cards of 180 px need 1080 px and the window has 800.
    EXPECT_LE(images->requested(), 6);
}

TEST(HomeRows, TheProgressBarIsTheClampedProgressOfTheThumbnail) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* watching = new ContinueWatchingWidget(someViews(), {}, &window);
    layout->addWidget(watching);
    window.resize(900, 200);
    useTheme(false);
    window.show();
    ASSERT_TRUE(imagesSettled(&window));
    pointerOff(watching);
    const QImage shot = window.grab().toImage();
    const QColor green = kv::currentTheme().color(kv::ColorRole::primary);
    // 0.456 of the 80-wide thumbnail is 36.5 px; the bar is the bottom 4 px.
    EXPECT_EQ(shot.pixelColor(inWindow(watching->strip(), 0, QPoint(30, 118), &window)), green);
    EXPECT_NE(shot.pixelColor(inWindow(watching->strip(), 0, QPoint(40, 118), &window)), green);
    // No progress: no bar at all.
    EXPECT_NE(shot.pixelColor(inWindow(watching->strip(), 2, QPoint(2, 118), &window)), green);
}

TEST(HomeRows, Snapshots) {
    const QString dir = QStringLiteral(KV_SNAPSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    // Three widths in two themes give six pictures, each from a window built anew.
    for (const int width : {1300, 800, 400}) {
        for (const bool dark : {false, true}) {
            // Chosen before the widgets are made, so they start out in the theme they are grabbed
            // in.
            useTheme(dark);
            QWidget window;
            window.setAutoFillBackground(true);
            auto* layout = new QVBoxLayout(&window);
            layout->setContentsMargins(0, 0, 0, 16);
            layout->setSpacing(24);
            auto* header = new HomeHeaderWidget({}, &window);
            header->setProfileImage(QStringLiteral("assets/images/login_cinema.webp"));
            layout->addWidget(header);
            layout->addWidget(new TrendingCarouselWidget(
                someMovies(), {}, [] {}, &window));
            layout->addWidget(new ContinueWatchingWidget(someViews(), {}, &window));
            layout->addWidget(new NewReleasesWidget(
                someMovies(), {}, [] {}, &window));
            layout->addWidget(new PopularCollectionsWidget(
                someCollections(), {}, [] {}, &window));
            layout->addStretch();
            // A first guess at the height: the rows choose their card sizes when they get their
            // real width, which happens once the window is shown.
            window.resize(width, window.sizeHint().height());
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
            spin(std::chrono::milliseconds(50));
            // The strips now have the heights that belong to this width, so the window is fitted
            // again to hold the whole column.
            window.resize(width, layout->minimumSize().height());
            ASSERT_TRUE(imagesSettled(&window));
            // Every heading fits its label.
            for (auto* label : window.findChildren<QLabel*>()) {
                // Hidden labels may not have been laid out, so their width says nothing.
                if (!label->isVisible()) continue;
                // Compares the full text on one line with the room inside the label, so a heading
                // that would be cut off fails with its text and the window's width.
                EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()),
                          label->contentsRect().width())
                    << label->text().toStdString() << " at " << width;
            }
            // At 800 px in the dark theme the file is "home-rows-800-dark.png".
            EXPECT_TRUE(window.grab().save(QStringLiteral("%1/home-rows-%2-%3.png")
                                               .arg(dir)
                                               .arg(width)
                                               .arg(dark ? "dark" : "light")));
        }
    }
    // The loop ends on the dark theme, and later tests share it.
    useTheme(false);
}

}  // namespace
