/*
 * Paints the movie, series and collection cards of the catalogue, as grid cards or as wide list
 * rows. A grid card draws its poster and badges straight into the cell, while the texts below come
 * from the shared paint cache. The prepare functions describe those texts as parts, so that they
 * can be painted ahead of the frame. This works as long as the prepare and paint functions of a
 * card derive the same rect and key. Series and collections are first reduced to an InfoCard and
 * share one set of painters.
 */
#include "app/widgets/grid/catalogue_cards.h"

#include <QFontMetricsF>
#include <QPainter>
#include <functional>
#include <memory>

#include "app/models/enum_parser.h"
#include "app/utils/media_utils.h"
#include "app/utils/string_casing.h"
#include "app/widgets/grid/card_badges.h"
#include "app/widgets/posters/delegate_image_source.h"
#include "app/widgets/posters/poster_labels.h"
#include "app/widgets/posters/poster_painting.h"
#include "toolkit/ui/lists/paint_cache.h"
#include "toolkit/ui/theme/icons.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace CatalogueCards {

namespace {

constexpr qreal kRadius = 12;
constexpr qreal kInset = 8;
constexpr QSizeF kListPoster(120, 180);
const QColor kStar(0xFFFFC107);
const QColor kFlame(0xFFFF7043);

// A weight of 0 or less keeps the weight of the theme's own style.
QFont fontOf(kv::TextRole role, int weight = -1) {
    QFont font = kv::currentTheme().textStyle(role).font();
    if (weight > 0) font.setWeight(QFont::Weight(weight));
    return font;
}

// The fonts and colours of the grid cards' texts, read from the theme once per theme (every
// card of every frame asks), and shared with the parts painted on the pool.
struct TextLook {
    QFont title;
    QFont small;
    QFont badge;
    QColor onSurface;
    QColor muted;
    QColor primary;
    // A two-line title and two small lines: the height of a grid card's texts but spacing.
    qreal textLines = 0;
};

// Has no lock, so it belongs to the UI thread. The text painters call it when they are made and
// keep their own shared pointer, so a theme change that resets `look` does not pull the fonts away
// from a part still being painted.
const std::shared_ptr<const TextLook>& textLook() {
    static std::shared_ptr<const TextLook> look;
    // A static local is initialised once, so the theme signal is connected a single time however
    // many cards ask.
    static const QMetaObject::Connection follow = QObject::connect(
        &kv::ThemeManager::instance(), &kv::ThemeManager::themeChanged, [] { look.reset(); });
    (void)follow;
    if (!look) {
        const kv::Theme& theme = kv::currentTheme();
        const QFont title = fontOf(kv::TextRole::titleSmall, QFont::DemiBold);
        const QFont small = fontOf(kv::TextRole::bodySmall);
        // The fields are filled by position and must follow the order in TextLook. For the last
        // one, a two-line title of 40 and small lines of 16 give 40 + 2 * 16 = 72.
        look = std::make_shared<const TextLook>(TextLook{
            title, small, fontOf(kv::TextRole::labelSmall, QFont::Bold),
            theme.color(kv::ColorRole::onSurface), theme.color(kv::ColorRole::onSurfaceVariant),
            theme.color(kv::ColorRole::primary),
            PosterPainting::linesHeight(title, 2) + 2 * PosterPainting::linesHeight(small, 1)});
    }
    return look;
}

// The height of a grid card's texts with `spacing`, measured once per theme (every card of
// every repaint asks).
qreal gridTextHeight(int spacing) {
    // `spacing` has to cover the gaps that the text painters add: 6 above the title, 2 below it
    // and 4 before the last line, 12 in all. The callers pass 14 or 16. With textLines of 72 and a
    // spacing of 14 the result is 86.
    return textLook()->textLines + spacing;
}

// One line of `text` after a small icon; returns the x where the line ends. `inPart` says
// that the painter paints a part for the paint cache, maybe on a worker thread: the line
// then measures its own elision (the cache's measures are the UI thread's).
qreal iconLine(QPainter& painter, const QPointF& topLeft, qreal width, const QString& icon,
               const QColor& iconColor, const QString& text, const QFont& font, const QColor& color,
               bool inPart = false) {
    const QFontMetricsF metrics(font);
    const qreal height = metrics.lineSpacing();
    const qreal iconSize = 14;
    // Centres the icon on the text line: a line spacing of 16 puts it 1 pixel below the top.
    const QRectF iconRect(topLeft.x(), topLeft.y() + (height - iconSize) / 2, iconSize, iconSize);
    kv::paintIcon(painter, iconRect, icon, iconColor);
    // The icon and its gap take 18 pixels. The limit at 0 keeps a line narrower than that from
    // getting a negative text width.
    const qreal textWidth = std::max<qreal>(0, width - iconSize - 4);
    const kv::PaintCache::Elided shown =
        inPart ? kv::PaintCache::elide(font, text, textWidth)
               : kv::PaintCache::shared().elided(font, text, textWidth);
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(QRectF(topLeft.x() + iconSize + 4, topLeft.y(), textWidth, height),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown.text);
    painter.restore();
    // Counts the width of the text as shown after elision, not the width it was allowed, so the
    // caller can place the next item right behind it. From x = 10 with a text 30 wide the result
    // is 10 + 14 + 4 + 30 = 58.
    return topLeft.x() + iconSize + 4 + shown.advance;
}

// Where a grid card's texts go: under the poster, which takes what `textHeight` leaves.
QRectF gridTextRect(const QRectF& rect, qreal textHeight) {
    // The same sum as in paintGridPoster, including the minimum of 40, and the two must change
    // together or the texts drift from the poster. A card 300 high with texts of 86 has a poster
    // of 214, and its texts start at 220.
    const qreal posterHeight = std::max<qreal>(40, rect.height() - textHeight);
    return QRectF(rect.left() + 2, rect.top() + posterHeight + 6, rect.width() - 4, textHeight);
}

void paintPriceBadge(QPainter& painter, const QPointF& anchor, Qt::Corner corner,
                     const std::optional<CardBadges::PriceBadge>& badge) {
    // Lets the callers pass the result of priceBadge() on as it is, even when there is no badge to
    // show.
    if (!badge) return;
    PosterPainting::paintBadge(painter, anchor, corner, badge->text,
                               CardBadges::toneColor(badge->tone), Qt::white);
}

void paintRatingBadge(QPainter& painter, const QRectF& poster, ContentRating rating) {
    // The enum's name serves twice: as the text of the badge and as the key that
    // contentRatingColor() compares.
    const QString name = enumName(rating);
    PosterPainting::paintBadge(painter, poster.topLeft() + QPointF(kInset, kInset),
                               Qt::TopLeftCorner, name, CardBadges::contentRatingColor(name),
                               Qt::white);
}

void paintHover(QPainter& painter, const QRectF& rect, bool hovered) {
    if (!hovered) return;
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 28));
    painter.drawRoundedRect(rect, kRadius, kRadius);
    painter.restore();
}

// The upper part of a grid card: the poster over all the height that the texts (of
// `textHeight`) leave, the hover shade and the price badge at its top-right. Returns the
// poster's rect.
QRectF paintGridPoster(QPainter& painter, const QRectF& rect, qreal textHeight,
                       const QString& source, DelegateImageSource& images, const QModelIndex& index,
                       bool hovered, const std::optional<CardBadges::PriceBadge>& badge) {
    // On a very low card the poster keeps 40 pixels, although the texts then reach past the bottom
    // of the card.
    const QRectF poster(rect.topLeft(),
                        QSizeF(rect.width(), std::max<qreal>(40, rect.height() - textHeight)));
    PosterPainting::paintImage(painter, poster, kRadius, images.image(source, poster.size(), index),
                               posterShape().alignment);
    // Painted after the image and before the badge, so the light shade covers the poster but
    // leaves the badge's colours as they are.
    paintHover(painter, poster, hovered);
    paintPriceBadge(painter, poster.topRight() + QPointF(-kInset, kInset), Qt::TopRightCorner,
                    badge);
    return poster;
}

// What the series and collection cards show, whichever record they come from.
struct InfoCard {
    QString id;
    QString poster;
    // Title-cased for the grid, but as stored for the list form, whose painter sets the casing
    // itself.
    QString title;
    QString djLine;
    // The finished text, such as "4 Movies".
    QString countText;
    ContentRating contentRating = ContentRating::ge;
    double rating = 0;
    qint64 price = 0;
    qint64 views = 0;
    bool trending = false;
};

QString infoTextKey(const InfoCard& card, const QString& rating) {
    // Holds all the strings that infoTextPainter draws. A text added to the painter must be added
    // here as well, or a card whose new text changed would keep showing the old picture. The
    // leading tag keeps these keys apart from those of the movie cards. Price, views and badges
    // are left out because they are not part of this picture.
    return kv::PaintCache::keyOf({u"infoText", card.title, card.djLine, rating, card.countText});
}

// The painting of the texts under a series or collection grid card's poster; any thread.
std::function<void(QPainter&, const QRectF&)> infoTextPainter(const InfoCard& card,
                                                              const QString& rating) {
    // Captures copies of the strings and of the look, not the card, because the function may run
    // later on another thread when the card is gone. The rect comes in by value, and the body
    // moves its top down line by line.
    return [title = card.title, djLine = card.djLine, rating, countText = card.countText,
            look = textLook()](QPainter& into, QRectF text) {
        const qreal used =
            PosterPainting::paintLines(into, text, title, look->title, look->onSurface, 2);
        // Moves down by the height actually used, so a title of one line pulls the other lines up.
        // With a line of 20 the next text starts at 22, and after a title of two lines at 42.
        text.adjust(0, used + 2, 0, 0);
        const qreal djUsed =
            PosterPainting::paintLines(into, text, djLine, look->small, look->muted, 1);
        text.adjust(0, djUsed + 4, 0, 0);
        // The rating may take half the width at most. The count starts 10 pixels after the place
        // where the rating really ends and gets the rest.
        const qreal end = iconLine(into, text.topLeft(), text.width() / 2, QStringLiteral("star"),
                                   kStar, rating, look->small, look->muted, true);
        iconLine(into, QPointF(end + 10, text.top()), text.right() - end - 10,
                 QStringLiteral("video_library"), look->muted, countText, look->small, look->muted,
                 true);
    };
}

void paintInfoGrid(QPainter& painter, const QRectF& rect, const InfoCard& card,
                   const Viewer& viewer, DelegateImageSource& images, const QModelIndex& index,
                   bool hovered) {
    // prepareInfoGrid uses the same spacing of 14. If one changes alone, the rects differ and the
    // prepared texts no longer fit what is drawn here.
    const qreal textHeight = gridTextHeight(14);
    const QRectF poster =
        paintGridPoster(painter, rect, textHeight, card.poster, images, index, hovered,
                        CardBadges::priceBadge(CardBadges::Card::catalogueGrid, card.price,
                                               viewer.owned, viewer.premium));
    paintRatingBadge(painter, poster, card.contentRating);
    if (card.trending) {
        PosterPainting::paintCircleIcon(painter, poster.bottomRight() - QPointF(22, 22), 28,
                                        QStringLiteral("local_fire_department"),
                                        QColor(0, 0, 0, 170), kFlame);
    }
    // The texts under the poster, painted once per look and then drawn from the cache.
    const QString rating = PosterLabels::rating(card.rating);
    // The painter is made inside the callback, so its copies of the strings cost nothing when the
    // cache already has the picture.
    kv::PaintCache::shared().draw(
        painter, gridTextRect(rect, textHeight), infoTextKey(card, rating),
        [&](QPainter& into, const QRectF& area) { infoTextPainter(card, rating)(into, area); });
}

// Adds the texts of a series or collection grid card, when the cache lacks them.
void prepareInfoGrid(QList<kv::PaintCache::Part>& parts, const QRectF& rect, const InfoCard& card,
                     qreal dpr) {
    const QString rating = PosterLabels::rating(card.rating);
    // The part starts without a paint function. Rect and key are enough to ask the cache, and the
    // function with its copied strings is made only when the picture is missing at this pixel
    // ratio.
    kv::PaintCache::Part part{
        gridTextRect(rect, gridTextHeight(14)), infoTextKey(card, rating), {}};
    if (kv::PaintCache::shared().holds(part.rect, part.key, dpr)) return;
    part.paint = infoTextPainter(card, rating);
    parts.append(std::move(part));
}

void paintInfoList(QPainter& painter, const QRectF& rect, const InfoCard& card,
                   const Viewer& viewer, DelegateImageSource& images, const QModelIndex& index,
                   bool hovered) {
    const kv::Theme& theme = kv::currentTheme();
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme.color(kv::ColorRole::card));
    painter.drawRoundedRect(rect, kRadius, kRadius);
    painter.restore();
    // Centres the poster of fixed size in the height of the row: in a row 200 high it starts (200
    // - 180) / 2 = 10 pixels below the top.
    const QRectF poster(
        rect.topLeft() + QPointF(kInset, (rect.height() - kListPoster.height()) / 2), kListPoster);
    PosterPainting::paintImage(painter, poster, kRadius,
                               images.image(card.poster, poster.size(), index),
                               posterShape().alignment);
    // Shades the whole row, unlike the grid, where the shade covers just the poster. It comes
    // before the badges and texts, so these stay unshaded.
    paintHover(painter, rect, hovered);
    paintRatingBadge(painter, poster, card.contentRating);

    const QFont titleFont = fontOf(kv::TextRole::titleMedium, QFont::DemiBold);
    const QFont smallFont = fontOf(kv::TextRole::bodySmall);
    // The texts start 120 + 2 * 8 + 8 = 144 pixels from the row's left edge: the inset of 8, the
    // poster of 120 and a gap of 16.
    const QRectF text = rect.adjusted(poster.width() + 2 * kInset + 8, 14, -12, -12);
    const std::optional<CardBadges::PriceBadge> badge = CardBadges::priceBadge(
        CardBadges::Card::catalogueList, card.price, viewer.owned, viewer.premium);
    // The price badge is painted before the title because the title has to make room for it. A
    // badge 60 wide takes 68 pixels from the title's width, and without a badge the title gets the
    // full width.
    qreal badgeWidth = 0;
    if (badge) {
        const QRectF drawn =
            PosterPainting::paintBadge(painter, text.topRight(), Qt::TopRightCorner, badge->text,
                                       CardBadges::toneColor(badge->tone), Qt::white);
        badgeWidth = drawn.width() + 8;
    }
    const qreal used = PosterPainting::paintLines(painter, text.adjusted(0, 0, -badgeWidth, 0),
                                                  toSentenceCase(card.title), titleFont,
                                                  theme.color(kv::ColorRole::onSurface), 2);
    // From here on `y` is the top of the next line, moved by what was really drawn, so a short
    // title leaves no hole.
    qreal y = text.top() + used + 4;
    const QColor muted = theme.color(kv::ColorRole::onSurfaceVariant);
    // The 40 is just the height of the box offered for the line. `y` moves on by the height that
    // was used, plus 8.
    y += PosterPainting::paintLines(painter, QRectF(text.left(), y, text.width(), 40), card.djLine,
                                    smallFont, muted, 1) +
         8;
    const qreal line = PosterPainting::linesHeight(smallFont, 1) + 6;
    // Leaves inPart at false, since this row is painted straight into the cell and may use the
    // shared cache's measured elision.
    const qreal end =
        iconLine(painter, QPointF(text.left(), y), text.width() / 2, QStringLiteral("star"), kStar,
                 PosterLabels::rating(card.rating), smallFont, muted);
    iconLine(painter, QPointF(end + 12, y), text.right() - end - 12,
             QStringLiteral("video_library"), muted, card.countText, smallFont, muted);
    y += line;
    // The views start at the left edge, or 12 pixels behind "Trending" when that is shown. The
    // line therefore has no gap for titles that are not trending.
    qreal x = text.left();
    if (card.trending) {
        x = iconLine(painter, QPointF(x, y), text.width() / 2,
                     QStringLiteral("local_fire_department"), kFlame, QStringLiteral("Trending"),
                     smallFont, muted) +
            12;
    }
    iconLine(painter, QPointF(x, y), text.right() - x, QStringLiteral("visibility"), muted,
             QString::number(card.views), smallFont, muted);
}

}  // namespace

QString posterSource(const QString& storedPath) {
    if (storedPath.isEmpty()) return {};
    // A path such as "assets/poster.png" is returned unchanged, and other stored paths go through
    // fullImagePath. An empty path stays empty, so no address is built for it.
    if (storedPath.startsWith(QLatin1String("assets/"))) return storedPath;
    return MediaUtils::fullImagePath(storedPath);
}

// Carries the same radius that the painters here pass to paintImage. They take the alignment from
// this function, so a change to it reaches the grid and the list alike.
DelegateImageSource::Shape posterShape() {
    return {kRadius, Qt::AlignTop | Qt::AlignHCenter};
}

QString collectionPoster(const Collection& collection) {
    // The last of the posters stands for the collection. The test comes first because last() must
    // not be called on an empty list.
    return collection.posterUrls.isEmpty() ? QString() : collection.posterUrls.last();
}

QString seasonsText(qint64 count) {
    return QStringLiteral("%1 Seasons").arg(count);
}

QString moviesText(qint64 count) {
    return QStringLiteral("%1 Movies").arg(count);
}

namespace {

QString movieTextKey(const Movie& movie, const QString& quality) {
    // The title and the name are used as stored although the painter changes their casing: the
    // casing depends on nothing else, so equal keys still mean equal pictures. The quality is the
    // label that is drawn, not the enum value.
    return kv::PaintCache::keyOf(
        {u"movieText", movie.title, movie.djName, movie.duration, quality});
}

// The painting of the texts under a movie grid card's poster; any thread.
std::function<void(QPainter&, const QRectF&)> movieTextPainter(const Movie& movie,
                                                               const QString& quality) {
    // Owns copies of its strings and of the look, as infoTextPainter does. The casing is done in
    // here, so a card that comes from the cache does not pay for it.
    return [title = movie.title, djName = movie.djName, duration = movie.duration, quality,
            look = textLook()](QPainter& into, QRectF text) {
        const qreal used = PosterPainting::paintLines(into, text, toTitleCase(title), look->title,
                                                      look->onSurface, 2);
        text.adjust(0, used + 2, 0, 0);
        iconLine(into, text.topLeft(), text.width(), QStringLiteral("person"), look->muted,
                 toTitleCase(djName), look->small, look->muted, true);
        // iconLine returns an x position and not a height, so the step down is computed from the
        // font: one small line plus 4.
        text.adjust(0, PosterPainting::linesHeight(look->small, 1) + 4, 0, 0);
        // The quality badge sits at the far end of the duration line.
        const qreal badgeWidth = QFontMetricsF(look->badge).horizontalAdvance(quality) + 12;
        const qreal lineHeight = PosterPainting::linesHeight(look->small, 1);
        // Aligned to the right edge. A label 20 wide gives a badge of 20 + 12 = 32, which leaves 6
        // pixels on both sides of the centred text.
        const QRectF badge(text.right() - badgeWidth, text.top(), badgeWidth, lineHeight);
        into.save();
        into.setPen(Qt::NoPen);
        into.setBrush(kv::withOpacity(look->primary, 0.15));
        into.drawRoundedRect(badge, 4, 4);
        into.setFont(look->badge);
        into.setPen(look->primary);
        into.drawText(badge, Qt::AlignCenter, quality);
        into.restore();
        // The duration is cut off before it can run under the badge. In a text area 150 wide with
        // a badge of 32 it gets 150 - 32 - 6 = 112 pixels, icon included.
        iconLine(into, text.topLeft(), text.width() - badgeWidth - 6, QStringLiteral("schedule"),
                 look->muted, duration, look->small, look->muted, true);
    };
}

}  // namespace

void prepareMovieGridCard(QList<kv::PaintCache::Part>& parts, const QRectF& rect,
                          const Movie& movie, qreal dpr) {
    const QString quality = displayLabel(movie.quality);
    // Rect, spacing and key repeat those of paintMovieGridCard. They have to stay equal, or the
    // part prepared here is not the one the card looks for.
    kv::PaintCache::Part part{
        gridTextRect(rect, gridTextHeight(16)), movieTextKey(movie, quality), {}};
    if (kv::PaintCache::shared().holds(part.rect, part.key, dpr)) return;
    part.paint = movieTextPainter(movie, quality);
    parts.append(std::move(part));
}

void paintMovieGridCard(QPainter& painter, const QRectF& rect, const Movie& movie,
                        const Viewer& viewer, DelegateImageSource& images, const QModelIndex& index,
                        bool hovered) {
    // Movie cards use a spacing of 16, two more than the series and collection cards, and so leave
    // their poster 2 pixels less in a card of the same height.
    const qreal textHeight = gridTextHeight(16);
    paintGridPoster(painter, rect, textHeight, posterSource(movie.posterUrl), images, index,
                    hovered,
                    CardBadges::priceBadge(CardBadges::Card::movieGrid, movie.price, viewer.owned,
                                           viewer.premium));

    // The texts under the poster, painted once per look and then drawn from the cache.
    const QString quality = displayLabel(movie.quality);
    // When the part was prepared in time this just draws it. Otherwise the callback paints the
    // texts now, with the same function, so both ways give the same picture.
    kv::PaintCache::shared().draw(
        painter, gridTextRect(rect, textHeight), movieTextKey(movie, quality),
        [&](QPainter& into, const QRectF& area) { movieTextPainter(movie, quality)(into, area); });
}

namespace {

InfoCard seriesInfo(const Series& series, bool listForm) {
    // Filled by position, in the order of the fields in InfoCard. Neighbours such as price and
    // views, or title and djLine, have the same type, so swapping them would still compile.
    return {series.id,
            posterSource(series.posterUrl),
            listForm ? series.title : toTitleCase(series.title),
            toTitleCase(series.djName),
            seasonsText(series.seasonsCount),
            series.contentRating,
            series.rating,
            series.price,
            series.views,
            series.isTrending};
}

InfoCard collectionInfo(const Collection& collection, bool listForm) {
    // The order of the fields matters here as in seriesInfo. The poster is the one that
    // collectionPoster picks, and it may be empty.
    return {collection.id,
            posterSource(collectionPoster(collection)),
            listForm ? collection.title : toTitleCase(collection.title),
            PosterLabels::djNames(collection.djNames),
            moviesText(collection.collectionCount),
            collection.contentRating,
            collection.rating,
            collection.price,
            collection.views,
            collection.isTrending};
}

void paintInfoCard(QPainter& painter, const QRectF& rect, const InfoCard& card,
                   const Viewer& viewer, DelegateImageSource& images, const QModelIndex& index,
                   bool listForm, bool hovered) {
    // `listForm` must be the value the card was made with: the grid draws the title as it stands,
    // while the list expects the stored title and changes its casing.
    if (listForm) {
        paintInfoList(painter, rect, card, viewer, images, index, hovered);
    } else {
        paintInfoGrid(painter, rect, card, viewer, images, index, hovered);
    }
}

}  // namespace

void paintSeriesCard(QPainter& painter, const QRectF& rect, const Series& series,
                     const Viewer& viewer, DelegateImageSource& images, const QModelIndex& index,
                     bool listForm, bool hovered) {
    paintInfoCard(painter, rect, seriesInfo(series, listForm), viewer, images, index, listForm,
                  hovered);
}

// Passes false to seriesInfo, as the grid form of paintSeriesCard does. The title is then cased
// the same way on both sides, and the keys match.
void prepareSeriesCard(QList<kv::PaintCache::Part>& parts, const QRectF& rect, const Series& series,
                       bool listForm, qreal dpr) {
    // The list form paints its texts straight into the cell.
    if (!listForm) prepareInfoGrid(parts, rect, seriesInfo(series, false), dpr);
}

void paintCollectionCard(QPainter& painter, const QRectF& rect, const Collection& collection,
                         const Viewer& viewer, DelegateImageSource& images,
                         const QModelIndex& index, bool listForm, bool hovered) {
    paintInfoCard(painter, rect, collectionInfo(collection, listForm), viewer, images, index,
                  listForm, hovered);
}

void prepareCollectionCard(QList<kv::PaintCache::Part>& parts, const QRectF& rect,
                           const Collection& collection, bool listForm, qreal dpr) {
    // Adds nothing for the list form, whose texts do not come from prepared parts.
    if (!listForm) prepareInfoGrid(parts, rect, collectionInfo(collection, false), dpr);
}

}  // namespace CatalogueCards
