/*
 * Shows the uploads of one category at a time and steers that category's holder from a shared
 * search field, filter button and refresh button. The tab index picks the category, and withHolder
 * turns it into the matching provider for reading cards, filters and figures or for writing search
 * text and filters. Changes come back through the provider listeners, which call rebuild to fill
 * the current body again. While a load runs, the stack shows a spinner and the body is left alone
 * until setLoading(false) rebuilds it. The coroutines keep a QPointer to the screen and check it
 * after waiting, since the screen may be gone by then.
 */
#include "app/screens/admin/upload/upload_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <exception>
#include <vector>

#include "app/core/layout/dimens.h"
#include "app/core/layout/responsive_layout.h"
#include "app/models/context/load_context.h"
#include "app/providers/posters/collections_provider.h"
#include "app/providers/posters/movies_provider.h"
#include "app/providers/posters/series_provider.h"
#include "app/providers/user/user_provider.h"
#include "app/screens/admin/upload/upload_action_sheet_widget.h"
#include "app/screens/admin/upload/upload_body.h"
#include "app/screens/admin/upload/upload_figures.h"
#include "app/screens/admin/upload/upload_filter_button.h"
#include "app/screens/admin/upload/upload_filter_widget.h"
#include "app/screens/admin/upload/upload_tab_bar.h"
#include "platform/async/async.h"
#include "platform/log/log.h"
#include "toolkit/ui/controls/button.h"
#include "toolkit/ui/controls/progress_ring.h"
#include "toolkit/ui/controls/text_field.h"
#include "toolkit/ui/messenger/messenger.h"
#include "toolkit/ui/navigation/mounted.h"
#include "toolkit/ui/navigation/navigator.h"
#include "toolkit/ui/navigation/post_frame.h"
#include "toolkit/ui/overlays/bottom_sheet_route.h"
#include "toolkit/ui/theme/icons.h"
#include "toolkit/ui/theme/style_sheet.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace {

// The order here is the order of the tabs: the constructor adds them from this array and
// activeCategory indexes it with the tab number, so the two cannot drift apart.
constexpr PosterCategory kCategories[] = {PosterCategory::movies, PosterCategory::series,
                                          PosterCategory::collections};
constexpr int kBarHeight = 64;
// The bar's 8 pixel margins leave 48 of its 64 pixels to the row, enough for this field and the
// equally high filter button.
constexpr int kSearchHeight = 45;
constexpr int kWideSearchWidth = 300;
constexpr int kFabMargin = 16;
constexpr int kFabHeight = 48;

// Runs `visit` with the holder of `category`.
template <typename Visit>
decltype(auto) withHolder(ScreenContext& app, PosterCategory category, Visit&& visit) {
    // The visitor is compiled for all three holder types, which is why callers pass generic
    // lambdas, and it must return the same type for each. Movies leaves the switch for the final
    // return, so that every path returns a value.
    switch (category) {
        case PosterCategory::series:
            return visit(app.holder<SeriesProvider>());
        case PosterCategory::collections:
            return visit(app.holder<CollectionsProvider>());
        case PosterCategory::movies:
            break;
    }
    return visit(app.holder<MoviesProvider>());
}

// The dashboard's waits for callers that may outlive it: the task holds only a guard.
QCoro::Task<> refreshVia(QPointer<UploadScreen> self) {
    // This check covers the start; handleRefresh guards itself after its own wait. The pointer is
    // passed by value so that it lives in the coroutine's frame.
    if (self) co_await self->handleRefresh();
}

QCoro::Task<> loadVia(QPointer<UploadScreen> self) {
    // The outcome can be dropped because loadInitialData has already told the user about a failure
    // or a missing login.
    if (self) (void)co_await self->loadInitialData();
}

}  // namespace

// Widgets are created first, then the provider listeners, and applyWidth and rebuild come last
// because they use the title, the search field, the buttons and the body.
UploadScreen::UploadScreen(QWidget* parent) : QWidget(parent), app_(ScreenContext::current()) {
    setObjectName(QStringLiteral("UploadScreen"));
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // App bar: the title or (narrow) the search field, then the search field (wide), the
    // filter and refresh buttons.
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("uploadAppBar"));
    bar->setFixedHeight(kBarHeight);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 8, 8, 8);
    row->setSpacing(8);
    title_ = new QLabel(QStringLiteral("My Uploads"), bar);
    title_->setObjectName(QStringLiteral("uploadTitle"));
    kv::applyTextStyle(title_, kv::TextRole::titleLarge);
    QFont semiBold = title_->font();
    semiBold.setWeight(QFont::DemiBold);
    title_->setFont(semiBold);
    row->addWidget(title_, 1);

    kv::TextFieldStyle searchStyle;
    searchStyle.padding = QMargins(12, 0, 8, 0);
    searchStyle.radius = 12;
    searchStyle.text = kv::TextRole::bodyMedium;
    search_ = new kv::TextField(searchStyle, bar);
    search_->setObjectName(QStringLiteral("uploadSearch"));
    search_->setLeadingIcon(QStringLiteral("search"));
    search_->setFixedHeight(kSearchHeight);
    clear_ = new QToolButton();
    clear_->setObjectName(QStringLiteral("searchClear"));
    clear_->setAutoRaise(true);
    clear_->setCursor(Qt::PointingHandCursor);
    clear_->setIcon(kv::makeIcon(QStringLiteral("clear"),
                                 kv::currentTheme().color(kv::ColorRole::onSurfaceVariant), 18));
    search_->setTrailingWidget(clear_);
    clear_->setVisible(false);  // shown only while the field holds text
    connect(search_, &kv::TextField::textEdited, this, [this](const QString& text) {
        onSearch(text);
        clear_->setVisible(!text.isEmpty());
    });
    // The text is replaced from code here, so the search and the button's visibility are updated
    // by hand rather than left to the edit handler above.
    connect(clear_, &QToolButton::clicked, this, [this] {
        search_->setText(QString());
        onSearch(QString());
        clear_->setVisible(false);
    });
    row->addWidget(search_);

    filterButton_ = new UploadFilterButton(bar);
    connect(filterButton_, &QAbstractButton::clicked, this, [this] { showFilterBottomSheet(); });
    row->addWidget(filterButton_);

    refreshButton_ = new QToolButton(bar);
    refreshButton_->setObjectName(QStringLiteral("uploadRefresh"));
    refreshButton_->setToolTip(QStringLiteral("Refresh"));
    refreshButton_->setAutoRaise(true);
    refreshButton_->setCursor(Qt::PointingHandCursor);
    refreshButton_->setFixedSize(40, 40);
    refreshButton_->setIconSize(QSize(24, 24));
    refreshButton_->setIcon(kv::makeIcon(QStringLiteral("refresh"),
                                         kv::currentTheme().color(kv::ColorRole::onSurface), 24));
    // The task is detached because a click handler cannot wait for it.
    connect(refreshButton_, &QToolButton::clicked, this,
            [this] { kv::detach(QStringLiteral("upload refresh"), handleRefresh()); });
    row->addWidget(refreshButton_);
    kv::ProgressRingStyle ringStyle;
    ringStyle.diameter = 20;
    ringStyle.strokeWidth = 2;
    // The ring is a child of the button and lies over its icon: (40 - 20) / 2 gives the 10 pixel
    // offset that centres it. setRefreshing shows either the icon or the ring.
    refreshRing_ = new kv::ProgressRing(ringStyle, refreshButton_);
    refreshRing_->setGeometry(10, 10, 20, 20);
    refreshRing_->setVisible(false);
    column->addWidget(bar);

    tabs_ = new UploadTabBar(this);
    tabs_->setObjectName(QStringLiteral("uploadTabs"));
    for (PosterCategory category : kCategories)
        tabs_->addTab(UploadFigures::categoryLabel(category));
    // Connected after the tabs are added, because QTabBar already reports a current tab when the
    // first one goes in.
    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) { onTabChanged(index); });
    column->addWidget(tabs_);

    body_ = new QStackedWidget(this);
    loadingView_ = new QWidget(body_);
    loadingView_->setObjectName(QStringLiteral("uploadLoading"));
    auto* loadingColumn = new QVBoxLayout(loadingView_);
    loadingColumn->addStretch(1);
    auto* spinner = new kv::ProgressRing(kv::ProgressRingStyle(), loadingView_);
    spinner->setValue(std::nullopt);
    loadingColumn->addWidget(spinner, 0, Qt::AlignHCenter);
    auto* loadingText = new QLabel(QStringLiteral("Loading uploads..."), loadingView_);
    loadingText->setAlignment(Qt::AlignCenter);
    kv::applyTextStyle(loadingText, kv::TextRole::bodyMedium);
    loadingColumn->addSpacing(16);
    loadingColumn->addWidget(loadingText);
    loadingColumn->addStretch(1);
    body_->addWidget(loadingView_);
    // One builder per width class. All three lead to makeBody, so the bodies differ in their form
    // but share callbacks and data.
    layouts_ = new ResponsiveLayout(
        ResponsiveLayout::Layouts{
            .mobile = [this] { return makeBody(int(UploadBody::Form::small)); },
            .tablet = [this] { return makeBody(int(UploadBody::Form::medium)); },
            .desktop = [this] { return makeBody(int(UploadBody::Form::large)); },
        },
        body_);
    body_->addWidget(layouts_);
    body_->setCurrentWidget(loadingView_);
    column->addWidget(body_, 1);

    fab_ = new kv::Button(QStringLiteral("Upload"), kv::ButtonVariant::filled, this);
    fab_->setObjectName(QStringLiteral("uploadFab"));
    fab_->setToolTip(QStringLiteral("Upload new content"));
    fab_->setIcon(kv::makeIcon(QStringLiteral("add"), Qt::white, 20));
    fab_->setCursor(Qt::PointingHandCursor);
    connect(fab_, &QPushButton::clicked, this, [this] { showUploadActionSheet(); });
    // The animated value is a scale from 0 to 1. Each step calls placeFab, which applies it to the
    // resting rectangle that applyWidth has worked out.
    fabAnimation_ = new QVariantAnimation(this);
    fabAnimation_->setDuration(300);
    fabAnimation_->setEasingCurve(QEasingCurve::InOutCubic);
    fabAnimation_->setStartValue(0.0);
    fabAnimation_->setEndValue(1.0);
    connect(fabAnimation_, &QVariantAnimation::valueChanged, this, [this] { placeFab(); });
    fab_->setVisible(false);

    // Notices that arrive during a load are skipped, as setLoading(false) rebuilds once at the
    // end. Otherwise a notice from any of the three holders rebuilds, even if its tab is not the
    // one shown.
    const auto rebuildShown = [this] {
        if (!loading_) rebuild();
    };
    app_.listen<MoviesProvider>(this, rebuildShown);
    app_.listen<SeriesProvider>(this, rebuildShown);
    app_.listen<CollectionsProvider>(this, rebuildShown);

    applyWidth();
    rebuild();
    // Starting the load here would be too early: without a user it shows a snack bar at once, and
    // that needs a mounted screen.
    kv::addPostFrameCallback(this, [this] {
        // The button scales in while the first load runs.
        fab_->setVisible(true);
        fabAnimation_->start();
        kv::detach(QStringLiteral("upload load"), loadVia(this));
    });
}

// Creates a body for one form, given as an int and cast back below. The callbacks hold a guard
// instead of `this`, so a call that comes after the screen is gone does nothing. The body is
// filled before it is returned, so it does not start out empty.
std::unique_ptr<QWidget> UploadScreen::makeBody(int form) {
    QPointer<UploadScreen> self(this);
    UploadBody::Callbacks callbacks;
    callbacks.refresh = [self] { return refreshVia(self); };
    callbacks.upload = [self] {
        if (self) self->showUploadActionSheet();
    };
    callbacks.action = [self](const UploadCardModel& card, UploadCardAction action) {
        if (!self) return;
        switch (action) {
            case UploadCardAction::edit:
                self->handleEdit(card);
                break;
            case UploadCardAction::publish:
                self->handlePublish(card);
                break;
            case UploadCardAction::preview:
                self->handlePreview(card);
                break;
            case UploadCardAction::remove:
                self->handleDelete(card);
                break;
        }
    };
    auto body = std::make_unique<UploadBody>(UploadBody::Form(form), std::move(callbacks));
    fill(*body);
    return body;
}

UploadBody* UploadScreen::body() const {
    // Gives null when the current layout is no UploadBody or there is none yet, so callers test
    // the result before filling it.
    return qobject_cast<UploadBody*>(layouts_->current());
}

void UploadScreen::setActiveTab(int index) {
    // Going through the tab bar makes a change from code take the same path as a click:
    // currentChanged, then onTabChanged. Choosing the tab already shown emits nothing.
    tabs_->setCurrentIndex(index);
}

PosterCategory UploadScreen::activeCategory() const {
    // Needs no range check, because onTabChanged refuses an index outside the array before storing
    // it.
    return kCategories[tab_];
}

QList<UploadCardModel> UploadScreen::activeCards() const {
    // The lambda returns by value, so the caller gets its own list even if the holder hands out a
    // reference.
    return withHolder(app_, activeCategory(), [](auto& holder) { return holder.uploadCards(); });
}

// Computed afresh from the holder's items on each call. The cards come from uploadCards() instead,
// so a change to one of the two lists does not by itself change the other figure.
QVariantMap UploadScreen::calculateRealStats() const {
    const PosterCategory category = activeCategory();
    return withHolder(app_, category, [category](auto& holder) {
        return UploadFigures::stats(category, holder.items());
    });
}

FilterMap UploadScreen::activeFilters() const {
    return withHolder(app_, activeCategory(), [](auto& holder) { return holder.filters(); });
}

// Writes to the tab shown at the moment of the call. The filter sheet, which stays open for
// longer, remembers its category instead.
void UploadScreen::setActiveFilters(const FilterMap& filters) {
    withHolder(app_, activeCategory(), [&](auto& holder) { holder.setFilters(filters); });
}

void UploadScreen::onSearch(const QString& text) {
    withHolder(app_, activeCategory(), [&](auto& holder) { holder.setSearchText(text); });
}

void UploadScreen::onTabChanged(int index) {
    // QTabBar reports -1 when it has no current tab; that and any index without a category are
    // ignored, as is the tab already shown.
    if (index < 0 || index >= int(std::size(kCategories)) || index == tab_) return;
    // Must come before onSearch below, which writes to the active tab's holder. After typing "abc"
    // under Movies and moving to Series, it is the Series search that gets emptied; the Movies
    // holder keeps "abc" until its tab is opened again and this same step clears it.
    tab_ = index;
    if (QWidget* focused = focusWidget()) focused->clearFocus();
    // Emptied from code, so no edit reaches the previous tab's holder.
    search_->setText(QString());
    clear_->setVisible(false);
    onSearch(QString());
    // Called directly because the hint, the filter mark and the cards must change with the tab
    // even if the new holder has nothing to announce.
    rebuild();
}

// Name, cards, statistics and column count go to the body in a single call and are all read from
// the active tab, so they cannot come from different tabs.
void UploadScreen::fill(UploadBody& body) {
    const int columns = Dimens::isDesktop(this) ? 3 : Dimens::isTablet(this) ? 2 : 1;
    body.show(UploadFigures::categoryName(activeCategory()), activeCards(), calculateRealStats(),
              columns);
}

// The hint and the filter mark are brought up to date even during a load, since neither needs the
// body. The cards wait until loading_ is false.
void UploadScreen::rebuild() {
    const QString label = UploadFigures::categoryLabel(activeCategory());
    search_->setHint(QStringLiteral("Search ") + label + QStringLiteral("..."));
    filterButton_->setActive(!activeFilters().isEmpty());
    if (!loading_) {
        if (UploadBody* shown = body()) fill(*shown);
    }
}

// Adapts the bar and the upload button to the width. A narrow screen hides the title and lets the
// search field take the free space; a wider one gives the field 300 pixels and the title the rest.
void UploadScreen::applyWidth() {
    const bool narrow = Dimens::isMobile(this);
    title_->setVisible(!narrow);
    auto* row = qobject_cast<QHBoxLayout*>(title_->parentWidget()->layout());
    if (narrow) {
        // setFixedWidth in the other branch sets both the minimum and the maximum, so both are
        // undone here. Otherwise the field would stay 300 pixels wide after the window shrinks.
        search_->setMinimumWidth(0);
        search_->setMaximumWidth(QWIDGETSIZE_MAX);
        row->setStretchFactor(search_, 1);
    } else {
        search_->setFixedWidth(kWideSearchWidth);
        row->setStretchFactor(search_, 0);
    }
    // The label has to be set before the size hint is read, because the longer text needs a wider
    // button.
    fab_->setLabel(narrow ? QStringLiteral("Upload") : QStringLiteral("Upload Content"));
    // For example, a hint of 96 gives a button of 120 by 48. On a screen of 400 by 800 its corner
    // lies at x = 400 - 120 - 16 = 264 and y = 800 - 48 - 16 = 736.
    const QSize full(fab_->sizeHint().width() + 24, kFabHeight);
    fabRect_ = QRect(
        QPoint(width() - full.width() - kFabMargin, height() - full.height() - kFabMargin), full);
    placeFab();
}

void UploadScreen::placeFab() {
    // Outside a running animation the full size applies, so a resize before or after it places the
    // button at its resting rectangle, and one during it keeps the current scale.
    const qreal scale = fabAnimation_->state() == QAbstractAnimation::Running
                            ? fabAnimation_->currentValue().toReal()
                            : 1.0;
    // At scale 0 the size would be empty, so each side is at least 1 pixel. At 0.5 a button of 120
    // by 48 becomes 60 by 24 around the same centre.
    const QSize size(std::max(1, int(fabRect_.width() * scale)),
                     std::max(1, int(fabRect_.height() * scale)));
    QRect rect(QPoint(), size);
    rect.moveCenter(fabRect_.center());
    fab_->setGeometry(rect);
    // The button lies over the body without being in a layout, so it is raised above its siblings.
    fab_->raise();
}

void UploadScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // No layout manages the upload button, so its place has to be worked out again for each new
    // size.
    applyWidth();
    // The grid's columns follow the window's width, which a layout change need not follow.
    if (UploadBody* shown = body(); shown && !loading_) fill(*shown);
}

// Presses that no child has accepted arrive here, so a click on an empty area takes the focus out
// of the search field.
void UploadScreen::mousePressEvent(QMouseEvent* event) {
    if (QWidget* focused = focusWidget()) focused->clearFocus();
    QWidget::mousePressEvent(event);
}

// Returns early when nothing changes, so loadingChanged is emitted for real changes alone. The
// flag is stored before rebuild, which tests it and would otherwise skip the cards. The signal
// comes last, when the page already shows the new state.
void UploadScreen::setLoading(bool loading) {
    if (loading == loading_) return;
    loading_ = loading;
    body_->setCurrentWidget(loading_ ? loadingView_ : static_cast<QWidget*>(layouts_));
    if (!loading_) rebuild();
    emit loadingChanged(loading_);
}

// Disabling the button does not replace the check in handleRefresh: the body's refresh callback
// starts a refresh without going through the button.
void UploadScreen::setRefreshing(bool refreshing) {
    refreshing_ = refreshing;
    refreshButton_->setEnabled(!refreshing);
    refreshButton_->setIcon(
        refreshing ? QIcon()
                   : kv::makeIcon(QStringLiteral("refresh"),
                                  kv::currentTheme().color(kv::ColorRole::onSurface), 24));
    refreshRing_->setVisible(refreshing);
    refreshRing_->setValue(std::nullopt);
}

// Loads the three categories together and reports how it went. Failures of the loads are caught,
// logged and shown here, so callers get an outcome rather than an exception. The first load, a
// refresh and the return from an upload screen all use it.
QCoro::Task<UploadScreen::LoadOutcome> UploadScreen::loadInitialData() {
    QPointer<UploadScreen> self(this);
    if (!app_.holder<UserProvider>().currentUser()) {
        showErrorSnackBar(QStringLiteral("User not authenticated"));
        // Ends the loading state here too, so the page shows its body instead of a spinner with no
        // load behind it.
        setLoading(false);
        co_return LoadOutcome::noUser;
    }
    setLoading(true);
    LoadOutcome outcome = LoadOutcome::loaded;
    try {
        // All three start before any is awaited (tasks are eager); each is awaited even
        // when another failed, so none is left running unobserved.
        const AdminContext context;
        // The context is declared outside the loop and stays alive until the last of the three
        // loads has been awaited.
        std::vector<QCoro::Task<>> loads;
        loads.push_back(app_.holder<MoviesProvider>().loadMovies(context));
        loads.push_back(app_.holder<SeriesProvider>().loadMovies(context));
        loads.push_back(app_.holder<CollectionsProvider>().loadMovies(context));
        // Keeps the first failure and lets the loop go on. If movies and collections both fail,
        // series is still awaited and the movies error is the one logged.
        std::exception_ptr first;
        for (QCoro::Task<>& load : loads) {
            try {
                co_await std::move(load);
            } catch (...) {
                if (!first) first = std::current_exception();
            }
        }
        if (first) std::rethrow_exception(first);
    } catch (...) {
        outcome = LoadOutcome::failed;
        kv::log(QStringLiteral("Error loading uploads: ") +
                kv::describeException(std::current_exception()));
        // Logging works without the screen, but the message needs it, and the screen may have been
        // deleted during a wait.
        if (self) showErrorSnackBar(QStringLiteral("Failed to load uploads. Please try again."));
    }
    // From the first wait on, members may be touched only behind this guard; the holders were all
    // fetched from app_ before it.
    if (!self) co_return outcome;
    setLoading(false);
    co_return outcome;
}

QCoro::Task<> UploadScreen::handleRefresh() {
    // A second call during a refresh finishes at once and does not wait for the first one.
    if (refreshing_) co_return;
    QPointer<UploadScreen> self(this);
    setRefreshing(true);
    const LoadOutcome outcome = co_await loadInitialData();
    if (!self) co_return;
    setRefreshing(false);
    // The other outcomes have already shown their own message, which a success message would
    // wrongly replace.
    if (outcome == LoadOutcome::loaded && kv::Mounted::isMounted(this))
        showSuccessSnackBar(QStringLiteral("Uploads refreshed"));
}

void UploadScreen::showUploadActionSheet() {
    QPointer<UploadScreen> self(this);
    // Makes one callback per upload kind. The route and log line can be kept as bare pointers
    // because string literals live as long as the program; the screen itself is held by a guard.
    const auto option = [self](const char* route, const char* line) {
        return [self, route, line] {
            if (self) self->openUploadRoute(QString::fromLatin1(route), QString::fromLatin1(line));
        };
    };
    kv::BottomSheetOptions options;
    options.maxHeightFactor = 0.9;
    kv::detach(
        QStringLiteral("upload action sheet"),
        kv::showModalBottomSheet(
            this,
            [movie = option("/movie-upload-screen", "Navigate to Movie Upload"),
             series = option("/series-upload-screen", "Navigate to Series Upload"),
             collection = option("/collection-upload-screen", "Navigate to Collection Upload")](
                const kv::RouteSettings&) {
                return std::make_unique<UploadActionSheetWidget>(movie, series, collection);
            },
            options));
}

void UploadScreen::openUploadRoute(const QString& route, const QString& logLine) {
    kv::Navigator* navigator = kv::Navigator::of(this);
    // Without a navigator nothing can be opened, so the route is logged and the function ends
    // before the normal log line.
    if (!navigator) {
        kv::log(QStringLiteral("Upload: no navigator for ") + route);
        return;
    }
    // Over the dashboard's route (the shell's, or the dashboard's own), which stays as it is.
    // A screen that published something pops with a result: the lists are read again.
    kv::detach(route,
               [](QPointer<UploadScreen> self, QCoro::Task<QVariant> pushed) -> QCoro::Task<> {
                   // The lambda takes the guard and the task as parameters, not captures:
                   // parameters are copied or moved into the coroutine's frame, while captures
                   // would vanish with the lambda object. A route closed without a result gives an
                   // invalid QVariant and causes no reload.
                   const QVariant result = co_await std::move(pushed);
                   if (self && result.isValid()) (void)co_await self->loadInitialData();
               }(QPointer<UploadScreen>(this), navigator->pushNamed(route)));
    // Written as soon as the push has been started, not when the upload screen closes.
    kv::log(logLine);
}

// Filters and chip options are snapshots taken before the sheet opens. Changes in the holder while
// it is open do not reach it, and applying replaces the holder's whole map with the sheet's copy.
void UploadScreen::showFilterBottomSheet() {
    QPointer<UploadScreen> self(this);
    const PosterCategory category = activeCategory();
    const FilterMap current = activeFilters();
    const UploadFilterWidget::Options choices = withHolder(app_, category, [](auto& holder) {
        return UploadFilterWidget::sortedOptions(holder.genres(), holder.djArtists());
    });
    kv::BottomSheetOptions options;
    options.heightFactor = 0.7;
    kv::detach(QStringLiteral("upload filter sheet"),
               kv::showModalBottomSheet(
                   this,
                   [self, category, current, choices](const kv::RouteSettings&) {
                       // The sheet applies to the tab it was opened for, even if the tab
                       // changes beneath it.
                       auto apply = [self, category](const FilterMap& filters) {
                           // The holder is reached through the screen's app_, so without the
                           // screen there is nothing to apply to.
                           if (!self) return;
                           withHolder(self->app_, category,
                                      [&](auto& holder) { holder.setFilters(filters); });
                       };
                       return std::make_unique<UploadFilterWidget>(current, apply, category,
                                                                   choices);
                   },
                   options));
}

void UploadScreen::handleEdit(const UploadCardModel& card) {
    showErrorSnackBar(QStringLiteral("Editing ") + card.title +
                      QStringLiteral(" functionality coming soon..."));
    kv::log(QStringLiteral("Edit: ") + card.title);
}

void UploadScreen::handlePreview(const UploadCardModel& card) {
    showErrorSnackBar(QStringLiteral("Previewing ") + card.title +
                      QStringLiteral(" functionality coming soon..."));
    kv::log(QStringLiteral("Preview: ") + card.id);
}

// Publishing and deleting change nothing yet, so they say so rather than claim a success.
// Once they exist they must check that the title is the user's own (or the user an admin):
// every uploader's titles are listed here.
void UploadScreen::handlePublish(const UploadCardModel& card) {
    // The card's status picks the wording: a public title is said to be unpublished, one with any
    // other status to be published.
    const bool live = card.status == PosterStatus::Public;
    showErrorSnackBar((live ? QStringLiteral("Unpublishing ") : QStringLiteral("Publishing ")) +
                      card.title + QStringLiteral(" functionality coming soon..."));
    kv::log((live ? QStringLiteral("Unpublish: ") : QStringLiteral("Publish: ")) + card.title);
}

void UploadScreen::handleDelete(const UploadCardModel& card) {
    showErrorSnackBar(QStringLiteral("Deleting ") + card.title +
                      QStringLiteral(" functionality coming soon..."));
    kv::log(QStringLiteral("Delete: ") + card.title);
}

// The message is dropped quietly when the screen is not mounted or has no messenger, so callers
// need not check first.
void UploadScreen::showErrorSnackBar(const QString& message) {
    if (!kv::Mounted::isMounted(this)) return;
    kv::Messenger* messenger = kv::Messenger::of(this);
    if (!messenger) return;
    const kv::Theme& theme = kv::currentTheme();
    kv::SnackBar bar;
    bar.message = message;
    bar.icon = QStringLiteral("error_outline");
    bar.behavior = kv::SnackBarBehavior::floating;
    bar.backgroundColor = theme.color(kv::ColorRole::error);
    bar.foregroundColor = theme.color(kv::ColorRole::onError);
    bar.duration = std::chrono::seconds(3);
    bar.action = kv::SnackBarAction{QStringLiteral("Dismiss"), {}};
    // Clearing comes first, so the new message shows at once instead of queueing behind older
    // ones; the other way round it would remove itself.
    messenger->clearSnackBars();
    messenger->showSnackBar(bar, this);
}

// Works like the error message but stays for two seconds instead of three and has no action.
void UploadScreen::showSuccessSnackBar(const QString& message) {
    if (!kv::Mounted::isMounted(this)) return;
    kv::Messenger* messenger = kv::Messenger::of(this);
    if (!messenger) return;
    kv::SnackBar bar;
    bar.message = message;
    bar.icon = QStringLiteral("check_circle");
    bar.behavior = kv::SnackBarBehavior::floating;
    // A fixed opaque green with white text, so unlike the error colours it does not follow the
    // theme.
    bar.backgroundColor = QColor(0xFF4CAF50);
    bar.foregroundColor = QColor(Qt::white);
    bar.duration = std::chrono::seconds(2);
    messenger->clearSnackBars();
    messenger->showSnackBar(bar, this);
}
