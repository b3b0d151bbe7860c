/*
 * Builds the sort sheet from one static option table and shows it as a modal bottom sheet. open
 * passes a builder to the sheet route; the constructor it calls lays out the handle, the title row
 * and a button for each option, and marks the option that matches the given sort and order. A tap
 * runs the caller's callback and then pops the sheet through its navigator. The sheet keeps no
 * sort of its own, and its mark is set once, at construction.
 */
#include "app/widgets/catalogue/sort_bottom_sheet_widget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/async/async.h"
#include "toolkit/ui/navigation/navigator.h"
#include "toolkit/ui/overlays/bottom_sheet_route.h"
#include "toolkit/ui/theme/icons.h"
#include "toolkit/ui/theme/style_sheet.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace {
constexpr int kTopRadius = 20;

// Does nothing for a widget without a navigator. Callers do this last, because the sheet may be
// gone afterwards.
void closeSheet(QWidget* content) {
    if (kv::Navigator* navigator = kv::Navigator::of(content)) navigator->pop();
}
}  // namespace

const QList<SortBottomSheetWidget::Option>& SortBottomSheetWidget::options() {
    using S = CatalogueSortType;
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Each pair of sort and order occurs once, which means at most one row is marked. The
    // key also becomes the row's object name and the value of selectedKey().
    static const QList<Option> kOptions{
        {"newest", "Newest First", "schedule", S::newest, SortOrder::desc},
        {"popular", "Most Popular", "trending_up", S::popular, SortOrder::desc},
        {"price_low", "Price: Low to High", "attach_money", S::price, SortOrder::asc},
        {"price_high", "Price: High to Low", "money_off", S::price, SortOrder::desc},
        {"alphabetical", "A-Z", "sort_by_alpha", S::alphabetical, SortOrder::asc},
        {"rating", "Highest Rated", "star", S::rating, SortOrder::desc},
    };
    return kOptions;
}

SortBottomSheetWidget::SortBottomSheetWidget(const QString& title,
                                             std::optional<CatalogueSortType> current,
                                             SortOrder order, OnSort onSort,
                                             std::optional<bool> isGrid,
                                             std::function<void()> onLayout, QWidget* parent)
    : QWidget(parent) {
    const kv::Theme& theme = kv::currentTheme();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 12, 0, 32);
    column->setSpacing(0);
    auto* handle = new QWidget(this);
    handle->setObjectName(QStringLiteral("sheetHandle"));
    handle->setFixedSize(48, 4);
    column->addWidget(handle, 0, Qt::AlignHCenter);
    column->addSpacing(16);

    auto* titleRow = new QHBoxLayout();
    titleRow->setContentsMargins(24, 0, 16, 8);
    auto* heading = new QLabel(title, this);
    heading->setTextFormat(Qt::PlainText);
    kv::applyTextStyle(heading, kv::TextRole::titleLarge);
    QFont headingFont = heading->font();
    headingFont.setWeight(QFont::DemiBold);
    heading->setFont(headingFont);
    // With a layout callback the heading stays left and shares its row with the toggle; without
    // one it is centred over the whole row.
    if (onLayout) {
        titleRow->addWidget(heading, 1);
        layout_ = new QToolButton(this);
        layout_->setObjectName(QStringLiteral("layoutToggle"));
        layout_->setAutoRaise(true);
        layout_->setIconSize(QSize(24, 24));
        // Icon and tooltip show the form a tap leads to, not the present one: a grid gets
        // view_list. A missing isGrid counts as a grid.
        layout_->setIcon(kv::makeIcon(
            isGrid.value_or(true) ? QStringLiteral("view_list") : QStringLiteral("grid_view"),
            theme.color(kv::ColorRole::onSurface), 24));
        layout_->setToolTip(isGrid.value_or(true) ? QStringLiteral("Show as a list")
                                                  : QStringLiteral("Show as a grid"));
        titleRow->addWidget(layout_);
        // The grid flips its form; the sheet then closes, as after a sort.
        connect(layout_, &QToolButton::clicked, this, [this, onLayout] {
            onLayout();
            closeSheet(this);
        });
    } else {
        heading->setAlignment(Qt::AlignCenter);
        titleRow->addWidget(heading, 1);
    }
    column->addLayout(titleRow);

    const QColor primary = theme.color(kv::ColorRole::primary);
    for (const Option& option : options()) {
        // Both parts must match, as price occurs twice: price with asc marks price_low, price with
        // desc marks price_high, and alphabetical with desc marks nothing. A missing current sort
        // marks nothing either.
        const bool selected = current && *current == option.sort && order == option.order;
        if (selected) selected_ = option.key;
        auto* divider = new QFrame(this);
        divider->setFrameShape(QFrame::HLine);
        divider->setStyleSheet(
            QStringLiteral("color: %1;").arg(theme.color(kv::ColorRole::divider).name()));
        column->addWidget(divider);
        auto* row = new QPushButton(option.title, this);
        row->setObjectName(option.key);
        row->setFlat(true);
        row->setCursor(Qt::PointingHandCursor);
        row->setMinimumHeight(52);
        const QColor iconColor = selected ? primary : theme.color(kv::ColorRole::onSurfaceVariant);
        row->setIcon(kv::makeIcon(option.icon, iconColor, 24));
        row->setIconSize(QSize(24, 24));
        QFont font = theme.textStyle(kv::TextRole::bodyLarge).font();
        font.setWeight(selected ? QFont::DemiBold : QFont::Normal);
        row->setFont(font);
        row->setStyleSheet(
            QStringLiteral("QPushButton { text-align: left; padding: 8px 24px; border: none;"
                           " color: %1; }")
                .arg((selected ? primary : theme.color(kv::ColorRole::onSurface)).name()));
        // The button's own icon is already in use at the left, so the tick is a label in a layout
        // inside the button. The stretch pushes it right, and the margin of 24 matches the row's
        // padding. A plain QLabel ignores mouse presses, so a click on the tick still reaches the
        // row.
        if (selected) {
            auto* check = new QLabel(row);
            check->setPixmap(
                kv::iconPixmap(QStringLiteral("check"), primary, 20, devicePixelRatioF()));
            auto* rowLayout = new QHBoxLayout(row);
            rowLayout->setContentsMargins(0, 0, 24, 0);
            rowLayout->addStretch(1);
            rowLayout->addWidget(check);
        }
        column->addWidget(row);
        // Appended in table order, so rows() and options() share their indexes.
        rows_.append(row);
        connect(row, &QPushButton::clicked, this, [this, onSort, option] {
            // Closing deletes this sheet: the callback runs first, with copies.
            const OnSort callback = onSort;
            const Option chosen = option;
            if (callback) callback(chosen.sort, chosen.order);
            closeSheet(this);
        });
    }
}

void SortBottomSheetWidget::paintEvent(QPaintEvent*) {
    // The sheet's surface paints the background: it stays put, with its rounded corners,
    // while the rows scroll in a short window.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const kv::Theme& theme = kv::currentTheme();
    // The handle is an empty widget that holds the place in the column. Its geometry is in the
    // sheet's coordinates, so the bar can be drawn from here; a radius of 2 on a height of 4 gives
    // round ends.
    if (auto* handle = findChild<QWidget*>(QStringLiteral("sheetHandle"))) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme.color(kv::ColorRole::divider));
        painter.drawRoundedRect(QRectF(handle->geometry()), 2, 2);
    }
}

void SortBottomSheetWidget::open(QWidget* context, const QString& title,
                                 std::optional<CatalogueSortType> current, SortOrder order,
                                 OnSort onSort, std::optional<bool> isGrid,
                                 std::function<void()> onLayout) {
    kv::BottomSheetOptions options;
    options.maxHeightFactor = 0.7;
    options.style.background = kv::ColorRef(kv::ColorRole::background);
    options.style.topRadius = kTopRadius;
    // The builder captures copies, because it may run after open has returned and the reference to
    // the title has ended. open itself does not wait for the sheet to close.
    kv::detach(QStringLiteral("sort sheet"),
               kv::showModalBottomSheet(
                   context,
                   [=](const kv::RouteSettings&) {
                       return std::unique_ptr<QWidget>(std::make_unique<SortBottomSheetWidget>(
                           title, current, order, onSort, isGrid, onLayout));
                   },
                   options));
}
