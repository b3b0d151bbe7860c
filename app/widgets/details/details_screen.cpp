/*
 * Turns a route argument into a filled details page and keeps that page current. The first show
 * event takes the id, and refresh() then looks the title up, works out access and marks, and
 * switches the stack between the progress ring and the responsive layout. The press handlers work
 * from the snapshot refresh() leaves in title_, canPlay_ and downloaded_, so they act on what was
 * last looked up. Handlers that change a mark call refresh() themselves; those that push a route
 * rely on the route's becameTop signal to do it on return.
 */
#include "app/widgets/details/details_screen.h"

#include <QStackedLayout>
#include <QVBoxLayout>

#include "app/core/layout/responsive_layout.h"
#include "app/models/ui/purchase_item_summary.h"
#include "app/models/ui/video_player_args.h"
#include "app/providers/user/access_rule.h"
#include "app/providers/user/user_media_metadata_provider.h"
#include "app/providers/user/user_provider.h"
#include "app/providers/user/user_purchases_provider.h"
#include "app/utils/number_formatter.h"
#include "app/utils/share_helper.h"
#include "app/utils/string_casing.h"
#include "app/widgets/details/details_toast.h"
#include "app/widgets/details/quick_actions_sheet.h"
#include "app/widgets/posters/poster_labels.h"
#include "platform/async/async.h"
#include "platform/log/log.h"
#include "toolkit/ui/controls/progress_ring.h"
#include "toolkit/ui/navigation/navigator.h"
#include "toolkit/ui/navigation/route.h"

namespace {
const QColor kStar(0xFFFFC107);
const QColor kHeart(0xFFE53935);
}  // namespace

// No title is read here: lookUp(), content() and related() are pure virtual and their overrides do
// not exist until the derived constructor runs. The Kind passed in must have both store and
// sheetStore set, because they are called later without a null check.
DetailsScreen::DetailsScreen(Kind kind, QWidget* parent)
    : QWidget(parent), app_(ScreenContext::current()), kind_(std::move(kind)), exit_(this) {
    stack_ = new QStackedLayout(this);
    loading_ = new QWidget(this);
    loading_->setObjectName(QStringLiteral("detailsLoading"));
    auto* centre = new QVBoxLayout(loading_);
    centre->addWidget(new kv::ProgressRing(kv::ProgressRingStyle(), loading_), 0, Qt::AlignCenter);
    stack_->addWidget(loading_);
    // The builders run inside the layout, after the derived screen has been constructed.
    layout_ =
        new ResponsiveLayout(ResponsiveLayout::Layouts{
                                 .mobile = [this] { return makePage(DetailsPage::Form::narrow); },
                                 .tablet = [this] { return makePage(DetailsPage::Form::narrow); },
                                 .desktop = [this] { return makePage(DetailsPage::Form::wide); },
                                 .tv = [this] { return makePage(DetailsPage::Form::wide); },
                             },
                             this);
    stack_->addWidget(layout_);
    stack_->setCurrentWidget(loading_);
    // A user change can arrive before the first show event; refresh() then returns at once because
    // hasArgument_ is still false.
    app_.listen<UserProvider>(this, [this] { refresh(); });
}

DetailsScreen::~DetailsScreen() = default;

void DetailsScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Qt sends a show event each time the widget is shown again. hasArgument_ keeps the id from
    // being read twice and the signal from being connected twice; exit_.done() covers the path
    // below, where the screen has left and hasArgument_ stays false.
    if (hasArgument_ || exit_.done()) return;
    kv::Route* route = kv::Route::of(this);
    const auto id = route ? route->settings().argumentAs<QString>() : std::nullopt;
    if (!id) {
        exit_.replaceWith(kind_.fallbackRoute);
        return;
    }
    // Both members are set before anything can call refresh(), which tests hasArgument_ and then
    // dereferences id_ unchecked.
    hasArgument_ = true;
    id_ = *id;
    // The route cannot be null here, since the id came from it. Passing this as context drops the
    // connection when the screen is destroyed.
    connect(route, &kv::Route::becameTop, this, [this] {
        // Whatever a flow pushed has closed: a press right after counts again.
        playGate_.end();
        buyGate_.end();
        refresh();
    });
    // Runs before the first refresh, so state a derived screen sets up in started() is in place
    // when lookUp() and content() are first called.
    started();
    refresh();
}

bool DetailsScreen::showsLoading() const {
    return stack_->currentWidget() == loading_;
}

DetailsPage* DetailsScreen::page() const {
    return showsLoading() ? nullptr : qobject_cast<DetailsPage*>(layout_->current());
}

// Replaces the whole snapshot from the providers. When the title is gone, title_ becomes empty, so
// the handlers that test it ignore further presses while the screen leaves.
void DetailsScreen::refresh() {
    if (!hasArgument_) return;
    title_ = lookUp(*id_);
    if (!title_) {
        stack_->setCurrentWidget(loading_);
        exit_.leave();
        return;
    }
    const BasePosterModel& poster = title_->poster;
    const UserMediaMetadataProvider& metadata = app_.holder<UserMediaMetadataProvider>();
    // Worked out before canPlay_, which takes it as input; commonContent() later uses the same
    // value to decide on the price row.
    isPremium_ = AccessRule::isPremium(app_.holder<UserProvider>().currentUser());
    // A collection's one purchase is looked up under the collection's own id.
    canPlay_ = AccessRule::canPlay(app_.holder<UserPurchasesProvider>(),
                                   {poster.id, poster.price, poster.status}, isPremium_);
    inWatchlist_ = metadata.isInWatchlist(*id_);
    downloaded_ = metadata.isInDownloads(*id_);
    // Sized before it shows, so that its first layout is chosen for the real width.
    layout_->setGeometry(contentsRect());
    stack_->setCurrentWidget(layout_);
    // A page built during the switch was already filled by makePage(); this call matters for one
    // that existed before and still shows the previous snapshot.
    if (auto* shown = qobject_cast<DetailsPage*>(layout_->current())) fill(*shown);
}

std::unique_ptr<DetailsPage> DetailsScreen::makePage(DetailsPage::Form form) {
    DetailsActions actions;
    actions.back = [this] {
        if (kv::Navigator* navigator = kv::Navigator::of(this)) navigator->pop();
    };
    actions.play = [this] { play(); };
    actions.watchlist = [this] { toggleWatchlist(); };
    actions.share = [this] {
        if (title_)
            kv::detach(QStringLiteral("share"), ShareHelper::showShareSheet(this, title_->poster));
    };
    actions.download = [this] { handleDownloadPressed(); };
    actions.openRelated = [this](const RelatedItem& item) { handleRelatedContentTap(item.id); };
    actions.relatedQuickActions = [this](const RelatedItem& item) {
        kv::detach(QStringLiteral("quick actions"), showQuickActions(item.id));
    };
    // The options are copied, so setting the form and store for one page leaves kind_ unchanged
    // for the next.
    DetailsPage::Options options = kind_.page;
    options.form = form;
    options.store = &kind_.store();
    auto page = std::make_unique<DetailsPage>(options, std::move(actions));
    // The layout may ask for a page at a later time, for example after a resize, so a new page
    // takes the current snapshot instead of waiting for the next refresh.
    if (title_) fill(*page);
    return page;
}

void DetailsScreen::fill(DetailsPage& page) {
    page.setContent(content());
    if (!page.section()) page.setSection(section());
    // Read again after setSection(), because the default section() returns null and there is then
    // nothing to update.
    if (QWidget* own = page.section()) updateSection(*own);
    page.setRelated(related());
}

DetailsContent DetailsScreen::commonContent(const DetailsFact& second,
                                            const DetailsFact& lastMeta) const {
    DetailsContent c;
    if (!title_) return c;
    const BasePosterModel& t = title_->poster;
    c.title = toTitleCase(t.title);
    c.djLine = toTitleCase(title_->djLine);
    c.imagePath = title_->imagePath;
    c.facts = {
        {QStringLiteral("star"), PosterLabels::rating(t.rating), kStar},
        second,
        {QStringLiteral("visibility"), NumberFormatter::format(t.views) + QStringLiteral(" views")},
        {QStringLiteral("favorite"), NumberFormatter::format(t.likes) + QStringLiteral(" likes"),
         kHeart},
    };
    if (t.rating > 0)
        c.metaFacts.append({QStringLiteral("star"), QString::number(t.rating, 'f', 1), kStar});
    c.metaFacts.append({QStringLiteral("visibility"), NumberFormatter::format(t.views)});
    c.metaFacts.append(lastMeta);
    c.genres = t.genres;
    c.canPlay = canPlay_;
    c.inWatchlist = inWatchlist_;
    c.downloaded = downloaded_;
    c.downloadBusy = busy();
    c.infoRows = InfoRows::common(t.quality, t.contentRating, t.price, isPremium_);
    return c;
}

RelatedItem DetailsScreen::relatedCard(const BasePosterModel& poster, QString imagePath,
                                       QString detailIcon, QString detail, QString sheetLine) {
    return RelatedItem{
        .id = poster.id,
        .title = toTitleCase(poster.title),
        .imagePath = std::move(imagePath),
        .price = poster.price,
        .status = poster.status,
        .rating = poster.rating,
        .detailIcon = std::move(detailIcon),
        .detail = std::move(detail),
        .sheetLine = std::move(sheetLine),
    };
}

void DetailsScreen::push(const QString& route, const QVariant& argument) {
    kv::Navigator* navigator = kv::Navigator::of(this);
    if (!navigator) {
        kv::log(QStringLiteral("⚠️ Details: no navigator for ") + route);
        return;
    }
    kv::detach(route, navigator->pushNamed(route, argument));
}

// A missing record and a record stopped at 0 give the same answer, so callers cannot tell them
// apart.
qint64 DetailsScreen::savedPosition(const QString& mediaId) const {
    const std::optional<MediaMetadata> record =
        app_.holder<UserMediaMetadataProvider>().getById(mediaId);
    return record ? record->lastPosition : 0;
}

// The variant holds its own copy of args, so the caller's object need not outlive the call.
void DetailsScreen::openPlayer(const VideoPlayerArgs& args) {
    playGate_.pushHeld(this, QStringLiteral("/video-player-screen"), QVariant::fromValue(args));
}

void DetailsScreen::handlePurchasePressed() {
    if (!title_ || buyGate_.busy()) return;
    PurchaseItemSummary summary;
    summary.itemId = title_->poster.id;
    summary.itemType = kind_.itemType;
    summary.itemName = title_->poster.title;
    // The name and image path go out as stored, not in the title case the page shows. The image
    // store goes as a bare pointer, so it has to outlive the payment route.
    summary.imageUrl = title_->imagePath;
    summary.price = title_->poster.price;
    summary.imageCache = &kind_.store();
    summary.isSubscription = false;
    buyGate_.pushHeld(this, QStringLiteral("/payment-screen"), QVariant::fromValue(summary));
}

void DetailsScreen::handleDownloadPressed() {
    if (!title_ || busy()) return;
    // Access is tested before the mark: a title marked while the user was premium gets the
    // purchase message once access has lapsed.
    if (!canPlay_) {
        DetailsToast::show(this, QStringLiteral("Purchase content first to download"));
        return;
    }
    // The call below is a toggle, so without this return a second press would take the mark off
    // again.
    if (downloaded_) {
        DetailsToast::show(this, QStringLiteral("Content already downloaded"));
        return;
    }
    // The mark reaches memory at once; the box and Firestore writes follow on their own.
    kv::detach(
        QStringLiteral("download mark"),
        app_.holder<UserMediaMetadataProvider>().toggleDownload(title_->poster.id, kind_.itemType));
    refresh();
    DetailsToast::show(this, QStringLiteral("Download completed!"));
}

void DetailsScreen::toggleWatchlist() {
    if (!title_) return;
    kv::detach(QStringLiteral("watchlist"),
               app_.holder<UserMediaMetadataProvider>().toggleWatchlist(title_->poster.id,
                                                                        kind_.itemType));
    // The toggle task is detached, not awaited, so this shows the new mark only because the
    // provider changes its memory before the task first suspends.
    refresh();
}

void DetailsScreen::toggleRelatedWatchlist(const QString& relatedId) {
    const std::optional<RelatedItem> other = relatedById(relatedId);
    if (!other) return;
    UserMediaMetadataProvider& metadata = app_.holder<UserMediaMetadataProvider>();
    kv::detach(QStringLiteral("watchlist"), metadata.toggleWatchlist(relatedId, kind_.itemType));
    // The state is read after the toggle, so the message tells the result: a title not listed
    // before now reads true and gives "Added".
    DetailsToast::show(
        this, DetailsToast::watchlistMessage(metadata.isInWatchlist(relatedId), other->title));
    refresh();
}

void DetailsScreen::handleRelatedContentTap(const QString& relatedId) {
    push(kind_.route, relatedId);
}

// Asks the providers afresh instead of using canPlay_, which belongs to the title shown and not to
// the related one.
bool DetailsScreen::quickSheetCanPlay(const RelatedItem& related) const {
    return AccessRule::quickSheetCanPlay(
        app_.holder<UserPurchasesProvider>(), {related.id, related.price, related.status},
        AccessRule::isPremium(app_.holder<UserProvider>().currentUser()));
}

// The id is taken by value because the coroutine frame must keep it while the sheet is open; a
// reference to the card's id could dangle by then.
QCoro::Task<> DetailsScreen::showQuickActions(QString relatedId) {
    const std::optional<RelatedItem> other = relatedById(relatedId);
    if (!other) co_return;
    QPointer<DetailsScreen> self(this);
    QuickActionsInfo info;
    info.title = other->title;
    info.imagePath = other->imagePath;
    info.line = other->sheetLine;
    info.canPlay = quickSheetCanPlay(*other);
    info.inWatchlist = app_.holder<UserMediaMetadataProvider>().isInWatchlist(relatedId);
    info.store = &kind_.sheetStore();
    const QuickAction action = co_await QuickActionsSheet::ask(this, info);
    // The screen may have been destroyed while the sheet was open, so no member is touched after
    // the await until this check. Results other than the two below end the flow without effect.
    if (!self) co_return;
    if (action == QuickAction::open) handleRelatedContentTap(relatedId);
    if (action == QuickAction::watchlist) toggleRelatedWatchlist(relatedId);
}
