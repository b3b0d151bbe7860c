/*
 * Draws a collection's movies as cards and reports taps on them. The list holds the model, and the
 * delegate reads rows from that same model and paints the poster, name, duration, file size, price
 * badge and download mark by hand. setMovies() is the way in for new data: it passes the access
 * flag to the delegate, updates the rows and resizes the list to fit them. Badge text comes from
 * one static function, so badge(int) reports the same words that are painted.
 */
#include "app/screens/viewer/collection_details/collection_movie_list.h"

#include <QPainter>
#include <QPainterPath>

#include "app/models/enum_parser.h"
#include "app/utils/media_utils.h"
#include "app/utils/string_casing.h"
#include "app/widgets/posters/delegate_image_source.h"
#include "app/widgets/posters/poster_painting.h"
#include "toolkit/ui/theme/icons.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace {
constexpr qreal kRadius = 12;
constexpr qreal kPad = 8;
const QSizeF kPoster(100, 125);
const QColor kAmber(0xFFFFA000);
const QColor kGreen(0xFF2E7D32);
}  // namespace

CollectionMovieCardDelegate::CollectionMovieCardDelegate(
    const kv::ValueListModel<CollectionMovie>& model, DelegateImageSource& images,
    Downloaded downloaded, QObject* parent)
    : QStyledItemDelegate(parent),
      model_(model),
      images_(images),
      downloaded_(std::move(downloaded)) {}

namespace {
// Only the premium status locks a movie, and access to the collection lifts the lock; any other
// status counts as available.
bool locked(const CollectionMovie& movie, bool access) {
    return !access && QString(enumName(movie.status)) == QLatin1String("premium");
}
}  // namespace

QString CollectionMovieCardDelegate::badge(const CollectionMovie& movie, bool access) {
    return locked(movie, access) ? QStringLiteral("KSh %1").arg(movie.price)
                                 : QStringLiteral("Available");
}

QSize CollectionMovieCardDelegate::sizeHint(const QStyleOptionViewItem& option,
                                            const QModelIndex&) const {
    // The gap between cards is part of the row's height, and paint() leaves it empty at the
    // bottom.
    return QSize(option.rect.width(), kRowHeight + kGap);
}

void CollectionMovieCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const {
    if (!index.isValid() || index.row() >= model_.rowCount()) return;
    const CollectionMovie& movie = model_.at(index.row());
    const kv::Theme& theme = kv::currentTheme();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts a one-pixel outline on pixel centres, so antialiasing does not
    // blur it. Of a row kRowHeight + kGap tall, the card takes kRowHeight - 1.
    const QRectF row = QRectF(option.rect).adjusted(0.5, 0.5, -0.5, -kGap - 0.5);
    const bool focused = option.state.testFlag(QStyle::State_HasFocus) &&
                         option.state.testFlag(QStyle::State_Selected);
    painter->setPen(QPen(
        focused ? theme.color(kv::ColorRole::primary) : theme.color(kv::ColorRole::outlineVariant),
        focused ? 2 : 1));
    painter->setBrush(theme.color(kv::ColorRole::card));
    painter->drawRoundedRect(row, kRadius, kRadius);

    const QRectF poster(row.left() + kPad, row.top() + kPad, kPoster.width(),
                        row.height() - 2 * kPad);
    PosterPainting::paintImage(
        *painter, poster, 8,
        images_.image(MediaUtils::fullImagePath(movie.posterUrl), poster.size().toSize(), index));

    const qreal left = poster.right() + 12;
    // The 44 pixels keep the name clear of the download mark, which spans from 36 to 12 pixels
    // before the right edge.
    const qreal right = row.right() - 44;
    QFont nameFont = theme.textStyle(kv::TextRole::titleSmall).font();
    nameFont.setWeight(QFont::DemiBold);
    // The returned height places the duration line, so that line follows the name's measured
    // height.
    const qreal nameHeight = PosterPainting::paintLines(
        *painter,
        QRectF(left, poster.top() + 2, right - left, PosterPainting::linesHeight(nameFont, 2)),
        toTitleCase(movie.movieName), nameFont, theme.color(kv::ColorRole::onSurface), 2);

    const QFont small = theme.textStyle(kv::TextRole::bodySmall).font();
    const qreal lineHeight = PosterPainting::linesHeight(small, 1);
    const QColor muted = theme.color(kv::ColorRole::onSurfaceVariant);
    qreal x = left;
    const qreal y = poster.top() + nameHeight + 8;
    painter->setFont(small);
    for (const auto& [icon, text] : {std::pair{QStringLiteral("schedule"), movie.duration},
                                     std::pair{QStringLiteral("sd_storage"), movie.fileSize}}) {
        kv::paintIcon(*painter, QRectF(x, y + (lineHeight - 14) / 2, 14, 14), icon, muted);
        painter->setPen(muted);
        const qreal width = QFontMetricsF(small).horizontalAdvance(text) + 2;
        painter->drawText(QRectF(x + 17, y, width, lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                          text);
        // Moves past the icon column (17), the text and a space of 14: a text 40 wide is given 42,
        // so the next icon starts 73 further right.
        x += 17 + width + 14;
    }

    // The icon and tone use the same test as the badge text, so colour and wording cannot
    // disagree.
    const bool premium = locked(movie, access_);
    const QColor tone = premium ? kAmber : kGreen;
    // The badge is anchored by its bottom left corner, 20 pixels in, which leaves room for the
    // 16-pixel icon before it.
    const QPointF badgeAt(left + 20, poster.bottom() - 4);
    kv::paintIcon(*painter, QRectF(left, badgeAt.y() - 18, 16, 16),
                  premium ? QStringLiteral("workspace_premium") : QStringLiteral("check_circle"),
                  tone);
    PosterPainting::paintBadge(*painter, badgeAt, Qt::BottomLeftCorner, badge(movie, access_),
                               kv::withOpacity(tone, 0.16), tone);

    // An empty callback simply means no mark is drawn.
    if (downloaded_ && downloaded_(movie)) {
        kv::paintIcon(*painter, QRectF(row.right() - 36, row.center().y() - 12, 24, 24),
                      QStringLiteral("download_done"), theme.color(kv::ColorRole::primary));
    }
    painter->restore();
}

CollectionMovieList::CollectionMovieList(kv::ImageStore& store,
                                         CollectionMovieCardDelegate::Downloaded downloaded,
                                         MovieTap onTap, QWidget* parent)
    : SectionListView(parent),
      images_(new DelegateImageSource(store, this)),
      delegate_(new CollectionMovieCardDelegate(model_, *images_, std::move(downloaded), this)),
      onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("collectionMovies"));
    // Lets the view apply one measured size to all rows, which holds because sizeHint() does not
    // depend on the row.
    setUniformItemSizes(true);
    setMouseTracking(true);
    setItemDelegate(delegate_);
    setModel(&model_);
}

void CollectionMovieList::setMovies(QList<CollectionMovie> movies, bool access) {
    // Access is set before the rows change, so a repaint set off by the model already sees the new
    // value.
    delegate_->setAccess(access);
    // Rows that stay keep the current row (and its focus) across the screen's refreshes.
    model_.updateItems(std::move(movies),
                       [](const CollectionMovie& movie) { return movie.movieId; });
    // The list is made as tall as all its rows together, so three movies take three times the row
    // height plus gap, and an empty list shrinks to zero.
    setFixedHeight(int(model_.items().size()) *
                   (CollectionMovieCardDelegate::kRowHeight + CollectionMovieCardDelegate::kGap));
    viewport()->update();  // the badges may change with the same rows
}

QString CollectionMovieList::badge(int row) const {
    if (row < 0 || row >= model_.rowCount()) return {};
    return CollectionMovieCardDelegate::badge(model_.at(row), delegate_->access());
}

void CollectionMovieList::tap(int row) {
    if (row < 0 || row >= model_.rowCount() || !onTap_) return;
    // A copy is passed on, so the handler's movie stays valid even if the tap leads to a refresh
    // that replaces the rows.
    const CollectionMovie movie = model_.at(row);
    onTap_(movie);
}
