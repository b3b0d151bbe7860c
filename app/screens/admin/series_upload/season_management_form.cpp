/*
 * Shows the seasons as a scrolling column of cards and turns the buttons on them into calls on the
 * operations passed in. setSeasons stores a copy of the list and makes all the cards anew, while
 * upload progress is painted into the open episode list without a rebuild. Edits are made on
 * copies and handed to operations_, so the form shows a new title or order once setSeasons brings
 * it back. The dialogs are coroutines: the form and its list can change while one is open, so
 * title edits look their season or episode up again afterwards.
 */
#include "app/screens/admin/series_upload/season_management_form.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/screens/admin/series_upload/episode_list_view.h"
#include "app/screens/admin/series_upload/series_dialogs.h"
#include "app/services/playable_video.h"
#include "app/widgets/uploads/media_picker.h"
#include "platform/async/async.h"
#include "toolkit/ui/controls/button.h"
#include "toolkit/ui/navigation/mounted.h"
#include "toolkit/ui/theme/icons.h"
#include "toolkit/ui/theme/style_sheet.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace series_upload {

namespace {

// Episode videos take any length.
constexpr std::chrono::seconds kNoDurationLimit{0};

// Made without a parent; the layout that takes the button gives it one. The card buttons use the
// object name to stay apart, as they otherwise show only an icon and a tip.
QToolButton* iconButton(const QString& icon, const QColor& color, const QString& tip,
                        const QString& name) {
    auto* button = new QToolButton;
    button->setObjectName(name);
    button->setIcon(kv::makeIcon(icon, color, 22));
    button->setIconSize(QSize(22, 22));
    button->setToolTip(tip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// The radius of 20 is half the fixed side of 40, which is what makes the label a full circle;
// change the two together.
QLabel* numberCircle(int number) {
    const kv::Theme& theme = kv::currentTheme();
    auto* circle = new QLabel(QString::number(number));
    circle->setAlignment(Qt::AlignCenter);
    circle->setFixedSize(40, 40);
    circle->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 20px; "
                                         "font-weight: 700;")
                              .arg(kv::cssColor(theme.color(kv::ColorRole::primary)),
                                   kv::cssColor(theme.color(kv::ColorRole::onPrimary))));
    return circle;
}

}  // namespace

// The functions in operations and picker are called without a check for being set, so a caller
// must fill in every one that a button can reach.
SeasonManagementForm::SeasonManagementForm(SeasonOperations operations,
                                           std::function<MediaPicker&()> picker, QWidget* parent)
    : QWidget(parent),
      operations_(std::move(operations)),
      picker_(std::move(picker)),
      scroll_(new QScrollArea(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(scroll_);
    // Shows the empty state at once, before the first setSeasons.
    rebuild();
}

void SeasonManagementForm::setSeasons(const QList<SeasonData>& seasons) {
    seasons_ = seasons;
    // An empty id means that no season is open. If the open season has left the list, its id is
    // dropped before the rebuild, so no id stays behind that matches no card.
    if (!openSeasonId_.isEmpty() && !findSeason(seasons_, openSeasonId_)) openSeasonId_.clear();
    rebuild();
}

// An empty `progress` is stored as it is and so clears what was shown, while an empty `duration`
// means "not known" and leaves the earlier one in place. A season or episode that is no longer in
// the list is passed over silently.
void SeasonManagementForm::showEpisodeProgress(const QString& seasonId, const QString& episodeId,
                                               std::optional<UploadProgress> progress,
                                               const QString& duration) {
    // This points into seasons_ itself, so the values written below are kept and a later rebuild
    // shows them too, even if the season is closed now.
    SeasonData* season = findSeason(seasons_, seasonId);
    if (!season) return;
    for (EpisodeData& episode : season->episodes) {
        if (episode.id != episodeId) continue;
        episode.progress = progress;
        if (!duration.isEmpty()) episode.duration = duration;
        // Only the open season has a list to repaint, and openList_ is also null when that season
        // has no episodes.
        if (openList_ && seasonId == openSeasonId_) openList_->updateEpisode(episode);
    }
}

void SeasonManagementForm::toggleSeason(const QString& seasonId) {
    // With "a" open, toggling "a" leaves the id empty and closes it; toggling "b" instead puts "b"
    // in its place, which closes "a" in the same rebuild.
    openSeasonId_ = openSeasonId_ == seasonId ? QString() : seasonId;
    rebuild();
}

// Makes all the content again from seasons_ and openSeasonId_, the only two things that decide
// what is shown. Change those first, then call this.
void SeasonManagementForm::rebuild() {
    // Read before the old content is taken out, since the swap loses the position.
    const int scrolled = scroll_->verticalScrollBar()->value();
    // Called from the handlers of buttons inside the old content: it goes later.
    if (QWidget* old = scroll_->takeWidget()) old->deleteLater();
    // The old list lives on until its deferred deletion, so the QPointer would not turn null by
    // itself here. buildSeasonCard sets it again if the open season has episodes.
    openList_ = nullptr;
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 88);  // room for the floating "Add Season"
    column->setSpacing(12);
    if (seasons_.isEmpty()) {
        // Equal stretches above and below hold the empty state in the middle of the page.
        column->addStretch();
        column->addWidget(buildEmptyState(), 0, Qt::AlignHCenter);
        column->addStretch();
    } else {
        for (const SeasonData& season : seasons_) column->addWidget(buildSeasonCard(season));
        // Takes up the spare height, so that a few cards stay at the top instead of being spread
        // out.
        column->addStretch();
    }
    scroll_->setWidget(content);
    // The bar cuts a value beyond its range, so a position from longer content ends at the last
    // one allowed.
    scroll_->verticalScrollBar()->setValue(scrolled);
    // Comes last, when the new cards are in place and openEpisodeList() already answers for them.
    emit rebuilt();
}

QWidget* SeasonManagementForm::buildEmptyState() {
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("seasonsEmpty"));
    auto* column = new QVBoxLayout(box);
    column->setSpacing(12);
    const kv::Theme& theme = kv::currentTheme();
    auto* sign = new QLabel;
    sign->setPixmap(kv::iconPixmap(QStringLiteral("video_library"),
                                   theme.color(kv::ColorRole::onSurfaceVariant), 72));
    sign->setAlignment(Qt::AlignCenter);
    auto* title = new QLabel(QStringLiteral("No seasons added yet"));
    kv::applyTextStyle(title, kv::TextRole::titleMedium);
    title->setAlignment(Qt::AlignCenter);
    auto* hint = new QLabel(QStringLiteral("Tap the + button to add your first season"));
    kv::applyTextStyle(hint, kv::TextRole::bodyMedium);
    kv::setTextColorRole(hint, kv::ColorRole::onSurfaceVariant);
    hint->setAlignment(Qt::AlignCenter);
    auto* add = new kv::Button(QStringLiteral("Add Season"));
    add->setObjectName(QStringLiteral("emptyAddSeason"));
    add->setIcon(kv::makeIcon(QStringLiteral("add"), theme.color(kv::ColorRole::onPrimary), 18));
    // Only asks for a season; this page stays empty until setSeasons is called with one.
    connect(add, &QPushButton::clicked, this, [this] { operations_.addSeason(); });
    column->addWidget(sign);
    column->addWidget(title);
    column->addWidget(hint);
    column->addSpacing(8);
    column->addWidget(add, 0, Qt::AlignHCenter);
    return box;
}

// Builds one card: a header for every season and, for the open one, also the episodes and "Add
// Episode". As a side effect it sets openList_, so rebuild must clear that before the first card
// is built.
QWidget* SeasonManagementForm::buildSeasonCard(const SeasonData& season) {
    const kv::Theme& theme = kv::currentTheme();
    const bool open = season.id == openSeasonId_;
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("seasonCard"));
    // All cards share one object name, so this property is what tells them apart. The style below
    // is worked out from `open` directly and does not read the properties.
    card->setProperty("seasonId", season.id);
    card->setProperty("open", open);
    // The "#seasonCard" selector keeps the border and background on the card; without it the
    // labels and buttons inside would take them over.
    card->setStyleSheet(
        QStringLiteral(
            "#seasonCard { background: %1; border: %2px solid %3; border-radius: 12px; }")
            .arg(
                kv::cssColor(theme.color(kv::ColorRole::card)), open ? "2" : "1",
                kv::cssColor(theme.color(open ? kv::ColorRole::primary : kv::ColorRole::divider))));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 12, 12, 12);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(numberCircle(season.seasonNumber));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new QLabel(season.title);
    title->setObjectName(QStringLiteral("seasonTitle"));
    kv::applyTextStyle(title, kv::TextRole::titleMedium);
    title->setStyleSheet(QStringLiteral("font-weight: 700;"));
    auto* count = new QLabel(QStringLiteral("%1 episodes").arg(season.episodes.size()));
    count->setObjectName(QStringLiteral("episodeCount"));
    kv::applyTextStyle(count, kv::TextRole::bodySmall);
    kv::setTextColorRole(count, kv::ColorRole::onSurfaceVariant);
    texts->addWidget(title);
    texts->addWidget(count);
    header->addLayout(texts, 1);
    // `season` refers into seasons_, which may be replaced while the card is still there, so the
    // handlers below hold a copy of the id.
    const QString id = season.id;
    auto* edit = iconButton(QStringLiteral("edit"), theme.color(kv::ColorRole::onSurfaceVariant),
                            QStringLiteral("Edit Season"), QStringLiteral("editSeason"));
    auto* remove = iconButton(QStringLiteral("delete"), theme.color(kv::ColorRole::error),
                              QStringLiteral("Delete Season"), QStringLiteral("deleteSeason"));
    auto* toggle = iconButton(open ? QStringLiteral("expand_less") : QStringLiteral("expand_more"),
                              theme.color(kv::ColorRole::onSurfaceVariant),
                              open ? QStringLiteral("Collapse") : QStringLiteral("Expand"),
                              QStringLiteral("toggleSeason"));
    // editSeason takes the id by value into its own frame. It can therefore go on after a rebuild
    // has destroyed this button together with the lambda.
    connect(edit, &QToolButton::clicked, this,
            [this, id] { kv::detach(QStringLiteral("edit season"), editSeason(id)); });
    connect(remove, &QToolButton::clicked, this,
            [this, id] { kv::detach(QStringLiteral("delete season"), confirmDeleteSeason(id)); });
    connect(toggle, &QToolButton::clicked, this, [this, id] { toggleSeason(id); });
    header->addWidget(edit);
    header->addWidget(remove);
    header->addWidget(toggle);
    column->addLayout(header);

    // A closed card is finished with its header and leaves openList_ alone, so the order of the
    // cards does not matter to it.
    if (!open) return card;
    auto* line = new QFrame;
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1; border: none;")
                            .arg(kv::cssColor(theme.color(kv::ColorRole::divider))));
    column->addSpacing(8);
    column->addWidget(line);
    column->addSpacing(8);
    // With no episodes a notice stands in for the list, and openList_ stays null although the
    // season is open.
    if (season.episodes.isEmpty()) {
        auto* empty = new QWidget;
        empty->setObjectName(QStringLiteral("episodesEmpty"));
        auto* box = new QVBoxLayout(empty);
        auto* sign = new QLabel;
        sign->setPixmap(kv::iconPixmap(QStringLiteral("video_file"),
                                       theme.color(kv::ColorRole::onSurfaceVariant), 40));
        sign->setAlignment(Qt::AlignCenter);
        auto* text = new QLabel(QStringLiteral("No episodes yet"));
        kv::setTextColorRole(text, kv::ColorRole::onSurfaceVariant);
        text->setAlignment(Qt::AlignCenter);
        box->addWidget(sign);
        box->addWidget(text);
        column->addWidget(empty);
    } else {
        auto* list = new EpisodeListView;
        list->setEpisodes(season.episodes);
        openList_ = list;
        // The list reports positions only; the captured id says which season they belong to.
        connect(list, &EpisodeListView::reorderRequested, this,
                [this, id](int from, int to) { reorderEpisodes(id, from, to); });
        connect(list, &EpisodeListView::buttonClicked, this,
                [this, id](const QString& episodeId, EpisodeListView::Button button) {
                    // Looked up at the time of the click, so that an episode which has left the
                    // list since the card was built is ignored.
                    const EpisodeData* episode = episodeOf(id, episodeId);
                    if (!episode) return;
                    switch (button) {
                        case EpisodeListView::Button::video:
                            // The episode is copied into the coroutine here, so the pointer into
                            // seasons_ need not outlast this call. The other two buttons pass ids,
                            // as their coroutines do the lookup themselves.
                            kv::detach(QStringLiteral("episode video"),
                                       pickEpisodeVideo(id, *episode));
                            break;
                        case EpisodeListView::Button::edit:
                            kv::detach(QStringLiteral("edit episode"), editEpisode(id, episodeId));
                            break;
                        case EpisodeListView::Button::remove:
                            kv::detach(QStringLiteral("delete episode"),
                                       confirmDeleteEpisode(id, episodeId));
                            break;
                    }
                });
        column->addWidget(list);
    }
    // Placed after both branches, so an open season offers it with or without episodes.
    auto* add = new kv::Button(QStringLiteral("Add Episode"), kv::ButtonVariant::outlined);
    add->setObjectName(QStringLiteral("addEpisode"));
    add->setIcon(kv::makeIcon(QStringLiteral("add"), theme.color(kv::ColorRole::primary), 18));
    connect(add, &QPushButton::clicked, this, [this, id] { operations_.addEpisode(id); });
    column->addWidget(add);
    return card;
}

// The result points into seasons_ and holds only until that list changes, so never keep it across
// a co_await. It is null when either the season or the episode is not found.
const EpisodeData* SeasonManagementForm::episodeOf(const QString& seasonId,
                                                   const QString& episodeId) const {
    const SeasonData* season = findSeason(seasons_, seasonId);
    if (!season) return nullptr;
    for (const EpisodeData& e : season->episodes) {
        if (e.id == episodeId) return &e;
    }
    return nullptr;
}

// Works on a copy and hands over the whole season; seasons_ keeps the old order until setSeasons
// brings the new one. An unknown season does nothing.
void SeasonManagementForm::reorderEpisodes(const QString& seasonId, int from, int to) {
    const SeasonData* found = findSeason(seasons_, seasonId);
    if (!found) return;
    SeasonData season = *found;
    // The namespace must be written out: inside the class the plain name finds this method, not
    // the free function that works on a list.
    season.episodes = series_upload::reorderEpisodes(season.episodes, from, to);
    operations_.updateSeason(season);
}

QCoro::Task<> SeasonManagementForm::editSeason(QString seasonId) {
    const SeasonData* found = findSeason(seasons_, seasonId);
    if (!found) co_return;
    // The form may be destroyed while the dialog is open. The QPointer then turns null, and
    // members may be used after the wait only once it has been checked.
    QPointer<SeasonManagementForm> self(this);
    auto asked = series_upload::editTitle(this, QStringLiteral("Edit Season"),
                                          QStringLiteral("Season Title"), found->title);
    const std::optional<QString> title = co_await std::move(asked);
    // `self` is tested first. No title means that the dialog was left without saving.
    if (!self || !title) co_return;
    // The first pointer may dangle if setSeasons ran during the wait. Taking the season afresh
    // also keeps whatever else changed in it, such as upload progress; only the title is replaced.
    found = findSeason(seasons_, seasonId);
    if (!found) co_return;
    SeasonData season = *found;
    season.title = *title;
    operations_.updateSeason(season);
}

// `found` serves only to put the title into the question. After the wait the id alone is used,
// which the coroutine owns, so no second lookup is needed.
QCoro::Task<> SeasonManagementForm::confirmDeleteSeason(QString seasonId) {
    const SeasonData* found = findSeason(seasons_, seasonId);
    if (!found) co_return;
    QPointer<SeasonManagementForm> self(this);
    auto asked = confirmDestructive(
        this, QStringLiteral("Delete Season"),
        QStringLiteral("Are you sure you want to delete \"%1\" and all its episodes? This cannot "
                       "be undone.")
            .arg(found->title),
        QStringLiteral("Delete"));
    const bool confirmed = co_await std::move(asked);
    // The list is left alone here; the card goes when the screen passes in a list without the
    // season.
    if (!self || !confirmed) co_return;
    operations_.deleteSeason(seasonId);
}

QCoro::Task<> SeasonManagementForm::editEpisode(QString seasonId, QString episodeId) {
    const EpisodeData* found = episodeOf(seasonId, episodeId);
    if (!found) co_return;
    // A copy, because the pointer may not outlast the dialog, and the video choice below needs a
    // whole episode.
    const EpisodeData before = *found;
    QPointer<SeasonManagementForm> self(this);
    // Written with the namespace, since the plain name would find this method instead of the
    // dialog function.
    auto asked = series_upload::editEpisode(this, before.title, before.hasVideo());
    const EpisodeEdit edit = co_await std::move(asked);
    if (!self) co_return;
    // The dialog answers with either a title or a wish for a video. The video path asks its own
    // questions and reports its own result, so nothing is left to do here afterwards.
    if (edit.choice == EpisodeEdit::Choice::chooseVideo) {
        auto choosing = pickEpisodeVideo(seasonId, before);
        co_await std::move(choosing);
        co_return;
    }
    // Whatever is neither a video choice nor a save, such as "Cancel", changes nothing.
    if (edit.choice != EpisodeEdit::Choice::save) co_return;
    // Looked up again as in editSeason, so that a video or progress stored while the dialog was
    // open is kept and only the title changes.
    found = episodeOf(seasonId, episodeId);
    if (!found) co_return;
    EpisodeData renamed = *found;
    renamed.title = edit.title;
    operations_.updateEpisode(seasonId, renamed);
}

// Same course as confirmDeleteSeason: the lookup is for the wording, and the two ids held by the
// coroutine are enough afterwards.
QCoro::Task<> SeasonManagementForm::confirmDeleteEpisode(QString seasonId, QString episodeId) {
    const EpisodeData* found = episodeOf(seasonId, episodeId);
    if (!found) co_return;
    QPointer<SeasonManagementForm> self(this);
    auto asked = confirmDestructive(
        this, QStringLiteral("Delete Episode"),
        QStringLiteral("Are you sure you want to delete \"%1\"?").arg(found->title),
        QStringLiteral("Delete"));
    const bool confirmed = co_await std::move(asked);
    if (!self || !confirmed) co_return;
    operations_.deleteEpisode(seasonId, episodeId);
}

// Runs in four steps: pick a file, check that it plays, ask for confirmation, hand it over. Giving
// up at any step ends it without a message; a refused file or an exception is told to the user.
QCoro::Task<> SeasonManagementForm::pickEpisodeVideo(QString seasonId, EpisodeData episode) {
    QPointer<SeasonManagementForm> self(this);
    kv::Mounted mounted(this);
    QString failure;
    try {
        const std::optional<QString> path = co_await picker_().pickVideo(this, kNoDurationLimit);
        // No path means that nothing was picked, which is not a failure and needs no message.
        if (!path || !self || !mounted) co_return;
        auto checking = checkPlayableVideo(*path);
        const std::optional<QString> refused = co_await std::move(checking);
        if (!self || !mounted) co_return;
        // A value here is the reason for refusing the file, already worded for the user; an empty
        // optional means it passed.
        if (refused) {
            showMessage(this, *refused, false);
            co_return;
        }
        auto asked = confirmVideo(this, *path);
        const bool confirmed = co_await std::move(asked);
        // Only `self` is asked here, unlike above: a confirmed choice is still handed over when
        // `mounted` no longer holds, and just the message at the end is left out.
        if (!self || !confirmed) co_return;
        EpisodeData chosen = episode;
        chosen.videoPath = *path;
        // The progress belongs to an earlier file and would otherwise be shown against the new
        // one.
        chosen.progress.reset();
        // The update goes before the upload. The other way round, this copy without progress would
        // be handed over after the upload had been asked for.
        operations_.updateEpisode(seasonId, chosen);
        operations_.uploadEpisodeVideo(seasonId, episode.id, *path);
        if (mounted)
            showMessage(this, QStringLiteral("Video selected for \"%1\"").arg(episode.title), true);
        co_return;
    } catch (const std::exception& e) {
        // The try block covers the two operations as well, so an exception thrown directly by them
        // is reported in the same words as a failed pick.
        failure = QString::fromUtf8(e.what());
    }
    // Reached only from the catch, as every way through the try block ends in co_return.
    if (self && mounted)
        showMessage(this, QStringLiteral("Failed to pick video: ") + failure, false);
}

}  // namespace series_upload
