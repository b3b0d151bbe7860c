/*
 * Runs the four-tab screen for uploading a series, with values_ as the single copy of what the
 * user entered. The child forms report edits through callbacks that write into values_, and
 * refresh and refreshChrome carry the state back to the widgets. The season list is the exception:
 * it is handed over with setSeasons after each change. Publishing checks the values, copies them,
 * awaits the upload job and then leaves for the dashboard, while saving stores them as a draft
 * under draftKey_. Both are coroutines during which the screen may be destroyed, so they look at a
 * QPointer after each wait before touching a member.
 */
#include "app/screens/admin/series_upload/series_upload_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

#include "app/core/layout/responsive_layout.h"
#include "app/providers/posters/series_provider.h"
#include "app/providers/uploads/upload_draft_provider.h"
#include "app/providers/user/user_provider.h"
#include "app/screens/admin/series_upload/pricing_configuration_form.h"
#include "app/screens/admin/series_upload/season_management_form.h"
#include "app/screens/admin/series_upload/series_details_form.h"
#include "app/screens/admin/series_upload/series_dialogs.h"
#include "app/screens/admin/series_upload/series_publisher.h"
#include "app/screens/admin/series_upload/series_publishing_form.h"
#include "app/screens/admin/series_upload/upload_progress_box.h"
#include "app/widgets/uploads/dashboard_return.h"
#include "app/widgets/uploads/media_picker.h"
#include "app/widgets/uploads/upload_dialogs.h"
#include "app/widgets/uploads/upload_screen_parts.h"
#include "platform/async/async.h"
#include "toolkit/ui/controls/button.h"
#include "toolkit/ui/controls/form.h"
#include "toolkit/ui/controls/page_view.h"
#include "toolkit/ui/controls/text_field.h"
#include "toolkit/ui/navigation/mounted.h"
#include "toolkit/ui/navigation/navigator.h"
#include "toolkit/ui/navigation/route.h"
#include "toolkit/ui/theme/icons.h"
#include "toolkit/ui/theme/style_sheet.h"
#include "toolkit/ui/theme/theme_manager.h"

using namespace series_upload;

namespace {

// The order is shared by the tab bar, the pages added in the constructor, the sidebar's steps and
// the step numbers of Completion::stepDone. Changing it here alone would put a tab's name over
// another tab's page.
const QStringList kTabNames{"Details", "Seasons", "Pricing", "Publish"};
// The poster is picked without a quality setting (the encoder's default) and the trailer
// without a length limit.
constexpr int kDefaultQuality = -1;
constexpr std::chrono::seconds kNoDurationLimit{0};

}  // namespace

// Builds the widgets in dependency order and ends with refresh, which touches nearly all of them.
// Both ids are made once per screen. A restored draft replaces draftKey_ but not seriesId_, since
// the draft record holds no series id.
SeriesUploadScreen::SeriesUploadScreen(QWidget* parent)
    : StepUploadScreen(parent), draftKey_(newId()), seriesId_(newId()) {
    // A kept draft comes back under its own key, so saving again replaces it.
    if (auto draft =
            app_.holder<UploadDraftProvider>().latestDraft(QString::fromUtf8(kDraftKind))) {
        // Must happen before the forms are filled at the end of the constructor, which read
        // values_.
        values_ = valuesFromDraft(draft->values);
        draftKey_ = draft->key;
    }

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildAppBar());

    tabs_ = new QTabBar;
    tabs_->setObjectName(QStringLiteral("seriesTabs"));
    for (const QString& name : kTabNames) tabs_->addTab(name);
    styleStepTabs(tabs_);
    column->addWidget(tabs_);

    // Collects the fields that publishSeries validates in one call.
    form_ = new kv::Form(this);
    // The callbacks for genres, rating, quality and texts only store the value; the last one,
    // without arguments, is what marks the form changed. Picking is a coroutine, which a plain
    // callback can't await, so it is detached under a name.
    details_ = new SeriesDetailsForm(
        suggestedDjNames(), DetailsCallbacks{
                                [this] { kv::detach(QStringLiteral("pick poster"), pickPoster()); },
                                [this] { kv::detach(QStringLiteral("pick clip"), pickClip()); },
                                [this](const QStringList& genres) { values_.genres = genres; },
                                [this](ContentRating rating) { values_.contentRating = rating; },
                                [this](VideoQuality quality) { values_.quality = quality; },
                                [this](const QString& text) { values_.title = text; },
                                [this](const QString& text) { values_.djName = text; },
                                [this] { markChanged(); },
                            });
    // Operations carry ids or copies, never references into values_, so the screen looks up the
    // season itself and decides whether anything changed. The picker is handed over as a function,
    // so it is fetched when needed and not while the screen is being built.
    seasons_ = new SeasonManagementForm(
        SeasonOperations{
            [this] { addSeason(); },
            [this](const SeasonData& s) { updateSeason(s); },
            [this](const QString& id) { deleteSeason(id); },
            [this](const QString& id) { addEpisode(id); },
            [this](const QString& id, const EpisodeData& e) { updateEpisode(id, e); },
            [this](const QString& id, const QString& e) { deleteEpisode(id, e); },
            [this](const QString& id, const QString& e, const QString& path) {
                uploadEpisodeVideo(id, e, path);
            },
        },
        [this]() -> MediaPicker& { return picker(); });
    pricing_ = new PricingConfigurationForm(PricingCallbacks{
        [this](const QString& text) { values_.priceText = text; },
        [this](const QString& id, const QString& text) { values_.seasonPrices.insert(id, text); },
        [this] { markChanged(); },
    });
    // PublishingCallbacks has no general change callback, so each of these marks the form changed
    // itself.
    publishing_ = new SeriesPublishingForm(PublishingCallbacks{
        [this](PosterStatus status) {
            values_.status = status;
            markChanged();
        },
        [this](bool on) {
            values_.isTrending = on;
            markChanged();
        },
        [this](bool on) {
            values_.isPopular = on;
            markChanged();
        },
    });
    // The same three fields, in the same order, as firstFieldError checks. Season prices are not
    // registered; publishBlocker covers them.
    form_->addField(details_->titleField());
    form_->addField(details_->djField());
    form_->addField(pricing_->seriesPriceField());

    QVBoxLayout* main = nullptr;
    // main is an output: makeBodyRow sets it to the column that takes the progress box and the
    // pages. buildSidebar runs as part of this call and creates the completion widgets that
    // refreshChrome later needs.
    QHBoxLayout* body = makeBodyRow(buildSidebar(), main);
    topProgress_ = new UploadProgressBox;
    topProgress_->hide();
    main->addWidget(topProgress_);
    // Pages are added in the order of kTabNames, since tab and page are matched by index.
    pages_ = new kv::PageView;
    pages_->setObjectName(QStringLiteral("seriesPages"));
    pages_->addPage(scrolledPage(details_));
    pages_->addPage(seasons_);  // scrolls by itself
    pages_->addPage(scrolledPage(pricing_));
    pages_->addPage(scrolledPage(publishing_));
    main->addWidget(pages_, 1);
    body->addLayout(main, 1);
    column->addLayout(body, 1);
    column->addWidget(buildBottomBar());

    // Belongs to the screen directly and to no layout, so it can lie over the pages; resizeEvent
    // positions it by hand.
    fab_ = new kv::Button(QStringLiteral("Add Season"), kv::ButtonVariant::filled, this);
    fab_->setObjectName(QStringLiteral("fabAddSeason"));
    fab_->setIcon(kv::makeIcon(QStringLiteral("add"),
                               kv::currentTheme().color(kv::ColorRole::onPrimary), 20));
    fab_->setMinimumHeight(48);
    connect(fab_, &QPushButton::clicked, this, [this] { addSeason(); });

    // Tabs and pages drive each other, and the index comparison on both sides stops the echo.
    // Clicking a tab moves the page; when the page reports the new index the tab already has it,
    // so only the chrome is refreshed.
    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
        if (pages_->currentIndex() != index) pages_->animateToPage(index);
    });
    connect(pages_, &kv::PageView::currentIndexChanged, this, [this](int index) {
        if (tabs_->currentIndex() != index) tabs_->setCurrentIndex(index);
        refreshChrome();
    });

    details_->setValues(values_);
    // Needed in addition to refresh, which does not fill the season list.
    seasons_->setSeasons(values_.seasons);
    refresh();
}

SeriesUploadScreen::~SeriesUploadScreen() = default;

QWidget* SeriesUploadScreen::buildAppBar() {
    const kv::Theme& theme = kv::currentTheme();
    const UploadAppBar bar =
        makeAppBar(QStringLiteral("Upload Series"), QStringLiteral("leave series upload"));
    bar.bar->setObjectName(QStringLiteral("seriesAppBar"));
    save_ = new QToolButton;
    save_->setObjectName(QStringLiteral("saveDraftButton"));
    save_->setIcon(kv::makeIcon(QStringLiteral("save"), theme.color(kv::ColorRole::onSurface), 24));
    save_->setIconSize(QSize(24, 24));
    save_->setToolTip(QStringLiteral("Save Draft"));
    save_->setAutoRaise(true);
    connect(save_, &QToolButton::clicked, this,
            [this] { kv::detach(QStringLiteral("save series draft"), saveDraft()); });
    bar.row->addWidget(save_, 0, Qt::AlignVCenter);
    return bar.bar;
}

// The bar's range of 0 to 100 lets refreshChrome pass the completion percentage straight in. The
// progress box made here is the desktop twin of topProgress_.
QWidget* SeriesUploadScreen::buildSidebar() {
    QVBoxLayout* column = nullptr;
    sidebar_ = makeProgressSidebar(kSidebarWidth, column);
    completionBar_ = new QProgressBar;
    completionBar_->setRange(0, 100);
    completionBar_->setTextVisible(false);
    completionBar_->setFixedHeight(8);
    column->addWidget(completionBar_);
    completionLabel_ = new QLabel;
    completionLabel_->setObjectName(QStringLiteral("completionLabel"));
    kv::applyTextStyle(completionLabel_, kv::TextRole::bodyMedium);
    column->addWidget(completionLabel_);
    column->addSpacing(8);
    sideProgress_ = new UploadProgressBox;
    return finishSidebar(column, kTabNames, 28, sideProgress_);
}

// The main button serves as both Next and Publish. Its handler asks for the current tab at the
// moment of the click, so the connection never has to change when refreshChrome swaps the label.
QWidget* SeriesUploadScreen::buildBottomBar() {
    const StepButtons buttons = makeStepButtons(QStringLiteral("nextButton"), 1);
    buttons.bar->setObjectName(QStringLiteral("seriesBottomBar"));
    // Stored before the connections, which go through the member.
    buttons_ = buttons;
    connect(buttons_.previous, &QPushButton::clicked, this, [this] {
        if (currentTab() > detailsTab) goToTab(currentTab() - 1, true);
    });
    connect(buttons_.main, &QPushButton::clicked, this, [this] {
        if (currentTab() < publishTab)
            goToTab(currentTab() + 1, true);
        else
            kv::detach(QStringLiteral("publish series"), publishSeries());
    });
    return buttons.bar;
}

Completion SeriesUploadScreen::completion() const {
    return completionOf(values_);
}

// Reads the mark that refreshChrome last put on the sign, so it tells what the sidebar shows, not
// what values_ would give now. A step out of range is not ticked.
bool SeriesUploadScreen::stepTicked(int step) const {
    return step >= 0 && step < int(sidebarSteps_.size()) &&
           sidebarSteps_[step].first->property("ticked").toBool();
}

int SeriesUploadScreen::currentTab() const {
    return pages_->currentIndex();
}

void SeriesUploadScreen::goToTab(int tab, bool animate) {
    if (animate)
        pages_->animateToPage(tab);
    else
        pages_->jumpToPage(tab);
}

// Pushes values_ into the details, pricing and publishing forms, then updates everything around
// them. The season list is left out: the methods that change it call setSeasons themselves.
void SeriesUploadScreen::refresh() {
    details_->setValues(values_);
    pricing_->setValues(values_);
    publishing_->setValues(values_.status, values_.isTrending, values_.isPopular,
                           previewOf(values_));
    refreshChrome();
}

// Brings the frame around the forms in line with the tab, the unsaved flag, the upload state and
// the completion. It writes nothing into the input fields, so it can run on each tab change. Call
// it after changing uploading_ or unsaved_, or the buttons keep their old state.
void SeriesUploadScreen::refreshChrome() {
    const kv::Theme& theme = kv::currentTheme();
    const int tab = currentTab();
    bar_.unsavedBadge->setVisible(unsaved_);
    save_->setVisible(unsaved_);
    // The back button is off while an upload runs.
    bar_.back->setEnabled(!uploading_);

    const Completion done = completionOf(values_);
    completionBar_->setValue(int(done.percentage));
    // Only the "%1" is replaced and the second percent sign stays, so 50 gives "50% Complete".
    completionLabel_->setText(QStringLiteral("%1% Complete").arg(int(done.percentage)));
    for (int i = 0; i < int(sidebarSteps_.size()); ++i) {
        auto [sign, label] = sidebarSteps_[i];
        const bool marked = done.stepDone(i);
        // Kept as a property so that stepTicked can read the mark back without comparing icons.
        sign->setProperty("ticked", marked);
        sign->setPixmap(marked ? kv::iconPixmap(QStringLiteral("check_circle"),
                                                theme.color(kv::ColorRole::primary), 26)
                               : kv::iconPixmap(QStringLiteral("radio_button_checked"),
                                                QColor(0xFF9E9E9E), 26));
        label->setStyleSheet(marked ? QStringLiteral("font-weight: 700;")
                                    : QStringLiteral("font-weight: 400;"));
    }

    fab_->setVisible(tab == seasonsTab);
    buttons_.previous->setVisible(tab > detailsTab);
    const bool last = tab == publishTab;
    buttons_.main->setLabel(last ? QStringLiteral("Publish") : QStringLiteral("Next"));
    buttons_.main->setIcon(
        kv::makeIcon(last ? QStringLiteral("publish") : QStringLiteral("arrow_forward"),
                     theme.color(kv::ColorRole::onPrimary), 18));
    // Only publishing is blocked during an upload; Next stays usable, so the user can still move
    // between the tabs.
    buttons_.main->setEnabled(!(last && uploading_));
    buttons_.previous->setIcon(
        kv::makeIcon(QStringLiteral("arrow_back"), theme.color(kv::ColorRole::primary), 18));
    refreshProgress();
    // The button overlaps its siblings and would be hidden behind one stacked above it.
    if (fab_->isVisible()) fab_->raise();
    // The null event means "place the button again" without a real resize.
    resizeEvent(nullptr);
}

// There are two boxes for the same progress, one in the sidebar for the desktop layout and one
// above the pages for narrower ones, and at most one shows. Both receive the values each time, so
// when a resize changes the layout the other box is already up to date.
void SeriesUploadScreen::refreshProgress() {
    const bool desktop = uploadLayoutKind(this) == ResponsiveLayout::Kind::desktop;
    sidebar_->setVisible(desktop);
    topProgress_->setVisible(uploading_ && !desktop);
    sidebarProgress_->setVisible(uploading_ && desktop);
    topProgress_->setValues(status_, posterProgress_, clipProgress_);
    sideProgress_->setValues(status_, posterProgress_, clipProgress_);
}

// Serves real resize events and direct calls with nullptr; a direct call skips the base handler
// and the progress refresh.
void SeriesUploadScreen::resizeEvent(QResizeEvent* event) {
    if (event) QWidget::resizeEvent(event);
    // A resize may arrive before the button has been made.
    if (!fab_) return;
    // Floats over the page's lower right corner, above the bottom bar.
    fab_->adjustSize();
    const QWidget* bottom = buttons_.main ? buttons_.main->parentWidget() : nullptr;
    const int bottomTop = bottom ? bottom->geometry().top() : height();
    // Leaves a 16 pixel margin on both sides. In a screen 1200 wide whose bottom bar starts at
    // 740, a button of 140 by 48 goes to x = 1200 - 140 - 16 = 1044 and y = 740 - 48 - 16 = 676.
    fab_->move(width() - fab_->width() - 16, bottomTop - fab_->height() - 16);
    // The width decides between desktop and narrow layout, so a real resize may have to switch
    // progress boxes. refreshChrome has just done this before its own call with nullptr.
    if (event) refreshProgress();
}

void SeriesUploadScreen::showEvent(QShowEvent* event) {
    StepUploadScreen::showEvent(event);
    resizeEvent(nullptr);  // places the floating button
}

// Only the path is recorded here; the file itself is dealt with when publishing. An error is shown
// with the given text in front.
QCoro::Task<> SeriesUploadScreen::pickPoster() {
    return pickInto(this, picker().pickImage(this, kPosterMaxSize, kDefaultQuality),
                    QStringLiteral("Failed to pick poster: "), [this](const QString& path) {
                        values_.posterPath = path;
                        markChanged();
                    });
}

QCoro::Task<> SeriesUploadScreen::pickClip() {
    return pickVideoInto(this, picker().pickVideo(this, kNoDurationLimit),
                         QStringLiteral("Failed to pick clip: "), [this](const QString& path) {
                             values_.clipPath = path;
                             markChanged();
                         });
}

// The new season gets its price entry at once, so the list and the price map stay in step.
void SeriesUploadScreen::addSeason() {
    const SeasonData season = makeSeason(values_.seasons);
    values_.seasons.append(season);
    values_.seasonPrices.insert(season.id, QStringLiteral("0"));
    seasons_->setSeasons(values_.seasons);
    markChanged();
}

// An id that matches no season changes nothing, so the form is not marked as changed either.
void SeriesUploadScreen::updateSeason(const SeasonData& season) {
    if (!replaceSeason(values_.seasons, season)) return;
    seasons_->setSeasons(values_.seasons);
    markChanged();
}

// The price is kept apart from the season and has to be removed with it, or an entry for a season
// that no longer exists would stay in the map.
void SeriesUploadScreen::deleteSeason(const QString& seasonId) {
    removeSeason(values_.seasons, seasonId);
    values_.seasonPrices.remove(seasonId);
    seasons_->setSeasons(values_.seasons);
    markChanged();
}

void SeriesUploadScreen::addEpisode(const QString& seasonId) {
    // Points into values_.seasons, so it must not be used after the list itself is changed.
    SeasonData* season = findSeason(values_.seasons, seasonId);
    if (!season) return;
    season->episodes.append(makeEpisode(*season));
    seasons_->setSeasons(values_.seasons);
    markChanged();
}

void SeriesUploadScreen::updateEpisode(const QString& seasonId, const EpisodeData& episode) {
    if (!replaceEpisode(values_.seasons, seasonId, episode)) return;
    seasons_->setSeasons(values_.seasons);
    markChanged();
}

// The season is looked up first so that an unknown one does not mark the form as changed.
void SeriesUploadScreen::deleteEpisode(const QString& seasonId, const QString& episodeId) {
    if (!findSeason(values_.seasons, seasonId)) return;
    removeEpisode(values_.seasons, seasonId, episodeId);
    seasons_->setSeasons(values_.seasons);
    markChanged();
}

void SeriesUploadScreen::uploadEpisodeVideo(const QString&, const QString&, const QString&) {
    // The video goes up with the rest at publishing.
    showMessage(this, QStringLiteral("Video upload not yet implemented"), false);
}

// Updates just the progress boxes, since a status text alters nothing else in the frame.
void SeriesUploadScreen::setStatus(const QString& text) {
    status_ = text;
    refreshProgress();
}

// Records the progress in the live values_, not in the snapshot being published, so that a later
// setSeasons still carries it. A season deleted during the upload is ignored. An empty duration
// leaves the known one alone, and a nullopt progress takes the bar away. It does not mark the form
// changed, as this is no edit by the user.
void SeriesUploadScreen::setEpisodeProgress(const QString& seasonId, const QString& episodeId,
                                            std::optional<UploadProgress> progress,
                                            const QString& duration) {
    SeasonData* season = findSeason(values_.seasons, seasonId);
    if (!season) return;
    for (EpisodeData& episode : season->episodes) {
        if (episode.id != episodeId) continue;
        episode.progress = progress;
        if (!duration.isEmpty()) episode.duration = duration;
    }
    seasons_->showEpisodeProgress(seasonId, episodeId, progress, duration);
}

// Runs in three stages: checks that end with a message, the awaited upload job, and the follow-up
// that keeps the result and leaves the screen. uploading_ is true from before the first wait until
// the outcome is settled, and every path after it was set has to clear it while the screen lives.
QCoro::Task<> SeriesUploadScreen::publishSeries() {
    if (uploading_) co_return;
    // Runs even if publishBlocker will refuse anyway, so that the fields get validated along with
    // the message. Its result matters by itself only when the fields refuse something the stored
    // values do not.
    const bool fieldsValid = form_->validate();
    const std::optional<Users> user = app_.holder<UserProvider>().currentUser();
    std::optional<QString> blocker = publishBlocker(values_, user.has_value());
    if (!fieldsValid && !blocker) blocker = QStringLiteral("Please fill in all required fields");
    if (blocker) {
        showMessage(this, *blocker, false);
        co_return;
    }
    // What is written is what passed the checks; edits made during the uploads wait.
    const SeriesFormValues snapshot = values_;
    // user holds a value here, since publishBlocker returns a message when nobody is signed in.
    const QString uploaderId = user->uid;
    // Becomes null when the screen is destroyed during a wait. mounted is asked as well before a
    // message or a navigation, because a screen that still exists is not necessarily one to show
    // things on.
    QPointer<SeriesUploadScreen> self(this);
    kv::Mounted mounted(this);
    // Set before the first co_await, so a second click during the upload ends at the check at the
    // top.
    uploading_ = true;
    posterProgress_.reset();
    clipProgress_.reset();
    status_ = QStringLiteral("Compressing assets...");
    refreshChrome();

    // Carries the error out of the catch block, so that the check of self comes before any
    // handling that touches the screen.
    std::exception_ptr failure;
    std::optional<Series> published;
    try {
        SeriesPublish job;
        job.values = snapshot;
        job.seriesId = seriesId_;
        job.uploaderId = uploaderId;
        job.owner = this;
        job.upload = upload_.get();
        job.firestore = firestore_;
        // The hooks are called while the job runs, when the screen may already be gone, so each
        // one captures self instead of this and tests it first.
        job.hooks.status = [self](const QString& text) {
            if (self) self->setStatus(text);
        };
        job.hooks.posterProgress = [self](const UploadProgress& p) {
            if (!self) return;
            self->posterProgress_ = p;
            self->refreshProgress();
        };
        job.hooks.clipProgress = [self](const UploadProgress& p) {
            if (!self) return;
            self->clipProgress_ = p;
            self->refreshProgress();
        };
        job.hooks.episodeProgress = [self](const QString& seasonId, const QString& episodeId,
                                           std::optional<UploadProgress> p,
                                           const QString& duration) {
            if (self) self->setEpisodeProgress(seasonId, episodeId, p, duration);
        };
        // Named, not a temporary of the co_await expression, which GCC 12 mishandles.
        auto publishing = publishWholeSeries(std::move(job));
        published = co_await std::move(publishing);
    } catch (...) {
        failure = std::current_exception();
    }
    // Past this point members are used again, so this check must come first after the wait.
    if (!self) co_return;
    if (failure) {
        // Lets the user try again. seriesId_ stays the same, so a retry uses the same object keys
        // as the failed attempt.
        uploading_ = false;
        // A video cut off keeps no bar.
        for (const SeasonData& season : snapshot.seasons) {
            // The snapshot lists the episodes the job was given, and it is not altered while
            // setEpisodeProgress writes to values_.
            for (const EpisodeData& episode : season.episodes)
                setEpisodeProgress(season.id, episode.id, std::nullopt);
        }
        refreshChrome();
        if (mounted) showMessage(this, uploadFailureMessage(kv::describeException(failure)), false);
        co_return;
    }
    PublishOutcome kept;
    if (published) {
        // Published: the dashboard's list shows it at once. A failure here only warns, since a
        // retry would publish nothing new.
        auto keeping = app_.holder<SeriesProvider>().keepPublished(*published);
        // uploading_ is still true during this wait, so the same series can't be published a
        // second time meanwhile.
        kept = co_await std::move(keeping);
        if (!self) co_return;
    }
    uploading_ = false;
    // The job can end without an error and without a series. Then nothing is announced, and the
    // unsaved flag and the draft stay as they were.
    if (!published) {
        refreshChrome();
        co_return;
    }
    unsaved_ = false;
    refreshChrome();
    // The published form's draft is done with; a failure to forget it only logs.
    kv::detach(
        QStringLiteral("forget published series draft"),
        app_.holder<UploadDraftProvider>().removeDraft(QString::fromUtf8(kDraftKind), draftKey_));
    // The series is published either way; without a mounted screen there is just no navigation and
    // no message.
    if (!mounted) co_return;
    // The message goes to the dashboard's route because this screen is being left.
    kv::Route* dashboard = returnToUploadDashboard(this, true);
    if (kept.localFailure.isEmpty())
        showMessage(dashboard, QStringLiteral("Series published successfully!"), true);
    else
        showUploadWarning(dashboard, QStringLiteral("Series published, but saving it on this "
                                                    "device failed: ") +
                                         kept.localFailure);
}

// The record is built from values_ when the save starts. Using draftKey_ for each save makes a
// later one replace the earlier, whether the key is new or came from a restored draft. As in
// publishSeries, the error is handled only after self has been checked.
QCoro::Task<> SeriesUploadScreen::saveDraft() {
    QPointer<SeriesUploadScreen> self(this);
    std::exception_ptr failure;
    try {
        auto saving = app_.holder<UploadDraftProvider>().saveDraft(QString::fromUtf8(kDraftKind),
                                                                   draftKey_, draftRecord(values_));
        co_await std::move(saving);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (failure) {
        // The flag stays: nothing was kept, so leaving must still ask.
        showMessage(this, QStringLiteral("Failed to save draft: ") + kv::describeException(failure),
                    false);
        co_return;
    }
    unsaved_ = false;
    refreshChrome();
    showMessage(this, QStringLiteral("Draft saved successfully"), true);
}
