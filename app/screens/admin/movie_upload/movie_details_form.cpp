/*
 * Builds the movie details card: two text fields and rows of chips for DJs, genres, rating and
 * quality. The texts live in the fields; genres, rating and quality are held as members that both
 * setState() and chip clicks change. Ticks are derived from that state by the two sync methods, so
 * a chip's own toggling decides nothing. A genre, rating or quality click updates the member,
 * syncs the ticks, then calls the specific callback and last the general one.
 */
#include "app/screens/admin/movie_upload/movie_details_form.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/models/enum_parser.h"
#include "app/widgets/uploads/upload_form_parts.h"
#include "toolkit/ui/controls/chips.h"
#include "toolkit/ui/controls/flow_layout.h"
#include "toolkit/ui/controls/icon_view.h"
#include "toolkit/ui/controls/progress_ring.h"
#include "toolkit/ui/controls/text_field.h"

// The order counts: djChips_ is built from this list, and syncDjChips() and djChip() pair name and
// chip by index.
const QStringList MovieDetailsForm::kSuggestedDjs{
    QStringLiteral("Dj Vornik"), QStringLiteral("Dj Qeltra"), QStringLiteral("Dj Brumzo"),
    QStringLiteral("Dj Tazzel"), QStringLiteral("Dj Yorvo"),  QStringLiteral("Dj Glimbe"),
    QStringLiteral("Dj Halvex"), QStringLiteral("Dj Umbrel")};

// Paired by index with genreChips_. These exact strings are also what genres_ holds and the
// callback receives, so after a respelling, a genre passed in with the old spelling ticks no chip.
const QStringList MovieDetailsForm::kGenres{
    QStringLiteral("Action"),       QStringLiteral("Adventure"), QStringLiteral("Bollywood"),
    QStringLiteral("Comedy"),       QStringLiteral("Crime"),     QStringLiteral("Drama"),
    QStringLiteral("Fantasy"),      QStringLiteral("Gangster"),  QStringLiteral("Historical"),
    QStringLiteral("Hollywood"),    QStringLiteral("Horror"),    QStringLiteral("Kung-Fu"),
    QStringLiteral("Martial Arts"), QStringLiteral("Mystery"),   QStringLiteral("Romance"),
    QStringLiteral("Sci-Fi"),       QStringLiteral("Thriller"),  QStringLiteral("War")};

namespace {

// For the rows with one choice (DJ, rating, quality), where colour alone marks the chosen chip.
// Genre chips, of which several can be ticked, keep the default style.
kv::ChipStyle choiceStyle() {
    kv::ChipStyle style;
    style.showCheckmark = false;
    style.selectedLabel = kv::ColorRef(kv::ColorRole::primary);
    return style;
}

// A caption over a wrapping row of chips, added to `column`.
kv::FlowLayout* chipRow(QVBoxLayout* column, const QString& caption, QWidget* parent) {
    column->addWidget(upload_parts::label(caption, kv::TextRole::titleSmall, parent));
    auto* holder = new QWidget(parent);
    auto* flow = new kv::FlowLayout(holder);
    flow->setContentsMargins(0, 0, 0, 0);
    column->addWidget(holder);
    return flow;
}

// Only the label is upper-cased. The click handlers carry the enum value, so no text has to be
// parsed back.
QString upperName(QLatin1StringView name) {
    return QString(name).toUpper();
}

}  // namespace

MovieDetailsForm::MovieDetailsForm(Callbacks callbacks, QWidget* parent)
    : QWidget(parent), callbacks_(std::move(callbacks)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card =
        new upload_parts::FormCard(QStringLiteral("movie"), QStringLiteral("Movie Details"), this);
    outer->addWidget(card);
    QVBoxLayout* column = card->content();

    column->addWidget(upload_parts::requiredLabel(QStringLiteral("Movie Title"), this));
    title_ = new kv::TextField(kv::TextFieldStyle(), this);
    title_->setObjectName(QStringLiteral("titleField"));
    title_->setLeadingIcon(QStringLiteral("movie"));
    title_->setHint(QStringLiteral("Enter movie title"));
    // The field shows the screen's duplicate-title message; it checks nothing itself.
    title_->setValidator([this](const QString&) -> std::optional<QString> {
        // An empty message stands for "no error", which the validator has to report as nullopt.
        if (titleError_.isEmpty()) return std::nullopt;
        return titleError_;
    });
    // Holds spinner and check in one slot, one shown at a time. syncMarks() and the two queries at
    // the end cast the title's trailing widget back to QStackedWidget, so no other kind of widget
    // may be set there.
    auto* marks = new QStackedWidget();
    kv::ProgressRingStyle ring;
    ring.diameter = 18;
    ring.strokeWidth = 2;
    spinner_ = new kv::ProgressRing(ring, marks);
    check_ = new kv::IconView(QStringLiteral("check_circle"),
                              kv::ColorRef::fixed(upload_parts::kGreen), 20, marks);
    marks->addWidget(spinner_);
    marks->addWidget(check_);
    marks->setFixedSize(22, 22);
    title_->setTrailingWidget(marks);
    column->addWidget(title_);
    // The two signals have separate jobs: textEdited reports to the owner, textChanged refreshes
    // the marks.
    connect(title_, &kv::TextField::textEdited, this, [this] {
        if (callbacks_.changed) callbacks_.changed();
    });
    connect(title_, &kv::TextField::textChanged, this, [this] { syncMarks(); });

    column->addWidget(upload_parts::requiredLabel(QStringLiteral("DJ Name"), this));
    dj_ = new kv::TextField(kv::TextFieldStyle(), this);
    dj_->setObjectName(QStringLiteral("djField"));
    dj_->setLeadingIcon(QStringLiteral("person"));
    dj_->setHint(QStringLiteral("Enter DJ name"));
    column->addWidget(dj_);
    connect(dj_, &kv::TextField::textEdited, this, [this] {
        if (callbacks_.changed) callbacks_.changed();
    });
    connect(dj_, &kv::TextField::textChanged, this, [this] { syncDjChips(); });

    kv::FlowLayout* djs = chipRow(column, QStringLiteral("Popular DJs"), this);
    for (const QString& name : kSuggestedDjs) {
        auto* chip = new kv::FilterChip(name, choiceStyle());
        djs->addWidget(chip);
        djChips_.append(chip);
        connect(chip, &QAbstractButton::clicked, this, [this, name] {
            // A chip that matches the text clears the field, any other replaces the text. Case and
            // outer spaces do not count, so with " dj vornik " typed, a click on "Dj Vornik"
            // empties the field.
            const bool selected = dj_->text().trimmed().toLower() == name.toLower();
            dj_->setText(selected ? QString() : name);
            syncDjChips();
            if (callbacks_.changed) callbacks_.changed();
        });
    }

    kv::FlowLayout* genres = chipRow(column, QStringLiteral("Genres"), this);
    for (const QString& name : kGenres) {
        auto* chip = new kv::FilterChip(name);
        genres->addWidget(chip);
        genreChips_.append(chip);
        connect(chip, &QAbstractButton::clicked, this, [this, name] {
            // Works on a copy that is also what the callback gets, so an owner that answers with
            // setState() does not alter the list while it is being passed. Genres keep the order
            // of the clicks: Drama, then Action gives Drama, Action.
            QStringList next = genres_;
            if (next.contains(name)) {
                next.removeAll(name);
            } else {
                next.append(name);
            }
            genres_ = next;
            syncMarks();
            if (callbacks_.genres) callbacks_.genres(next);
            if (callbacks_.changed) callbacks_.changed();
        });
    }

    kv::FlowLayout* ratings = chipRow(column, QStringLiteral("Content Rating"), this);
    // The chips follow the order of enumValues(), on which syncMarks() and ratingChip() rely to
    // find them again.
    for (const ContentRating rating : enumValues<ContentRating>()) {
        auto* chip = new kv::FilterChip(upperName(enumName(rating)), choiceStyle());
        ratings->addWidget(chip);
        ratingChips_.append(chip);
        connect(chip, &QAbstractButton::clicked, this, [this, rating] {
            // The click has already toggled the chip, so the sync has to tick it again. The value
            // is the same, so no callback runs.
            if (rating == rating_) {
                syncMarks();  // the chosen chip stays chosen
                return;
            }
            rating_ = rating;
            syncMarks();
            if (callbacks_.contentRating) callbacks_.contentRating(rating);
            if (callbacks_.changed) callbacks_.changed();
        });
    }

    kv::FlowLayout* qualities = chipRow(column, QStringLiteral("Video Quality"), this);
    for (const VideoQuality quality : enumValues<VideoQuality>()) {
        auto* chip = new kv::FilterChip(upperName(enumName(quality)), choiceStyle());
        qualities->addWidget(chip);
        qualityChips_.append(chip);
        connect(chip, &QAbstractButton::clicked, this, [this, quality] {
            // Same rule as for the rating: a click cannot leave the row without a choice.
            if (quality == quality_) {
                syncMarks();
                return;
            }
            quality_ = quality;
            syncMarks();
            if (callbacks_.quality) callbacks_.quality(quality);
            if (callbacks_.changed) callbacks_.changed();
        });
    }
    // Needs every chip and the title's marks in place, so it comes last; it shows the starting
    // values before any setState().
    syncDjChips();
    syncMarks();
}

// Takes the owner's values without calling a callback, so it can answer one without a loop. Title
// and DJ texts are left as typed.
void MovieDetailsForm::setState(const QStringList& genres, ContentRating rating,
                                VideoQuality quality, const QString& titleError,
                                bool checkingTitle) {
    genres_ = genres;
    rating_ = rating;
    quality_ = quality;
    checking_ = checkingTitle;
    // Validates only when the message changes, including back to empty, which removes the old one.
    // The member must be set first, because the validator reads it.
    if (titleError != titleError_) {
        titleError_ = titleError;
        title_->validate();
    }
    syncMarks();
}

// A name that is not on the list, or an empty field, leaves all DJ chips unticked.
void MovieDetailsForm::syncDjChips() {
    const QString typed = dj_->text().trimmed().toLower();
    for (qsizetype i = 0; i < djChips_.size(); ++i)
        djChips_[i]->setChecked(typed == kSuggestedDjs[i].toLower());
}

// Sets every genre, rating and quality tick from the members. A genre without a chip stays in
// genres_ and is simply not shown.
void MovieDetailsForm::syncMarks() {
    for (qsizetype i = 0; i < genreChips_.size(); ++i)
        genreChips_[i]->setChecked(genres_.contains(kGenres[i]));
    const auto ratingValues = enumValues<ContentRating>();
    for (qsizetype i = 0; i < ratingChips_.size(); ++i)
        ratingChips_[i]->setChecked(ratingValues[size_t(i)] == rating_);
    const auto qualityValues = enumValues<VideoQuality>();
    for (qsizetype i = 0; i < qualityChips_.size(); ++i)
        qualityChips_[i]->setChecked(qualityValues[size_t(i)] == quality_);
    auto* marks = static_cast<QStackedWidget*>(title_->trailingWidget());
    // The check needs a title, no error and no running check. Otherwise check_ may still be the
    // current page while the stack is hidden, so the queries below test both.
    const bool checkShown = !checking_ && titleError_.isEmpty() && !title_->text().isEmpty();
    marks->setCurrentWidget(checking_ ? static_cast<QWidget*>(spinner_) : check_);
    marks->setVisible(checking_ || checkShown);
}

// The name must match exactly, case included; others give nullptr.
kv::FilterChip* MovieDetailsForm::djChip(const QString& name) const {
    const qsizetype at = kSuggestedDjs.indexOf(name);
    return at < 0 ? nullptr : djChips_[at];
}

kv::FilterChip* MovieDetailsForm::genreChip(const QString& name) const {
    const qsizetype at = kGenres.indexOf(name);
    return at < 0 ? nullptr : genreChips_[at];
}

// value() gives nullptr for an index outside the list, as operator[] would not.
kv::FilterChip* MovieDetailsForm::ratingChip(ContentRating rating) const {
    return ratingChips_.value(enumIndex(rating));
}

kv::FilterChip* MovieDetailsForm::qualityChip(VideoQuality quality) const {
    return qualityChips_.value(enumIndex(quality));
}

// Uses isHidden(), which reflects the setVisible() call on the stack itself; isVisible() would
// also be false while the window is not shown.
bool MovieDetailsForm::isCheckingShown() const {
    const auto* marks = static_cast<QStackedWidget*>(title_->trailingWidget());
    return !marks->isHidden() && marks->currentWidget() == spinner_;
}

bool MovieDetailsForm::isCheckShown() const {
    const auto* marks = static_cast<QStackedWidget*>(title_->trailingWidget());
    return !marks->isHidden() && marks->currentWidget() == check_;
}
