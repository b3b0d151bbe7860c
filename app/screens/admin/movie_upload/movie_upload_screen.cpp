/*
 * Builds the movie upload screen and runs its two jobs, publishing a movie and saving a draft. The
 * screen's own fields hold the choices, paths, progress and flags; the child forms report changes
 * through callbacks, and refresh() pushes the state back into them, so a change to a field shows
 * once refresh() has run. Publishing and saving are coroutines that share the uploading_ flag,
 * which keeps them from overlapping. The screen can be destroyed at each co_await, so they test a
 * QPointer to it before touching a member again. One progress card moves between three places as
 * applyLayout() switches between the desktop, tablet and narrow arrangements.
 */
#include "app/screens/admin/movie_upload/movie_upload_screen.h"

#include <QCoroTimer>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>

#include "app/providers/posters/movies_provider.h"
#include "app/providers/uploads/upload_draft_provider.h"
#include "app/providers/user/user_provider.h"
#include "app/screens/admin/movie_upload/media_upload_form.h"
#include "app/screens/admin/movie_upload/movie_details_form.h"
#include "app/screens/admin/movie_upload/pricing_and_visibility_form.h"
#include "app/screens/admin/movie_upload/upload_progress_card.h"
#include "app/services/direct_upload_service.h"
#include "app/services/playable_video.h"
#include "app/widgets/uploads/dashboard_return.h"
#include "app/widgets/uploads/media_picker.h"
#include "app/widgets/uploads/upload_dialogs.h"
#include "app/widgets/uploads/upload_form_parts.h"
#include "app/widgets/uploads/upload_screen_parts.h"
#include "platform/async/async.h"
#include "platform/log/log.h"
#include "toolkit/ui/controls/app_bar.h"
#include "toolkit/ui/controls/button.h"
#include "toolkit/ui/controls/icon_view.h"
#include "toolkit/ui/controls/text_field.h"
#include "toolkit/ui/messenger/messenger.h"
#include "toolkit/ui/navigation/mounted.h"
#include "toolkit/ui/navigation/navigator.h"
#include "toolkit/ui/navigation/post_frame.h"
#include "toolkit/ui/navigation/route.h"
#include "toolkit/ui/overlays/alert_dialog.h"
#include "toolkit/ui/overlays/dialog_route.h"
#include "toolkit/ui/theme/icons.h"
#include "toolkit/ui/theme/style_sheet.h"
#include "toolkit/ui/theme/theme_manager.h"

using namespace movie_upload;

namespace {

// While titleError_ holds this text, validateForm refuses to publish and the Ready step stays
// unmarked.
const QString kDuplicateMessage =
    QStringLiteral("This title already exists. Please choose a different title.");

// Used for object keys, movie ids and draft keys; the braces are left off so that the text can
// stand inside a key such as "posters/<uuid>.jpg".
QString newUuid() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// The top bar: back arrow, title, and the "Unsaved" badge at its end.
class AppBarSurface : public QWidget {
public:
    explicit AppBarSurface(QWidget* parent) : QWidget(parent) {
        setFixedHeight(kv::AppBar::kHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // The theme is read at each paint, so a repaint after a theme change picks up the new
        // colours with no stored state.
        const kv::Theme& theme = kv::ThemeManager::instance().current();
        QPainter painter(this);
        painter.fillRect(rect(), theme.color(kv::ColorRole::surface));
        // Drawn after the fill, which would otherwise cover this one-pixel line at the bottom
        // edge.
        painter.fillRect(QRect(0, height() - 1, width(), 1), theme.color(kv::ColorRole::divider));
    }
};

// A plain, unraised QFrame line is drawn in the widget's foreground colour, which is why the style
// sheet sets "color" and not a background.
QFrame* line(QFrame::Shape shape, QWidget* parent) {
    auto* out = new QFrame(parent);
    out->setFrameShape(shape);
    out->setFrameShadow(QFrame::Plain);
    out->setStyleSheet(QStringLiteral("color: %1;")
                           .arg(kv::cssColor(kv::ThemeManager::instance().current().color(
                               kv::ColorRole::divider))));
    return out;
}

}  // namespace

// Builds the widgets first, then connects the fields, and restores the draft last, because
// restoring sets texts whose signals run through refresh() and need the widgets in place. uploads_
// is made from app_, so app_ must stay declared before it in the class: members are initialised in
// declaration order.
MovieUploadScreen::MovieUploadScreen(QWidget* parent)
    : QWidget(parent), app_(ScreenContext::current()), uploads_(makeUploadService(app_)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new AppBarSurface(this);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 0, 16, 0);
    back_ = new QToolButton(bar);
    back_->setObjectName(QStringLiteral("backButton"));
    back_->setAutoRaise(true);
    back_->setIconSize(QSize(24, 24));
    back_->setCursor(Qt::PointingHandCursor);
    barRow->addWidget(back_);
    auto* title =
        upload_parts::label(QStringLiteral("Upload Movie"), kv::TextRole::titleLarge, bar);
    barRow->addWidget(title, 1);
    unsavedBadge_ = new QWidget(bar);
    unsavedBadge_->setObjectName(QStringLiteral("unsavedBadge"));
    unsavedBadge_->setAttribute(Qt::WA_StyledBackground);
    // The id selector limits the orange background to the badge itself; without it the icon and
    // the text inside would inherit the rule.
    unsavedBadge_->setStyleSheet(
        QStringLiteral("#unsavedBadge { background: %1; border-radius: 12px; }")
            .arg(kv::cssColor(upload_parts::kOrange)));
    auto* badgeRow = new QHBoxLayout(unsavedBadge_);
    badgeRow->setContentsMargins(8, 3, 10, 3);
    badgeRow->setSpacing(4);
    badgeRow->addWidget(new kv::IconView(QStringLiteral("warning"), kv::ColorRef::fixed(Qt::white),
                                         14, unsavedBadge_));
    auto* badgeText =
        upload_parts::label(QStringLiteral("Unsaved"), kv::TextRole::labelSmall, unsavedBadge_);
    upload_parts::tint(badgeText, Qt::white, true);
    badgeRow->addWidget(badgeText);
    unsavedBadge_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    barRow->addWidget(unsavedBadge_, 0, Qt::AlignVCenter);
    column->addWidget(bar);
    // A slot cannot await, so the coroutine is handed to detach() together with a name for the
    // task.
    connect(back_, &QToolButton::clicked, this,
            [this] { kv::detach(QStringLiteral("upload back"), _goBack()); });

    // The body: sidebar | form column | side panel, arranged by applyLayout().
    auto* body = new QWidget(this);
    // The row stays empty here. The panes are created as children of `body`, so they have an owner
    // even while the current arrangement leaves them out of the row.
    bodyRow_ = new QHBoxLayout(body);
    bodyRow_->setContentsMargins(0, 0, 0, 0);
    bodyRow_->setSpacing(0);

    sidebar_ = new QWidget(body);
    sidebar_->setObjectName(QStringLiteral("progressSidebar"));
    sidebar_->setFixedWidth(kSidebarWidth);
    auto* side = new QVBoxLayout(sidebar_);
    side->setContentsMargins(20, 20, 20, 20);
    side->setSpacing(14);
    side->addWidget(upload_parts::label(QStringLiteral("Upload Progress"),
                                        kv::TextRole::titleMedium, sidebar_));
    // refresh() finds these steps by position and isStepDone() by name, so the order and the
    // spelling must match in all three places.
    for (const QString& step : {QStringLiteral("Media"), QStringLiteral("Details"),
                                QStringLiteral("Pricing"), QStringLiteral("Ready")}) {
        auto* row = new QHBoxLayout();
        row->setSpacing(10);
        auto* mark = new kv::IconView(QStringLiteral("radio_button_unchecked"),
                                      kv::ColorRef::fixed(upload_parts::kGrey), 22, sidebar_);
        auto* text = upload_parts::label(step, kv::TextRole::bodyLarge, sidebar_);
        row->addWidget(mark);
        row->addWidget(text, 1);
        side->addLayout(row);
        steps_.append({mark, text});
    }
    sidebarDivider_ = line(QFrame::HLine, sidebar_);
    side->addWidget(sidebarDivider_);
    // An empty place for the progress card, like topSlot_ and sidePanelSlot_ below; applyLayout()
    // puts the card into one of the three.
    sidebarProgressSlot_ = new QVBoxLayout();
    side->addLayout(sidebarProgressSlot_);
    side->addStretch(1);
    sidebarLine_ = line(QFrame::VLine, body);

    formColumn_ = new QWidget(body);
    auto* formLayout = new QVBoxLayout(formColumn_);
    formLayout->setContentsMargins(0, 0, 0, 0);
    formLayout->setSpacing(0);
    topSlot_ = new QVBoxLayout();
    topSlot_->setContentsMargins(16, 12, 16, 0);
    formLayout->addLayout(topSlot_);
    scroll_ = new QScrollArea(formColumn_);
    scroll_->setObjectName(QStringLiteral("uploadFormScroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    formLayout->addWidget(scroll_, 1);

    auto* form = new QWidget();
    auto* sections = new QVBoxLayout(form);
    sections->setContentsMargins(16, 16, 16, 16);
    sections->setSpacing(16);
    // Clearing a file arrives as nullopt and is stored as an empty path, which is how the rules
    // recognise that nothing is chosen.
    media_ = new MediaUploadForm(
        makeMediaPicker(app_),
        [this](std::optional<QString> path) {
            posterPath_ = path.value_or(QString());
            setUnsaved();
        },
        [this](std::optional<QString> path) {
            videoPath_ = path.value_or(QString());
            setUnsaved();
        },
        form);
    sections->addWidget(media_);
    // The choices make a round trip: the form reports a new value, the screen stores it, and
    // setUnsaved() ends in refresh(), which passes it back through setState(). Storing comes
    // before setUnsaved(), or the form would be handed the old value.
    MovieDetailsForm::Callbacks callbacks;
    callbacks.genres = [this](QStringList genres) {
        genres_ = std::move(genres);
        setUnsaved();
    };
    callbacks.contentRating = [this](ContentRating rating) {
        rating_ = rating;
        setUnsaved();
    };
    callbacks.quality = [this](VideoQuality quality) {
        quality_ = quality;
        setUnsaved();
    };
    callbacks.changed = [this] { setUnsaved(); };
    details_ = new MovieDetailsForm(std::move(callbacks), form);
    sections->addWidget(details_);
    // refresh() takes a set pricing_ as the sign that the screen is built, so calls made while the
    // two forms above are being constructed return early. From this assignment until the buttons
    // below exist nothing may call refresh(), since it goes on to use progress_, saveDraft_ and
    // publish_.
    pricing_ = new PricingAndVisibilityForm(
        [this](PosterStatus status) {
            status_ = status;
            setUnsaved();
        },
        form);
    sections->addWidget(pricing_);
    // Room to scroll the last section clear of the bottom bar.
    sections->addSpacing(80);
    sections->addStretch(1);
    // The scroll area takes ownership of `form`, which had no parent until now. The layout has to
    // be in place before this call for the contents to be sized and shown.
    scroll_->setWidget(form);

    QLineEdit* titleEdit = details_->titleField()->lineEdit();
    connect(titleEdit, &QLineEdit::textChanged, this, [this] { _onTitleChanged(); });
    connect(titleEdit, &QLineEdit::cursorPositionChanged, this, [this] { _onTitleChanged(); });
    // The Ready step depends on the DJ name, so the marks are worked out again as it is typed.
    connect(details_->djField(), &kv::TextField::textChanged, this, [this] { refresh(); });

    sidePanel_ = new QWidget(body);
    sidePanel_->setObjectName(QStringLiteral("progressPanel"));
    sidePanel_->setAttribute(Qt::WA_StyledBackground);
    sidePanelSlot_ = new QVBoxLayout(sidePanel_);
    sidePanelSlot_->setContentsMargins(16, 16, 16, 16);
    sidePanelSlot_->addStretch(1);

    // There is a single card; adding it to a slot's layout later also moves it to that slot's
    // parent widget.
    progress_ = new UploadProgressCard(body);
    column->addWidget(body, 1);

    auto* actions = new QWidget(this);
    actions->setObjectName(QStringLiteral("uploadActions"));
    // Messages about the upload must not hide its Publish button.
    kv::keepClearOfSnackBars(actions);
    auto* actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(16, 12, 16, 12);
    actionRow->setSpacing(12);
    saveDraft_ = new kv::Button(QStringLiteral("Save Draft"), kv::ButtonVariant::outlined, actions);
    saveDraft_->setObjectName(QStringLiteral("saveDraftButton"));
    publish_ = new kv::Button(QStringLiteral("Publish Movie"), kv::ButtonVariant::filled, actions);
    publish_->setObjectName(QStringLiteral("publishButton"));
    actionRow->addWidget(saveDraft_, 2);
    actionRow->addWidget(publish_, 3);
    column->addWidget(actions);
    // Both buttons start their coroutine detached; each coroutine returns at once if the other is
    // still running.
    connect(saveDraft_, &QPushButton::clicked, this,
            [this] { kv::detach(QStringLiteral("save draft"), _saveDraft()); });
    connect(publish_, &QPushButton::clicked, this,
            [this] { kv::detach(QStringLiteral("publish movie"), _publishMovie()); });
    // The button icons are made in a fixed colour, so a theme change has to go through refresh()
    // to make them anew.
    connect(&kv::ThemeManager::instance(), &kv::ThemeManager::themeChanged, this,
            [this] { refresh(); });

    // The draft comes first so that the first arrangement already shows its values. The final
    // refresh() then passes the whole state to the widgets once more.
    restoreLatestDraft();
    applyLayout();
    refresh();
}

MovieUploadScreen::~MovieUploadScreen() {
    // The fields go with the screen's children, after this: they must not call back into it.
    details_->titleField()->lineEdit()->disconnect(this);
    details_->djField()->disconnect(this);
}

// Texts are read live from the fields, while choices, paths and the title error come from the
// screen's members. The result is a copy, so a coroutine can hold it while the user goes on
// typing.
movie_upload::MovieFormValues MovieUploadScreen::values() const {
    MovieFormValues out;
    out.title = details_->titleField()->text();
    out.djName = details_->djField()->text();
    out.priceText = pricing_->priceField()->text();
    out.genres = genres_;
    out.contentRating = rating_;
    out.quality = quality_;
    out.status = status_;
    out.posterPath = posterPath_;
    out.videoPath = videoPath_;
    out.titleError = titleError_;
    return out;
}

// For changes made by the user; restoreLatestDraft() has to clear the flag after filling the
// fields.
void MovieUploadScreen::setUnsaved() {
    unsaved_ = true;
    refresh();
}

void MovieUploadScreen::setStatusText(const QString& text) {
    statusText_ = text;
    refresh();
}

// Does not redraw by itself: callers follow it with refresh() or setStatusText(), which let the
// card drop the old progress.
void MovieUploadScreen::clearProgress() {
    posterProgress_.reset();
    videoProgress_.reset();
}

// The marks are looser than the publish check. Media is done with either file, while Ready needs
// both; a title of spaces marks Details but not Ready. A name that matches none of the three
// comparisons is treated as Ready.
bool MovieUploadScreen::isStepDone(const QString& step) const {
    if (step == QLatin1String("Media")) return !posterPath_.isEmpty() || !videoPath_.isEmpty();
    if (step == QLatin1String("Details")) return !details_->titleField()->text().isEmpty();
    if (step == QLatin1String("Pricing")) return true;
    return validateFormSilent(values());
}

// Copies the whole state into the widgets, whatever changed, so it can be called after each change
// without knowing which part to update. It emits stateChanged at the end even if nothing differs,
// but not when it returns early.
void MovieUploadScreen::refresh() {
    if (!pricing_) return;  // still being built
    media_->setState(posterPath_, videoPath_, posterProgress_, videoProgress_, uploading_);
    details_->setState(genres_, rating_, quality_, titleError_, checkingTitle_);
    pricing_->setStatus(status_);
    progress_->setState(statusText_, posterProgress_, videoProgress_);

    const kv::Theme& theme = kv::ThemeManager::instance().current();
    back_->setIcon(
        kv::makeIcon(QStringLiteral("arrow_back"), theme.color(kv::ColorRole::onSurface), 24));
    // While a job runs, this button and the two action buttons are disabled; their coroutines test
    // uploading_ as well, so a click that was already queued does nothing.
    back_->setEnabled(!uploading_);
    unsavedBadge_->setVisible(unsaved_);
    saveDraft_->setEnabled(!uploading_);
    publish_->setEnabled(!uploading_);
    saveDraft_->setIcon(
        kv::makeIcon(QStringLiteral("save"), theme.color(kv::ColorRole::primary), 18));
    publish_->setLabel(uploading_ ? QStringLiteral("Publishing...")
                                  : QStringLiteral("Publish Movie"));
    publish_->setIcon(
        kv::makeIcon(uploading_ ? QStringLiteral("hourglass_empty") : QStringLiteral("publish"),
                     theme.color(kv::ColorRole::onPrimary), 18));
    // Must have at least as many names as steps_ has entries, in the same order, because the loop
    // uses one index for both.
    const QStringList names{QStringLiteral("Media"), QStringLiteral("Details"),
                            QStringLiteral("Pricing"), QStringLiteral("Ready")};
    for (qsizetype i = 0; i < steps_.size(); ++i) {
        const bool done = isStepDone(names[i]);
        steps_[i].first->setIcon(done ? QStringLiteral("check_circle")
                                      : QStringLiteral("radio_button_unchecked"));
        steps_[i].first->setColor(
            kv::ColorRef::fixed(done ? upload_parts::kGreen : upload_parts::kGrey));
        if (done) {
            upload_parts::tint(steps_[i].second, upload_parts::kGreen, true);
        } else {
            // A step can go back to not done, as Details does when the title is emptied, so the
            // label's style sheet has to be cleared again.
            steps_[i].second->setStyleSheet(QString());
        }
    }
    sidePanel_->setStyleSheet(QStringLiteral("#progressPanel { background: %1; }")
                                  .arg(kv::cssColor(theme.color(kv::ColorRole::surface))));
    sidebarDivider_->setVisible(uploading_);
    progress_->setVisible(uploading_);
    // On a tablet the panel holds nothing but the progress card, so it gives its width back to the
    // form whenever no job runs.
    sidePanel_->setVisible(kind_ == ResponsiveLayout::Kind::tablet && uploading_);
    emit stateChanged();
}

void MovieUploadScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applyLayout();
}

// The route is looked up here because the constructor runs before the screen belongs to one. If
// there is still none, guarded_ stays false and the next show tries again; once set, it keeps the
// guard from being installed twice.
void MovieUploadScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    applyLayout();
    if (guarded_) return;
    kv::Route* route = kv::Route::of(this);
    if (!route) return;
    guarded_ = true;
    // A pop from outside (the system back) waits for the dialog while there are unsaved
    // changes; "Discard" lets it go on, and no route is pushed.
    route->setWillPop([self = QPointer<MovieUploadScreen>(this)]() -> QCoro::Task<bool> {
        // The outer lambda is not a coroutine: it reads `self` right away and returns a task. The
        // inner one is a coroutine but captures nothing, which matters because a coroutine
        // lambda's captures live in the lambda object, here a temporary that is gone when the line
        // ends. A screen that no longer exists lets the pop go on.
        if (!self || !self->unsaved_) return []() -> QCoro::Task<bool> { co_return true; }();
        return self->_showUnsavedChangesDialog();
    });
}

// Puts the existing panes into the arrangement chosen for the current size. No pane is created or
// destroyed, so the form keeps its texts and scroll area when the window changes size.
void MovieUploadScreen::applyLayout() {
    const ResponsiveLayout::Choice choice =
        ResponsiveLayout::choose(width(), window()->size(), false, true, true, false);
    // Resizing calls this repeatedly; the row is rebuilt just when the kind changes. laidOut_ lets
    // the first call through even if the chosen kind equals kind_'s initial value.
    if (laidOut_ && choice.kind == kind_) return;
    laidOut_ = true;
    // Set before the rebuild because refresh(), at the end, reads it to decide on the side panel.
    // Emptying the row below deletes the layout items, not the widgets, which remain children of
    // their parent.
    kind_ = choice.kind;
    while (bodyRow_->count() > 0) delete bodyRow_->takeAt(0);
    const bool desktop = kind_ == ResponsiveLayout::Kind::desktop;
    sidebar_->setVisible(desktop);
    sidebarLine_->setVisible(desktop);
    if (desktop) {
        bodyRow_->addWidget(sidebar_);
        bodyRow_->addWidget(sidebarLine_);
        bodyRow_->addWidget(formColumn_, 1);
        // Adding the card here takes it out of the slot it was in. The move can change whether it
        // is shown, and refresh() below sets that again.
        sidebarProgressSlot_->addWidget(progress_);
    } else if (kind_ == ResponsiveLayout::Kind::tablet) {
        bodyRow_->addWidget(formColumn_, 3);
        bodyRow_->addWidget(sidePanel_, 2);
        // Index 0 places the card above the stretch added in the constructor, which keeps it at
        // the top of the panel.
        sidePanelSlot_->insertWidget(0, progress_);
    } else {
        bodyRow_->addWidget(formColumn_, 1);
        topSlot_->addWidget(progress_);
    }
    if (kind_ != ResponsiveLayout::Kind::tablet) sidePanel_->hide();
    refresh();
}

// Sets unsaved_ directly instead of calling setUnsaved(), as both branches call refresh()
// themselves. An empty title starts no check: the error and the spinner go at once.
void MovieUploadScreen::_onTitleChanged() {
    unsaved_ = true;
    const QString text = details_->titleField()->text();
    if (text.isEmpty()) {
        titleError_.clear();
        checkingTitle_ = false;
        refresh();
        return;
    }
    refresh();
    _validateTitle(text);
}

// Every change starts its own check and none is cancelled: all waits are equal, so the
// last change's check finishes last and decides; the first to finish stops the spinner. The
// waits are timers owned by the screen, so none outlives it.
void MovieUploadScreen::_validateTitle(const QString& text) {
    // A title of spaces is not looked up among the movies; validateForm refuses it as missing.
    if (text.trimmed().isEmpty()) return;
    checkingTitle_ = true;
    // The old error belonged to the previous text, so it goes as soon as the new check starts and
    // not when it ends.
    titleError_.clear();
    refresh();
    auto* wait = new QTimer(this);
    wait->setSingleShot(true);
    // A coarse timer may fire a little early; the check waits its full time.
    wait->setTimerType(Qt::PreciseTimer);
    // `text` is captured by value, so each check judges the title as it was when its wait began.
    connect(wait, &QTimer::timeout, this, [this, wait, text] {
        // The timer is still emitting its signal here, so it must not be deleted directly;
        // deleteLater() waits for the event loop.
        wait->deleteLater();
        // Counted down before the mounted test, so that the count stays right for a check that
        // ends without a result.
        --pendingTitleChecks_;
        if (!kv::Mounted::isMounted(this)) return;
        // The movies are read when the wait ends, so titles that arrived in the meantime are
        // included.
        const bool duplicate = isDuplicateTitle(text, app_.holder<MoviesProvider>().items());
        checkingTitle_ = false;
        titleError_ = duplicate ? kDuplicateMessage : QString();
        refresh();
    });
    ++pendingTitleChecks_;
    wait->start(kTitleCheckDelay);
}

// Runs the publish from the check to the return to the dashboard. Its steps throw to report a
// failure; the catch notes the text, and the code after it deletes what was sent and leaves the
// form as it was for another try. The order matters: both files are uploaded and the video is
// probed before the record is written, because the record holds their names, file id, size and
// duration.
QCoro::Task<> MovieUploadScreen::_publishMovie() {
    // uploading_ is set before the first co_await, so a second click cannot slip in between. A
    // draft being saved sets the same flag and blocks a publish too.
    if (uploading_) co_return;
    // One copy serves both the check and the snapshot, so the values published are exactly the
    // ones checked.
    const MovieFormValues form = values();
    if (const std::optional<QString> problem = validateForm(form)) {
        _showErrorSnackBar(*problem);
        co_return;
    }
    const std::optional<Users> user = app_.holder<UserProvider>().currentUser();
    if (!user) {
        _showErrorSnackBar(QStringLiteral("User not logged in"));
        co_return;
    }
    // The record takes these values, whatever is typed while the files upload.
    const PublishSnapshot snapshot = snapshotOf(form);
    const QString uploaderId = user->uid;
    QPointer<MovieUploadScreen> self(this);
    // The upload can take long enough for the providers to go away, so they are held weakly and
    // tested before use.
    QPointer<MoviesProvider> movies(&app_.holder<MoviesProvider>());
    QPointer<UploadDraftProvider> drafts(&app_.holder<UploadDraftProvider>());
    // Copied because the draft is removed after the record is written, at a point where the screen
    // and its member may no longer exist.
    const QString draftKey = draftKey_;
    // Owned by the screen: valid whenever `self` is.
    DirectUploadService* uploads = uploads_.get();

    uploading_ = true;
    clearProgress();
    setStatusText(QStringLiteral("Compressing assets..."));
    PublishedFiles files;
    // The store's replies for what this run sent: removed again when the publish fails.
    QList<QJsonObject> sent;
    // C++ does not allow co_await inside a catch block. The handler therefore stores the message
    // here, and the files are deleted after the block.
    std::optional<QString> failure;
    // What was left undone on this machine once the movie was published.
    QStringList warnings;
    // Every task is kept in a variable before it is awaited: GCC destroys the temporaries of
    // a co_await expression (argument copies included) twice.
    try {
        setStatusText(QStringLiteral("Compressing poster..."));
        auto compressing = uploads->compressPoster(snapshot.posterPath);
        const QString poster = co_await std::move(compressing);
        if (!self) co_return;

        setStatusText(QStringLiteral("Uploading poster to B2..."));
        // The report callback can be called after the screen has gone, hence its own QPointer. The
        // fresh uuid gives each attempt a separate object key.
        auto sendingPoster = uploads->uploadFile(
            poster,
            [self](const UploadProgress& report) {
                if (!self) return;
                self->posterProgress_ = report;
                self->refresh();
            },
            posterObjectKey(newUuid()));
        const QJsonObject posterReply = co_await std::move(sendingPoster);
        if (!self) co_return;
        // Listed as soon as the reply is in, before a later step can throw, so that the clean-up
        // after a failure knows about the file.
        sent.append(posterReply);
        files.posterName = posterReply.value(QStringLiteral("fileName")).toString();

        setStatusText(QStringLiteral("Preparing video upload..."));
        const QFileInfo video(snapshot.videoPath);
        // Also refuses a folder. By now the poster has been uploaded, so throwing is what gets it
        // deleted again; a plain return would leave it in the store.
        if (!video.isFile())
            throw std::runtime_error(QStringLiteral("%1 cannot be read")
                                         .arg(fileNameOf(snapshot.videoPath))
                                         .toStdString());
        // Checked when picked; a restored draft's file may have changed since.
        auto checking = checkPlayableVideo(snapshot.videoPath);
        const std::optional<QString> unplayable = co_await std::move(checking);
        if (!self) co_return;
        // Turned into an exception so that an unplayable video takes the same path as a failed
        // upload.
        if (unplayable) throw std::runtime_error(unplayable->toStdString());
        files.fileSize = recordSizeText(video.size());

        setStatusText(QStringLiteral("Uploading video to B2..."));
        // The original file is sent as it is; unlike the poster it goes through no compression
        // step.
        auto sendingVideo = uploads->uploadFile(
            snapshot.videoPath,
            [self](const UploadProgress& report) {
                if (!self) return;
                self->videoProgress_ = report;
                self->refresh();
            },
            videoObjectKey(newUuid(), snapshot.videoPath));
        const QJsonObject videoReply = co_await std::move(sendingVideo);
        if (!self) co_return;
        sent.append(videoReply);
        files.videoName = videoReply.value(QStringLiteral("fileName")).toString();
        files.videoFileId = videoReply.value(QStringLiteral("fileId")).toString();

        setStatusText(QStringLiteral("Probing video metadata..."));
        auto probing = uploads->getVideoMetadata(snapshot.videoPath);
        const QVariantMap metadata = co_await std::move(probing);
        if (!self) co_return;
        // "00:00" is used when the probe's result has no duration entry.
        files.duration =
            metadata.value(QStringLiteral("duration"), QStringLiteral("00:00")).toString();

        setStatusText(QStringLiteral("Syncing metadata to Firestore..."));
        // This throw also leads to the clean-up, so the uploaded files do not stay behind without
        // a record.
        if (!movies) throw std::runtime_error("the app is closing");
        auto writing = movies->uploadMovie(buildMovie(snapshot, files, newUuid(), uploaderId));
        // The test of `self` is put off until the draft is dealt with: that part uses local
        // variables alone, so it is completed even if the screen has closed.
        const PublishOutcome outcome = co_await std::move(writing);
        // Published from here on: nothing below may turn it into a failure.
        if (!outcome.localFailure.isEmpty())
            warnings.append(QStringLiteral("saving it on this device failed: ") +
                            outcome.localFailure);
        // The published movie's draft is no longer needed.
        if (drafts && !draftKey.isEmpty()) {
            // This inner try keeps a draft that cannot be removed from reaching the outer catch,
            // which would delete the files that the published record now refers to.
            try {
                auto removing = drafts->removeDraft(
                    QString::fromLatin1(UploadDraftProvider::kMovieKind), draftKey);
                co_await std::move(removing);
            } catch (const std::exception& error) {
                const QString text = QString::fromUtf8(error.what());
                kv::log(QStringLiteral("Movie published, but its draft was not removed: ") + text);
                warnings.append(QStringLiteral("removing its draft failed: ") + text);
            }
        }
        if (!self) co_return;
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!self) co_return;
    if (failure) {
        // Nothing of a failed publish stays in the store: the next attempt sends it anew.
        auto removing = uploads->deleteFiles(sent);
        // Awaited with uploading_ still true, so the buttons stay disabled and a new attempt
        // cannot start while the old files are being deleted.
        co_await std::move(removing);
        if (!self) co_return;
        uploading_ = false;
        clearProgress();
        refresh();
        // unsaved_ and the fields are left alone, so the user can publish again without entering
        // anything anew.
        _showErrorSnackBar(uploadFailureMessage(*failure));
        co_return;
    }
    // The flags are cleared before leaving the screen, so that its pop guard finds no unsaved
    // changes to ask about.
    uploading_ = false;
    clearProgress();
    unsaved_ = false;
    // Clears the key of the draft this run dealt with; a later save then starts a draft under a
    // new key.
    if (draftKey_ == draftKey) draftKey_.clear();
    refresh();
    // This screen is on its way out, so the message is shown on the dashboard's route. No member
    // is used after this call.
    kv::Route* dashboard = returnToUploadDashboard(this);
    if (warnings.isEmpty())
        showUploadMessage(dashboard, QStringLiteral("Movie published successfully"), true);
    else
        showUploadWarning(dashboard, QStringLiteral("Movie published, but ") +
                                         warnings.join(QStringLiteral("; ")));
}

// Asks for a title and nothing more, since a draft may be incomplete. The values are stored as
// typed, without trimming or checking the price.
QCoro::Task<> MovieUploadScreen::_saveDraft() {
    if (uploading_) co_return;
    const MovieFormValues form = values();
    if (form.title.trimmed().isEmpty()) {
        _showErrorSnackBar(QStringLiteral("At least movie title is required to save draft"));
        co_return;
    }
    QPointer<MovieUploadScreen> self(this);
    // The key stays for later saves, even if this one fails, so a retry uses the same key. A
    // restored draft brings its own, and a publish uses it to remove the draft.
    if (draftKey_.isEmpty()) draftKey_ = newUuid();
    // Borrowing the publish flag blocks publishing, going back and a second save until this one
    // has ended.
    uploading_ = true;
    setStatusText(QStringLiteral("Saving draft..."));
    try {
        // Kept in a variable before it is awaited, for the reason given in _publish.
        auto saving = app_.holder<UploadDraftProvider>().saveDraft(
            QString::fromLatin1(UploadDraftProvider::kMovieKind), draftKey_,
            draftRecord(form, QDateTime::currentDateTime()));
        co_await std::move(saving);
        if (!self) co_return;
    } catch (const std::exception& error) {
        // The screen can go while the save is failing too, so the handler tests `self` before it
        // touches a member.
        if (!self) co_return;
        // unsaved_ stays true on this path, so leaving the screen still asks first.
        uploading_ = false;
        refresh();
        _showErrorSnackBar(QStringLiteral("Failed to save draft: ") +
                           QString::fromUtf8(error.what()));
        co_return;
    }
    uploading_ = false;
    unsaved_ = false;
    refresh();
    showConfirmation(QStringLiteral("Draft saved"));
}

// Called from the constructor once the fields are connected. With no stored draft it leaves the
// form at its defaults.
void MovieUploadScreen::restoreLatestDraft() {
    const std::optional<UploadDraft> draft = app_.holder<UploadDraftProvider>().latestDraft(
        QString::fromLatin1(UploadDraftProvider::kMovieKind));
    if (!draft) return;
    const MovieFormValues kept = valuesFromDraft(draft->values);
    // Keeping the draft's own key lets the next save go in under it and lets a publish remove it.
    draftKey_ = draft->key;
    // A file that has gone since the save is left unchosen.
    posterPath_ = QFileInfo::exists(kept.posterPath) ? kept.posterPath : QString();
    videoPath_ = QFileInfo::exists(kept.videoPath) ? kept.videoPath : QString();
    // Set ahead of the texts, because setting a title runs refresh(), which hands these values to
    // the forms.
    genres_ = kept.genres;
    rating_ = kept.contentRating;
    quality_ = kept.quality;
    status_ = kept.status;
    // This sets off _onTitleChanged(), so a restored title is checked for duplicates afresh; the
    // stored draft carries no result of an earlier check.
    details_->titleField()->setText(kept.title);
    details_->djField()->setText(kept.djName);
    // Filtered so that a stored text obeys the same limits as typing: "12.345" becomes "12.34" and
    // "abc" becomes empty.
    pricing_->priceField()->setText(filterPriceInput(kept.priceText));
    // Has to come after the setText() calls, since the title's change handler sets the flag.
    unsaved_ = false;
    // The constructor is still running and the screen is not on show yet, so the message waits for
    // a later frame; the QPointer covers a screen destroyed before then.
    kv::addPostFrameCallback(this, [self = QPointer<MovieUploadScreen>(this)] {
        if (self) self->showConfirmation(QStringLiteral("Draft restored"));
    });
}

// Resolves to true just when "Discard" is chosen. The pop guard and _goBack() both use it and
// treat false as staying on the screen.
QCoro::Task<bool> MovieUploadScreen::_showUnsavedChangesDialog() {
    QPointer<MovieUploadScreen> self(this);
    // Built outside the co_await: GCC destroys a co_await expression's temporaries twice.
    kv::ScreenBuilder builder = [](const kv::RouteSettings&) -> std::unique_ptr<QWidget> {
        auto dialog = std::make_unique<kv::AlertDialog>();
        dialog->setObjectName(QStringLiteral("unsavedChangesDialog"));
        dialog->setTitle(QStringLiteral("Unsaved Changes"));
        dialog->setMessage(
            QStringLiteral("You have unsaved changes. Do you want to discard them?"));
        // The buttons need a pointer that outlives the unique_ptr variable, which is moved out on
        // return. The dialog owns its buttons, so the pointer is valid whenever one is clicked,
        // and the navigator is looked up at that moment.
        QWidget* content = dialog.get();
        dialog->addAction(QStringLiteral("Cancel"), kv::ButtonVariant::text,
                          [content] { kv::Navigator::of(content)->pop(false); });
        QPushButton* discard =
            dialog->addAction(QStringLiteral("Discard"), kv::ButtonVariant::text,
                              [content] { kv::Navigator::of(content)->pop(true); });
        discard->setObjectName(QStringLiteral("discardButton"));
        discard->setStyleSheet(QStringLiteral("color: %1;").arg(upload_parts::kRed.name()));
        return dialog;
    };
    auto shown = kv::showDialog(this, std::move(builder));
    const QVariant chosen = co_await std::move(shown);
    // A dialog closed without a button gives an invalid value, which counts as "Cancel".
    co_return chosen.isValid() && chosen.toBool();
}

QCoro::Task<> MovieUploadScreen::_goBack() {
    if (uploading_) co_return;
    QPointer<MovieUploadScreen> self(this);
    if (unsaved_) {
        const bool discard = co_await _showUnsavedChangesDialog();
        // The screen may have been destroyed or taken off its route while the dialog was open, so
        // `self` is tested before `this` is used again.
        if (!self || !discard || !kv::Mounted::isMounted(self)) co_return;
    }
    returnToUploadDashboard(this);
}

// The last argument separates the two kinds of message: false for a failure here, true for a
// success in showConfirmation().
void MovieUploadScreen::_showErrorSnackBar(const QString& message) {
    showUploadMessage(this, message, false);
}

void MovieUploadScreen::showConfirmation(const QString& message) {
    showUploadMessage(this, message, true);
}
