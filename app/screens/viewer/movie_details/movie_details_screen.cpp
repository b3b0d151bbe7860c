/*
 * Supplies the movie-specific parts of the shared details screen. lookUp() stores the movie that
 * content(), related() and the play flow then work from, so until it succeeds they yield empty
 * results or do nothing. Pressing the button goes to the purchase flow without access; with access
 * it signs the video first and opens the player afterwards. That flow suspends, so it checks after
 * each wait that the screen still exists and is mounted.
 */
#include "app/screens/viewer/movie_details/movie_details_screen.h"

#include "app/constants/image_stores.h"
#include "app/models/enum_parser.h"
#include "app/models/ui/video_player_args.h"
#include "app/providers/posters/movies_provider.h"
#include "app/providers/user/user_media_metadata_provider.h"
#include "app/services/sign_service.h"
#include "app/utils/number_formatter.h"
#include "app/widgets/details/details_toast.h"
#include "app/widgets/posters/poster_labels.h"
#include "platform/async/async.h"
#include "platform/firebase/auth/authentication.h"
#include "platform/log/log.h"
#include "toolkit/ui/navigation/mounted.h"

namespace {
const QColor kHeart(0xFFE53935);

// Both values go into one arg() call, so a percent sign inside the duration is not taken for the
// rating's placeholder.
RelatedItem cardOf(const Movie& m) {
    return DetailsScreen::relatedCard(
        m, m.posterUrl, QStringLiteral("schedule"), m.duration,
        QStringLiteral("🕓 %1 • ⭐ %2").arg(m.duration, PosterLabels::rating(m.rating)));
}
}  // namespace

// The text share is written 6.0 / 8 to get 0.75; the integer division 6 / 8 would give 0.
MovieDetailsScreen::MovieDetailsScreen(QWidget* parent)
    : DetailsScreen(
          Kind{
              .route = QStringLiteral("/movie-details-screen"),
              .fallbackRoute = QStringLiteral("/movies-screen"),
              .itemType = MediaItemType::movie,
              .store = &ImageStores::moviesCacheManager,
              .sheetStore = &ImageStores::moviesCacheManager,
              .page = {.wideHeaderShare = 0.9, .wideTextShare = 6.0 / 8},
          },
          parent) {
    setObjectName(QStringLiteral("movieDetailsScreen"));
}

MovieDetailsScreen::~MovieDetailsScreen() = default;

// A failed lookup also clears movie_, so no content of an earlier movie remains.
std::optional<DetailsTitle> MovieDetailsScreen::lookUp(const QString& id) {
    movie_ = app_.holder<MoviesProvider>().getMovieById(id);
    if (!movie_) return std::nullopt;
    return DetailsTitle{*movie_, movie_->djName, movie_->posterUrl};
}

QList<RelatedItem> MovieDetailsScreen::related() const {
    QList<RelatedItem> items;
    if (!movie_) return items;
    for (const Movie& m : app_.holder<MoviesProvider>().getSimilarMovies(*movie_))
        items.append(cardOf(m));
    return items;
}

// Looks the id up without touching movie_, so the movie on screen stays the same.
std::optional<RelatedItem> MovieDetailsScreen::relatedById(const QString& id) const {
    const std::optional<Movie> movie = app_.holder<MoviesProvider>().getMovieById(id);
    return movie ? std::optional(cardOf(*movie)) : std::nullopt;
}

// play() cannot be awaited by its caller, so the coroutine is started detached.
void MovieDetailsScreen::play() {
    kv::detach(QStringLiteral("movie play"), handleButtonPressed());
}

DetailsContent MovieDetailsScreen::content() const {
    if (!movie_) return {};
    const Movie& m = *movie_;
    DetailsContent c =
        commonContent({QStringLiteral("schedule"), m.duration},
                      {QStringLiteral("favorite"), NumberFormatter::format(m.likes), kHeart});
    c.metaTag = QString(enumName(m.quality)).toUpper();
    c.infoRows.append({QStringLiteral("Duration"), m.duration});
    c.infoRows.append({QStringLiteral("Download Size"), m.fileSize});
    return c;
}

QCoro::Task<> MovieDetailsScreen::handleButtonPressed() {
    if (!movie_) co_return;
    if (!canPlay_) {
        handlePurchasePressed();
        co_return;
    }
    // Must come before the first suspension: a second press during signing finds the gate taken
    // and returns.
    if (!playGate_.begin()) co_return;
    QPointer<MovieDetailsScreen> self(this);
    kv::Mounted mounted(this);
    // A copy, because lookUp() may replace movie_ while this coroutine is suspended.
    const Movie movie = *movie_;
    processing_ = true;
    refresh();
    bool pushed = false;
    try {
        const qint64 position = savedPosition(movie.id);
        QString token;
        kv::firebase::Authentication* auth = app_.authentication();
        // Without a signed-in user the token stays empty and signing goes ahead with it. The false
        // asks for the current token without forcing a refresh.
        if (auth && auth->currentUser()) {
            token = co_await auth->getIdToken(false);
            if (!self || !mounted) co_return;
        }
        // Only the cache is wanted: the player's own signing call is then answered from it.
        co_await app_.signing().signMovie(movie.id, token);
        if (!self || !mounted) co_return;
        kv::log(QStringLiteral("signed: ") + movie.id);
        VideoPlayerArgs args;
        args.mediaId = movie.id;
        args.title = movie.title;
        args.subtitle = movie.djName;
        args.startPositionMs = position;
        args.itemType = MediaItemType::movie;
        openPlayer(args);
        pushed = true;
    } catch (...) {
        // A failure is only logged here; pushed stays false, which leads to the toast below.
        kv::log(QStringLiteral("Pre-warm error: ") +
                kv::describeException(std::current_exception()));
    }
    if (!self) co_return;
    // Only a failed attempt ends the gate here, so the user can press again. After a successful
    // push this function leaves it held.
    if (!pushed) {
        playGate_.end();
        if (mounted) DetailsToast::show(this, QStringLiteral("Error preparing video player"));
    }
    processing_ = false;
    if (mounted) refresh();
}
