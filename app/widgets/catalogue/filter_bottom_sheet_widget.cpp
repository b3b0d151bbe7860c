/*
 * Lets the user edit a private copy of the filters and hands it over only on Apply. Chips and
 * switches write straight into that copy, filters_, and nothing outside the sheet sees the edits
 * until then. Reset takes another path: it clears the holder's filters directly and closes without
 * calling the apply callback. While the sheet is open, change signals from the holder and the
 * metadata provider rebuild the genre and DJ chips, whose checked state is read back from
 * filters_.
 */
#include "app/widgets/catalogue/filter_bottom_sheet_widget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "app/models/enum_parser.h"
#include "app/models/posters/poster_enums.h"
#include "app/providers/catalogue/app_metadata_provider.h"
#include "app/providers/posters/content_provider_base.h"
#include "platform/async/async.h"
#include "toolkit/ui/controls/chips.h"
#include "toolkit/ui/controls/flow_layout.h"
#include "toolkit/ui/controls/toggle_switch.h"
#include "toolkit/ui/navigation/navigator.h"
#include "toolkit/ui/overlays/bottom_sheet_route.h"
#include "toolkit/ui/theme/style_sheet.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace {

// Shared by paintEvent and the route options in open, so the painted corners match the radius
// given to the route.
constexpr int kTopRadius = 16;

kv::ChipStyle optionChipStyle() {
    kv::ChipStyle style;
    style.selectedBackground = kv::ColorRef(kv::ColorRole::secondary, 0.3);
    style.selectedBorder = kv::ColorRef(kv::ColorRole::secondary);
    style.icon = kv::ColorRef(kv::ColorRole::secondary);
    return style;
}

// A copy sorted by character code: upper case before lower case, no folding.
QStringList sortedCopy(QStringList list) {
    std::sort(list.begin(), list.end(), [](const QString& a, const QString& b) { return a < b; });
    return list;
}

// A missing key reads as an empty list, so callers need not tell "no entry" from "nothing
// selected".
QVariantList listUnder(const FilterMap& filters, CatalogueFilterType key) {
    return filters.contains(key) ? filters.value(key).toList() : QVariantList{};
}

}  // namespace

FilterBottomSheetWidget::FilterBottomSheetWidget(const QString& title, Sources sources,
                                                 FilterMap filters, OnApply onApply,
                                                 QWidget* parent)
    : QWidget(parent),
      sources_(std::move(sources)),
      filters_(std::move(filters)),
      onApply_(std::move(onApply)) {
    // The keys must be set before any chips are made: fillChips uses them to look up the selection
    // and copies them into each chip's handler.
    genres_.key = CatalogueFilterType::genre;
    djs_.key = CatalogueFilterType::djName;
    ratings_.key = CatalogueFilterType::contentRating;

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 10, 0, 16);
    column->setSpacing(0);
    // This widget only reserves the space; paintEvent finds it by its object name and draws the
    // bar at its geometry.
    auto* handle = new QWidget(this);
    handle->setObjectName(QStringLiteral("sheetHandle"));
    handle->setFixedSize(40, 4);
    column->addWidget(handle, 0, Qt::AlignHCenter);
    column->addSpacing(8);

    auto* header = new QHBoxLayout();
    header->setContentsMargins(20, 4, 12, 8);
    auto* heading = new QLabel(title, this);
    heading->setTextFormat(Qt::PlainText);
    kv::applyTextStyle(heading, kv::TextRole::titleLarge);
    header->addWidget(heading, 1);
    reset_ = new QPushButton(QStringLiteral("Reset"), this);
    reset_->setObjectName(QStringLiteral("resetFilters"));
    reset_->setFlat(true);
    reset_->setCursor(Qt::PointingHandCursor);
    reset_->setFont(kv::currentTheme().textStyle(kv::TextRole::bodyMedium).font());
    reset_->setStyleSheet(QStringLiteral("QPushButton { border: none; color: %1; padding: 6px; }")
                              .arg(kv::currentTheme().color(kv::ColorRole::secondary).name()));
    header->addWidget(reset_);
    column->addLayout(header);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(
        QStringLiteral("color: %1;").arg(kv::currentTheme().color(kv::ColorRole::divider).name()));
    column->addWidget(divider);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto* body = new QWidget();
    body->setObjectName(QStringLiteral("filterBody"));
    body->setStyleSheet(QStringLiteral("#filterBody { background: transparent; }"));
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(20, 12, 20, 12);
    bodyColumn->setSpacing(8);
    // Each section gets its flow layout here, before the first fillChips call, which reaches the
    // holder widget through that layout.
    for (ChipSection* section : {&genres_, &djs_, &ratings_}) {
        addHeading(bodyColumn, section == &genres_ ? QStringLiteral("Genre")
                               : section == &djs_  ? QStringLiteral("Dj Artist")
                                                   : QStringLiteral("Content Rating"));
        auto* holder = new QWidget(body);
        section->flow = new kv::FlowLayout(holder, 8, 8);
        section->flow->setContentsMargins(0, 0, 0, 8);
        bodyColumn->addWidget(holder);
    }
    // The ratings come from a fixed enum, so they are filled once here and left out of
    // rebuildOptions. The value stored in the filter is the enum itself; its name is only the
    // label.
    QList<QVariant> ratingValues;
    QStringList ratingLabels;
    for (const ContentRating rating : EnumTraits<ContentRating>::kValues) {
        ratingValues.append(QVariant::fromValue(rating));
        ratingLabels.append(QString(enumName(rating)));
    }
    fillChips(ratings_, ratingValues, ratingLabels);

    addHeading(bodyColumn, QStringLiteral("Popularity"));
    const std::pair<CatalogueFilterType, const char*> switches[] = {
        {CatalogueFilterType::isPopular, "Show Popular Only"},
        {CatalogueFilterType::isTrending, "Show Trending Only"},
        {CatalogueFilterType::premium, "Premium Content Only"},
    };
    // The handler copies key through an init-capture, since the binding refers to a local array
    // that is gone once the constructor returns.
    for (const auto& [key, text] : switches) {
        auto* row = new QHBoxLayout();
        auto* label = new QLabel(QString::fromLatin1(text), body);
        kv::applyTextStyle(label, kv::TextRole::bodyMedium);
        row->addWidget(label, 1);
        auto* toggle = new kv::ToggleSwitch(kv::SwitchStyle(), body);
        toggle->setCheckable(true);
        // Set before the toggled signal is connected, so showing the starting state writes nothing
        // into filters_. A key that is absent shows as off.
        toggle->setChecked(filters_.contains(key) && filters_.value(key).toBool());
        row->addWidget(toggle);
        bodyColumn->addLayout(row);
        switches_.append({key, toggle});
        // A switch turned off writes false: the key stays in the map.
        connect(toggle, &QAbstractButton::toggled, this,
                [this, key = key](bool on) { filters_.insert(key, on); });
    }
    bodyColumn->addStretch(1);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);

    apply_ = new QPushButton(QStringLiteral("Apply Filters"), this);
    apply_->setObjectName(QStringLiteral("applyFilters"));
    apply_->setMinimumHeight(48);
    kv::setButtonVariant(apply_, kv::ButtonVariant::filled);
    auto* applyRow = new QHBoxLayout();
    applyRow->setContentsMargins(20, 8, 20, 0);
    applyRow->addWidget(apply_);
    column->addLayout(applyRow);

    // The callback gets its own copy of the map, so later changes to filters_ do not reach it. The
    // sheet must still exist when the callback returns, because close() runs on it afterwards.
    connect(apply_, &QPushButton::clicked, this, [this] {
        const OnApply apply = onApply_;
        const FilterMap chosen = filters_;
        if (apply) apply(chosen);
        close();
    });
    // filters_ is not touched, as the sheet closes right away; without a holder the button just
    // closes it.
    connect(reset_, &QPushButton::clicked, this, [this] {
        if (sources_.holder) sources_.holder->clearAllFilters();
        close();
    });
    if (sources_.holder)
        connect(sources_.holder, &ContentProviderBase::changed, this,
                &FilterBottomSheetWidget::rebuildOptions);
    if (sources_.metadataHolder)
        connect(sources_.metadataHolder, &AppMetadataProvider::changed, this,
                &FilterBottomSheetWidget::rebuildOptions);
    // Makes the first genre and DJ chips; later calls come from the change signals above.
    rebuildOptions();
}

// The label's parent is the widget that owns the layout, so the column must already be installed
// on one.
void FilterBottomSheetWidget::addHeading(QVBoxLayout* column, const QString& text) {
    auto* label = new QLabel(text, column->parentWidget());
    kv::applyTextStyle(label, kv::TextRole::titleMedium);
    column->addWidget(label);
}

// The metadata's genres win whenever there are any, and the holder's own list is only the
// fallback; the two are never merged. A source callback that is not set counts as an empty list.
QStringList FilterBottomSheetWidget::genreOptions() const {
    const ContentMetadata metadata = sources_.metadata ? sources_.metadata() : ContentMetadata{};
    if (!metadata.genres.isEmpty()) return sortedCopy(metadata.genres);
    return sortedCopy(sources_.genres ? sources_.genres() : QStringList{});
}

// Same order of preference as genreOptions, with the metadata's artists first and the holder's DJ
// list second.
QStringList FilterBottomSheetWidget::djOptions() const {
    const ContentMetadata metadata = sources_.metadata ? sources_.metadata() : ContentMetadata{};
    if (!metadata.artists.isEmpty()) return sortedCopy(metadata.artists);
    return sortedCopy(sources_.djArtists ? sources_.djArtists() : QStringList{});
}

void FilterBottomSheetWidget::rebuildOptions() {
    // Only a changed option list is built anew; thousands of DJ chips are not remade on
    // every notify.
    const auto refill = [this](ChipSection& section, const QStringList& options) {
        // Both lists are already sorted, so a source that merely changes its order compares equal
        // and keeps its chips. With no chips yet the refill always runs, which costs next to
        // nothing for an empty list.
        if (options == section.shown && !section.chips.isEmpty()) return;
        QList<QVariant> values;
        for (const QString& option : options) values.append(option);
        fillChips(section, values, options);
    };
    refill(genres_, genreOptions());
    refill(djs_, djOptions());
}

// Replaces all chips of a section. values and labels run in parallel and must have the same
// length: the value goes into the filter, the label onto the chip. A selected value that is no
// longer among the options gets no chip but stays in filters_, and so is still applied.
void FilterBottomSheetWidget::fillChips(ChipSection& section, const QList<QVariant>& values,
                                        const QStringList& labels) {
    // deleteLater puts off the deletion until control returns to the event loop, so a rebuild set
    // off from a chip's own signal does not destroy the sender in mid-call. Deleting the layout
    // items in the next step frees just the items, not the chips.
    for (kv::FilterChip* chip : std::as_const(section.chips)) chip->deleteLater();
    while (QLayoutItem* item = section.flow->takeAt(0)) delete item;
    section.chips.clear();
    section.shown = labels;
    QWidget* holder = section.flow->parentWidget();
    for (qsizetype i = 0; i < values.size(); ++i) {
        auto* chip = new kv::FilterChip(labels.at(i), optionChipStyle(), holder);
        chip->setCheckable(true);
        // The check must come before the connect below. Otherwise, with "Drama" already selected,
        // restoring its chip would call toggleValue and turn the list into "Drama", "Drama".
        chip->setChecked(isSelected(section.key, values.at(i)));
        section.flow->addWidget(chip);
        section.chips.append(chip);
        connect(chip, &QAbstractButton::toggled, this,
                [this, key = section.key, value = values.at(i)](bool selected) {
                    toggleValue(key, value, selected);
                });
    }
    // The new chips can change the height the flow needs, so the enclosing layout is told to ask
    // for the size again.
    holder->updateGeometry();
}

bool FilterBottomSheetWidget::isSelected(CatalogueFilterType key, const QVariant& value) const {
    return listUnder(filters_, key).contains(value);
}

// Reads the list, changes it and writes it back, since listUnder returns a copy. Unchecking the
// last value leaves an empty list under the key rather than removing the key: "Drama" alone
// becomes an empty list.
void FilterBottomSheetWidget::toggleValue(CatalogueFilterType key, const QVariant& value,
                                          bool selected) {
    QVariantList list = listUnder(filters_, key);
    if (selected) {
        list.append(value);
    } else {
        list.removeOne(value);
    }
    filters_.insert(key, list);
}

// Only the three chip sections have chips; any other key, such as isPopular, gives an empty list.
QList<kv::FilterChip*> FilterBottomSheetWidget::chipsOf(CatalogueFilterType key) const {
    if (key == CatalogueFilterType::genre) return genres_.chips;
    if (key == CatalogueFilterType::djName) return djs_.chips;
    if (key == CatalogueFilterType::contentRating) return ratings_.chips;
    return {};
}

// Returns null for a key that has no switch, such as genre, so callers must check the result.
kv::ToggleSwitch* FilterBottomSheetWidget::switchOf(CatalogueFilterType key) const {
    for (const auto& [switchKey, toggle] : switches_) {
        if (switchKey == key) return toggle;
    }
    return nullptr;
}

// Hides QWidget::close: it pops the route from the navigator instead of closing the widget, and
// does nothing when no navigator is found.
void FilterBottomSheetWidget::close() {
    if (kv::Navigator* navigator = kv::Navigator::of(this)) navigator->pop();
}

void FilterBottomSheetWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const kv::Theme& theme = kv::currentTheme();
    QPainterPath path;
    // The path reaches 16 px below the widget, so its lower rounded corners are clipped and only
    // the top ones show. At a height of 500 the path is 516 high and its lower curves begin at
    // 500.
    path.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, kTopRadius), kTopRadius, kTopRadius);
    painter.fillPath(path, theme.color(kv::ColorRole::surface));
    if (auto* handle = findChild<QWidget*>(QStringLiteral("sheetHandle"))) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(kv::withOpacity(theme.color(kv::ColorRole::onSurface), 0.3));
        // A radius of 2 on the 4 px high handle gives fully round ends.
        painter.drawRoundedRect(QRectF(handle->geometry()), 2, 2);
    }
}

void FilterBottomSheetWidget::open(QWidget* context, const QString& title, Sources sources,
                                   const FilterMap& filters, OnApply onApply) {
    kv::BottomSheetOptions options;
    // The sheet fills its own rounded surface in paintEvent, so the route is told not to paint
    // one.
    options.paintSurface = false;
    options.heightFactor = 0.7;
    options.style.topRadius = kTopRadius;
    // The user's choice comes back through onApply, not through the route's result, so nothing
    // here waits for the sheet to close. The builder captures everything by value, because title
    // and filters are references that may not outlive this call.
    kv::detach(QStringLiteral("filter sheet"),
               kv::showModalBottomSheet(
                   context,
                   [=](const kv::RouteSettings&) {
                       return std::unique_ptr<QWidget>(std::make_unique<FilterBottomSheetWidget>(
                           title, sources, filters, onApply));
                   },
                   options));
}
