/*
 * Builds a sheet of chips and switches over a working copy of a filter map and hands a map back
 * when one of its two buttons is pressed. The constructor lays out a header, a scrolling body and
 * a footer. The section builders preset their controls from filters_, and each toggle then writes
 * straight back into it. Nothing leaves the sheet before apply runs, which calls the holder's
 * callback first and closes the route second.
 */
#include "app/screens/admin/upload/upload_filter_widget.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "app/models/enum_parser.h"
#include "app/utils/string_casing.h"
#include "toolkit/ui/controls/button.h"
#include "toolkit/ui/controls/chips.h"
#include "toolkit/ui/controls/flow_layout.h"
#include "toolkit/ui/controls/toggle_switch.h"
#include "toolkit/ui/navigation/navigator.h"
#include "toolkit/ui/theme/style_sheet.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace {

// Chip values are compared by their filter text, so that a list the holder got elsewhere
// (texts, or enum values) shows the same chips as selected.
QString textOf(const QVariant& value) {
    // The shared helper works on lists, so the single value is wrapped in one. A value it has no
    // text for becomes an empty string.
    const QStringList texts = filterValueTexts(QVariantList{value});
    return texts.isEmpty() ? QString() : texts.first();
}

// The colour is looked up at each paint, so a repaint after a theme change draws the new one.
class Divider : public QWidget {
public:
    explicit Divider(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), kv::currentTheme().color(kv::ColorRole::divider));
    }
};

QLabel* sectionTitle(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    kv::applyTextStyle(label, kv::TextRole::titleSmall);
    // The font is read back after the text style is applied, so that only the weight differs from
    // it.
    QFont bold = label->font();
    bold.setWeight(QFont::DemiBold);
    label->setFont(bold);
    return label;
}

}  // namespace

// Both section builders look up their key here and add nothing when none comes back, so a new
// section needs its name in this list first.
std::optional<CatalogueFilterType> UploadFilterWidget::filterKey(const QString& name) {
    // One key set serves the three kinds, so the kind picks no other key.
    if (name == u"status") return CatalogueFilterType::status;
    if (name == u"genre") return CatalogueFilterType::genre;
    if (name == u"dj") return CatalogueFilterType::djName;
    if (name == u"popular") return CatalogueFilterType::isPopular;
    if (name == u"trending") return CatalogueFilterType::isTrending;
    if (name == u"premium") return CatalogueFilterType::premium;
    if (name == u"rating") return CatalogueFilterType::contentRating;
    return std::nullopt;
}

UploadFilterWidget::Options UploadFilterWidget::sortedOptions(QStringList genres, QStringList djs) {
    // A title without a genre or DJ name gives no chip: an empty label selects nothing
    // anyone could read.
    genres.removeAll(QString());
    // A null QString compares equal to an empty one, so this call removes both kinds.
    djs.removeAll(QString());
    // The order goes by character code: "Zouk" comes before "afro". Duplicates are kept and would
    // each give a chip.
    std::sort(genres.begin(), genres.end());
    std::sort(djs.begin(), djs.end());
    return {std::move(genres), std::move(djs)};
}

// The sections read filters_ while they are being built, so the map has to be in the member before
// the body runs. The parameter has been moved from by then and must not be read.
UploadFilterWidget::UploadFilterWidget(FilterMap currentFilters, Apply onApply,
                                       PosterCategory category, Options options, QWidget* parent)
    : QWidget(parent),
      filters_(std::move(currentFilters)),
      onApply_(std::move(onApply)),
      category_(category) {
    setObjectName(QStringLiteral("uploadFilterSheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 16);
    column->setSpacing(0);

    auto* header = new QHBoxLayout();
    header->setContentsMargins(20, 8, 12, 8);
    auto* title = new QLabel(QStringLiteral("Filters"), this);
    kv::applyTextStyle(title, kv::TextRole::titleLarge);
    QFont bold = title->font();
    bold.setWeight(QFont::Bold);
    title->setFont(bold);
    header->addWidget(title);
    header->addStretch(1);
    auto* reset = new kv::Button(QStringLiteral("Reset"), kv::ButtonVariant::text, this);
    reset->setObjectName(QStringLiteral("filterReset"));
    // Reset passes an empty map directly and leaves filters_ and the controls as they are, since
    // the sheet closes right after.
    connect(reset, &QPushButton::clicked, this, [this] { apply(FilterMap()); });
    header->addWidget(reset);
    column->addLayout(header);

    column->addWidget(new Divider(this));

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget();
    body->setObjectName(QStringLiteral("filterBody"));
    auto* sections = new QVBoxLayout(body);
    sections->setContentsMargins(20, 16, 20, 16);
    sections->setSpacing(8);

    QList<QVariant> statusValues;
    QStringList statusLabels;
    // Values and labels are filled in step, because addChipSection pairs them by index. The enum
    // value itself is stored in the filter; the title-cased name is just for display.
    for (PosterStatus status : enumValues<PosterStatus>()) {
        statusValues.append(QVariant::fromValue(status));
        statusLabels.append(toTitleCase(QString(enumName(status))));
    }
    addChipSection(sections, QStringLiteral("Status"), QStringLiteral("status"), statusValues,
                   statusLabels);
    // Genres and DJ names are plain texts, so the same list serves as values and as labels.
    QList<QVariant> genreValues(options.genres.cbegin(), options.genres.cend());
    addChipSection(sections, QStringLiteral("Genres"), QStringLiteral("genre"), genreValues,
                   options.genres);
    QList<QVariant> djValues(options.djs.cbegin(), options.djs.cend());
    addChipSection(sections, QStringLiteral("DJ Artists"), QStringLiteral("dj"), djValues,
                   options.djs);
    QList<QVariant> ratingValues;
    QStringList ratingLabels;
    for (ContentRating rating : enumValues<ContentRating>()) {
        ratingValues.append(QVariant::fromValue(rating));
        ratingLabels.append(QString(enumName(rating)));
    }
    addChipSection(sections, QStringLiteral("Content Rating"), QStringLiteral("rating"),
                   ratingValues, ratingLabels);
    sections->addSpacing(20);
    addSwitch(sections, QStringLiteral("Popular"), QStringLiteral("popular"));
    addSwitch(sections, QStringLiteral("Trending"), QStringLiteral("trending"));
    addSwitch(sections, QStringLiteral("Premium Only"), QStringLiteral("premium"));
    sections->addStretch(1);
    // The scroll area takes ownership of the parentless body here. QScrollArea wants the widget's
    // layout in place before this call, so the sections are added first.
    scroll->setWidget(body);
    column->addWidget(scroll, 1);

    auto* footer = new QHBoxLayout();
    footer->setContentsMargins(20, 12, 20, 0);
    auto* applyButton =
        new kv::Button(QStringLiteral("Apply Changes"), kv::ButtonVariant::filled, this);
    applyButton->setObjectName(QStringLiteral("filterApply"));
    applyButton->setFixedHeight(50);
    // filters_ is read at the click, not when the button is connected, so all toggles made until
    // then are included.
    connect(applyButton, &QPushButton::clicked, this, [this] { apply(filters_); });
    footer->addWidget(applyButton, 1);
    column->addLayout(footer);
}

// Adds a title and one chip per value, where any number of chips may be on at once. A label list
// shorter than the values gives chips with empty labels instead of failing.
void UploadFilterWidget::addChipSection(QVBoxLayout* column, const QString& title,
                                        const QString& keyName, const QList<QVariant>& values,
                                        const QStringList& labels) {
    const std::optional<CatalogueFilterType> key = filterKey(keyName);
    if (!key) return;
    column->addWidget(sectionTitle(title, this));
    auto* chips = new QWidget(this);
    chips->setObjectName(keyName + QStringLiteral("Chips"));
    auto* flow = new kv::FlowLayout(chips, 8, 8);
    flow->setContentsMargins(0, 4, 0, 12);
    // A stored entry that matches no chip is not shown, but it stays in filters_ and is handed on
    // by "Apply Changes".
    QStringList selected;
    for (const QVariant& value : filters_.value(*key).toList()) selected.append(textOf(value));
    for (qsizetype i = 0; i < values.size(); ++i) {
        auto* chip = new kv::FilterChip(labels.value(i), kv::ChipStyle(), chips);
        // Set before the signal is connected; otherwise presetting a chip would run the handler
        // and append its value a second time.
        chip->setChecked(selected.contains(textOf(values[i])));
        const QVariant value = values[i];
        const CatalogueFilterType filter = *key;
        connect(chip, &QAbstractButton::toggled, this, [this, filter, value](bool on) {
            // A fresh copy each time: the list may be shared with the holder's own map.
            QVariantList list = filters_.value(filter).toList();
            const QString text = textOf(value);
            if (on) {
                list.append(value);
            } else {
                // Matching by text removes each entry that reads the same, so a status stored as
                // text also goes when the chip, which holds the enum value, is switched off.
                list.removeIf([&](const QVariant& entry) { return textOf(entry) == text; });
            }
            filters_.insert(filter, list);
        });
        flow->addWidget(chip);
    }
    column->addWidget(chips);
}

// A switch stores either true or no entry at all, so switching all of them off adds nothing to the
// map, and a missing key reads as off.
void UploadFilterWidget::addSwitch(QVBoxLayout* column, const QString& label,
                                   const QString& keyName) {
    const std::optional<CatalogueFilterType> key = filterKey(keyName);
    if (!key) return;
    auto* row = new QHBoxLayout();
    auto* text = new QLabel(label, this);
    kv::applyTextStyle(text, kv::TextRole::bodyLarge);
    row->addWidget(text);
    row->addStretch(1);
    auto* toggle = new kv::ToggleSwitch(kv::SwitchStyle(), this);
    toggle->setObjectName(keyName + QStringLiteral("Switch"));
    // As with the chips, the state is preset before the handler is connected.
    toggle->setChecked(filters_.value(*key).toBool());
    const CatalogueFilterType filter = *key;
    connect(toggle, &QAbstractButton::toggled, this, [this, filter](bool on) {
        if (on) {
            filters_.insert(filter, true);
        } else {
            filters_.remove(filter);
        }
    });
    row->addWidget(toggle);
    column->addLayout(row);
}

// The callback belongs to the holder and may lead to this sheet being deleted, so the guard is
// checked before `this` is used again. Without a callback the sheet still closes; without a
// navigator it stays open.
void UploadFilterWidget::apply(const FilterMap& filters) {
    const FilterMap chosen = filters;  // `filters` may be the member the pop deletes
    QPointer<UploadFilterWidget> self(this);
    if (onApply_) onApply_(chosen);
    if (!self) return;
    if (kv::Navigator* navigator = kv::Navigator::of(this)) navigator->pop();
}
