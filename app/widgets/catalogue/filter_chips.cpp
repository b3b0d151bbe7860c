/*
 * Turns a filter map into removable chips and keeps a one-line row of them in step with the map.
 * setFilters shows or hides the row and, for a changed map, replaces the old chips with new ones
 * from activeFilterChips. A chip's remove signal goes out through the row's callback with the key
 * and value it was built from. The row changes no filter itself, so the owner has to call
 * setFilters with the new map afterwards. The chips' colours are fixed, while the clear button and
 * scroll bar are styled again on each theme change.
 */
#include "app/widgets/catalogue/filter_chips.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include "app/models/enum_parser.h"
#include "app/models/posters/poster_enums.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace {

constexpr int kRowHeight = 48;
constexpr int kBarHeight = 4;
// How far one notch of a wheel moves the chips.
constexpr int kNotchPixels = 120;
const QColor kChipGreen(0xFF1B5E20);

// The selected colours copy the plain ones and the checkmark is off, so a chip looks the same
// whether or not it counts as selected.
kv::ChipStyle chipStyle() {
    kv::ChipStyle style;
    style.background = kv::ColorRef::fixed(kv::withOpacity(kChipGreen, 0.1));
    style.selectedBackground = style.background;
    style.border = kv::ColorRef::fixed(kv::withOpacity(kChipGreen, 0.3));
    style.selectedBorder = style.border;
    style.label = kv::ColorRef::fixed(kChipGreen);
    style.selectedLabel = style.label;
    style.icon = kv::ColorRef::fixed(kChipGreen);
    style.text = kv::TextStyle{kv::kTextFamily, 12, 500, 1.33, 0.5, kChipGreen};
    style.radius = 20;
    style.iconSize = 16;
    style.showCheckmark = false;
    return style;
}

// An enum is recognised by the exact type stored in the variant; other elements, such as a genre
// string, fall through to toString. Another enum used in a filter list needs its own branch here
// to be labelled through enumName.
QString elementLabel(const QVariant& element) {
    if (element.metaType() == QMetaType::fromType<ContentRating>())
        return QString(enumName(element.value<ContentRating>()));
    if (element.metaType() == QMetaType::fromType<PosterStatus>())
        return QString(enumName(element.value<PosterStatus>()));
    if (element.metaType() == QMetaType::fromType<VideoQuality>())
        return QString(enumName(element.value<VideoQuality>()));
    return element.toString();
}

bool isListValue(const QVariant& value) {
    return value.metaType() == QMetaType::fromType<QVariantList>() ||
           value.metaType() == QMetaType::fromType<QStringList>();
}

// The chips' scroller. The row is too low for a vertical scroll, so a plain wheel turn (as
// well as a sideways one) moves it sideways while it overflows; when it fits, or at either
// end, the turn goes on to the page around it.
class ChipScroller : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

protected:
    // Pixel deltas are used as they come. Angle deltas count 120 units to a notch, so a full notch
    // gives 120 * 120 / 120 = 120 pixels and half a notch 60. The larger axis wins; a tie goes to
    // the vertical one.
    void wheelEvent(QWheelEvent* event) override {
        const QPoint pixels = event->pixelDelta();
        const QPoint turn = pixels.isNull() ? event->angleDelta() : pixels;
        const int along = qAbs(turn.x()) > qAbs(turn.y()) ? turn.x() : turn.y();
        const int delta = pixels.isNull() ? along * kNotchPixels / 120 : along;
        QScrollBar* bar = horizontalScrollBar();
        // setValue clamps to the bar's range, so comparing the value before and after tells
        // whether anything moved. Qt passes an ignored wheel event on to the parent widget.
        const int before = bar->value();
        bar->setValue(before - delta);
        event->setAccepted(bar->value() != before);
    }
};

}  // namespace

QList<ActiveFilterChip> activeFilterChips(const FilterMap& filters) {
    QList<ActiveFilterChip> out;
    for (const auto& [key, value] : filters.entries()) {
        // The stored type is tested, not whether the value converts to bool, so a number or a
        // string is not taken for a switch.
        if (value.metaType() == QMetaType::fromType<bool>()) {
            if (value.toBool()) {
                out.append({key, QVariant(true), filterKeyName(key).remove(QStringLiteral("is"))});
            }
        } else if (isListValue(value)) {
            for (const QVariant& element : value.toList())
                out.append({key, element, elementLabel(element)});
        }
    }
    return out;
}

FilterChipWidget::FilterChipWidget(const QString& label, std::function<void()> onRemove,
                                   QWidget* parent)
    : kv::InputChip(label, chipStyle(), parent) {
    connect(this, &kv::InputChip::removeRequested, this, [onRemove = std::move(onRemove)] {
        if (onRemove) onRemove();
    });
}

ActiveFilterRow::ActiveFilterRow(RemoveChip onRemove, std::function<void()> onClearAll,
                                 QWidget* parent)
    : QWidget(parent), onRemove_(std::move(onRemove)) {
    setFixedHeight(kRowHeight);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    scroll_ = new ChipScroller(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    // A thin bar under the chips tells that more of them lie beyond the edge.
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Made without a parent, because setWidget below hands it to the scroll area, which then owns
    // it. The style is bound to the object name so that it does not spread to the chips and the
    // button inside.
    strip_ = new QWidget();
    strip_->setObjectName(QStringLiteral("activeFilterStrip"));
    strip_->setStyleSheet(QStringLiteral("#activeFilterStrip { background: transparent; }"));
    auto* stripLayout = new QHBoxLayout(strip_);
    stripLayout->setContentsMargins(0, 0, 0, 0);
    stripLayout->setSpacing(8);
    chipsLayout_ = new QHBoxLayout();
    chipsLayout_->setContentsMargins(0, 0, 0, 0);
    chipsLayout_->setSpacing(6);
    stripLayout->addLayout(chipsLayout_);
    clearAll_ = new QPushButton(QStringLiteral("Clear All"), strip_);
    clearAll_->setObjectName(QStringLiteral("clearAllFilters"));
    clearAll_->setCursor(Qt::PointingHandCursor);
    clearAll_->setFlat(true);
    stripLayout->addWidget(clearAll_);
    stripLayout->addStretch(1);
    scroll_->setWidget(strip_);
    layout->addWidget(scroll_);
    connect(clearAll_, &QPushButton::clicked, this, [onClearAll = std::move(onClearAll)] {
        if (onClearAll) onClearAll();
    });
    const auto restyle = [this] {
        const QColor error = kv::currentTheme().color(kv::ColorRole::error);
        QFont font = kv::currentTheme().textStyle(kv::TextRole::labelMedium).font();
        font.setWeight(QFont::Medium);
        clearAll_->setFont(font);
        // HexArgb keeps the alpha in the colour's name; the plain form would drop it and turn the
        // 10 % tint solid.
        clearAll_->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; background: %2; border: none;"
                           " border-radius: 14px; padding: 6px 14px; }")
                .arg(error.name(QColor::HexArgb),
                     kv::withOpacity(error, 0.1).name(QColor::HexArgb)));
        const QColor handle = kv::currentTheme().color(kv::ColorRole::onSurfaceVariant);
        scroll_->setStyleSheet(
            QStringLiteral("QScrollArea { background: transparent; }"
                           " QScrollBar:horizontal { height: %1px; background: transparent;"
                           " margin: 0; border: none; }"
                           " QScrollBar::handle:horizontal { background: %2; min-width: 32px;"
                           " border-radius: %3px; }"
                           " QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal"
                           " { width: 0; border: none; background: none; }"
                           " QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal"
                           " { background: none; }")
                .arg(kBarHeight)
                .arg(kv::withOpacity(handle, 0.45).name(QColor::HexArgb))
                .arg(kBarHeight / 2));
    };
    restyle();
    connect(&kv::ThemeManager::instance(), &kv::ThemeManager::themeChanged, this, restyle);
    setVisible(false);
}

// built_ lets the first call through even if its map equals the still empty shown_; later calls
// with an equal map keep the chips. Visibility is set before that test, so it follows the map on
// each call.
void ActiveFilterRow::setFilters(const FilterMap& filters) {
    setVisible(!filters.isEmpty());
    if (built_ && filters == shown_) return;
    built_ = true;
    shown_ = filters;
    // This can run inside a chip's own remove signal, if the callback changes the filters at once.
    // deleteLater keeps that chip alive until its handler has returned. The layout item belongs to
    // the caller after takeAt and can go right away.
    while (QLayoutItem* item = chipsLayout_->takeAt(0)) {
        if (QWidget* widget = item->widget()) widget->deleteLater();
        delete item;
    }
    for (const ActiveFilterChip& chip : activeFilterChips(filters)) {
        // Key and value are copied into the callback, since the list looped over is a temporary.
        auto* widget = new FilterChipWidget(
            chip.label,
            [this, key = chip.key, value = chip.value] {
                if (onRemove_) onRemove_(key, value);
            },
            strip_);
        chipsLayout_->addWidget(widget);
    }
}

// Reads the layout and not the strip's children, so chips waiting for deleteLater are left out.
QList<FilterChipWidget*> ActiveFilterRow::chips() const {
    QList<FilterChipWidget*> out;
    for (int i = 0; i < chipsLayout_->count(); ++i) {
        if (auto* chip = qobject_cast<FilterChipWidget*>(chipsLayout_->itemAt(i)->widget()))
            out.append(chip);
    }
    return out;
}
