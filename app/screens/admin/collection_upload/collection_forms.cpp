#include "app/screens/admin/collection_upload/collection_forms.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/models/enum_parser.h"
#include "toolkit/ui/controls/button.h"
#include "toolkit/ui/controls/chips.h"
#include "toolkit/ui/controls/flow_layout.h"
#include "toolkit/ui/controls/text_field.h"
#include "toolkit/ui/controls/toggle_switch.h"
#include "toolkit/ui/theme/icons.h"
#include "toolkit/ui/theme/style_sheet.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace collection_upload {

namespace {

const QColor kGreen(0xFF4CAF50);
const QColor kOrange(0xFFFF9800);
const QColor kIndigo(0xFF3F51B5);
const QColor kGrey(0xFF9E9E9E);
const QColor kMpesaGreen(0xFF00A651);
const QSize kThumbSize(100, 140);

QLabel* text(const QString& value, kv::TextRole role) {
    auto* label = new QLabel(value);
    kv::applyTextStyle(label, role);
    label->setWordWrap(true);
    return label;
}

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
        QObject::connect(chip, &QAbstractButton::clicked, chip, [onClick, i] { onClick(i); });
        flow->addWidget(chip);
        chips.append(chip);
    }
    column->addWidget(holder);
    return chips;
}

void setTextQuietly(kv::TextField* field, const QString& value) {
    if (field->text() != value) field->setText(value);
}

template <typename E>
QStringList upperNames() {
    QStringList names;
    for (E value : enumValues<E>()) names.append(QString(enumName(value)).toUpper());
    return names;
}

QColor statusColor(PosterStatus status) {
    switch (status) {
        case PosterStatus::Public:
            return kGreen;
        case PosterStatus::premium:
            return kOrange;
        case PosterStatus::Private:
            return kIndigo;
        default:
            return kGrey;
    }
}

}  // namespace

const QList<PosterStatus>& selectableStatuses() {
    static const QList<PosterStatus> statuses{PosterStatus::Public, PosterStatus::premium,
                                              PosterStatus::Private, PosterStatus::draft};
    return statuses;
}

QString statusLabel(PosterStatus status) {
    switch (status) {
        case PosterStatus::Public:
            return QStringLiteral("Publish Publicly");
        case PosterStatus::premium:
            return QStringLiteral("Make Premium");
        case PosterStatus::Private:
            return QStringLiteral("Set to Private");
        default:
            return QStringLiteral("Save as Draft");
    }
}

// ---- Details

CollectionDetailsForm::CollectionDetailsForm(const FormCallbacks& callbacks, QWidget* parent)
    : QWidget(parent) {
    QVBoxLayout* column = pageColumn(this);
    column->addWidget(text(QStringLiteral("Collection Information"), kv::TextRole::titleLarge));
    column->addWidget(text(QStringLiteral("Enter basic details about your collection"),
                           kv::TextRole::bodyMedium));
    column->addWidget(text(QStringLiteral("Give your collection a clear, descriptive title that "
                                          "users will recognize"),
                           kv::TextRole::bodySmall));
    title_ = new kv::TextField;
    title_->setObjectName(QStringLiteral("collectionTitleField"));
    title_->setLabel(QStringLiteral("Collection Title *"));
    title_->setHint(QStringLiteral("e.g., Action Movies 2024"));
    title_->setLeadingIcon(QStringLiteral("title"));
    column->addWidget(title_);
    column->addWidget(
        text(QStringLiteral("Minimum 3 characters required"), kv::TextRole::bodySmall));
    count_ = text(QString(), kv::TextRole::labelSmall);
    count_->setAlignment(Qt::AlignRight);
    column->addWidget(count_);
    column->addStretch();
    const auto onTitle = callbacks.titleChanged;
    connect(title_, &kv::TextField::textChanged, this, [onTitle](const QString& t) { onTitle(t); });
}

void CollectionDetailsForm::setValues(const CollectionFormValues& values) {
    setTextQuietly(title_, values.title);
    count_->setVisible(!values.title.isEmpty());
    count_->setText(QStringLiteral("%1 characters").arg(values.title.size()));
    const kv::Theme& theme = kv::currentTheme();
    count_->setStyleSheet(
        QStringLiteral("color: %1;")
            .arg(kv::cssColor(theme.color(values.title.size() < 3 ? kv::ColorRole::error
                                                                  : kv::ColorRole::primary))));
}

// ---- DJ & Genre

DjManagementForm::DjManagementForm(const FormCallbacks& callbacks, QWidget* parent)
    : QWidget(parent), callbacks_(callbacks) {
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
    djChips_ = chipRow(column, suggestedDjNames(), [this](int i) {
        const QString name = suggestedDjNames()[i];
        dj_->setText(djChipSelected(values_.djName, name) ? QString() : name);
    });
    column->addWidget(text(QStringLiteral("Genres"), kv::TextRole::titleSmall));
    genreChips_ = chipRow(column, genreChoices(), [this](int i) {
        const QString genre = genreChoices()[i];
        callbacks_.genresChanged(
            toggledGenres(values_.genres, genre, !values_.genres.contains(genre)));
    });
    column->addWidget(text(QStringLiteral("Content Rating"), kv::TextRole::titleSmall));
    ratingChips_ = chipRow(column, upperNames<ContentRating>(), [this](int i) {
        const ContentRating rating = enumValues<ContentRating>()[i];
        if (rating != values_.contentRating)
            callbacks_.ratingChanged(rating);
        else
            setValues(values_);
    });
    column->addWidget(text(QStringLiteral("Video Quality"), kv::TextRole::titleSmall));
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
    values_ = values;
    setTextQuietly(dj_, values.djName);
    for (int i = 0; i < int(djChips_.size()); ++i)
        djChips_[i]->setChecked(djChipSelected(values.djName, suggestedDjNames()[i]));
    for (int i = 0; i < int(genreChips_.size()); ++i)
        genreChips_[i]->setChecked(values.genres.contains(genreChoices()[i]));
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

QWidget* MovieSelectionForm::card(int index) const {
    return index >= 0 && index < int(cards_.size()) ? cards_[index].widget : nullptr;
}

kv::TextField* MovieSelectionForm::titleField(int index) const {
    return index >= 0 && index < int(cards_.size()) ? cards_[index].title : nullptr;
}

kv::TextField* MovieSelectionForm::priceField(int index) const {
    return index >= 0 && index < int(cards_.size()) ? cards_[index].price : nullptr;
}

void MovieSelectionForm::setValues(const CollectionFormValues& values) {
    bool sameIds = values.entries.size() == entries_.size();
    for (int i = 0; sameIds && i < int(entries_.size()); ++i)
        sameIds = entries_[i].id == values.entries[i].id;
    entries_ = values.entries;
    header_->setText(QStringLiteral("Collection Content (%1)").arg(entries_.size()));
    empty_->setVisible(entries_.isEmpty());
    // Cards are made again only when entries come or go, so a field being typed in keeps
    // its focus and cursor.
    if (!sameIds) rebuildCards();
    for (int i = 0; i < int(cards_.size()); ++i) showCard(cards_[i], entries_[i]);
}

void MovieSelectionForm::rebuildCards() {
    for (const Card& c : cards_) c.widget->deleteLater();
    cards_.clear();
    const kv::Theme& theme = kv::currentTheme();
    for (int index = 0; index < int(entries_.size()); ++index) {
        Card c{};
        c.widget = new QWidget;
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
        c.poster->setAttribute(Qt::WA_TransparentForMouseEvents);
        connect(posterButton, &QToolButton::clicked, this,
                [this, index] { callbacks_.pickPoster(index); });
        row->addWidget(posterButton);
        auto* fields = new QVBoxLayout;
        c.title = new kv::TextField;
        c.title->setObjectName(QStringLiteral("movieTitleField"));
        c.title->setLabel(QStringLiteral("Movie Title"));
        c.title->setHint(QStringLiteral("e.g. Brazen Tide 4"));
        c.title->setLeadingIcon(QStringLiteral("title"));
        c.title->setText(entries_[index].title);
        c.price = new kv::TextField;
        c.price->setObjectName(QStringLiteral("moviePriceField"));
        c.price->setLabel(QStringLiteral("Price"));
        c.price->setHint(QStringLiteral("KES 0"));
        c.price->setLeadingIcon(QStringLiteral("payments"));
        c.price->setInputHints(Qt::ImhFormattedNumbersOnly);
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
        c.video->setAttribute(Qt::WA_TransparentForMouseEvents);
        videoRow->addWidget(c.video, 1);
        column->addWidget(videoButton);
        cardColumn_->addWidget(c.widget);

        connect(c.title, &kv::TextField::textChanged, this, [this, index](const QString& t) {
            if (index >= int(entries_.size()) || entries_[index].title == t) return;
            MovieUploadData entry = entries_[index];
            entry.title = t;
            callbacks_.updateEntry(index, entry);
        });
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
        cards_.append(c);
    }
}

void MovieSelectionForm::showCard(Card& c, const MovieUploadData& entry) {
    const kv::Theme& theme = kv::currentTheme();
    setTextQuietly(c.title, entry.title);
    const QColor border = entry.isComplete() ? theme.color(kv::ColorRole::primary)
                                             : theme.color(kv::ColorRole::divider);
    c.widget->setStyleSheet(
        QStringLiteral("#movieCard { background: %1; border: %2px solid %3; border-radius: 12px; }")
            .arg(kv::cssColor(theme.color(kv::ColorRole::card)),
                 entry.isComplete() ? QStringLiteral("1.5") : QStringLiteral("1"),
                 kv::cssColor(border)));
    const QPixmap picked = entry.posterPath.isEmpty() ? QPixmap() : QPixmap(entry.posterPath);
    if (!picked.isNull()) {
        c.poster->setPixmap(
            picked.scaled(kThumbSize, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
    } else {
        c.poster->setPixmap(QPixmap());
        c.poster->setText(QStringLiteral("Add Poster"));
    }
    c.poster->setStyleSheet(
        QStringLiteral("border: 1px solid %1; border-radius: 8px;")
            .arg(kv::cssColor(entry.posterPath.isEmpty() ? theme.color(kv::ColorRole::outline)
                                                         : theme.color(kv::ColorRole::primary))));
    if (entry.videoPath.isEmpty()) {
        c.video->setText(QStringLiteral("🎬  Select Movie Video File  ›"));
        c.video->setStyleSheet(QString());
    } else {
        const QString name = fileNameOf(entry.videoPath);
        c.video->setText(QStringLiteral("✔  Video: ") +
                         c.video->fontMetrics().elidedText(name, Qt::ElideMiddle, 260));
        c.video->setStyleSheet(QStringLiteral("color: #2E7D32; font-weight: 700;"));
    }
}

// ---- Pricing

PricingStrategyForm::PricingStrategyForm(const FormCallbacks& callbacks, QWidget* parent)
    : QWidget(parent) {
    QVBoxLayout* column = pageColumn(this);
    column->addWidget(text(QStringLiteral("Pricing Strategy"), kv::TextRole::titleLarge));
    total_ = text(QString(), kv::TextRole::bodyLarge);
    bundle_ = text(QString(), kv::TextRole::titleMedium);
    savings_ = text(QString(), kv::TextRole::labelLarge);
    savings_->setObjectName(QStringLiteral("savingsChip"));
    column->addWidget(total_);
    column->addWidget(bundle_);
    column->addWidget(savings_);
    auto* switchRow = new QHBoxLayout;
    auto* switchText = new QVBoxLayout;
    switchText->addWidget(
        text(QStringLiteral("Automatic Bundle Pricing"), kv::TextRole::titleSmall));
    switchText->addWidget(
        text(QStringLiteral("Apply 20% discount automatically"), kv::TextRole::bodySmall));
    switchRow->addLayout(switchText, 1);
    automatic_ = new kv::ToggleSwitch;
    automatic_->setObjectName(QStringLiteral("automaticPricingSwitch"));
    switchRow->addWidget(automatic_);
    column->addLayout(switchRow);
    custom_ = new kv::TextField;
    custom_->setObjectName(QStringLiteral("customPriceField"));
    custom_->setLabel(QStringLiteral("Custom Bundle Price (KES)"));
    custom_->setHint(QStringLiteral("Enter bundle price"));
    custom_->setLeadingIcon(QStringLiteral("edit"));
    custom_->setInputHints(Qt::ImhFormattedNumbersOnly);
    column->addWidget(custom_);
    checkout_ = text(QString(), kv::TextRole::titleMedium);
    checkout_->setStyleSheet(QStringLiteral("color: %1;").arg(kv::cssColor(kMpesaGreen)));
    column->addWidget(checkout_);
    included_ = text(QString(), kv::TextRole::bodyMedium);
    included_->setTextFormat(Qt::PlainText);
    column->addWidget(included_);
    column->addStretch();
    const auto onAutomatic = callbacks.automaticPricingChanged;
    const auto onBundle = callbacks.bundlePriceChanged;
    connect(automatic_, &QAbstractButton::clicked, this,
            [onAutomatic](bool on) { onAutomatic(on); });
    connect(custom_, &kv::TextField::textEdited, this,
            [onBundle](const QString& t) { onBundle(parsePrice(t)); });
}

void PricingStrategyForm::setValues(const CollectionFormValues& values) {
    const PricingFigures f =
        pricingFigures(values.entries, values.bundlePrice, values.useAutomaticPricing);
    automatic_->setChecked(values.useAutomaticPricing);
    // In automatic mode the field follows the bundle, so turning the switch off starts the
    // custom price from the last automatic one.
    if (values.useAutomaticPricing) setTextQuietly(custom_, wholeText(f.automatic));
    custom_->setVisible(!values.useAutomaticPricing);
    total_->setText(QStringLiteral("Individual Total: <s>KES %1</s>").arg(wholeText(f.total)));
    bundle_->setText(QStringLiteral("Bundle Price: KES %1").arg(wholeText(f.current)));
    savings_->setText(
        QStringLiteral("Save KES %1 (%2%)").arg(wholeText(f.savings), wholeText(f.percentage)));
    checkout_->setText(
        QStringLiteral("M-Pesa Checkout Preview — Total to Pay: KES %1").arg(wholeText(f.current)));
    QStringList rows;
    for (const MovieUploadData& entry : values.entries) {
        rows.append(
            QStringLiteral("%1%2 — KES %3")
                .arg(displayTitle(entry),
                     entry.videoPath.isEmpty() ? QString() : QStringLiteral(" (Video attached)"),
                     wholeText(entry.price)));
    }
    included_->setVisible(!rows.isEmpty());
    included_->setText(QStringLiteral("Included Movies (%1)\n").arg(rows.size()) +
                       rows.join(u'\n'));
}

QString PricingStrategyForm::summaryText() const {
    return QStringList{total_->text(), bundle_->text(), savings_->text(), checkout_->text(),
                       included_->isVisible() ? included_->text() : QString()}
        .join(u'\n');
}

// ---- Publish

AdvancedSettingsForm::AdvancedSettingsForm(const FormCallbacks& callbacks, QWidget* parent)
    : QWidget(parent) {
    QVBoxLayout* column = pageColumn(this);
    column->addWidget(text(QStringLiteral("Final Review & Publish"), kv::TextRole::titleLarge));
    statusBadge_ = text(QString(), kv::TextRole::labelLarge);
    column->addWidget(statusBadge_);
    auto* review = new QWidget;
    review->setObjectName(QStringLiteral("reviewCard"));
    auto* grid = new QVBoxLayout(review);
    for (const QString& caption :
         {QStringLiteral("Title"), QStringLiteral("DJ Artists"), QStringLiteral("CollectionMovie"),
          QStringLiteral("Price"), QStringLiteral("Genres")}) {
        auto* row = new QHBoxLayout;
        row->addWidget(text(caption, kv::TextRole::labelLarge));
        auto* value = text(QString(), kv::TextRole::bodyMedium);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(value, 1);
        grid->addLayout(row);
        reviewValues_.append(value);
    }
    column->addWidget(review);
    column->addWidget(text(QStringLiteral("Publication Status"), kv::TextRole::titleSmall));
    QStringList labels;
    for (PosterStatus s : selectableStatuses()) labels.append(statusLabel(s));
    const auto onStatus = callbacks.statusChanged;
    statusTiles_ =
        chipRow(column, labels, [onStatus](int i) { onStatus(selectableStatuses()[i]); });
    column->addWidget(text(QStringLiteral("Featured Placement"), kv::TextRole::titleSmall));
    const auto switchRow = [&](const QString& caption, const QString& name) {
        auto* row = new QHBoxLayout;
        row->addWidget(text(caption, kv::TextRole::bodyLarge), 1);
        auto* toggle = new kv::ToggleSwitch;
        toggle->setObjectName(name);
        row->addWidget(toggle);
        column->addLayout(row);
        return toggle;
    };
    trending_ = switchRow(QStringLiteral("Mark as Trending"), QStringLiteral("trendingSwitch"));
    popular_ = switchRow(QStringLiteral("Mark as Popular"), QStringLiteral("popularSwitch"));
    const auto onTrending = callbacks.trendingChanged;
    const auto onPopular = callbacks.popularChanged;
    connect(trending_, &QAbstractButton::clicked, this, [onTrending](bool on) { onTrending(on); });
    connect(popular_, &QAbstractButton::clicked, this, [onPopular](bool on) { onPopular(on); });
    ready_ = text(QString(), kv::TextRole::bodyMedium);
    ready_->setObjectName(QStringLiteral("readyLine"));
    column->addWidget(ready_);
    column->addStretch();
}

void AdvancedSettingsForm::setValues(const CollectionFormValues& values) {
    const kv::Theme& theme = kv::currentTheme();
    const QList<ReviewRow> rows = reviewRows(values);
    for (int i = 0; i < int(rows.size()) && i < int(reviewValues_.size()); ++i) {
        reviewValues_[i]->setText(rows[i].value);
        reviewValues_[i]->setStyleSheet(
            rows[i].missing
                ? QStringLiteral("color: %1;").arg(kv::cssColor(theme.color(kv::ColorRole::error)))
                : QString());
    }
    const QColor color = statusColor(values.status);
    statusBadge_->setText(QStringLiteral("Current Status: ") + statusLabel(values.status));
    statusBadge_->setStyleSheet(QStringLiteral("color: %1;").arg(kv::cssColor(color)));
    for (int i = 0; i < int(statusTiles_.size()); ++i)
        statusTiles_[i]->setChecked(selectableStatuses()[i] == values.status);
    trending_->setChecked(values.isTrending);
    popular_->setChecked(values.isPopular);
    const bool ready = looksReadyToPublish(values);
    ready_->setText(
        ready ? QStringLiteral("✔ Ready to publish. Please ensure video files are correct.")
              : QStringLiteral("Some required fields are missing."));
    ready_->setStyleSheet(
        QStringLiteral("color: %1;")
            .arg(kv::cssColor(ready ? kGreen : theme.color(kv::ColorRole::error))));
}

QString AdvancedSettingsForm::reviewText() const {
    QStringList values;
    for (const QLabel* value : reviewValues_) values.append(value->text());
    return values.join(u'\n');
}

QString AdvancedSettingsForm::readyText() const {
    return ready_->text();
}

}  // namespace collection_upload
