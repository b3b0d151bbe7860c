/*
 * Drives the five-page collection form and publishes its result. Pages report edits through
 * callbacks_, the handlers write them to values_, and refresh() hands values_ back to the pages,
 * while refreshChrome() derives tabs, buttons and progress cards from values_, step_, uploading_
 * and unsaved_. publishCollection() validates values_, freezes a snapshot, uploads each entry's
 * poster and video in turn, then writes one collection record. It is a coroutine on a screen that
 * may be destroyed while it waits, so members are touched after an await only once the screen is
 * known to exist. The widgets must all be built before the first refresh.
 */
#include "app/screens/admin/collection_upload/collection_upload_screen.h"

#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QTabBar>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>
#include <cmath>
#include <exception>

#include "app/core/layout/responsive_layout.h"
#include "app/providers/posters/collections_provider.h"
#include "app/providers/user/user_provider.h"
#include "app/services/playable_video.h"
#include "app/widgets/uploads/dashboard_return.h"
#include "app/widgets/uploads/media_picker.h"
#include "app/widgets/uploads/upload_dialogs.h"
#include "app/widgets/uploads/upload_form_parts.h"
#include "app/widgets/uploads/upload_screen_parts.h"
#include "platform/async/async.h"
#include "toolkit/ui/controls/button.h"
#include "toolkit/ui/controls/page_view.h"
#include "toolkit/ui/navigation/mounted.h"
#include "toolkit/ui/navigation/navigator.h"
#include "toolkit/ui/navigation/route.h"
#include "toolkit/ui/overlays/alert_dialog.h"
#include "toolkit/ui/overlays/dialog_route.h"
#include "toolkit/ui/theme/icons.h"
#include "toolkit/ui/theme/style_sheet.h"
#include "toolkit/ui/theme/theme_manager.h"

using namespace collection_upload;

namespace {

// Posters are picked at quality 70 and videos without a length limit.
constexpr int kPosterPickQuality = 70;
constexpr std::chrono::seconds kNoDurationLimit{0};

// A step's 24-pixel circle: a white check on green when the step is complete, else its
// number on the primary colour once reached, or faded on a faint outline colour ahead.
QIcon stepCircle(int number, bool done, bool reached) {
    const kv::Theme& theme = kv::currentTheme();
    constexpr int kSize = 24;
    constexpr qreal kRatio = 2.0;
    // The pixmap has 48 by 48 real pixels but is drawn in 24-unit coordinates. The ratio has to be
    // set before the painter opens, or the circle would fill only a quarter of the area.
    QPixmap pixmap(QSize(kSize, kSize) * kRatio);
    pixmap.setDevicePixelRatio(kRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor fill = theme.color(kv::ColorRole::outline);
    fill.setAlphaF(0.25f);
    // Completion is tested before position, so a finished step ahead of the current one is green
    // too.
    if (done)
        fill = upload_parts::kGreen;
    else if (reached)
        fill = theme.color(kv::ColorRole::primary);
    painter.setBrush(fill);
    const QRectF box(0, 0, kSize, kSize);
    painter.drawEllipse(box);
    if (done) {
        kv::paintIcon(painter, box.adjusted(4, 4, -4, -4), QStringLiteral("check"), Qt::white);
    } else {
        QFont font = upload_parts::font(kv::TextRole::labelMedium);
        font.setBold(true);
        painter.setFont(font);
        QColor faded = theme.color(kv::ColorRole::onSurfaceVariant);
        faded.setAlphaF(0.7f);
        painter.setPen(reached ? theme.color(kv::ColorRole::onPrimary) : faded);
        painter.drawText(box, Qt::AlignCenter, QString::number(number));
    }
    // The painter has to let go of the pixmap before the icon takes its copy.
    painter.end();
    return QIcon(pixmap);
}

}  // namespace

// The callbacks are filled first because the five forms receive them when they are built. The
// closing refresh() touches the sidebar, the tabs, the pages and the buttons, so it has to stay
// last.
CollectionUploadScreen::CollectionUploadScreen(QWidget* parent) : StepUploadScreen(parent) {
    callbacks_.titleChanged = [this](const QString& t) {
        // A report that repeats the stored title stops here, so it does not mark the form as
        // changed.
        if (values_.title == t) return;
        values_.title = t;
        markChanged();
    };
    callbacks_.djChanged = [this](const QString& t) {
        if (values_.djName == t) return;
        values_.djName = t;
        markChanged();
    };
    callbacks_.genresChanged = [this](const QStringList& g) {
        values_.genres = g;
        markChanged();
    };
    callbacks_.ratingChanged = [this](ContentRating r) {
        values_.contentRating = r;
        markChanged();
    };
    callbacks_.qualityChanged = [this](VideoQuality q) {
        values_.quality = q;
        markChanged();
    };
    callbacks_.addEntry = [this] { addMovieEntry(); };
    callbacks_.updateEntry = [this](int i, const MovieUploadData& e) { updateMovieEntry(i, e); };
    callbacks_.removeEntry = [this](int i) { removeMovieEntry(i); };
    callbacks_.pickPoster = [this](int i) {
        // The callback returns nothing and cannot await, so the picker's task is detached under a
        // name.
        kv::detach(QStringLiteral("pick collection poster"), pickPoster(i));
    };
    callbacks_.pickVideo = [this](int i) {
        kv::detach(QStringLiteral("pick collection video"), pickVideo(i));
    };
    callbacks_.automaticPricingChanged = [this](bool on) { setAutomaticPricing(on); };
    callbacks_.bundlePriceChanged = [this](double p) { setBundlePrice(p); };
    callbacks_.statusChanged = [this](PosterStatus s) {
        values_.status = s;
        markChanged();
    };
    callbacks_.trendingChanged = [this](bool on) {
        values_.isTrending = on;
        markChanged();
    };
    callbacks_.popularChanged = [this](bool on) {
        values_.isPopular = on;
        markChanged();
    };

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildAppBar());

    // Under the title, 100 pixels: the step tabs and how far along the steps the user is.
    auto* steps = new QWidget;
    steps->setFixedHeight(kStepsHeight);
    auto* stepsColumn = new QVBoxLayout(steps);
    stepsColumn->setContentsMargins(0, 0, 0, 0);
    stepsColumn->setSpacing(0);
    tabs_ = new QTabBar;
    tabs_->setObjectName(QStringLiteral("stepTabs"));
    for (int i = 0; i < kStepCount; ++i) {
        // A tab's text marks its shortcut with "&": "DJ & Genre" must show its ampersand.
        QString title = stepTitles()[i];
        // replace() edits the string in place; title is a copy, so the shared list keeps its
        // single ampersand.
        tabs_->addTab(title.replace(u'&', QStringLiteral("&&")));
    }
    styleStepTabs(tabs_);
    tabs_->setIconSize(QSize(24, 24));
    stepsColumn->addStretch();
    stepsColumn->addWidget(tabs_);
    stepsColumn->addStretch();
    stepBar_ = new QProgressBar;
    stepBar_->setObjectName(QStringLiteral("stepProgress"));
    // The value set later is step_ + 1, so the first step shows 1 of 5 (a fifth of the bar) and
    // the last one fills it.
    stepBar_->setRange(0, kStepCount);
    stepBar_->setTextVisible(false);
    stepBar_->setFixedHeight(4);
    stepsColumn->addWidget(stepBar_);
    column->addWidget(steps);

    details_ = new CollectionDetailsForm(callbacks_);
    dj_ = new DjManagementForm(callbacks_);
    movies_ = new MovieSelectionForm(callbacks_);
    pricing_ = new PricingStrategyForm(callbacks_);
    publish_ = new AdvancedSettingsForm(callbacks_);

    // Mobile: the progress card above the pages; tablet: pages in three fifths, the card in
    // the two fifths beside them; desktop: the card in the progress sidebar.
    QVBoxLayout* main = nullptr;
    QHBoxLayout* body = makeBodyRow(buildSidebar(), main);
    topCard_ = new CollectionProgressCard;
    topCard_->setObjectName(QStringLiteral("topProgressCard"));
    topCard_->hide();
    auto* topSlot = new QHBoxLayout;
    topSlot->setContentsMargins(12, 8, 12, 0);
    topSlot->addWidget(topCard_);
    main->addLayout(topSlot);
    auto* pagesRow = new QHBoxLayout;
    pagesRow->setContentsMargins(0, 0, 0, 0);
    pagesRow->setSpacing(0);
    pages_ = new kv::PageView;
    pages_->setObjectName(QStringLiteral("collectionPages"));
    // The order of the pages must match the Step values, because a page's index is used directly
    // as step_.
    for (QWidget* page :
         std::initializer_list<QWidget*>{details_, dj_, movies_, pricing_, publish_})
        pages_->addPage(scrolledPage(page));
    pagesRow->addWidget(pages_, 3);
    sidePanel_ = new QWidget;
    sidePanel_->setObjectName(QStringLiteral("sideProgressPanel"));
    auto* sideColumn = new QVBoxLayout(sidePanel_);
    sideColumn->setContentsMargins(8, 16, 16, 16);
    sideCard_ = new CollectionProgressCard;
    sideColumn->addWidget(sideCard_);
    sideColumn->addStretch();
    // A hidden widget takes no room in a layout, so the pages get the full width until the panel
    // is shown.
    sidePanel_->hide();
    pagesRow->addWidget(sidePanel_, 2);
    main->addLayout(pagesRow, 1);
    body->addLayout(main, 1);
    column->addLayout(body, 1);
    column->addWidget(buildBottomBar());

    // tabBarClicked comes only from the user, unlike currentChanged, so the setCurrentIndex() call
    // in refreshChrome() does not lead back here. A click beside the tabs gives index -1, which is
    // dropped.
    connect(tabs_, &QTabBar::tabBarClicked, this, [this](int index) {
        if (index >= 0) goToStep(index);
    });
    connect(pages_, &kv::PageView::currentIndexChanged, this, [this](int index) {
        // A swipe turns the page too: the step follows it.
        step_ = index;
        // step_ is set directly rather than through goToStep(), which would start another page
        // animation.
        refreshChrome();
    });
    refresh();
}

CollectionUploadScreen::~CollectionUploadScreen() = default;

QWidget* CollectionUploadScreen::buildAppBar() {
    return makeAppBar(QStringLiteral("Create Collection"),
                      QStringLiteral("leave collection upload"))
        .bar;
}

QWidget* CollectionUploadScreen::buildSidebar() {
    // makeProgressSidebar() gives the column back through this pointer, and finishSidebar() then
    // fills it.
    QVBoxLayout* column = nullptr;
    sidebar_ = makeProgressSidebar(kSidebarWidth, column);
    sidebarCard_ = new CollectionProgressCard;
    return finishSidebar(column, stepTitles(), 24, sidebarCard_);
}

QWidget* CollectionUploadScreen::buildBottomBar() {
    // The main button is twice as wide as "Previous", and the whole bar while it is hidden.
    const StepButtons buttons = makeStepButtons(QStringLiteral("mainButton"), 2);
    buttons_ = buttons;
    connect(buttons_.previous, &QPushButton::clicked, this, [this] { previousStep(); });
    // One button does both jobs. step_ is read at each click, so steps 0 to 3 move forward and
    // step 4 starts a publish.
    connect(buttons_.main, &QPushButton::clicked, this, [this] {
        if (step_ < int(Step::publish))
            nextStep();
        else
            kv::detach(QStringLiteral("publish collection"), publishCollection());
    });
    return buttons.bar;
}

bool CollectionUploadScreen::isStepComplete(int step) const {
    // The namespace is spelled out because the plain name would find this member, which takes one
    // argument.
    return collection_upload::isStepComplete(step, values_);
}

// Any step from 0 to 4 can be opened, complete or not; unfinished steps are caught by
// validateForm() at publish time. Other values are ignored.
void CollectionUploadScreen::goToStep(int step) {
    if (step < 0 || step >= kStepCount) return;
    step_ = step;
    pages_->animateToPage(step);
    refreshChrome();
}

void CollectionUploadScreen::nextStep() {
    if (step_ < int(Step::publish)) goToStep(step_ + 1);
}

void CollectionUploadScreen::previousStep() {
    if (step_ > 0) goToStep(step_ - 1);
}

// Has to run after every change to the entries or to the pricing mode, or the bundle price goes
// stale. Prices of 500 and 502 make a total of 1002 and an automatic price of about 801.6. With
// automatic pricing off the custom price is left alone.
void CollectionUploadScreen::updateAutomaticPricing() {
    if (values_.useAutomaticPricing) values_.bundlePrice = automaticBundlePrice(values_.entries);
}

void CollectionUploadScreen::addMovieEntry() {
    values_.entries.append(MovieUploadData::create());
    updateAutomaticPricing();
    markChanged();
}

// Replaces the whole entry, so the caller must pass the fields it did not change as well. The
// bundle price is worked out again because the entry's price may be among the changes. An index
// outside the list is ignored.
void CollectionUploadScreen::updateMovieEntry(int index, const MovieUploadData& entry) {
    if (index < 0 || index >= int(values_.entries.size())) return;
    values_.entries[index] = entry;
    updateAutomaticPricing();
    markChanged();
}

void CollectionUploadScreen::removeMovieEntry(int index) {
    if (index < 0 || index >= int(values_.entries.size())) return;
    // Later entries move down by one, which is why an open picker remembers an entry's id and not
    // its index.
    values_.entries.removeAt(index);
    updateAutomaticPricing();
    markChanged();
}

// Switching on overwrites a custom price at once. Switching off keeps the last automatic price as
// the starting custom one.
void CollectionUploadScreen::setAutomaticPricing(bool on) {
    values_.useAutomaticPricing = on;
    updateAutomaticPricing();
    markChanged();
}

void CollectionUploadScreen::setBundlePrice(double price) {
    // Stored as given, without a range check; validateForm() judges it at publish time. While
    // automatic pricing is on, the next change to the entries replaces it.
    values_.bundlePrice = price;
    markChanged();
}

void CollectionUploadScreen::setEntryFile(const QString& entryId, bool poster,
                                          const QString& path) {
    // Found again by id: the list may have changed while the picker was open.
    for (int i = 0; i < int(values_.entries.size()); ++i) {
        if (values_.entries[i].id != entryId) continue;
        // Starts from the entry as it is now, so a title or price typed while the picker was open
        // is kept and only one path changes. If the entry was removed meanwhile, no id matches and
        // the picked path is dropped.
        MovieUploadData entry = values_.entries[i];
        (poster ? entry.posterPath : entry.videoPath) = path;
        updateMovieEntry(i, entry);
    }
}

QCoro::Task<> CollectionUploadScreen::pickPoster(int index) {
    // This is a plain function that returns a task, so the index is checked and the id read at
    // once, before the picker opens. A bad index gives a task that does nothing.
    if (index < 0 || index >= int(values_.entries.size()))
        return []() -> QCoro::Task<> { co_return; }();
    const QString id = values_.entries[index].id;
    return pickInto(this, picker_->pickImage(this, QSize(), kPosterPickQuality),
                    QStringLiteral("Failed to pick poster: "),
                    [this, id](const QString& path) { setEntryFile(id, true, path); });
}

QCoro::Task<> CollectionUploadScreen::pickVideo(int index) {
    if (index < 0 || index >= int(values_.entries.size()))
        return []() -> QCoro::Task<> { co_return; }();
    const QString id = values_.entries[index].id;
    // Works as pickPoster() does, but through pickVideoInto(). The playable check is repeated in
    // publishCollection(), since the file can change after it was picked.
    return pickVideoInto(this, picker_->pickVideo(this, kNoDurationLimit),
                         QStringLiteral("Failed to pick video: "),
                         [this, id](const QString& path) { setEntryFile(id, false, path); });
}

// Step turns and upload progress call refreshChrome() alone, so they do not rewrite the fields the
// user is typing in.
void CollectionUploadScreen::refresh() {
    details_->setValues(values_);
    dj_->setValues(values_);
    movies_->setValues(values_);
    pricing_->setValues(values_);
    publish_->setValues(values_);
    refreshChrome();
}

void CollectionUploadScreen::refreshChrome() {
    const kv::Theme& theme = kv::currentTheme();
    bar_.unsavedBadge->setVisible(unsaved_);
    bar_.back->setEnabled(!uploading_);
    if (tabs_->currentIndex() != step_) tabs_->setCurrentIndex(step_);
    for (int i = 0; i < kStepCount; ++i) {
        const bool done = isStepComplete(i);
        // Steps up to and including the current one count as reached: with step_ at 2, circles 1
        // to 3 are reached, and 4 and 5 are faded unless complete.
        tabs_->setTabIcon(i, stepCircle(i + 1, done, i <= step_));
        // sidebarSteps_ must hold a sign and a name for each step before the first refresh, so
        // buildSidebar() has to run earlier.
        auto [sign, name] = sidebarSteps_[i];
        sign->setPixmap(
            done ? kv::iconPixmap(QStringLiteral("check_circle"), upload_parts::kGreen, 24)
                 : kv::iconPixmap(QStringLiteral("radio_button_checked"), QColor(0xFFBDBDBD), 24));
        name->setStyleSheet(
            done ? QStringLiteral("color: %1; font-weight: 700;").arg(upload_parts::kGreen.name())
                 : QString());
    }
    stepBar_->setValue(step_ + 1);
    buttons_.previous->setVisible(step_ > 0);
    // The icons are made anew on each refresh, so they take the colours of the theme in force at
    // that moment.
    buttons_.previous->setIcon(
        kv::makeIcon(QStringLiteral("arrow_back"), theme.color(kv::ColorRole::primary), 18));
    const bool last = step_ == int(Step::publish);
    buttons_.main->setLabel(!last        ? QStringLiteral("Next")
                            : uploading_ ? QStringLiteral("Publishing...")
                                         : QStringLiteral("Publish Collection"));
    buttons_.main->setIcon(kv::makeIcon(!last        ? QStringLiteral("arrow_forward")
                                        : uploading_ ? QStringLiteral("hourglass_empty")
                                                     : QStringLiteral("publish"),
                                        theme.color(kv::ColorRole::onPrimary), 18));
    // "Next" stays usable during a publish: only publishing twice is refused.
    buttons_.main->setEnabled(!(last && uploading_));
    refreshProgress();
}

void CollectionUploadScreen::refreshProgress() {
    // The layout kind decides which card can show, so at most one is visible. The sidebar itself
    // stays on desktop even without an upload; its progress part does not.
    const ResponsiveLayout::Kind kind = uploadLayoutKind(this);
    sidebar_->setVisible(kind == ResponsiveLayout::Kind::desktop);
    topCard_->setVisible(uploading_ && kind == ResponsiveLayout::Kind::mobile);
    sidePanel_->setVisible(uploading_ && kind == ResponsiveLayout::Kind::tablet);
    sidebarProgress_->setVisible(uploading_ && kind == ResponsiveLayout::Kind::desktop);
    // Hidden cards are updated too, so a resize during an upload reveals a card that is already
    // current.
    for (CollectionProgressCard* card : {topCard_, sideCard_, sidebarCard_})
        card->setState(status_, progress_);
}

QString CollectionUploadScreen::progressText() const {
    return progressCard()->text();
}

void CollectionUploadScreen::setStatus(const QString& text) {
    // The cards are updated before the signal goes out, so a listener that calls progressText()
    // reads cards that already have the new status.
    status_ = text;
    refreshProgress();
    emit statusChanged(text);
}

void CollectionUploadScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A resize can change the layout kind, even in the middle of an upload, and so the card that
    // has to show.
    refreshProgress();
}

void CollectionUploadScreen::resetForm() {
    values_ = CollectionFormValues();
    step_ = 0;
    progress_.clear();
    refresh();
    // Last: the fields' change reports above must not leave the form marked as changed.
    unsaved_ = false;
    pages_->jumpToPage(0);
    // The refresh above drew the badge before unsaved_ was cleared, and jumping to page 0 may
    // change nothing when that page is already open, so the chrome is drawn again.
    refreshChrome();
}

QCoro::Task<> CollectionUploadScreen::publishCollection() {
    // Nothing is awaited between this test and the line that sets uploading_, so two runs cannot
    // both get past it.
    if (uploading_) co_return;
    if (const std::optional<FailedCheck> failed = validateForm(values_)) {
        showUploadMessage(this, failed->message, false);
        goToStep(int(failed->step));
        co_return;
    }
    const std::optional<Users> user = app_.holder<UserProvider>().currentUser();
    if (!user) {
        showUploadMessage(this, QStringLiteral("User not logged in"), false);
        co_return;
    }
    // What is uploaded is what passed the checks: entries edited, added or removed during
    // the run wait for the next publish.
    const PublishSnapshot snapshot = snapshotOf(values_);
    // Read once, so the record names the user who started the publish.
    const QString uploaderId = user->uid;
    // self turns null when the screen object is destroyed and guards the use of members; mounted
    // is asked before a message or dialog is shown.
    QPointer<CollectionUploadScreen> self(this);
    kv::Mounted mounted(this);
    uploading_ = true;
    progress_.clear();
    // One row per snapshot entry, in the same order, and in place before the first upload: the
    // progress callbacks below write to row i.
    for (const MovieUploadData& entry : snapshot.entries)
        progress_.append(EntryProgress{entry.title, {}, {}});
    refreshChrome();
    setStatus(QStringLiteral("Initializing upload..."));

    // Carries the error out of the catch block, because C++ does not allow co_await inside a
    // handler and the clean-up has to await.
    std::exception_ptr failure;
    // The store's replies for what this run sent: removed again when the publish fails.
    QList<QJsonObject> sent;
    // Declared outside the try block so that the warning at the end can still read it.
    PublishOutcome outcome;
    // Every task is kept in a variable before it is awaited: GCC destroys the temporaries of
    // a co_await expression (argument copies included) twice.
    try {
        // Each attempt gets a new id, so its object keys differ from those of an earlier failed
        // attempt.
        const QString collectionId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        QList<CollectionMovie> built;
        QStringList posterUrls;
        const int count = int(snapshot.entries.size());
        for (int i = 0; i < count; ++i) {
            // The reference stays valid across the awaits because the snapshot lives in the
            // coroutine's frame and is const. One into values_.entries could dangle after an edit.
            const MovieUploadData& entry = snapshot.entries[i];
            setStatus(uploadingStatus(entry.title, i + 1, count));
            EntryFiles files;
            files.duration = entry.duration;
            auto compressing = upload_->compressPoster(entry.posterPath);
            const QString poster = co_await std::move(compressing);
            // The screen can be destroyed during any await. Locals survive in the coroutine's
            // frame, but members such as upload_ and progress_ do not, so this test follows each
            // await before a member is used.
            if (!self) co_return;
            auto sendingPoster = upload_->uploadFile(
                poster,
                [self, i](const UploadProgress& p) {
                    // A progress report may arrive after the screen is gone, so the callback holds
                    // the guarded pointer and not a bare this.
                    if (!self) return;
                    self->progress_[i].poster = p;
                    self->refreshProgress();
                },
                posterObjectKey(collectionId, entry.id));
            const QJsonObject posterReply = co_await std::move(sendingPoster);
            if (!self) co_return;
            // Noted at once, before a later step can throw: if this entry's video fails, its
            // poster is removed as well.
            sent.append(posterReply);
            files.posterUrl = posterReply.value("fileName").toString();
            posterUrls.append(files.posterUrl);

            // Checked when picked; the file may have changed since.
            auto checking = checkPlayableVideo(entry.videoPath);
            const std::optional<QString> unplayable = co_await std::move(checking);
            if (!self) co_return;
            // Throwing sends an unplayable file down the same path as a failed upload, so
            // everything sent so far is removed. The two-argument arg() fills both places in one
            // pass, so a "%2" inside a title stays as typed.
            if (unplayable)
                throw std::runtime_error(
                    QStringLiteral("\"%1\": %2").arg(entry.title, *unplayable).toStdString());
            auto sendingVideo = upload_->uploadFile(
                entry.videoPath,
                [self, i](const UploadProgress& p) {
                    if (!self) return;
                    self->progress_[i].video = p;
                    self->refreshProgress();
                },
                videoObjectKey(collectionId, entry.id));
            const QJsonObject videoReply = co_await std::move(sendingVideo);
            if (!self) co_return;
            sent.append(videoReply);
            files.videoPath = videoReply.value("fileName").toString();
            files.fileId = videoReply.value("fileId").toString();
            setStatus(probingStatus(entry.title));
            auto probing = upload_->getVideoMetadata(entry.videoPath);
            const QVariantMap metadata = co_await std::move(probing);
            if (!self) co_return;
            // "00:00" is used only when the probe's result has no duration entry. The size comes
            // from the local file, not from the store's reply.
            files.duration = metadata.value("duration", QStringLiteral("00:00")).toString();
            files.fileSize = fileSizeText(QFileInfo(entry.videoPath).size());
            // Added only after both uploads and the probe, so the movies keep the snapshot's
            // order.
            built.append(buildCollectionMovie(entry, files, snapshot.status));
        }
        setStatus(QStringLiteral("Finalizing collection metadata..."));
        // The movie and poster lists are moved into the record and must not be read afterwards.
        // The snapshot is left whole, and its entry count is used again for the dialog.
        Collection collection =
            buildCollection(snapshot, collectionId, uploaderId, std::move(built),
                            std::move(posterUrls), QDateTime::currentDateTime());
        auto writing = app_.holder<CollectionsProvider>().uploadCollection(std::move(collection));
        // Published from here on: a local step that failed is only a warning.
        outcome = co_await std::move(writing);
        if (!self) co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // An exception skips the tests inside the try block, so the screen may be gone by the time
    // control arrives here.
    if (!self) co_return;
    if (failure) {
        // Nothing of a failed publish stays in the store: the next attempt sends it anew.
        auto removing = upload_->deleteFiles(sent);
        co_await std::move(removing);
        if (!self) co_return;
        // Cleared only after the removal has finished, so a new publish cannot start during the
        // clean-up. values_ is left as it is, and the user can try again without retyping.
        uploading_ = false;
        refreshChrome();
        if (mounted)
            showUploadMessage(this, uploadFailureMessage(kv::describeException(failure)), false);
        co_return;
    }
    uploading_ = false;
    unsaved_ = false;
    refreshChrome();
    setStatus(QStringLiteral("Upload complete!"));
    if (!mounted) co_return;
    // Detached so that the warning below does not wait for the user's answer. The count comes from
    // the snapshot, since values_ may have been edited during the run.
    kv::detach(QStringLiteral("collection published"),
               showSuccessDialog(int(snapshot.entries.size())));
    if (!outcome.localFailure.isEmpty())
        showUploadWarning(this, QStringLiteral("Collection published, but saving it on this device "
                                               "failed: ") +
                                    outcome.localFailure);
}

QCoro::Task<> CollectionUploadScreen::showSuccessDialog(int count) {
    QPointer<CollectionUploadScreen> self(this);
    // count is captured by value, so the builder does not depend on this function's parameter when
    // it is called.
    kv::ScreenBuilder builder = [count](const kv::RouteSettings&) {
        auto dialog = std::make_unique<kv::AlertDialog>();
        // Ownership leaves with the returned pointer, so the button handlers keep a plain one to
        // the dialog they belong to.
        kv::AlertDialog* raw = dialog.get();
        raw->setObjectName(QStringLiteral("collectionPublishedDialog"));
        raw->setTitle(QStringLiteral("Collection Published!"));
        raw->setMessage(QStringLiteral("%1 movies uploaded successfully").arg(count));
        raw->addAction(QStringLiteral("Close"), kv::ButtonVariant::text,
                       [raw] { closeDialog(raw, QStringLiteral("close")); });
        raw->addAction(QStringLiteral("Upload Another"), kv::ButtonVariant::filled,
                       [raw] { closeDialog(raw, QStringLiteral("another")); });
        return std::unique_ptr<QWidget>(std::move(dialog));
    };
    kv::DialogOptions options;
    // A click outside the dialog does not close it, so the user has to choose what happens to the
    // finished form.
    options.barrierDismissible = false;
    auto shown = kv::showDialog(this, std::move(builder), options);
    const QVariant answer = co_await std::move(shown);
    if (!self) co_return;
    // "another" empties the form for a new collection and "close" leaves for the dashboard. Any
    // other answer changes nothing.
    if (answer.toString() == QStringLiteral("another"))
        resetForm();
    else if (answer.toString() == QStringLiteral("close"))
        returnToUploadDashboard(this, true);
}

CollectionProgressCard* CollectionUploadScreen::progressCard() const {
    // This choice must agree with the visibility rules in refreshProgress(), or progressText()
    // would read a card the user cannot see. Mobile falls under default.
    switch (uploadLayoutKind(this)) {
        case ResponsiveLayout::Kind::desktop:
            return sidebarCard_;
        case ResponsiveLayout::Kind::tablet:
            return sideCard_;
        default:
            return topCard_;
    }
}
