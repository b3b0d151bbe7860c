/*
 * Paints a movie card in layers: poster, hover tint, badges, play icon, then the title and the DJ
 * name below. Each paint reads the movie from the model by row and asks the image source for its
 * poster, so the delegate keeps nothing per cell. The options are plain fields read while
 * painting, so a changed one shows only when the view next repaints.
 */
#include "app/widgets/posters/movie_poster_delegate.h"

#include <QPainter>

#include "app/utils/media_utils.h"
#include "app/utils/string_casing.h"
#include "app/widgets/posters/delegate_image_source.h"
#include "app/widgets/posters/poster_labels.h"
#include "app/widgets/posters/poster_painting.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace {
constexpr qreal kRadius = 12;
constexpr qreal kInset = 8;
const QColor kNewBadge(0xFFE91E63);
}  // namespace

// Both the model and the image source are kept by reference, so they must outlive the delegate.
MoviePosterDelegate::MoviePosterDelegate(const kv::ValueListModel<Movie>& model,
                                         DelegateImageSource& images, QObject* parent)
    : kv::CardDelegate(parent), model_(model), images_(images) {}

// Empty when the movie is not new and prices are hidden. paintCard() takes only the NEW decision
// from this list, so a further badge added here also needs drawing there.
QStringList MoviePosterDelegate::badges(const Movie& movie) const {
    QStringList out;
    const QDateTime now = clock_ ? clock_() : QDateTime::currentDateTimeUtc();
    if (newBadge_ && PosterLabels::isNewRelease(movie.createdAt, now)) {
        out.append(QStringLiteral("NEW"));
    }
    if (showPrices_) out.append(PosterLabels::priceBadge(movie.price));
    return out;
}

void MoviePosterDelegate::paintCard(QPainter& painter, const QRectF& rect, const QModelIndex& index,
                                    const kv::CardState& state) const {
    // A row past the model's end must stop here, before at() is asked for it.
    if (!index.isValid() || index.row() >= model_.rowCount()) return;
    const Movie& movie = model_.at(index.row());
    const kv::Theme& theme = kv::currentTheme();
    const QRectF imageRect(rect.topLeft(), QSizeF(rect.width(), imageHeight_));
    // The image is requested at whole units but painted into the unrounded rect: a width of 140.4
    // asks for 140.
    const auto image =
        images_.image(MediaUtils::fullImagePath(movie.posterUrl), imageRect.size().toSize(), index);
    PosterPainting::paintImage(painter, imageRect, kRadius, image);
    if (state.hovered) {
        painter.save();
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, 28));
        painter.drawRoundedRect(imageRect, kRadius, kRadius);
        painter.restore();
    }

    const QPointF topLeft = imageRect.topLeft() + QPointF(kInset, kInset);
    const QPointF topRight = imageRect.topRight() + QPointF(-kInset, kInset);
    const QColor priceBg = theme.color(kv::ColorRole::primary);
    const QColor priceFg = theme.color(kv::ColorRole::onPrimary);
    const bool isNew = newBadge_ && badges(movie).contains(QStringLiteral("NEW"));
    if (isNew) {
        PosterPainting::paintBadge(painter, topLeft, Qt::TopLeftCorner, QStringLiteral("NEW"),
                                   kNewBadge, Qt::white);
    }
    if (showPrices_) {
        const QString price = PosterLabels::priceBadge(movie.price);
        // The corner follows the setting, not this movie's age, so prices line up across a grid
        // where only some cards are new.
        if (newBadge_) {
            PosterPainting::paintBadge(painter, topRight, Qt::TopRightCorner, price, priceBg,
                                       priceFg);
        } else {
            PosterPainting::paintBadge(painter, topLeft, Qt::TopLeftCorner, price, priceBg,
                                       priceFg);
        }
    }
    // The centre is 24 in from both edges and the radius is 16, which leaves the same gap of 8 as
    // kInset gives the badges.
    PosterPainting::paintCircleIcon(painter, imageRect.bottomRight() - QPointF(24, 24), 32,
                                    QStringLiteral("play_arrow"), QColor(0, 0, 0, 150), Qt::white);

    QFont titleFont = theme.textStyle(kv::TextRole::titleSmall).font();
    titleFont.setWeight(QFont::DemiBold);
    const QFont djFont = theme.textStyle(kv::TextRole::bodySmall).font();
    const QRectF textRect(rect.left() + 2, imageRect.bottom() + 8, rect.width() - 4,
                          rect.bottom() - imageRect.bottom() - 8);
    const qreal used =
        PosterPainting::paintLines(painter, textRect, toTitleCase(movie.title), titleFont,
                                   theme.color(kv::ColorRole::onSurface), 2);
    // Starts 2 below the height the title really used, so the DJ name moves up under a one-line
    // title.
    PosterPainting::paintLines(painter, textRect.adjusted(0, used + 2, 0, 0),
                               toTitleCase(movie.djName), djFont,
                               theme.color(kv::ColorRole::onSurfaceVariant), 1);
}
