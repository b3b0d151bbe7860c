/*
 * Builds the sheet's content and carries the chosen action back to the caller as the result of a
 * route. ask() shows the sheet through a builder that makes the widget, then waits. A click on
 * either control goes through choose(), which pops the route with the action as a number, and
 * ask() resumes and turns that number back into a QuickAction. A sheet that closes without a value
 * ends the same wait with none.
 */
#include "app/widgets/details/quick_actions_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/utils/media_utils.h"
#include "app/widgets/custom_image_widget.h"
#include "toolkit/ui/controls/button.h"
#include "toolkit/ui/navigation/navigator.h"
#include "toolkit/ui/overlays/bottom_sheet_route.h"
#include "toolkit/ui/theme/icons.h"
#include "toolkit/ui/theme/style_sheet.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace {
const QColor kBookmarked(0xFFFF9800);
}  // namespace

QuickActionsSheet::QuickActionsSheet(const QuickActionsInfo& info, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("quickActionsSheet"));
    const kv::Theme& theme = kv::currentTheme();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 4, 20, 20);
    column->setSpacing(16);

    auto* top = new QHBoxLayout;
    top->setSpacing(16);
    CustomImageWidget::Options image;
    // An empty path skips fullImagePath, so the image widget gets an empty source instead of a
    // path built from nothing.
    image.source = info.imagePath.isEmpty() ? QString() : MediaUtils::fullImagePath(info.imagePath);
    image.width = 72;
    image.height = 100;
    image.fit = kv::ImageFit::cover;
    image.store = info.store;
    auto* poster = new CustomImageWidget(image, this);
    poster->setFixedSize(72, 100);
    top->addWidget(poster);
    auto* text = new QVBoxLayout;
    text->setSpacing(6);
    auto* title = new QLabel(info.title, this);
    title->setObjectName(QStringLiteral("quickTitle"));
    kv::applyTextStyle(title, kv::TextRole::titleMedium);
    title->setWordWrap(true);
    // A label that wraps has no line limit, so its height is capped at two lines: with a line
    // spacing of 20 that is 20 * 2 + 2 = 42 pixels. The text style comes first because the metrics
    // are read from the label's font.
    title->setMaximumHeight(title->fontMetrics().lineSpacing() * 2 + 2);
    text->addWidget(title);
    auto* line = new QLabel(info.line, this);
    line->setObjectName(QStringLiteral("quickLine"));
    kv::applyTextStyle(line, kv::TextRole::bodyMedium);
    kv::setTextColorRole(line, kv::ColorRole::onSurfaceVariant);
    text->addWidget(line);
    text->addStretch(1);
    top->addLayout(text, 1);
    column->addLayout(top);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(12);
    // canPlay changes just the label and the icon. Both forms answer QuickAction::open, so the
    // caller has to decide again whether that means playing or buying.
    open_ = new kv::Button(info.canPlay ? QStringLiteral("Play") : QStringLiteral("Buy"),
                           kv::ButtonVariant::filled, this);
    open_->setObjectName(QStringLiteral("quickOpen"));
    open_->setIcon(
        kv::makeIcon(info.canPlay ? QStringLiteral("play_arrow") : QStringLiteral("lock"),
                     theme.color(kv::ColorRole::onPrimary), 20));
    open_->setMinimumHeight(44);
    connect(open_, &QPushButton::clicked, this, [this] { choose(QuickAction::open); });
    actions->addWidget(open_, 1);
    bookmark_ = new QToolButton(this);
    bookmark_->setObjectName(QStringLiteral("quickBookmark"));
    bookmark_->setIcon(kv::makeIcon(
        info.inWatchlist ? QStringLiteral("bookmark") : QStringLiteral("bookmark_border"),
        info.inWatchlist ? kBookmarked : theme.color(kv::ColorRole::onSurface), 26));
    bookmark_->setIconSize(QSize(26, 26));
    bookmark_->setFixedSize(44, 44);
    bookmark_->setAutoRaise(true);
    connect(bookmark_, &QToolButton::clicked, this, [this] { choose(QuickAction::watchlist); });
    actions->addWidget(bookmark_);
    column->addLayout(actions);
}

void QuickActionsSheet::choose(QuickAction action) {
    // The lookup starts from the sheet itself, and without a navigator the click does nothing. The
    // action travels as a plain int, which ask() reads back with toInt().
    if (kv::Navigator* navigator = kv::Navigator::of(this))
        navigator->pop(QVariant::fromValue(static_cast<int>(action)));
}

QCoro::Task<QuickAction> QuickActionsSheet::ask(QWidget* context, const QuickActionsInfo& info) {
    kv::BottomSheetOptions options;
    options.showDragHandle = true;
    // The builder holds its own copy; `info` is not read after the wait.
    auto shown = kv::showModalBottomSheet(
        context,
        [copy = info](const kv::RouteSettings&) -> std::unique_ptr<QWidget> {
            // Made without a parent: the unique_ptr hands ownership to whoever called the builder.
            return std::make_unique<QuickActionsSheet>(copy);
        },
        options);
    const QVariant result = co_await std::move(shown);
    // An invalid result means that no action was popped. A valid one is 1 for open or 2 for
    // watchlist, by the order of the enum.
    co_return result.isValid() ? static_cast<QuickAction>(result.toInt()) : QuickAction::none;
}
