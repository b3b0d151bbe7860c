/*
 * Runs the search page as a view of a shared SearchProvider: input goes to the provider, and the
 * page is rebuilt from it on its changed signal. Typed text waits for the debounce timer, while
 * recent terms, suggestions and the route's initial query go through searchNow; both ways meet in
 * startSearch. rebuild picks one page of the stack from the provider's state. Because the provider
 * outlives the screen and may serve another one, each search marks it with this screen's token,
 * and the destructor clears the search only if that mark is still its own.
 */
#include "app/screens/viewer/search/search_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/constants/image_stores.h"
#include "app/providers/catalogue/search_provider.h"
#include "app/providers/user/access_rule.h"
#include "app/providers/user/user_media_metadata_provider.h"
#include "app/providers/user/user_provider.h"
#include "app/screens/viewer/search/search_result_row.h"
#include "app/utils/string_casing.h"
#include "app/widgets/grid/poster_grid_delegate.h"
#include "app/widgets/grid/poster_grid_view.h"
#include "app/widgets/posters/delegate_image_source.h"
#include "platform/async/async.h"
#include "platform/log/log.h"
#include "toolkit/ui/controls/chips.h"
#include "toolkit/ui/controls/flow_layout.h"
#include "toolkit/ui/controls/text_field.h"
#include "toolkit/ui/messenger/messenger.h"
#include "toolkit/ui/navigation/navigator.h"
#include "toolkit/ui/navigation/post_frame.h"
#include "toolkit/ui/navigation/route.h"
#include "toolkit/ui/overlays/bottom_sheet_route.h"
#include "toolkit/ui/theme/icons.h"
#include "toolkit/ui/theme/style_sheet.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace {

// Property on the provider that holds the token of the screen that searched last.
const char* const kOwnerProperty = "kvSearchOwner";
const QColor kGreen(0xFF2E7D32);

// Counts from 1, so that a provider without the property, which reads as 0, matches no screen. The
// counter is not synchronized, so calls belong on the thread of the widgets.
quint64 nextToken() {
    static quint64 counter = 0;
    return ++counter;
}

QLabel* label(const QString& text, kv::TextRole role, QWidget* parent) {
    auto* out = new QLabel(text, parent);
    out->setTextFormat(Qt::PlainText);
    out->setWordWrap(true);
    kv::applyTextStyle(out, role);
    return out;
}

// Takes items out one by one, which leaves them to this function to delete. Stretches go too, so
// repeated rebuilds do not pile them up.
void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        // Deleted later, because a rebuild can start inside the click of one of these widgets:
        // Browse Trending calls clearSearch, and the button must outlive its own signal.
        if (QWidget* widget = item->widget()) widget->deleteLater();
        // The widgets of an inner layout belong to the parent widget, not to the layout, so
        // deleting the layout alone would leave them on screen.
        if (QLayout* inner = item->layout()) clearLayout(inner);
        delete item;
    }
}

MediaItemType itemTypeOf(const SearchResult& result) {
    if (std::holds_alternative<Series>(result)) return MediaItemType::series;
    if (std::holds_alternative<Movie>(result)) return MediaItemType::movie;
    return MediaItemType::collection;
}

}  // namespace

SearchScreen::SearchScreen(QWidget* parent)
    : QWidget(parent),
      app_(ScreenContext::current()),
      search_(app_.holder<SearchProvider>()),
      token_(nextToken()) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* bar = new QHBoxLayout();
    bar->setContentsMargins(8, 8, 16, 0);
    auto* back = new QToolButton(this);
    back->setObjectName(QStringLiteral("searchBack"));
    back->setAutoRaise(true);
    back->setIconSize(QSize(24, 24));
    back->setIcon(kv::makeIcon(QStringLiteral("arrow_back"),
                               kv::currentTheme().color(kv::ColorRole::onSurface), 24));
    connect(back, &QToolButton::clicked, this, [this] {
        if (kv::Navigator* navigator = kv::Navigator::of(this)) navigator->pop();
    });
    bar->addWidget(back);
    bar->addWidget(label(QStringLiteral("Search"), kv::TextRole::titleLarge, this), 1);
    column->addLayout(bar);

    bar_ = new SearchBarWidget(QStringLiteral("Search movies, series, DJs..."), this);
    field_ = bar_->field();
    column->addWidget(bar_);

    recent_ = new QWidget(this);
    recentLayout_ = new QVBoxLayout(recent_);
    recentLayout_->setContentsMargins(16, 4, 16, 4);
    column->addWidget(recent_);

    body_ = new QStackedWidget(this);
    loading_ = new QWidget(body_);
    auto* loadingColumn = new QVBoxLayout(loading_);
    loadingColumn->addStretch(1);
    auto* searching = label(QStringLiteral("Searching..."), kv::TextRole::bodyMedium, loading_);
    searching->setAlignment(Qt::AlignCenter);
    loadingColumn->addWidget(searching);
    loadingColumn->addStretch(1);
    trending_ = new QWidget(body_);
    trendingLayout_ = new QVBoxLayout(trending_);
    trendingLayout_->setContentsMargins(16, 8, 16, 8);
    empty_ = new QWidget(body_);
    emptyLayout_ = new QVBoxLayout(empty_);
    emptyLayout_->setContentsMargins(24, 16, 24, 16);
    emptyLayout_->setSpacing(12);

    // The delegate is needed to build the view, and the view to build the image sources. The
    // lambda therefore reads the source members at paint time, after they have been set below.
    movieImages_ = nullptr;
    auto* delegate = new PosterGridDelegate(
        model_,
        [this](QPainter& painter, const QRectF& rect, const PosterGridDelegate::CellContext& cell) {
            const SearchResult& result = model_.at(cell.index.row());
            DelegateImageSource* images = std::holds_alternative<Movie>(result) ? movieImages_
                                          : std::holds_alternative<Series>(result)
                                              ? seriesImages_
                                              : collectionImages_;
            const QString id = posterOf(result).id;
            // The query and the download state are asked anew at each paint, while premium_ is the
            // value followUser stored.
            SearchResultRow::paint(painter, rect, result,
                                   {search_.query(), premium_,
                                    app_.holder<UserMediaMetadataProvider>().isInDownloads(id)},
                                   *images, cell.index, cell.state.hovered);
        });
    results_ = new PosterGridView(delegate, body_);
    results_->setObjectName(QStringLiteral("searchResults"));
    results_->setListForm(true, SearchResultRow::kRowHeight + 16);
    results_->setModel(&model_);
    // Each kind's posters come through its grid's store, so a poster seen there is reused.
    movieImages_ = new DelegateImageSource(ImageStores::moviesCacheManager(), results_);
    seriesImages_ = new DelegateImageSource(ImageStores::seriesCacheManager(), results_);
    collectionImages_ = new DelegateImageSource(ImageStores::collectionsCacheManager(), results_);
    connect(results_, &PosterGridView::cardActivated, this, [this](const QModelIndex& index) {
        // A row at or past itemCount has no result behind it, so its click is dropped.
        if (index.row() < model_.itemCount()) openResult(model_.at(index.row()));
    });
    // The ⋮ of a row opens its quick actions, as a long press does.
    results_->setMenuArea(&SearchResultRow::moreTapArea);
    connect(results_, &PosterGridView::cardLongPressed, this, [this](const QModelIndex& index) {
        if (index.row() < model_.itemCount()) showQuickActions(model_.at(index.row()));
    });
    for (QWidget* page : {loading_, trending_, static_cast<QWidget*>(results_), empty_})
        body_->addWidget(page);
    column->addWidget(body_, 1);

    debounce_.setSingleShot(true);
    debounce_.setInterval(kDebounceMs);
    connect(&debounce_, &QTimer::timeout, this, [this] { startSearch(pendingText_); });
    // Only the user's edits are debounced: text set by the screen searches at once.
    connect(field_, &kv::TextField::textEdited, this, &SearchScreen::onEdited);
    connect(bar_->clearButton(), &QToolButton::clicked, this, &SearchScreen::clearField);
    connect(&search_, &SearchProvider::changed, this, &SearchScreen::rebuild);
    // Runs once by hand for the user there is now and then on each notification. The rows are
    // painted, not built from widgets, so a repaint is all they need.
    const auto followUser = [this] {
        premium_ = AccessRule::isPremium(app_.holder<UserProvider>().currentUser());
        results_->viewport()->update();
    };
    followUser();
    app_.listen<UserProvider>(this, followUser);
    // The provider may already hold terms or a search, and no signal has come yet, so the first
    // page is built directly.
    rebuild();
}

// Example of the mark: the screen with token 1 is replaced, the one with token 2 searches and
// writes 2, then the first is destroyed, reads 2 and leaves the search alone. If only the first
// had searched, it would read 1 and clear.
SearchScreen::~SearchScreen() {
    debounce_.stop();
    // Clearing notifies the holder's listeners: this screen, half destroyed, is not one.
    disconnect(&search_, nullptr, this, nullptr);
    // Another screen may have searched since (a replacing search screen): leave its search.
    if (search_.property(kOwnerProperty).toULongLong() == token_) search_.clearSearch();
}

SearchText::SearchState SearchScreen::state() const {
    return SearchText::searchState(search_);
}

void SearchScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A show event comes again each time the screen is shown after being hidden; focus and initial
    // query are for the first only.
    if (shownBefore_) return;
    shownBefore_ = true;
    // Typing goes to the field from the start. Only now is it in a window that can hand it
    // the focus; the route keeps a focus that lies inside it.
    field_->lineEdit()->setFocus(Qt::OtherFocusReason);
    QPointer<SearchScreen> self(this);
    kv::addPostFrameCallback(this, [self] {
        if (!self) return;
        const kv::Route* route = kv::Route::of(self);
        // Without a route, or without a map as its argument, the screen opens with no search of
        // its own; Browse Trending makes use of this.
        const auto arguments = route ? route->settings().argumentAs<QVariantMap>() : std::nullopt;
        if (!arguments) return;
        const QVariant query = arguments->value(QStringLiteral("initialQuery"));
        // Checked by type, since toString would also turn a number into text. A missing key gives
        // an invalid value, which is skipped here too.
        if (query.metaType() == QMetaType::fromType<QString>()) self->searchNow(query.toString());
    });
}

// Each edit replaces the pending text and restarts the full wait, so a burst of typing leads to
// one search for its last text.
void SearchScreen::onEdited(const QString& text) {
    pendingText_ = text.trimmed();
    debounce_.start();
}

// The pending edit is dropped first, or its older text would start a search after this one. The
// field shows the text as given, the provider gets it trimmed.
void SearchScreen::searchNow(const QString& text) {
    debounce_.stop();
    field_->setText(text);
    startSearch(text.trimmed());
}

// Stopping the timer matters here as well: an edit still waiting would start a search again right
// after the clearing.
void SearchScreen::clearField() {
    debounce_.stop();
    field_->setText(QString());
    search_.clearSearch();
}

// Marks the provider before the search begins, so this screen owns what follows. Nothing waits for
// the result here; it comes back through the changed signal and rebuild.
void SearchScreen::startSearch(const QString& text) {
    search_.setProperty(kOwnerProperty, QVariant::fromValue<quint64>(token_));
    kv::detach(QStringLiteral("search"), search_.performSearch(text));
}

// Only the page about to be shown is filled; the others keep their old content until their state
// comes. The recent terms are handled in every state, as they must also be hidden again.
void SearchScreen::rebuild() {
    using SearchText::SearchState;
    const SearchState current = state();
    rebuildRecent();
    switch (current) {
        case SearchState::loading:
            body_->setCurrentWidget(loading_);
            break;
        case SearchState::trending:
            rebuildTrending();
            body_->setCurrentWidget(trending_);
            break;
        case SearchState::results:
            model_.setItems(search_.results());
            // The rows highlight the query read while painting, so they are repainted even when a
            // new query finds the same items.
            results_->viewport()->update();
            body_->setCurrentWidget(results_);
            break;
        case SearchState::empty:
            rebuildEmpty();
            body_->setCurrentWidget(empty_);
            break;
    }
}

// Emptied first, so an empty list of terms leaves no heading behind. With terms, the chips are
// built in the other states too, only hidden.
void SearchScreen::rebuildRecent() {
    clearLayout(recentLayout_);
    const QStringList terms = search_.recentSearches();
    recent_->setVisible(state() == SearchText::SearchState::trending && !terms.isEmpty());
    if (terms.isEmpty()) return;
    auto* heading = new QHBoxLayout();
    heading->addWidget(label(QStringLiteral("Recent Searches"), kv::TextRole::titleMedium, recent_),
                       1);
    auto* clearAll = new QPushButton(QStringLiteral("Clear All"), recent_);
    kv::setButtonVariant(clearAll, kv::ButtonVariant::text);
    connect(clearAll, &QPushButton::clicked, this, [this] { search_.clearAllRecentSearch(); });
    heading->addWidget(clearAll);
    recentLayout_->addLayout(heading);
    auto* chips = new QWidget(recent_);
    auto* flow = new kv::FlowLayout(chips, 8, 8);
    for (const QString& term : terms) {
        auto* chip = new kv::InputChip(term, kv::ChipStyle(), chips);
        flow->addWidget(chip);
        // The term is captured by value: the list it comes from is gone when the click arrives.
        connect(chip, &QAbstractButton::clicked, this, [this, term] { searchNow(term); });
        // Only the provider is told; the chip goes with the next rebuild, which asks for the terms
        // again.
        connect(chip, &kv::InputChip::removeRequested, this,
                [this, term] { search_.removeRecentSearch(term); });
    }
    recentLayout_->addWidget(chips);
}

void SearchScreen::rebuildTrending() {
    clearLayout(trendingLayout_);
    trendingLayout_->addWidget(
        label(QStringLiteral("Popular Searches"), kv::TextRole::titleMedium, trending_));
    auto* chips = new QWidget(trending_);
    auto* flow = new kv::FlowLayout(chips, 8, 8);
    for (const QString& term : search_.popularSearches()) {
        auto* chip = new QPushButton(toTitleCase(term), chips);
        chip->setIcon(kv::makeIcon(QStringLiteral("trending_up"),
                                   kv::currentTheme().color(kv::ColorRole::primary), 18));
        kv::setButtonVariant(chip, kv::ButtonVariant::outlined);
        flow->addWidget(chip);
        // The chip carries the term as it is; the new screen searches it.
        connect(chip, &QPushButton::clicked, this, [this, term] {
            // A popular term opens a new screen in place of this one, unlike a recent term, which
            // searches here.
            replaceWithSearch(QVariantMap{{QStringLiteral("initialQuery"), term}});
        });
    }
    trendingLayout_->addWidget(chips);
    trendingLayout_->addStretch(1);
}

void SearchScreen::rebuildEmpty() {
    clearLayout(emptyLayout_);
    // Holds pointers to chips that clearLayout has just marked for deletion, so it is emptied
    // along with them.
    suggestions_.clear();
    const QString query = search_.query();
    auto* title = label(QStringLiteral("No results found"), kv::TextRole::titleLarge, empty_);
    emptyLayout_->addWidget(title);
    auto* message = new QLabel(empty_);
    // The bold part needs rich text, so the query is escaped below: a typed tag would otherwise
    // act as markup instead of being shown.
    message->setTextFormat(Qt::RichText);
    message->setWordWrap(true);
    message->setText(
        QStringLiteral("We couldn't find anything for <b>\"%1\"</b>").arg(query.toHtmlEscaped()));
    kv::applyTextStyle(message, kv::TextRole::bodyMedium);
    emptyLayout_->addWidget(message);
    const QStringList suggestions = SearchText::suggestionsFor(query);
    if (!suggestions.isEmpty()) {
        emptyLayout_->addWidget(
            label(QStringLiteral("Did you mean?"), kv::TextRole::titleSmall, empty_));
        auto* chips = new QWidget(empty_);
        auto* flow = new kv::FlowLayout(chips, 8, 8);
        for (const QString& suggestion : suggestions) {
            auto* chip = new QPushButton(suggestion, chips);
            kv::setButtonVariant(chip, kv::ButtonVariant::tonal);
            flow->addWidget(chip);
            suggestions_.append(chip);
            connect(chip, &QPushButton::clicked, this,
                    [this, suggestion] { searchNow(suggestion); });
        }
        emptyLayout_->addWidget(chips);
    }
    auto* tips = new QLabel(empty_);
    tips->setObjectName(QStringLiteral("searchTips"));
    tips->setTextFormat(Qt::PlainText);
    tips->setWordWrap(true);
    tips->setText(
        QStringLiteral("Search Tips\n• Try different keywords or shorter terms\n"
                       "• Check your spelling and try again\n"
                       "• Use broader search terms like \"Action\" or \"Vornik\"\n"
                       "• Browse by genre or content type using filters\n"
                       "• Try searching for DJ names or genres"));
    kv::applyTextStyle(tips, kv::TextRole::bodySmall);
    const QColor primary = kv::currentTheme().color(kv::ColorRole::primary);
    // The selector matches the object name set above, so both must change together. HexArgb writes
    // the alpha into the colour; plain name() would leave it out and give solid colours.
    tips->setStyleSheet(QStringLiteral("QLabel#searchTips { background: %1; border: 1px solid %2;"
                                       " border-radius: 12px; padding: 12px; }")
                            .arg(kv::withOpacity(primary, 0.08).name(QColor::HexArgb),
                                 kv::withOpacity(primary, 0.3).name(QColor::HexArgb)));
    emptyLayout_->addWidget(tips);
    auto* buttons = new QHBoxLayout();
    auto* clearFilters = new QPushButton(QStringLiteral("Clear Filters"), empty_);
    kv::setButtonVariant(clearFilters, kv::ButtonVariant::outlined);
    connect(clearFilters, &QPushButton::clicked, this, [this] {
        search_.clearFilters();
        search_.applySort(QStringLiteral("relevance"));
    });
    auto* browse = new QPushButton(QStringLiteral("Browse Trending"), empty_);
    kv::setButtonVariant(browse, kv::ButtonVariant::filled);
    connect(browse, &QPushButton::clicked, this, [this] {
        // Cleared before the replacement, and no argument is passed, so the new screen starts
        // without a query.
        search_.clearSearch();
        replaceWithSearch({});
    });
    buttons->addWidget(clearFilters);
    buttons->addWidget(browse);
    emptyLayout_->addLayout(buttons);
    emptyLayout_->addStretch(1);
}

// The argument becomes that of the new route, where showEvent looks for initialQuery. Without a
// navigator above the screen nothing happens.
void SearchScreen::replaceWithSearch(const QVariant& argument) {
    kv::Navigator* navigator = kv::Navigator::of(this);
    if (!navigator) return;
    kv::detach(QStringLiteral("search replace"),
               navigator->pushReplacementNamed(QStringLiteral("/search-screen"), argument));
}

void SearchScreen::openResult(const SearchResult& result) {
    QString route = QStringLiteral("/collection-details-screen");
    if (std::holds_alternative<Movie>(result)) route = QStringLiteral("/movie-details-screen");
    if (std::holds_alternative<Series>(result)) route = QStringLiteral("/series-details-screen");
    kv::Navigator* navigator = kv::Navigator::of(this);
    if (!navigator) return;
    // Pushed on top, not as a replacement, so this screen and its search stay underneath.
    kv::detach(route, navigator->pushNamed(route, posterOf(result).id));
}

void SearchScreen::showQuickActions(const SearchResult& result) {
    // Read once for the icon and label of the sheet; toggleWatchlist reads it again when it runs.
    const bool inWatchlist =
        app_.holder<UserMediaMetadataProvider>().isInWatchlist(posterOf(result).id);
    // The sheet may still be open when this screen or the model's row is gone. So the builder
    // holds a guarded pointer to the screen and its own copy of the result, instead of the
    // reference passed in.
    QPointer<SearchScreen> self(this);
    kv::BottomSheetOptions options;
    options.showDragHandle = true;
    kv::detach(
        QStringLiteral("search quick actions"),
        kv::showModalBottomSheet(
            this,
            [self, result, inWatchlist](const kv::RouteSettings&) {
                auto sheet = std::make_unique<QWidget>();
                // Named as the details screens name their quick actions.
                sheet->setObjectName(QStringLiteral("quickActionsSheet"));
                auto* column = new QVBoxLayout(sheet.get());
                column->setContentsMargins(16, 8, 16, 24);
                // The references captured here last only while the builder runs. The click handler
                // below therefore copies what it needs, with content as a raw pointer because
                // sheet is moved out at the end.
                const auto add = [&](const QString& icon, const QString& text,
                                     void (SearchScreen::*action)(const SearchResult&)) {
                    auto* button = new QPushButton(text, sheet.get());
                    button->setObjectName(text);
                    button->setFlat(true);
                    button->setMinimumHeight(48);
                    button->setIcon(
                        kv::makeIcon(icon, kv::currentTheme().color(kv::ColorRole::onSurface), 24));
                    button->setStyleSheet(QStringLiteral("text-align: left; padding: 8px;"));
                    column->addWidget(button);
                    QWidget* content = sheet.get();
                    // With content as the context, the connection ends with the sheet. The sheet
                    // is popped first and the action runs after it, and only if the screen still
                    // exists.
                    QObject::connect(button, &QPushButton::clicked, content,
                                     [self, result, action, content] {
                                         if (kv::Navigator* navigator = kv::Navigator::of(content))
                                             navigator->pop();
                                         if (self) (self->*action)(result);
                                     });
                };
                add(inWatchlist ? QStringLiteral("bookmark_remove")
                                : QStringLiteral("bookmark_add"),
                    inWatchlist ? QStringLiteral("Remove from Watchlist")
                                : QStringLiteral("Add to Watchlist"),
                    &SearchScreen::toggleWatchlist);
                add(QStringLiteral("download"), QStringLiteral("Download"),
                    &SearchScreen::download);
                add(QStringLiteral("share"), QStringLiteral("Share"), &SearchScreen::share);
                return std::unique_ptr<QWidget>(std::move(sheet));
            },
            options));
}

// toggleWatchlist, download and share have one signature, so that the sheet can take each of them
// as a member pointer. The sheet passes its own copy of the result.
void SearchScreen::toggleWatchlist(const SearchResult& result) {
    UserMediaMetadataProvider& metadata = app_.holder<UserMediaMetadataProvider>();
    const BasePosterModel& title = posterOf(result);
    // Read before the toggle: the message tells what the toggle did.
    const bool wasIn = metadata.isInWatchlist(title.id);
    kv::detach(QStringLiteral("search watchlist"),
               metadata.toggleWatchlist(title.id, itemTypeOf(result)));
    showSnack(wasIn ? QStringLiteral("Removed %1 from Watchlist").arg(title.title)
                    : QStringLiteral("Added \"%1\" to watchlist").arg(title.title),
              kGreen);
}

void SearchScreen::download(const SearchResult& result) {
    showSnack(QStringLiteral("Downloading \"%1\" functionality coming soon...")
                  .arg(posterOf(result).title),
              kv::currentTheme().color(kv::ColorRole::primary));
}

void SearchScreen::share(const SearchResult& result) {
    showSnack(
        QStringLiteral("Sharing \"%1\" functionality coming soon...").arg(posterOf(result).title),
        kv::currentTheme().color(kv::ColorRole::primary));
}

// Does nothing when no messenger is found. The text is white in each case, so a background passed
// in has to be dark enough for it.
void SearchScreen::showSnack(const QString& message, const QColor& background) {
    kv::Messenger* messenger = kv::Messenger::of(this);
    if (!messenger) return;
    kv::SnackBar bar;
    bar.message = message;
    bar.backgroundColor = background;
    bar.foregroundColor = QColor(Qt::white);
    messenger->showSnackBar(bar, this);
}
