/*
 * Runs the home screen: a fixed header above a body that shows either a skeleton or a scrolling
 * column of rows. The constructor schedules loadInitialData(), which syncs the library, loads the
 * user's data and the catalogue holders, and then ends the loading state, which builds the rows.
 * Between loads, changes in the holders only update the existing rows. Pulling to refresh repeats
 * the whole load, and taps go through push() to the navigator. The load is a coroutine that can
 * outlast the screen, so it checks a guarded pointer after its awaits.
 */
#include "app/screens/viewer/home/home_screen.h"

#include <QJsonObject>
#include <QLabel>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <exception>
#include <stdexcept>
#include <vector>

#include "app/providers/catalogue/app_metadata_provider.h"
#include "app/providers/posters/collections_provider.h"
#include "app/providers/posters/movies_provider.h"
#include "app/providers/posters/series_provider.h"
#include "app/providers/ui/app_theme_provider.h"
#include "app/providers/user/access_rule.h"
#include "app/providers/user/user_media_metadata_provider.h"
#include "app/providers/user/user_media_views_provider.h"
#include "app/providers/user/user_provider.h"
#include "app/providers/user/user_purchases_provider.h"
#include "app/screens/viewer/home/continue_watching_widget.h"
#include "app/screens/viewer/home/home_header_widget.h"
#include "app/screens/viewer/home/home_skeleton.h"
#include "app/screens/viewer/home/new_releases_widget.h"
#include "app/screens/viewer/home/popular_collections_widget.h"
#include "app/screens/viewer/home/premium_promotion_banner.h"
#include "app/screens/viewer/home/trending_carousel_widget.h"
#include "app/services/sign_service.h"
#include "app/services/sync_manager.h"
#include "app/utils/parsed_media_id.h"
#include "platform/async/async.h"
#include "platform/firebase/auth/authentication.h"
#include "platform/log/log.h"
#include "toolkit/ui/controls/refresh_area.h"
#include "toolkit/ui/messenger/messenger.h"
#include "toolkit/ui/navigation/mounted.h"
#include "toolkit/ui/navigation/navigator.h"
#include "toolkit/ui/navigation/post_frame.h"

namespace {

// Waits for every one of the tasks, which already run side by side, and then rethrows the
// first failure: none is left running unobserved when another fails.
QCoro::Task<> awaitAll(std::vector<QCoro::Task<>> tasks) {
    std::exception_ptr first;
    for (QCoro::Task<>& task : tasks) {
        try {
            co_await std::move(task);
        } catch (...) {
            // Later failures are dropped, but their tasks are still awaited to the end.
            if (!first) first = std::current_exception();
        }
    }
    if (first) std::rethrow_exception(first);
}

}  // namespace

HomeScreen::HomeScreen(QWidget* parent) : QWidget(parent), app_(ScreenContext::current()) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The header does not follow the loading flag.
    auto* header = new HomeHeaderWidget([this] { handleProfileTap(); }, this);
    header->setObjectName(QStringLiteral("homeHeader"));
    header->setOnThemeTap([this] { app_.holder<AppThemeProvider>().toggleTheme(); });
    header_ = header;
    // Run once now for the current user and then registered as the listener, so both paths choose
    // the image in the same way. With no user, or a user without an image, the header gets an
    // empty path.
    const auto showAvatar = [this, header] {
        const std::optional<Users> user = app_.holder<UserProvider>().currentUser();
        header->setProfileImage(user ? user->profileUrl.value_or(QString()) : QString());
    };
    showAvatar();
    app_.listen<UserProvider>(header, showAvatar);
    column->addWidget(header_);

    auto* body = new QWidget(this);
    body_ = new QStackedLayout(body);
    skeleton_ = new HomeSkeleton(body);
    body_->addWidget(skeleton_);
    refresh_ = new kv::RefreshArea(kv::RefreshAreaStyle(), body);
    scroll_ = new QScrollArea();
    scroll_->setObjectName(QStringLiteral("homeRowsScroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    refresh_->setContent(scroll_);
    refresh_->addAction([this] { return handleRefresh(); });
    body_->addWidget(refresh_);
    body_->setCurrentWidget(skeleton_);
    column->addWidget(body, 1);

    // The rows follow their holders in place: only the end of a load builds the column anew
    // (which restarts the banner's read).
    const auto rebuildShown = [this] {
        // Changes during a load can be ignored here, because the end of the load builds the rows
        // from the holders' latest contents.
        if (!loading_) refreshRows();
    };
    app_.listen<MoviesProvider>(this, rebuildShown);
    app_.listen<CollectionsProvider>(this, rebuildShown);
    app_.listen<UserProvider>(this, rebuildShown);
    app_.listen<UserMediaViewsProvider>(this, rebuildShown);

    // Starting from a callback keeps the load out of the constructor, so the owner has a chance to
    // connect to loadingChanged first.
    kv::addPostFrameCallback(
        this, [this] { kv::detach(QStringLiteral("home load"), loadInitialData()); });
}

void HomeScreen::setLoading(bool loading) {
    // Repeating the current value neither rebuilds the rows nor emits the signal.
    if (loading == loading_) return;
    loading_ = loading;
    if (loading_) {
        body_->setCurrentWidget(skeleton_);
    } else {
        // The rows are built before their page is shown, so the previous column does not flash up.
        // The signal comes last, when the page already matches the flag.
        rebuildRows();
        body_->setCurrentWidget(refresh_);
    }
    emit loadingChanged(loading_);
}

void HomeScreen::rebuildRows() {
    auto* rows = new QWidget();
    rows->setObjectName(QStringLiteral("homeRows"));
    auto* column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 8, 0, 24);
    column->setSpacing(16);
    buildRows(column);
    // A short column still fills the view, so a pull always starts at its top.
    column->addStretch(1);
    scroll_->setWidget(rows);  // deletes the previous column
    // refreshRows() looks for its widgets under rows_, so this must name the new column.
    rows_ = rows;
}

void HomeScreen::refreshRows() {
    // Before the first load has ended there is no column to update.
    if (!rows_) return;
    MoviesProvider& movies = app_.holder<MoviesProvider>();
    // Prices are for viewers without premium. The same test is made in buildRows(), and the two
    // must agree, or a row would change its look at the next holder update.
    const bool showPrices = !AccessRule::isPremium(app_.holder<UserProvider>().currentUser());
    // Rows are found by their type, so the column may hold just one of each; a type that is absent
    // is skipped.
    if (auto* row = rows_->findChild<TrendingCarouselWidget*>()) {
        row->setMovies(movies.findTrending());
        row->setShowPrices(showPrices);
    }
    if (auto* row = rows_->findChild<NewReleasesWidget*>()) {
        row->setMovies(movies.findNewReleases());
        row->setShowPrices(showPrices);
    }
    if (auto* row = rows_->findChild<ContinueWatchingWidget*>())
        row->setViews(app_.holder<UserMediaViewsProvider>().continueWatchingViews());
    if (auto* row = rows_->findChild<PopularCollectionsWidget*>()) {
        row->setCollections(app_.holder<CollectionsProvider>().findPopular());
        row->setShowPrices(showPrices);
    }
}

// Adds the rows in the order they appear on screen. Each one takes its contents from the holders
// now; a row that should follow later changes also needs a branch in refreshRows().
void HomeScreen::buildRows(QVBoxLayout* column) {
    MoviesProvider& movies = app_.holder<MoviesProvider>();
    CollectionsProvider& collections = app_.holder<CollectionsProvider>();
    const bool showPrices = !AccessRule::isPremium(app_.holder<UserProvider>().currentUser());
    const auto onMovie = [this](const Movie& movie) { handleMovieTap(movie); };

    auto* trending = new TrendingCarouselWidget(
        movies.findTrending(), onMovie, [this] { handleSeeAllTap(QStringLiteral("trending")); });
    trending->setObjectName(QStringLiteral("trendingRow"));
    trending->setShowPrices(showPrices);
    column->addWidget(trending);
    column->addWidget(new PremiumPromotionBanner());
    // With no views it has already hidden itself, and it keeps its place in the layout, so
    // setViews() can bring it back in the same spot.
    auto* resume = new ContinueWatchingWidget(
        app_.holder<UserMediaViewsProvider>().continueWatchingViews(),
        [this](const MediaViewModel& row) { handleContinueWatchingTap(row); });
    resume->setObjectName(QStringLiteral("continueWatchingRow"));
    column->addWidget(resume);
    auto* fresh = new NewReleasesWidget(movies.findNewReleases(), onMovie,
                                        [this] { handleSeeAllTap(QStringLiteral("new")); });
    fresh->setObjectName(QStringLiteral("newReleasesRow"));
    fresh->setShowPrices(showPrices);
    column->addWidget(fresh);
    auto* popular = new PopularCollectionsWidget(
        collections.findPopular(),
        [this](const Collection& collection) { handleCollectionTap(collection); },
        [this] { handleSeeAllTap(QStringLiteral("collections")); });
    popular->setObjectName(QStringLiteral("popularCollectionsRow"));
    popular->setShowPrices(showPrices);
    column->addWidget(popular);
}

// Loads everything the rows need and then ends the loading state. Any await may outlast the screen
// or the app scope, so both are held through guarded pointers, and members are used again only
// after self has been checked. Without a user the sync and the loads are skipped, and the rows
// show what the holders already have.
QCoro::Task<> HomeScreen::loadInitialData() {
    QPointer<HomeScreen> self(this);
    // Read once, without listening; the holders live as long as the scope.
    QPointer<MoviesProvider> movies(&app_.holder<MoviesProvider>());
    QPointer<SeriesProvider> series(&app_.holder<SeriesProvider>());
    QPointer<CollectionsProvider> collections(&app_.holder<CollectionsProvider>());
    QPointer<UserMediaMetadataProvider> metadata(&app_.holder<UserMediaMetadataProvider>());
    QPointer<UserPurchasesProvider> purchases(&app_.holder<UserPurchasesProvider>());
    // A copy taken before the first await, so the whole load works for one user even if the
    // current user changes meanwhile.
    const std::optional<Users> user = app_.holder<UserProvider>().currentUser();

    setLoading(true);
    kv::log(QStringLiteral("🎬 Starting to load initial content..."));
    if (user) {
        try {
            // The sync comes before the cache reads further down, so the holders read the cache
            // after it has finished.
            co_await app_.sync().performLibrarySync(app_.holder<AppMetadataProvider>());
            if (!self) co_return;
            if (!metadata || !purchases || !movies || !series || !collections)
                throw std::runtime_error("the app scope was closed");

            co_await metadata->init(user->uid);
            if (!self || !metadata) co_return;
            kv::log(QStringLiteral("🗂️ User metadata loaded: %1 items")
                        .arg(metadata->allMetadata().size()));

            co_await purchases->init(user->uid);
            if (!self || !purchases) co_return;
            kv::log(QStringLiteral("🗂️ User purchases loaded: %1 items")
                        .arg(purchases->purchases().size()));

            kv::log(QStringLiteral("🔄 Refreshing providers from cache..."));
            std::vector<QCoro::Task<>> loads;
            loads.push_back(movies->loadFromCache());
            loads.push_back(series->loadFromCache());
            loads.push_back(collections->loadFromCache());
            // The three loads were started by the calls above. If one fails, the error arrives
            // here after all of them have ended, and the sign-ahead is skipped.
            co_await awaitAll(std::move(loads));
            if (!self || !metadata) co_return;

            // Takes the first kSignAheadCount records, or all of them when there are fewer.
            const QList<MediaMetadata> resume =
                metadata->continueWatching().mid(0, kSignAheadCount);
            // Detached, so the rows appear without waiting for any signature.
            kv::detach(QStringLiteral("home sign-ahead"), preWarmSignatures(resume));
        } catch (...) {
            // Without a stack to print, the error's own text is what the log gets.
            kv::log(QStringLiteral("❌ Failed to load initial content: ") +
                    kv::describeException(std::current_exception()));
        }
        // A failed load does not return here: it goes on to end the loading state, so the skeleton
        // does not stay up.
        if (!self) co_return;
    }

    kv::log(QStringLiteral("📊 Final content counts → Movies: %1, Series: %2, Collections: %3")
                .arg(movies ? movies->items().size() : 0)
                .arg(series ? series->items().size() : 0)
                .arg(collections ? collections->items().size() : 0));
    setLoading(false);
    kv::log(QStringLiteral("🏁 Finished loading initial content."));
}

// Requests signed URLs ahead of time for the given records, so that they are already under way
// when a title is opened. The list is taken by value because the task is detached and outlives the
// caller's local list.
QCoro::Task<> HomeScreen::preWarmSignatures(QList<MediaMetadata> records) {
    QPointer<HomeScreen> self(this);
    kv::firebase::Authentication* auth = app_.authentication();
    QString token;
    if (auth && auth->currentUser()) {
        try {
            token = co_await auth->getIdToken(false);
        } catch (...) {
            token.clear();  // no token: nothing to sign with
        }
        if (!self) co_return;
    }
    // Covers three cases: no authentication object, no current user, and a token request that
    // failed or returned nothing.
    if (token.isEmpty()) {
        kv::log(QStringLiteral("Sign-ahead skipped: nobody is signed in"));
        co_return;
    }
    // Fetched once in its own try block, so a missing service ends the pass with one log line
    // instead of one per record.
    SignService* signing = nullptr;
    try {
        signing = &app_.signing();
    } catch (...) {
        kv::log(QStringLiteral("Sign-ahead skipped: ") +
                kv::describeException(std::current_exception()));
        co_return;
    }

    for (const MediaMetadata& record : records) {
        // The try block is inside the loop, so one bad record is logged and the next ones are
        // still handled.
        try {
            switch (record.itemType) {
                case MediaItemType::movie:
                    kv::detach(
                        QStringLiteral("sign-ahead of ") + record.id,
                        signing->getSignedUrl(QJsonObject{{QStringLiteral("movieId"), record.id}},
                                              QStringLiteral("movie_") + record.id,
                                              QStringLiteral("/sign/movie"), false, token));
                    break;
                case MediaItemType::episode: {
                    const ParsedMediaId parsed = ParsedMediaId::parse(record.id);
                    // Both ids are needed for the request, so an id that lacks either one is
                    // thrown to the handler below and logged.
                    if (!parsed.firstId || parsed.firstId->isEmpty() || !parsed.secondId ||
                        parsed.secondId->isEmpty())
                        throw std::invalid_argument("the episode id names no series and season");
                    const QString& seriesId = *parsed.firstId;
                    const QString& seasonId = *parsed.secondId;
                    // Only the series and the season are sent, so episodes of one season make the
                    // same request. For series "s1" and season "2" the name is "series_s1_2".
                    // Passing both values to one arg() call fills them in a single pass, so a "%2"
                    // inside the series id would not be replaced.
                    kv::detach(QStringLiteral("sign-ahead of ") + record.id,
                               signing->getSignedUrl(
                                   QJsonObject{{QStringLiteral("seriesId"), seriesId},
                                               {QStringLiteral("seasonId"), seasonId}},
                                   QStringLiteral("series_%1_%2").arg(seriesId, seasonId),
                                   QStringLiteral("/sign/series"), false, token));
                    break;
                }
                // Other item types are passed over without a request.
                default:
                    break;
            }
        } catch (...) {
            kv::log(QStringLiteral("Silent pre-fetch failed for %1: %2")
                        .arg(record.id, kv::describeException(std::current_exception())));
        }
    }
}

QCoro::Task<> HomeScreen::handleRefresh() {
    QPointer<HomeScreen> self(this);
    co_await loadInitialData();
    // The order matters: isMounted() is given this, so self must first show that the screen still
    // exists.
    if (!self || !kv::Mounted::isMounted(this)) co_return;
    if (kv::Messenger* messenger = kv::Messenger::of(this)) {
        kv::SnackBar bar;
        bar.message = QStringLiteral("Content updated successfully!");
        bar.behavior = kv::SnackBarBehavior::floating;
        bar.backgroundColor = QColor(0x2E, 0x7D, 0x32);
        bar.foregroundColor = QColor(Qt::white);
        messenger->showSnackBar(bar, this);
    }
}

// The single way out of this screen. Without a navigator the request is logged and dropped;
// otherwise the navigation is detached, so the tap handlers return at once. The route also serves
// as the label of the detached task.
void HomeScreen::push(const QString& route, const QVariant& argument) {
    kv::Navigator* navigator = kv::Navigator::of(this);
    if (!navigator) {
        kv::log(QStringLiteral("⚠️ Home: no navigator for ") + route);
        return;
    }
    kv::detach(route, navigator->pushNamed(route, argument));
}

void HomeScreen::handleSeeAllTap(const QString& key) {
    // Both movie rows lead to the same screen, with no argument to tell them apart. An unknown key
    // does nothing.
    if (key == QLatin1String("trending") || key == QLatin1String("new")) {
        push(QStringLiteral("/movies-screen"));
    } else if (key == QLatin1String("collections")) {
        push(QStringLiteral("/collections-screen"));
    }
}

void HomeScreen::handleMovieTap(const Movie& movie) {
    push(QStringLiteral("/movie-details-screen"), movie.id);
}

void HomeScreen::handleCollectionTap(const Collection& collection) {
    push(QStringLiteral("/collection-details-screen"), collection.id);
}

void HomeScreen::handleProfileTap() {
    push(QStringLiteral("/profile-screen"));
}

void HomeScreen::handleSearchTap() {
    push(QStringLiteral("/search-screen"));
}

// Builds the player's arguments from a row. The title comes from the first of movie, series and
// collection movie that is set; with none of them there is nothing to name, and the empty result
// makes the tap do nothing.
std::optional<VideoPlayerArgs> HomeScreen::playerArgsFor(const MediaViewModel& row) {
    VideoPlayerArgs args;
    if (row.movie) {
        args.title = row.movie->title;
    } else if (row.series) {
        args.title = row.series->title;
    } else if (row.collectionMovie) {
        args.title = row.collectionMovie->movieName;
    } else {
        return std::nullopt;
    }
    args.mediaId = row.id;
    // An episode is described by its numbers, such as "Season 2 Episode 5", and this wins over the
    // DJ name of a movie. A row that has neither keeps the default subtitle.
    if (row.itemType == MediaItemType::episode && row.episode) {
        args.subtitle = QStringLiteral("Season %1 Episode %2")
                            .arg(row.episode->seasonNumber)
                            .arg(row.episode->episodeNumber);
    } else if (row.movie) {
        args.subtitle = row.movie->djName;
    }
    // Playback resumes from the row's last position.
    args.startPositionMs = row.lastPosition;
    args.itemType = row.itemType;
    return args;
}

void HomeScreen::handleContinueWatchingTap(const MediaViewModel& row) {
    // The arguments are wrapped in a QVariant, the one type push() accepts for any route.
    if (const auto args = playerArgsFor(row))
        push(QStringLiteral("/video-player-screen"), QVariant::fromValue(*args));
}
