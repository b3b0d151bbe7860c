/*
 * Builds a movie's menu and runs the option picked from it. open() puts the widget in a bottom
 * sheet; the constructor lays out the header and adds the options through addOption(), which also
 * wires their clicks. Each enabled option works on the menu's own copy of the movie, so its action
 * does not depend on the card or list the movie came from. The widget paints the sheet's surface
 * and grip itself.
 */
#include "app/screens/viewer/movies/movie_context_menu_widget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/constants/image_stores.h"
#include "app/widgets/custom_image_widget.h"
#include "app/widgets/grid/catalogue_cards.h"
#include "platform/async/async.h"
#include "toolkit/ui/navigation/navigator.h"
#include "toolkit/ui/overlays/bottom_sheet_route.h"
#include "toolkit/ui/theme/icons.h"
#include "toolkit/ui/theme/style_sheet.h"
#include "toolkit/ui/theme/theme_manager.h"

MovieContextMenuWidget::MovieContextMenuWidget(Movie movie, bool inWatchlist, bool downloaded,
                                               Actions actions, QWidget* parent)
    : QWidget(parent), movie_(std::move(movie)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 24);
    column->setSpacing(4);
    // Only reserves the place: paintEvent() finds this widget by its object name and draws the
    // grip at its position. Renaming it in one place alone would make the grip vanish.
    auto* handle = new QWidget(this);
    handle->setFixedSize(40, 4);
    handle->setObjectName(QStringLiteral("menuHandle"));
    column->addWidget(handle, 0, Qt::AlignHCenter);
    column->addSpacing(12);

    auto* header = new QHBoxLayout();
    header->setSpacing(12);
    CustomImageWidget::Options imageOptions;
    // Reads movie_ from here on, since the parameter was moved from in the initialiser list.
    imageOptions.source = CatalogueCards::posterSource(movie_.posterUrl);
    imageOptions.width = 60;
    imageOptions.height = 90;
    imageOptions.fit = kv::ImageFit::cover;
    imageOptions.store = &ImageStores::moviesCacheManager();
    header->addWidget(new CustomImageWidget(imageOptions, this));
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    auto* title = new QLabel(movie_.title, this);
    // Plain text keeps a title such as "<b>Night</b>" literal; by default QLabel would detect the
    // markup and render it.
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    kv::applyTextStyle(title, kv::TextRole::titleMedium);
    auto* dj = new QLabel(movie_.djName, this);
    dj->setTextFormat(Qt::PlainText);
    kv::applyTextStyle(dj, kv::TextRole::bodyMedium);
    auto* details = new QLabel(
        QStringLiteral("%1 • %2").arg(movie_.duration, displayLabel(movie_.quality)), this);
    details->setTextFormat(Qt::PlainText);
    kv::applyTextStyle(details, kv::TextRole::bodySmall);
    kv::setTextColorRole(details, kv::ColorRole::onSurfaceVariant);
    texts->addWidget(title);
    texts->addWidget(dj);
    texts->addWidget(details);
    texts->addStretch(1);
    header->addLayout(texts, 1);
    column->addLayout(header);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(
        QStringLiteral("color: %1;").arg(kv::currentTheme().color(kv::ColorRole::divider).name()));
    column->addSpacing(8);
    column->addWidget(divider);

    addOption(
        inWatchlist ? QStringLiteral("bookmark") : QStringLiteral("bookmark_border"),
        inWatchlist ? QStringLiteral("Remove from Watchlist") : QStringLiteral("Add to Watchlist"),
        std::move(actions.watchlist));
    // A downloaded movie gets an entry with no action in the same place, so the later options keep
    // their index in options_ (share is 2 and similar is 3 either way).
    if (downloaded) {
        addOption(QStringLiteral("download_done"), QStringLiteral("Downloaded"), {}, true);
    } else {
        addOption(QStringLiteral("download"), QStringLiteral("Download for Offline"),
                  std::move(actions.download));
    }
    addOption(QStringLiteral("share"), QStringLiteral("Share Movie"), std::move(actions.share));
    addOption(QStringLiteral("movie"), QStringLiteral("Similar Movies"),
              std::move(actions.similar));
}

// Adds to the layout the constructor installed, so it must not run before that. The returned
// button belongs to the menu.
QPushButton* MovieContextMenuWidget::addOption(const QString& icon, const QString& text,
                                               std::function<void(const Movie&)> action,
                                               bool isDisabled) {
    auto* button = new QPushButton(text, this);
    const kv::Theme& theme = kv::currentTheme();
    // The colour is taken from the theme once, at creation, and used for both the icon and the
    // text, so they dim together.
    const QColor color =
        kv::withOpacity(theme.color(kv::ColorRole::onSurface), isDisabled ? 0.38 : 1.0);
    button->setIcon(kv::makeIcon(icon, color, 24));
    button->setIconSize(QSize(24, 24));
    button->setFlat(true);
    button->setCursor(isDisabled ? Qt::ArrowCursor : Qt::PointingHandCursor);
    button->setMinimumHeight(48);
    // HexArgb writes the alpha into the style sheet; the default form of name() would drop it and
    // show a disabled option at full strength.
    button->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 8px 12px;"
                                         " border: none; color: %1; }")
                              .arg(color.name(QColor::HexArgb)));
    // The button stays enabled as far as Qt is concerned. It is inert because no click handler is
    // connected below, and this property is what marks it as disabled.
    button->setProperty("kvDisabledOption", isDisabled);
    layout()->addWidget(button);
    options_.append(button);
    if (!isDisabled) {
        connect(button, &QPushButton::clicked, this, [this, action = std::move(action)] {
            // Popping deletes this menu: take what the action needs first.
            const Movie movie = movie_;
            if (kv::Navigator* navigator = kv::Navigator::of(this)) navigator->pop();
            // Calling an empty std::function would throw, so an option without an action merely
            // closes the menu.
            if (action) action(movie);
        });
    }
    return button;
}

void MovieContextMenuWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const kv::Theme& theme = kv::currentTheme();
    QPainterPath path;
    const QRectF r = rect();
    // The rectangle reaches 20 pixels, one corner radius, below the widget. The lower rounded
    // corners are clipped away there, which leaves the top rounded and the bottom square.
    path.addRoundedRect(r.adjusted(0, 0, 0, 20), 20, 20);
    painter.fillPath(path, theme.color(kv::ColorRole::surface));
    if (auto* handle = findChild<QWidget*>(QStringLiteral("menuHandle"))) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme.color(kv::ColorRole::divider));
        painter.drawRoundedRect(QRectF(handle->geometry()), 2, 2);
    }
}

// The route's own surface is switched off in favour of paintEvent(), and the height is capped at
// 0.9 to leave some of the screen behind uncovered.
void MovieContextMenuWidget::open(QWidget* context, const Movie& movie, bool inWatchlist,
                                  bool downloaded, Actions actions) {
    kv::BottomSheetOptions options;
    options.paintSurface = false;
    options.maxHeightFactor = 0.9;
    kv::openBottomSheet<MovieContextMenuWidget>(QStringLiteral("movie menu"), context, options,
                                                movie, inWatchlist, downloaded, actions);
}
