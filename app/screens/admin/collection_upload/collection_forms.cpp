/*
 * Builds the pages of the collection upload form: details, DJ and genre, movies, pricing, and
 * publishing. Constructors create the widgets and wire them; the labels that change stay blank
 * until `setValues` fills them. User input leaves through `FormCallbacks`, and `setValues` brings
 * the resulting values back into the same widgets, so its writes must not look like new input.
 * Callbacks are called without a test, so those a form uses must be set. Where a form keeps the
 * last values, its handlers judge the next click or edit against them.
 */
#include "app/screens/admin/collection_upload/collection_forms.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/models/enum_parser.h"
#include "app/widgets/uploads/poster_cover.h"
#include "app/widgets/uploads/status_tile.h"
#include "app/widgets/uploads/upload_form_parts.h"
#include "toolkit/ui/controls/button.h"
#include "toolkit/ui/controls/chips.h"
#include "toolkit/ui/controls/flow_layout.h"
#include "toolkit/ui/controls/icon_view.h"
#include "toolkit/ui/controls/text_field.h"
#include "toolkit/ui/controls/toggle_switch.h"
#include "toolkit/ui/theme/icons.h"
#include "toolkit/ui/theme/style_sheet.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace collection_upload {

namespace {

using upload_parts::kGreen;
// QColor built from a number like this ignores the top byte and is opaque; a see-through shade has
// to come from `tinted`.
const QColor kMpesaGreen(0xFF00A651);
// Shared by the poster label and the button around it, so that the whole picture area can be
// clicked.
const QSize kThumbSize(100, 140);

// The label has no parent yet; adding it to a layout gives it one. Wrapping is on by default here,
// and callers turn it off for short values that must stay on one line.
QLabel* text(const QString& value, kv::TextRole role) {
    auto* label = new QLabel(value);
    kv::applyTextStyle(label, role);
    label->setWordWrap(true);
    return label;
}

// Installs the column as the page's own layout. A widget accepts only one layout, so call this
// once per page and add everything else to the returned column.
QVBoxLayout* pageColumn(QWidget* page) {
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    return column;
}

// A wrapping row of chips, one per label; `onClick` gets the label's index.
QList<kv::FilterChip*> chipRow(QVBoxLayout* column, const QStringList& labels,
                               const std::function<void(int)>& onClick) {
    auto* holder = new QWidget;
    auto* flow = new kv::FlowLayout(holder, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    QList<kv::FilterChip*> chips;
    for (int i = 0; i < int(labels.size()); ++i) {
        auto* chip = new kv::FilterChip(labels[i]);
        // `clicked` comes from a press and not from `setChecked`, so the `setValues` methods can
        // set the marks without calling back. The callback and index are captured by value because
        // `onClick` is a reference that ends with this call.
        QObject::connect(chip, &QAbstractButton::clicked, chip, [onClick, i] { onClick(i); });
        flow->addWidget(chip);
        chips.append(chip);
    }
    column->addWidget(holder);
    return chips;
}

// Skipping an equal text matters while the user types: the typed text returns through `setValues`,
// and setting it again would disturb the field and could report another change.
void setTextQuietly(kv::TextField* field, const QString& value) {
    if (field->text() != value) field->setText(value);
}

// Every keystroke shows the values again: a sheet set anew would restyle the widget and all
// its children.
void setStyleSheetQuietly(QWidget* widget, const QString& sheet) {
    if (widget->styleSheet() != sheet) widget->setStyleSheet(sheet);
}

// A poster cell: the picture once decoded, nothing while it decodes, else the prompt.
void showPoster(QLabel* cell, const PosterCover& cover) {
    // The order of the tests counts: a picture already at hand stays shown even when the cover
    // reports that it is loading.
    if (!cover.pixmap().isNull()) {
        cell->setPixmap(cover.pixmap());
    } else if (cover.isLoading()) {
        cell->clear();
    } else {
        cell->setText(QStringLiteral("Add Poster"));
    }
}

// The names keep the order of `enumValues<E>()`. The chip handlers turn an index back into a value
// through that same list, so sorting or filtering here would make a click choose the wrong value.
template <typename E>
QStringList upperNames() {
    QStringList names;
    for (E value : enumValues<E>()) names.append(QString(enumName(value)).toUpper());
    return names;
}

// Works on its own copy, so the caller's colour is unchanged. `alpha` runs from 0, invisible, to
// 1, opaque.
QColor tinted(QColor color, float alpha) {
    color.setAlphaF(alpha);
    return color;
}

// An icon before a text, in one row.
QHBoxLayout* iconRow(const QString& icon, const QColor& color, QLabel* text, int size = 20) {
    // Inside this function `text` is the label passed in and hides the helper of the same name.
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(new kv::IconView(icon, kv::ColorRef::fixed(color), size), 0, Qt::AlignVCenter);
    row->addWidget(text, 1);
    return row;
}

}  // namespace

// The order is also the order of the tiles on the publish page: tile i stands for entry i here,
// both when the tiles are built and when the chosen one is marked.
const QList<PosterStatus>& selectableStatuses() {
    static const QList<PosterStatus> statuses{PosterStatus::Public, PosterStatus::premium,
                                              PosterStatus::Private, PosterStatus::draft};
    return statuses;
}

// Both the tiles and the status badge take their label, icon and accent from here, so they agree
// for a given status. The default branch covers draft and also any status that is not listed,
// which is therefore shown as a draft.
StatusTileLook statusLook(PosterStatus status) {
    StatusTileLook look;
    switch (status) {
        case PosterStatus::Public:
            look = {QStringLiteral("Publish Publicly"),
                    QStringLiteral("Everyone can see and watch this collection."),
                    QStringLiteral("public"), upload_parts::kGreen, true};
            break;
        case PosterStatus::premium:
            look = {QStringLiteral("Make Premium"),
                    QStringLiteral("Requires a subscription or VIP pass to access."),
                    QStringLiteral("stars"), upload_parts::kOrange, true};
            break;
        case PosterStatus::Private:
            look = {QStringLiteral("Set to Private"),
                    QStringLiteral("Hidden from the store; only accessible via direct link."),
                    QStringLiteral("lock"), upload_parts::kIndigo, true};
            break;
        default:
            look = {QStringLiteral("Save as Draft"),
                    QStringLiteral("Only visible to you in the admin panel."),
                    QStringLiteral("edit"), upload_parts::kGrey, true};
            break;
    }
    return look;
}

// ---- Details

CollectionDetailsForm::CollectionDetailsForm(const FormCallbacks& callbacks, QWidget* parent)
    : QWidget(parent) {
    // Colours read from `theme` are taken once, at construction, for the tinted boxes and the
    // icons drawn in a given colour. This form's `setValues` renews only the colours of the count
    // chip.
    const kv::Theme& theme = kv::currentTheme();
    column_ = pageColumn(this);
    auto* head = new QHBoxLayout;
    head->setSpacing(12);
    auto* badge =
        new upload_parts::TintBox(tinted(theme.color(kv::ColorRole::primary), 0.12f), QColor());
    badge->setFixedSize(48, 48);
    auto* badgeRow = new QHBoxLayout(badge);
    badgeRow->setContentsMargins(0, 0, 0, 0);
    badgeRow->addWidget(new kv::IconView(QStringLiteral("collections"), kv::ColorRole::primary, 26),
                        0, Qt::AlignCenter);
    head->addWidget(badge, 0, Qt::AlignTop);
    auto* headText = new QVBoxLayout;
    headText->setSpacing(2);
    heading_ = text(QStringLiteral("Collection Information"), kv::TextRole::titleLarge);
    headText->addWidget(heading_);
    auto* lead =
        text(QStringLiteral("Enter basic details about your collection"), kv::TextRole::bodyMedium);
    kv::setTextColorRole(lead, kv::ColorRole::onSurfaceVariant);
    headText->addWidget(lead);
    head->addLayout(headText, 1);
    column_->addLayout(head);

    auto* info = new upload_parts::TintBox(tinted(theme.color(kv::ColorRole::primary), 0.08f),
                                           tinted(theme.color(kv::ColorRole::primary), 0.35f));
    auto* infoRow = new QHBoxLayout(info);
    infoRow->setContentsMargins(12, 10, 12, 10);
    auto* infoText = text(QStringLiteral("Give your collection a clear, descriptive title that "
                                         "users will recognize"),
                          kv::TextRole::bodySmall);
    infoRow->addLayout(
        iconRow(QStringLiteral("info_outline"), theme.color(kv::ColorRole::primary), infoText));
    column_->addWidget(info);

    title_ = new kv::TextField;
    title_->setObjectName(QStringLiteral("collectionTitleField"));
    title_->setLabel(QStringLiteral("Collection Title *"));
    title_->setHint(QStringLiteral("e.g., Action Movies 2024"));
    title_->setLeadingIcon(QStringLiteral("title"));
    clear_ = new QToolButton;
    clear_->setObjectName(QStringLiteral("clearTitleButton"));
    clear_->setAutoRaise(true);
    clear_->setCursor(Qt::PointingHandCursor);
    clear_->setIcon(
        kv::makeIcon(QStringLiteral("clear"), theme.color(kv::ColorRole::onSurfaceVariant), 20));
    title_->setTrailingWidget(clear_);
    column_->addWidget(title_);
    auto* under = new QHBoxLayout;
    auto* minimum = text(QStringLiteral("Minimum 3 characters required"), kv::TextRole::bodySmall);
    kv::setTextColorRole(minimum, kv::ColorRole::onSurfaceVariant);
    under->addWidget(minimum, 1);
    count_ = text(QString(), kv::TextRole::labelSmall);
    count_->setObjectName(QStringLiteral("titleCountChip"));
    count_->setWordWrap(false);
    under->addWidget(count_, 0, Qt::AlignRight | Qt::AlignTop);
    column_->addLayout(under);
    column_->addStretch();
    // Only the callback is copied. `callbacks` is a reference to the caller's object, which may be
    // gone by the time the user types.
    const auto onTitle = callbacks.titleChanged;
    connect(title_, &kv::TextField::textChanged, this, [onTitle](const QString& t) { onTitle(t); });
    // Clearing goes through the field, so the empty title is reported by the `textChanged`
    // connection above, just like typed text. A second call of the callback here would report it
    // twice.
    connect(clear_, &QToolButton::clicked, this, [this] { title_->setText(QString()); });
}

// The clear button and the count chip exist only for a title that has text, so an empty field
// shows neither a button without effect nor a "0 characters" warning.
void CollectionDetailsForm::setValues(const CollectionFormValues& values) {
    setTextQuietly(title_, values.title);
    clear_->setVisible(!values.title.isEmpty());
    count_->setVisible(!values.title.isEmpty());
    count_->setText(QStringLiteral("%1 characters").arg(values.title.size()));
    const kv::Theme& theme = kv::currentTheme();
    // "ab" has size 2 and gets the error colours; "abc" has size 3 and gets the normal ones. The
    // size counts UTF-16 units and includes spaces, so three blanks pass this test and one emoji
    // can count as two.
    const bool tooShort = values.title.size() < 3;
    count_->setStyleSheet(
        QStringLiteral("background: %1; color: %2; border-radius: 10px; padding: 2px 8px;")
            .arg(kv::cssColor(tooShort ? tinted(theme.color(kv::ColorRole::error), 0.15f)
                                       : theme.color(kv::ColorRole::primaryContainer)),
                 kv::cssColor(tooShort ? theme.color(kv::ColorRole::error)
                                       : theme.color(kv::ColorRole::onPrimaryContainer))));
}

void CollectionDetailsForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A wide page gets wider margins and a larger heading.
    const bool wide = width() > 600;
    const int margin = wide ? 24 : 16;
    column_->setContentsMargins(margin, margin, margin, margin);
    kv::applyTextStyle(heading_, wide ? kv::TextRole::headlineSmall : kv::TextRole::titleLarge);
}

// ---- DJ & Genre

DjManagementForm::DjManagementForm(const FormCallbacks& callbacks, QWidget* parent)
    : QWidget(parent), callbacks_(callbacks) {
    // This form keeps a copy of all the callbacks, as its handlers run through `this` long after
    // the constructor's argument may have gone.
    QVBoxLayout* column = pageColumn(this);
    dj_ = new kv::TextField;
    dj_->setObjectName(QStringLiteral("djField"));
    dj_->setLabel(QStringLiteral("DJ Name *"));
    dj_->setHint(QStringLiteral("Enter DJ name"));
    dj_->setLeadingIcon(QStringLiteral("person"));
    column->addWidget(dj_);
    connect(dj_, &kv::TextField::textChanged, this,
            [this](const QString& t) { callbacks_.djChanged(t); });
    column->addWidget(text(QStringLiteral("Popular DJs"), kv::TextRole::titleSmall));
    // The chip does not call `djChanged` itself. It writes the field, whose `textChanged`
    // connection reports the name, so typing and clicking take one path. A click on the chip of
    // the current DJ empties the field instead; which case applies is read from `values_`, not
    // from the chip's own mark.
    djChips_ = chipRow(column, suggestedDjNames(), [this](int i) {
        const QString name = suggestedDjNames()[i];
        dj_->setText(djChipSelected(values_.djName, name) ? QString() : name);
    });
    column->addWidget(text(QStringLiteral("Genres"), kv::TextRole::titleSmall));
    // The last argument is the wanted state, the opposite of the present one: false for a genre
    // already in `values_.genres`, true for one that is not. Several genres can be chosen
    // together, so the whole new list is reported.
    genreChips_ = chipRow(column, genreChoices(), [this](int i) {
        const QString genre = genreChoices()[i];
        callbacks_.genresChanged(
            toggledGenres(values_.genres, genre, !values_.genres.contains(genre)));
    });
    column->addWidget(text(QStringLiteral("Content Rating"), kv::TextRole::titleSmall));
    // One rating holds at a time and cannot be switched off. A click on the chosen chip flips its
    // own mark although the value stays the same, so nothing is reported and `setValues(values_)`
    // puts the mark back.
    ratingChips_ = chipRow(column, upperNames<ContentRating>(), [this](int i) {
        const ContentRating rating = enumValues<ContentRating>()[i];
        if (rating != values_.contentRating)
            callbacks_.ratingChanged(rating);
        else
            setValues(values_);
    });
    column->addWidget(text(QStringLiteral("Video Quality"), kv::TextRole::titleSmall));
    // Follows the rating row: only a different quality is reported, and a click on the current one
    // merely restores its mark.
    qualityChips_ = chipRow(column, upperNames<VideoQuality>(), [this](int i) {
        const VideoQuality quality = enumValues<VideoQuality>()[i];
        if (quality != values_.quality)
            callbacks_.qualityChanged(quality);
        else
            setValues(values_);
    });
    column->addStretch();
}

void DjManagementForm::setValues(const CollectionFormValues& values) {
    // Kept for the click handlers, which compare the next click with the values shown last.
    values_ = values;
    setTextQuietly(dj_, values.djName);
    // The marks are worked out from the name rather than from earlier clicks, so a DJ name typed
    // by hand moves them as well.
    for (int i = 0; i < int(djChips_.size()); ++i)
        djChips_[i]->setChecked(djChipSelected(values.djName, suggestedDjNames()[i]));
    for (int i = 0; i < int(genreChips_.size()); ++i)
        genreChips_[i]->setChecked(values.genres.contains(genreChoices()[i]));
    // The rating and quality rows compare for equality, so at most one chip in each stays marked;
    // the genre row above tests membership and can mark several.
    for (int i = 0; i < int(ratingChips_.size()); ++i)
        ratingChips_[i]->setChecked(enumValues<ContentRating>()[i] == values.contentRating);
    for (int i = 0; i < int(qualityChips_.size()); ++i)
        qualityChips_[i]->setChecked(enumValues<VideoQuality>()[i] == values.quality);
}

// ---- Movies

MovieSelectionForm::MovieSelectionForm(const FormCallbacks& callbacks, QWidget* parent)
    : QWidget(parent), callbacks_(callbacks) {
    QVBoxLayout* column = pageColumn(this);
    header_ = text(QString(), kv::TextRole::titleLarge);
    column->addWidget(header_);
    empty_ = text(QStringLiteral("Your list is empty"), kv::TextRole::bodyLarge);
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setMinimumHeight(120);
    column->addWidget(empty_);
    // The cards have a layout of their own inside the page column, so cards made later still land
    // above the add button instead of after the stretch at the end.
    cardColumn_ = new QVBoxLayout;
    cardColumn_->setSpacing(12);
    column->addLayout(cardColumn_);
    add_ = new kv::Button(QStringLiteral("Add Another Movie"), kv::ButtonVariant::outlined);
    add_->setObjectName(QStringLiteral("addMovieButton"));
    add_->setIcon(kv::makeIcon(QStringLiteral("add_to_photos"),
                               kv::currentTheme().color(kv::ColorRole::primary), 18));
    column->addWidget(add_);
    column->addStretch();
    connect(add_, &QPushButton::clicked, this, [this] { callbacks_.addEntry(); });
}

// An index below 0 or past the last card gives null. The widget belongs to the form and is good
// only until the cards are rebuilt, so look it up again after entries are added or removed.
QWidget* MovieSelectionForm::card(int index) const {
    return index >= 0 && index < int(cards_.size()) ? cards_[index].widget : nullptr;
}

// Bounds and lifetime are those of `card`; the field reports its edits under the index it was
// built with.
kv::TextField* MovieSelectionForm::titleField(int index) const {
    return index >= 0 && index < int(cards_.size()) ? cards_[index].title : nullptr;
}

kv::TextField* MovieSelectionForm::priceField(int index) const {
    return index >= 0 && index < int(cards_.size()) ? cards_[index].price : nullptr;
}

// Gives the label that shows the picture, not the button around it; mouse presses pass through the
// label to that button.
QLabel* MovieSelectionForm::posterCell(int index) const {
    return index >= 0 && index < int(cards_.size()) ? cards_[index].poster : nullptr;
}

void MovieSelectionForm::setValues(const CollectionFormValues& values) {
    // Sizes are compared first, and the loop stops at the first difference, so neither list is
    // read past its end. Ids [a, b] against [a, b] with a new title count as the same, while [b]
    // or [b, a] does not: a change of order also rebuilds, because each card is tied to an index.
    bool sameIds = values.entries.size() == entries_.size();
    for (int i = 0; sameIds && i < int(entries_.size()); ++i)
        sameIds = entries_[i].id == values.entries[i].id;
    // Must come before the cards are touched. `rebuildCards` reads `entries_`, and the title
    // handler ignores a text equal to the stored title, which is what stops a title written by
    // `showCard` from being reported as an edit.
    entries_ = values.entries;
    header_->setText(QStringLiteral("Collection Content (%1)").arg(entries_.size()));
    empty_->setVisible(entries_.isEmpty());
    // Cards are made again only when entries come or go, so a field being typed in keeps
    // its focus and cursor.
    if (!sameIds) rebuildCards();
    // There is one card per entry at this point: either the cards were just rebuilt, or the ids
    // matched and the count is unchanged. `entries_[i]` is therefore in range.
    for (int i = 0; i < int(cards_.size()); ++i) showCard(cards_[i], entries_[i]);
}

void MovieSelectionForm::rebuildCards() {
    // Deletion is put off to the event loop because a rebuild can be reached from a click on a
    // button inside one of these cards, and that button must outlive its own signal.
    for (const Card& c : cards_) c.widget->deleteLater();
    cards_.clear();
    const kv::Theme& theme = kv::currentTheme();
    // Handlers capture `index` by value. That holds only because every change in the number or
    // order of the ids makes all the cards anew; moving a card in place would leave its handlers
    // pointing at another entry.
    for (int index = 0; index < int(entries_.size()); ++index) {
        Card c{};
        c.widget = new QWidget;
        // The name is what the `#movieCard` selector in `showCard` matches, which keeps the card's
        // border off its child widgets. The attribute after it lets a plain QWidget paint its
        // style sheet background.
        c.widget->setObjectName(QStringLiteral("movieCard"));
        c.widget->setAttribute(Qt::WA_StyledBackground);
        auto* column = new QVBoxLayout(c.widget);
        auto* row = new QHBoxLayout;
        c.poster = new QLabel;
        c.poster->setFixedSize(kThumbSize);
        c.poster->setAlignment(Qt::AlignCenter);
        c.poster->setCursor(Qt::PointingHandCursor);
        auto* posterButton = new QToolButton;
        posterButton->setObjectName(QStringLiteral("posterButton"));
        posterButton->setFixedSize(kThumbSize);
        posterButton->setAutoRaise(true);
        auto* posterStack = new QVBoxLayout(posterButton);
        posterStack->setContentsMargins(0, 0, 0, 0);
        posterStack->addWidget(c.poster);
        // The label fills the button, so without this it would catch the presses meant for
        // `posterButton`.
        c.poster->setAttribute(Qt::WA_TransparentForMouseEvents);
        c.cover = new PosterCover(c.poster);
        // The cover reports a change later, when it has something new to show. The label is the
        // context object, so the connection ends with it and the captured pointer is not used
        // after its deletion.
        connect(c.cover, &PosterCover::changed, c.poster,
                [poster = c.poster, cover = c.cover] { showPoster(poster, *cover); });
        // Fills the cell once by hand, as no change has been reported yet.
        showPoster(c.poster, *c.cover);
        connect(posterButton, &QToolButton::clicked, this,
                [this, index] { callbacks_.pickPoster(index); });
        row->addWidget(posterButton);
        auto* fields = new QVBoxLayout;
        c.title = new kv::TextField;
        c.title->setObjectName(QStringLiteral("movieTitleField"));
        c.title->setLabel(QStringLiteral("Movie Title"));
        c.title->setHint(QStringLiteral("e.g. Brazen Tide 4"));
        c.title->setLeadingIcon(QStringLiteral("title"));
        // Both fields are filled before their signals are connected further down, so building a
        // card does not report an edit.
        c.title->setText(entries_[index].title);
        c.price = new kv::TextField;
        c.price->setObjectName(QStringLiteral("moviePriceField"));
        c.price->setLabel(QStringLiteral("Price"));
        c.price->setHint(QStringLiteral("KES 0"));
        c.price->setLeadingIcon(QStringLiteral("payments"));
        // This is a hint for on-screen keyboards and does not filter input; other text can still
        // reach `parsePrice`.
        c.price->setInputHints(Qt::ImhFormattedNumbersOnly);
        // The price text is written only here. `showCard` leaves it alone, so a half-typed price
        // is not reformatted under the cursor; in turn, a price changed from elsewhere appears
        // only after a rebuild.
        c.price->setText(priceFieldText(entries_[index].price));
        fields->addWidget(c.title);
        fields->addWidget(c.price);
        row->addLayout(fields, 1);
        auto* remove = new QToolButton;
        remove->setObjectName(QStringLiteral("removeMovieButton"));
        remove->setIcon(
            kv::makeIcon(QStringLiteral("delete"), theme.color(kv::ColorRole::error), 22));
        remove->setAutoRaise(true);
        row->addWidget(remove, 0, Qt::AlignTop);
        column->addLayout(row);
        auto* videoButton = new QToolButton;
        videoButton->setObjectName(QStringLiteral("videoButton"));
        videoButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        videoButton->setAutoRaise(true);
        videoButton->setMinimumHeight(40);
        auto* videoRow = new QHBoxLayout(videoButton);
        c.video = new QLabel;
        // As with the poster, presses pass through the label to the button that holds it.
        c.video->setAttribute(Qt::WA_TransparentForMouseEvents);
        videoRow->addWidget(c.video, 1);
        column->addWidget(videoButton);
        cardColumn_->addWidget(c.widget);

        connect(c.title, &kv::TextField::textChanged, this, [this, index](const QString& t) {
            // A replaced card lives until its delayed deletion, so its index can lie past the end
            // of a list that has become shorter. The comparison drops texts that the form wrote
            // itself.
            if (index >= int(entries_.size()) || entries_[index].title == t) return;
            // The whole entry is copied and one member changed, so the poster, video and price go
            // back unchanged. `entries_` is not edited here; the new title enters it through the
            // next `setValues`.
            MovieUploadData entry = entries_[index];
            entry.title = t;
            callbacks_.updateEntry(index, entry);
        });
        // Bounds are checked as for the title, but there is no comparison with the old price: each
        // edit passes on the number parsed from the full text.
        connect(c.price, &kv::TextField::textEdited, this, [this, index](const QString& t) {
            if (index >= int(entries_.size())) return;
            MovieUploadData entry = entries_[index];
            entry.price = parsePrice(t);
            callbacks_.updateEntry(index, entry);
        });
        connect(remove, &QToolButton::clicked, this,
                [this, index] { callbacks_.removeEntry(index); });
        connect(videoButton, &QToolButton::clicked, this,
                [this, index] { callbacks_.pickVideo(index); });
        // The connections hold the index or widget pointers, not the address of `c`, so the struct
        // can be copied into the list after they are made.
        cards_.append(c);
    }
}

void MovieSelectionForm::showCard(Card& c, const MovieUploadData& entry) {
    const kv::Theme& theme = kv::currentTheme();
    setTextQuietly(c.title, entry.title);
    // A complete entry gets the primary colour and the 1.5 width below; an incomplete one gets the
    // divider colour and width 1.
    const QColor border = entry.isComplete() ? theme.color(kv::ColorRole::primary)
                                             : theme.color(kv::ColorRole::divider);
    setStyleSheetQuietly(
        c.widget,
        QStringLiteral("#movieCard { background: %1; border: %2px solid %3; border-radius: 12px; }")
            .arg(kv::cssColor(theme.color(kv::ColorRole::card)),
                 entry.isComplete() ? QStringLiteral("1.5") : QStringLiteral("1"),
                 kv::cssColor(border)));
    // Decoded once per file, off the UI thread; the same path again is no work.
    c.cover->setPath(entry.posterPath);
    // The frame follows the path, not the picture, so it changes colour as soon as a file is
    // chosen, even while that file is still being decoded.
    setStyleSheetQuietly(
        c.poster,
        QStringLiteral("border: 1px solid %1; border-radius: 8px;")
            .arg(kv::cssColor(entry.posterPath.isEmpty() ? theme.color(kv::ColorRole::outline)
                                                         : theme.color(kv::ColorRole::primary))));
    if (entry.videoPath.isEmpty()) {
        c.video->setText(QStringLiteral("🎬  Select Movie Video File  ›"));
        // Removes the green bold style left over from an earlier file; otherwise the prompt would
        // keep the look of a chosen video.
        setStyleSheetQuietly(c.video, QString());
    } else {
        const QString name = fileNameOf(entry.videoPath);
        // Only the file name is shown, cut in the middle to 260 pixels, so the start of a long
        // name and its extension both remain readable.
        c.video->setText(QStringLiteral("✔  Video: ") +
                         c.video->fontMetrics().elidedText(name, Qt::ElideMiddle, 260));
        setStyleSheetQuietly(c.video, QStringLiteral("color: #2E7D32; font-weight: 700;"));
    }
}

// ---- Pricing

PricingStrategyForm::PricingStrategyForm(const FormCallbacks& callbacks, QWidget* parent)
    : QWidget(parent) {
    const kv::Theme& theme = kv::currentTheme();
    QVBoxLayout* column = pageColumn(this);
    column->addWidget(text(QStringLiteral("Pricing Strategy"), kv::TextRole::titleLarge));

    auto* summary = new upload_parts::TintBox(tinted(theme.color(kv::ColorRole::primary), 0.08f),
                                              tinted(theme.color(kv::ColorRole::primary), 0.30f));
    summary->setObjectName(QStringLiteral("pricingSummary"));
    auto* summaryColumn = new QVBoxLayout(summary);
    summaryColumn->setContentsMargins(16, 14, 16, 14);
    summaryColumn->setSpacing(8);
    // The label is handed back through the reference to a pointer, which is how `total_` and
    // `bundle_` get set. Each call must run before its member is used below. The lambda captures
    // locals by reference and serves only inside this constructor.
    const auto figureRow = [&](const QString& caption, QLabel*& value, kv::TextRole role) {
        auto* row = new QHBoxLayout;
        auto* name = text(caption, kv::TextRole::bodyMedium);
        kv::setTextColorRole(name, kv::ColorRole::onSurfaceVariant);
        row->addWidget(name, 1);
        value = text(QString(), role);
        value->setWordWrap(false);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(value);
        summaryColumn->addLayout(row);
    };
    figureRow(QStringLiteral("Individual Total:"), total_, kv::TextRole::bodyLarge);
    // `setValues` wraps this figure in strike-through markup, so the format is fixed to rich text
    // instead of being left to detection.
    total_->setTextFormat(Qt::RichText);
    figureRow(QStringLiteral("Bundle Price:"), bundle_, kv::TextRole::titleLarge);
    bundle_->setStyleSheet(QStringLiteral("color: %1; font-weight: 700;")
                               .arg(kv::cssColor(theme.color(kv::ColorRole::primary))));
    auto* chip = new upload_parts::TintBox(tinted(kGreen, 0.15f), tinted(kGreen, 0.5f), 1, 14);
    chip->setObjectName(QStringLiteral("savingsChip"));
    // This local hides the `chipRow` helper for the rest of the constructor.
    auto* chipRow = new QHBoxLayout(chip);
    chipRow->setContentsMargins(10, 4, 12, 4);
    savings_ = text(QString(), kv::TextRole::labelLarge);
    savings_->setWordWrap(false);
    upload_parts::tint(savings_, QColor(0xFF2E7D32), true);
    chipRow->addLayout(iconRow(QStringLiteral("savings"), QColor(0xFF2E7D32), savings_, 18));
    summaryColumn->addWidget(chip, 0, Qt::AlignLeft);
    column->addWidget(summary);

    auto* switchRow = new QHBoxLayout;
    auto* switchText = new QVBoxLayout;
    switchText->setSpacing(2);
    switchText->addWidget(
        text(QStringLiteral("Automatic Bundle Pricing"), kv::TextRole::titleSmall));
    auto* switchLine =
        text(QStringLiteral("Apply 20% discount automatically"), kv::TextRole::bodySmall);
    kv::setTextColorRole(switchLine, kv::ColorRole::onSurfaceVariant);
    switchText->addWidget(switchLine);
    switchRow->addLayout(switchText, 1);
    automatic_ = new kv::ToggleSwitch;
    automatic_->setObjectName(QStringLiteral("automaticPricingSwitch"));
    switchRow->addWidget(automatic_, 0, Qt::AlignVCenter);
    column->addLayout(switchRow);
    custom_ = new kv::TextField;
    custom_->setObjectName(QStringLiteral("customPriceField"));
    custom_->setLabel(QStringLiteral("Custom Bundle Price (KES)"));
    custom_->setHint(QStringLiteral("Enter bundle price"));
    custom_->setLeadingIcon(QStringLiteral("edit"));
    custom_->setInputHints(Qt::ImhFormattedNumbersOnly);
    column->addWidget(custom_);

    auto* checkout = new upload_parts::TintBox(tinted(kMpesaGreen, 0.08f), kMpesaGreen, 1.5);
    checkout->setObjectName(QStringLiteral("checkoutPreview"));
    auto* checkoutColumn = new QVBoxLayout(checkout);
    checkoutColumn->setContentsMargins(16, 14, 16, 14);
    checkoutColumn->setSpacing(8);
    auto* checkoutTitle = text(QStringLiteral("M-Pesa Checkout Preview"), kv::TextRole::titleSmall);
    upload_parts::tint(checkoutTitle, kMpesaGreen, true);
    checkoutColumn->addLayout(
        iconRow(QStringLiteral("account_balance_wallet"), kMpesaGreen, checkoutTitle));
    auto* payRow = new QHBoxLayout;
    auto* payCaption = text(QStringLiteral("Total to Pay:"), kv::TextRole::bodyLarge);
    upload_parts::tint(payCaption, kMpesaGreen);
    payRow->addWidget(payCaption, 1);
    checkout_ = text(QString(), kv::TextRole::titleLarge);
    checkout_->setWordWrap(false);
    upload_parts::tint(checkout_, kMpesaGreen, true);
    payRow->addWidget(checkout_);
    checkoutColumn->addLayout(payRow);
    column->addWidget(checkout);

    includedHeader_ = text(QString(), kv::TextRole::titleSmall);
    column->addWidget(includedHeader_);
    included_ = new QVBoxLayout;
    included_->setSpacing(6);
    column->addLayout(included_);
    column->addStretch();
    // The two callbacks are copied, so the connections do not depend on the argument's lifetime.
    const auto onAutomatic = callbacks.automaticPricingChanged;
    const auto onBundle = callbacks.bundlePriceChanged;
    // `clicked` carries the new state and is not sent by the `setChecked` in `setValues`, so
    // showing a value does not report it as a choice.
    connect(automatic_, &QAbstractButton::clicked, this,
            [onAutomatic](bool on) { onAutomatic(on); });
    // With `textChanged` here, the automatic price that `setValues` writes into this field would
    // come back as a custom one.
    connect(custom_, &kv::TextField::textEdited, this,
            [onBundle](const QString& t) { onBundle(parsePrice(t)); });
}

void PricingStrategyForm::setValues(const CollectionFormValues& values) {
    const kv::Theme& theme = kv::currentTheme();
    // All the price figures below come from this one calculation. `f.current` is the price in
    // force and feeds both the bundle line and the checkout line, so the two cannot differ.
    const PricingFigures f =
        pricingFigures(values.entries, values.bundlePrice, values.useAutomaticPricing);
    // Kept as a number because the text of `total_` contains markup, which `summaryText` must not
    // show.
    totalShown_ = f.total;
    automatic_->setChecked(values.useAutomaticPricing);
    // In automatic mode the field follows the bundle, so turning the switch off starts the
    // custom price from the last automatic one.
    if (values.useAutomaticPricing) setTextQuietly(custom_, wholeText(f.automatic));
    // With the switch off nothing here writes to the field, so a price being typed stays exactly
    // as typed.
    custom_->setVisible(!values.useAutomaticPricing);
    // Struck through: what the movies would cost one by one.
    total_->setText(QStringLiteral("<s>KES %1</s>").arg(wholeText(f.total)));
    bundle_->setText(QStringLiteral("KES ") + wholeText(f.current));
    // Both values go in through one `arg` call, and the last percent sign stays as it is because
    // no digit follows it: savings of 200 at 20 percent read "Save KES 200 (20%)".
    savings_->setText(
        QStringLiteral("Save KES %1 (%2%)").arg(wholeText(f.savings), wholeText(f.percentage)));
    checkout_->setText(QStringLiteral("KES ") + wholeText(f.current));

    includedHeader_->setVisible(!values.entries.isEmpty());
    includedHeader_->setText(QStringLiteral("Included Movies (%1)").arg(values.entries.size()));
    while (rows_.size() > values.entries.size()) rows_.takeLast().widget->deleteLater();
    // Rows are reused by position and not tied to a movie, so only their number has to match.
    // Going from 3 movies to 1 drops the last two rows above; going from 1 to 3 adds two here. The
    // texts are filled in afterwards for old and new rows alike.
    while (rows_.size() < values.entries.size()) {
        IncludedRow row{};
        row.widget = new upload_parts::TintBox(theme.color(kv::ColorRole::card),
                                               theme.color(kv::ColorRole::divider), 1, 10);
        auto* line = new QHBoxLayout(row.widget);
        line->setContentsMargins(12, 8, 12, 8);
        line->setSpacing(10);
        line->addWidget(new kv::IconView(QStringLiteral("movie"), kv::ColorRole::primary, 20));
        auto* names = new QVBoxLayout;
        names->setSpacing(0);
        row.title = text(QString(), kv::TextRole::bodyMedium);
        // The title is free text, so it is shown as plain characters; a title containing something
        // like "<b>" would otherwise be read as markup.
        row.title->setTextFormat(Qt::PlainText);
        names->addWidget(row.title);
        row.video = text(QStringLiteral("Video attached"), kv::TextRole::labelSmall);
        upload_parts::tint(row.video, kGreen);
        names->addWidget(row.video);
        line->addLayout(names, 1);
        row.price = text(QString(), kv::TextRole::labelLarge);
        row.price->setWordWrap(false);
        line->addWidget(row.price);
        included_->addWidget(row.widget);
        rows_.append(row);
    }
    // Both loops have ended, so there are as many rows as entries and `rows_[i]` is in range.
    for (qsizetype i = 0; i < values.entries.size(); ++i) {
        const MovieUploadData& entry = values.entries[i];
        rows_[i].title->setText(displayTitle(entry));
        rows_[i].video->setVisible(!entry.videoPath.isEmpty());
        rows_[i].price->setText(QStringLiteral("KES ") + wholeText(entry.price));
    }
}

// Gives the page's figures as lines of text, read back from the labels, so it reflects the last
// `setValues` and not edits still on their way.
QString PricingStrategyForm::summaryText() const {
    QStringList lines{QStringLiteral("Individual Total: KES ") + wholeText(totalShown_),
                      QStringLiteral("Bundle Price: ") + bundle_->text(), savings_->text(),
                      QStringLiteral("Total to Pay: ") + checkout_->text()};
    // `isHidden` tells whether the widget itself was hidden. `isVisible` would also be false while
    // the whole page is off screen, and the line would then be lost.
    if (!includedHeader_->isHidden()) lines.append(includedHeader_->text());
    for (const IncludedRow& row : rows_) {
        // A movie with a file gives "Brazen Tide 4 (Video attached) KES 50"; without one the
        // bracketed part is left out.
        lines.append(row.title->text() +
                     (row.video->isHidden() ? QString() : QStringLiteral(" (Video attached)")) +
                     QStringLiteral(" ") + row.price->text());
    }
    return lines.join(u'\n');
}

// ---- Publish

AdvancedSettingsForm::AdvancedSettingsForm(const FormCallbacks& callbacks, QWidget* parent)
    : QWidget(parent) {
    const kv::Theme& theme = kv::currentTheme();
    QVBoxLayout* column = pageColumn(this);
    auto* headingRow = new QHBoxLayout;
    headingRow->setSpacing(10);
    auto* accent = new upload_parts::TintBox(theme.color(kv::ColorRole::primary), QColor(), 1, 2);
    accent->setFixedSize(4, 24);
    headingRow->addWidget(accent, 0, Qt::AlignVCenter);
    headingRow->addWidget(text(QStringLiteral("Final Review & Publish"), kv::TextRole::titleLarge),
                          1);
    column->addLayout(headingRow);

    auto* review = new upload_parts::TintBox(theme.color(kv::ColorRole::card),
                                             theme.color(kv::ColorRole::divider));
    review->setObjectName(QStringLiteral("reviewCard"));
    auto* reviewColumn = new QVBoxLayout(review);
    reviewColumn->setContentsMargins(16, 14, 16, 14);
    reviewColumn->setSpacing(10);
    auto* statusRow = new QHBoxLayout;
    statusRow->addWidget(text(QStringLiteral("Current Status:"), kv::TextRole::titleSmall), 1);
    // Starts without colours; `setValues` tints it to match the status.
    statusBadge_ = new upload_parts::TintBox(QColor(), QColor(), 1, 12);
    auto* badgeRow = new QHBoxLayout(statusBadge_);
    badgeRow->setContentsMargins(8, 3, 10, 3);
    badgeRow->setSpacing(4);
    statusIcon_ =
        new kv::IconView(QStringLiteral("edit"), kv::ColorRef::fixed(upload_parts::kGrey), 16);
    badgeRow->addWidget(statusIcon_);
    statusText_ = text(QString(), kv::TextRole::labelLarge);
    statusText_->setWordWrap(false);
    badgeRow->addWidget(statusText_);
    statusRow->addWidget(statusBadge_, 0, Qt::AlignRight);
    reviewColumn->addLayout(statusRow);
    // The order is a contract with `reviewRows`: `setValues` puts row i of its result beside
    // caption i without comparing names. Change both together.
    const std::pair<const char*, const char*> captions[] = {
        {"Title", "title"},    {"DJ Artists", "person"}, {"CollectionMovie", "movie"},
        {"Price", "payments"}, {"Genres", "category"},
    };
    for (const auto& [caption, icon] : captions) {
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        row->addWidget(new kv::IconView(QString::fromUtf8(icon), kv::ColorRole::primary, 18));
        auto* name = text(QString::fromUtf8(caption), kv::TextRole::bodyMedium);
        kv::setTextColorRole(name, kv::ColorRole::onSurfaceVariant);
        name->setWordWrap(false);
        row->addWidget(name);
        auto* value = text(QString(), kv::TextRole::bodyMedium);
        // These values include text the user typed, so markup characters are shown as they are.
        value->setTextFormat(Qt::PlainText);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(value, 1);
        reviewColumn->addLayout(row);
        reviewValues_.append(value);
    }
    column->addWidget(review);

    column->addWidget(text(QStringLiteral("Publication Status"), kv::TextRole::titleSmall));
    const auto onStatus = callbacks.statusChanged;
    // Tiles are appended in list order, which `setValues` relies on to mark the right one. Each
    // handler captures its own status by value.
    for (PosterStatus status : selectableStatuses()) {
        auto* tile = new StatusTile(statusLook(status));
        tile->setObjectName(QStringLiteral("status_") + QString(enumName(status)));
        column->addWidget(tile);
        statusTiles_.append(tile);
        connect(tile, &QAbstractButton::clicked, this, [onStatus, status] { onStatus(status); });
    }

    column->addWidget(text(QStringLiteral("Featured Placement"), kv::TextRole::titleSmall));
    // Besides building the tile, each call appends its icon and "on" colour to `marks_`. The order
    // of the two calls below therefore fixes the indexes: trending is 0 and popular is 1.
    const auto switchTile = [&](const QString& caption, const QString& icon, const QString& name,
                                QColor on) {
        auto* tile = new upload_parts::TintBox(theme.color(kv::ColorRole::card),
                                               theme.color(kv::ColorRole::divider), 1, 10);
        auto* row = new QHBoxLayout(tile);
        row->setContentsMargins(12, 8, 12, 8);
        row->setSpacing(10);
        auto* sign = new kv::IconView(icon, kv::ColorRef::fixed(upload_parts::kGrey), 22);
        row->addWidget(sign);
        row->addWidget(text(caption, kv::TextRole::bodyLarge), 1);
        auto* toggle = new kv::ToggleSwitch;
        toggle->setObjectName(name);
        row->addWidget(toggle);
        column->addWidget(tile);
        marks_.append({sign, on});
        return toggle;
    };
    trending_ = switchTile(QStringLiteral("Mark as Trending"), QStringLiteral("trending_up"),
                           QStringLiteral("trendingSwitch"), upload_parts::kOrange);
    popular_ = switchTile(QStringLiteral("Mark as Popular"), QStringLiteral("star"),
                          QStringLiteral("popularSwitch"), QColor(0xFFFFC107));
    const auto onTrending = callbacks.trendingChanged;
    const auto onPopular = callbacks.popularChanged;
    connect(trending_, &QAbstractButton::clicked, this, [onTrending](bool on) { onTrending(on); });
    connect(popular_, &QAbstractButton::clicked, this, [onPopular](bool on) { onPopular(on); });

    // Box, icon and text get their final look from `setValues`, depending on whether required
    // fields are missing.
    readyBox_ = new upload_parts::TintBox(QColor(), QColor(), 1, 10);
    auto* readyRow = new QHBoxLayout(readyBox_);
    readyRow->setContentsMargins(12, 10, 12, 10);
    readyRow->setSpacing(8);
    readyIcon_ = new kv::IconView(QStringLiteral("check_circle"), kv::ColorRef::fixed(kGreen), 20);
    readyRow->addWidget(readyIcon_, 0, Qt::AlignVCenter);
    ready_ = text(QString(), kv::TextRole::bodyMedium);
    ready_->setObjectName(QStringLiteral("readyLine"));
    readyRow->addWidget(ready_, 1);
    column->addWidget(readyBox_);
    column->addStretch();
}

void AdvancedSettingsForm::setValues(const CollectionFormValues& values) {
    const kv::Theme& theme = kv::currentTheme();
    const QList<ReviewRow> rows = reviewRows(values);
    // Both bounds are checked, so a surplus row is dropped and a caption without a row keeps its
    // former text, rather than reading past either list.
    for (int i = 0; i < int(rows.size()) && i < int(reviewValues_.size()); ++i) {
        reviewValues_[i]->setText(rows[i].value);
        // A missing value is shown in the error colour, any other in semi-bold; setting the sheet
        // each time also removes the look of the opposite case.
        reviewValues_[i]->setStyleSheet(
            rows[i].missing
                ? QStringLiteral("color: %1;").arg(kv::cssColor(theme.color(kv::ColorRole::error)))
                : QStringLiteral("font-weight: 600;"));
    }
    const StatusTileLook look = statusLook(values.status);
    statusBadge_->setColors(tinted(look.accent, 0.15f), QColor());
    statusIcon_->setIcon(look.icon);
    statusIcon_->setColor(kv::ColorRef::fixed(look.accent));
    statusText_->setText(look.label);
    upload_parts::tint(statusText_, look.accent, true);
    // One tile is marked at most. For a status outside the selectable ones no tile is marked,
    // while the badge above falls back to the draft look.
    for (int i = 0; i < int(statusTiles_.size()); ++i)
        statusTiles_[i]->setChosen(selectableStatuses()[i] == values.status);
    trending_->setChecked(values.isTrending);
    popular_->setChecked(values.isPopular);
    // Must stand in the same order as the `switchTile` calls, as the loop pairs it with `marks_`
    // by index. An icon takes its own colour when the flag is on and grey when it is off.
    const bool marked[] = {values.isTrending, values.isPopular};
    for (int i = 0; i < int(marks_.size()); ++i)
        marks_[i].first->setColor(
            kv::ColorRef::fixed(marked[i] ? marks_[i].second : upload_parts::kGrey));
    // The result only picks the message, icon and colours of the box; this form disables nothing
    // when fields are missing.
    const bool ready = looksReadyToPublish(values);
    const QColor tone = ready ? kGreen : theme.color(kv::ColorRole::error);
    ready_->setText(ready
                        ? QStringLiteral("Ready to publish. Please ensure video files are correct.")
                        : QStringLiteral("Some required fields are missing."));
    upload_parts::tint(ready_, tone);
    readyIcon_->setIcon(ready ? QStringLiteral("check_circle") : QStringLiteral("error_outline"));
    readyIcon_->setColor(kv::ColorRef::fixed(tone));
    readyBox_->setColors(tinted(tone, 0.10f), tinted(tone, 0.4f));
}

// Returns the label of the status shown last, and an empty text before the first `setValues`.
QString AdvancedSettingsForm::statusBadgeText() const {
    return statusText_->text();
}

// Joins the five values in caption order, one per line and without their captions. A value that is
// empty still takes up its line, so the line positions stay fixed.
QString AdvancedSettingsForm::reviewText() const {
    QStringList values;
    for (const QLabel* value : reviewValues_) values.append(value->text());
    return values.join(u'\n');
}

// Returns the sentence now in the box, one of the two that `setValues` chooses between, or an
// empty text before it has run.
QString AdvancedSettingsForm::readyText() const {
    return ready_->text();
}

}  // namespace collection_upload
