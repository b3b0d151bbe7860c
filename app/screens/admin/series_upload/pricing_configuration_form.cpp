/*
 * Builds the pricing page and keeps its fields in step with the form values held by its owner.
 * Edits go out through the callbacks, and values come in through setValues, which stores them,
 * refreshes the existing fields and then rebuilds the season cards if the seasons differ. The
 * showing_ flag separates the two directions, so text written by the form is not reported as an
 * edit. Season cards are thrown away and made anew on a rebuild, with their open state kept by
 * season id in expanded_.
 */
#include "app/screens/admin/series_upload/pricing_configuration_form.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/screens/admin/series_upload/series_form_parts.h"
#include "toolkit/ui/controls/text_field.h"
#include "toolkit/ui/theme/icons.h"
#include "toolkit/ui/theme/style_sheet.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace series_upload {

namespace {

QLabel* helperLine(const QString& text) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    kv::applyTextStyle(label, kv::TextRole::bodySmall);
    kv::setTextColorRole(label, kv::ColorRole::onSurfaceVariant);
    return label;
}

}  // namespace

// The field is made without a parent, so the caller must place it in a layout or own it. An empty
// text passes the digit pattern, which lets the user clear the field.
kv::TextField* priceField(const QString& label) {
    auto* field = new kv::TextField;
    field->setLabel(label);
    field->setHint(QStringLiteral("0"));
    field->setLeadingIcon(QStringLiteral("payments"));
    auto* suffix = new QLabel(QStringLiteral("KES"));
    kv::setTextColorRole(suffix, kv::ColorRole::onSurfaceVariant);
    field->setTrailingWidget(suffix);
    // This only suggests a keypad to on-screen keyboards; the validator below is what refuses
    // other characters.
    field->setInputHints(Qt::ImhDigitsOnly);
    // Only the digits 0 to 9: a pasted "1,500" or "12.5" is refused, not half-read.
    field->lineEdit()->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]*")), field->lineEdit()));
    return field;
}

// All three callbacks must be set, because they are called without a test and an empty
// std::function throws when called.
PricingConfigurationForm::PricingConfigurationForm(PricingCallbacks callbacks, QWidget* parent)
    : QWidget(parent),
      callbacks_(std::move(callbacks)),
      seriesPrice_(priceField(QStringLiteral("Series Price (KES)"))) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 24);
    column->setSpacing(14);
    column->addWidget(heading(QStringLiteral("Pricing Configuration")));

    const kv::Theme& theme = kv::currentTheme();
    auto* info = new QFrame;
    info->setObjectName(QStringLiteral("pricingInfo"));
    // The rule is tied to the object name. QLabel is a QFrame as well, and a rule without the name
    // would also draw the border and background around the labels inside.
    info->setStyleSheet(
        QStringLiteral("#pricingInfo { background: %1; border: 1px solid %2; "
                       "border-radius: 12px; }")
            .arg(kv::cssColor(kv::withOpacity(theme.color(kv::ColorRole::primary), 0.08)),
                 kv::cssColor(kv::withOpacity(theme.color(kv::ColorRole::primary), 0.4))));
    auto* infoRow = new QHBoxLayout(info);
    auto* infoSign = new QLabel;
    infoSign->setPixmap(
        kv::iconPixmap(QStringLiteral("info"), theme.color(kv::ColorRole::primary), 24));
    infoSign->setAlignment(Qt::AlignTop);
    auto* infoTexts = new QVBoxLayout;
    auto* infoTitle = new QLabel(QStringLiteral("Pricing Strategy"));
    kv::applyTextStyle(infoTitle, kv::TextRole::titleSmall);
    infoTexts->addWidget(infoTitle);
    infoTexts->addWidget(helperLine(QStringLiteral(
        "Set prices in KES. Users can purchase the entire series, individual seasons. Set 0 for "
        "free content.")));
    infoRow->addWidget(infoSign);
    infoRow->addLayout(infoTexts, 1);
    column->addWidget(info);

    // card() sets this pointer to the layout inside the new frame, and the content is added
    // through it.
    QVBoxLayout* seriesColumn = nullptr;
    QFrame* seriesCard = card(seriesColumn, QStringLiteral("seriesPriceCard"));
    auto* seriesTitle = new QLabel(QStringLiteral("Complete Series Price"));
    kv::applyTextStyle(seriesTitle, kv::TextRole::titleMedium);
    seriesColumn->addWidget(seriesTitle);
    seriesPrice_->setObjectName(QStringLiteral("seriesPriceField"));
    // Separate from the digit filter on the line edit: this one judges the price as a form value.
    seriesPrice_->setValidator(validateSeriesPrice);
    seriesColumn->addWidget(seriesPrice_);
    seriesColumn->addWidget(
        helperLine(QStringLiteral("Price for purchasing entire series with all seasons")));
    auto* tip = new QLabel(
        QStringLiteral("Recommended: Price series 20-30% lower than sum of individual seasons"));
    tip->setWordWrap(true);
    kv::applyTextStyle(tip, kv::TextRole::bodySmall);
    tip->setStyleSheet(QStringLiteral("color: #4CAF50;"));
    seriesColumn->addWidget(tip);
    column->addWidget(seriesCard);
    connect(seriesPrice_, &kv::TextField::textChanged, this, [this](const QString& text) {
        // Text set by setValues also fires textChanged. Without this test it would be sent back to
        // the owner as if the user had typed it.
        if (showing_) return;
        callbacks_.seriesPriceChanged(text);
        callbacks_.changed();
    });

    // The season cards get a container of their own, so rebuildSeasons can empty its whole layout
    // without touching the series price above.
    seasonSection_ = new QWidget;
    seasonColumn_ = new QVBoxLayout(seasonSection_);
    seasonColumn_->setContentsMargins(0, 0, 0, 0);
    seasonColumn_->setSpacing(10);
    column->addWidget(seasonSection_);
    column->addStretch();
}

// An unknown id also gives null, the default value for a missing key. Do not keep the pointer: a
// rebuild replaces the field.
kv::TextField* PricingConfigurationForm::seasonPriceField(const QString& seasonId) const {
    return seasonFields_.value(seasonId);
}

// The open state is not part of the text that rebuildSeasons compares, so that text is cleared to
// force a rebuild. Reopened fields take their price from values_, which only setValues writes. The
// owner must therefore pass typed prices back through setValues, or toggling a card brings back
// the older text.
void PricingConfigurationForm::setSeasonExpanded(const QString& seasonId, bool expanded) {
    if (expanded)
        expanded_.insert(seasonId);
    else
        expanded_.remove(seasonId);
    shownSeasons_.clear();
    rebuildSeasons();
}

void PricingConfigurationForm::setValues(const SeriesFormValues& values) {
    // Stored first, since rebuildSeasons reads the seasons and prices from here.
    values_ = values;
    showing_ = true;
    // Equal text is not set again, so the cursor stays put when the owner answers a keystroke by
    // calling setValues with the same price.
    if (seriesPrice_->text() != values.priceText) seriesPrice_->setText(values.priceText);
    for (auto it = seasonFields_.cbegin(); it != seasonFields_.cend(); ++it) {
        // A season without a stored price gives an empty text. Fields of seasons that are gone are
        // emptied as well, unreported because showing_ is set, and the rebuild below then drops
        // them.
        const QString text = values.seasonPrices.value(it.key());
        if (it.value()->text() != text) it.value()->setText(text);
    }
    showing_ = false;
    rebuildSeasons();
}

void PricingConfigurationForm::rebuildSeasons() {
    // Sums up what the cards display, for example "a|1|Season 1|3;" for a season with id a and
    // three episodes. Prices are left out on purpose: a change of price alone must not replace the
    // fields.
    QString shape;
    for (const SeasonData& s : values_.seasons)
        shape += QStringLiteral("%1|%2|%3|%4;")
                     .arg(s.id)
                     .arg(s.seasonNumber)
                     .arg(s.title)
                     .arg(s.episodes.size());
    // Rebuilt only when the seasons differ, so a price being typed keeps its field.
    if (shape == shownSeasons_) return;
    shownSeasons_ = shape;
    // A layout item does not own its widget, so both are released. The widget goes by deleteLater
    // because a click on a card's header leads here, and that button must outlive its own signal.
    while (QLayoutItem* item = seasonColumn_->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    // Cleared along with the cards, so the map holds no pointers to fields about to be deleted.
    seasonFields_.clear();
    // With no seasons the section stays empty, without even its title.
    if (values_.seasons.isEmpty()) return;
    auto* title = new QLabel(QStringLiteral("Season & Episode Pricing"));
    kv::applyTextStyle(title, kv::TextRole::titleMedium);
    seasonColumn_->addWidget(title);
    const kv::Theme& theme = kv::currentTheme();
    for (const SeasonData& season : values_.seasons) {
        QVBoxLayout* column = nullptr;
        QFrame* frame = card(column, QStringLiteral("seasonPriceCard"));
        auto* header = new QToolButton;
        header->setObjectName(QStringLiteral("seasonPriceHeader"));
        header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        header->setAutoRaise(true);
        // Looked up by id, so a card stays open when its season is renamed or renumbered.
        const bool open = expanded_.contains(season.id);
        header->setIcon(
            kv::makeIcon(open ? QStringLiteral("expand_less") : QStringLiteral("expand_more"),
                         theme.color(kv::ColorRole::onSurfaceVariant), 22));
        auto* row = new QHBoxLayout;
        auto* circle = new QLabel(QString::number(season.seasonNumber));
        circle->setAlignment(Qt::AlignCenter);
        circle->setFixedSize(36, 36);
        // A radius of 18 is half the 36-pixel side, which makes the label round.
        circle->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 18px; "
                                             "font-weight: 700;")
                                  .arg(kv::cssColor(theme.color(kv::ColorRole::primary)),
                                       kv::cssColor(theme.color(kv::ColorRole::onPrimary))));
        auto* texts = new QVBoxLayout;
        auto* name = new QLabel(season.title);
        kv::applyTextStyle(name, kv::TextRole::titleSmall);
        texts->addWidget(name);
        texts->addWidget(helperLine(QStringLiteral("%1 episodes").arg(season.episodes.size())));
        row->addWidget(circle);
        row->addLayout(texts, 1);
        row->addWidget(header, 0);
        header->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        column->addLayout(row);
        // The handlers keep a copy of the id, because the season itself lies in values_ and is
        // replaced by the next setValues. The open state is looked up at the time of the click.
        const QString id = season.id;
        connect(header, &QToolButton::clicked, this,
                [this, id] { setSeasonExpanded(id, !expanded_.contains(id)); });
        if (open) {
            kv::TextField* field =
                priceField(QStringLiteral("Season %1 Price (KES)").arg(season.seasonNumber));
            field->setObjectName(QStringLiteral("seasonPriceField"));
            field->setValidator(validateSeasonPrice);
            // Set before the signal is connected, so filling a new field is not reported as an
            // edit. No showing_ guard is needed here.
            field->setText(values_.seasonPrices.value(id));
            connect(field, &kv::TextField::textChanged, this, [this, id](const QString& text) {
                if (showing_) return;
                callbacks_.seasonPriceChanged(id, text);
                callbacks_.changed();
            });
            column->addWidget(field);
            column->addWidget(helperLine(QStringLiteral("Price for purchasing entire season")));
            // Only open cards enter the map, which is why seasonPriceField gives null for a
            // collapsed one.
            seasonFields_.insert(id, field);
        }
        seasonColumn_->addWidget(frame);
    }
}

}  // namespace series_upload
