#pragma once

// The cards of the catalogue grids, painted into a cell's card rect. Each takes what it
// shows beyond its record: whether the user owns it and whether the user is premium.
// The design's MoviePosterCard, SeriesCardWidget and CollectionsCardWidget, in that order.

#include <QList>
#include <QRectF>
#include <QString>

#include "app/models/posters/collection.h"
#include "app/models/posters/movie.h"
#include "app/models/posters/series.h"
#include "app/widgets/posters/delegate_image_source.h"
#include "toolkit/ui/lists/paint_cache.h"

class QModelIndex;

namespace CatalogueCards {

struct Viewer {
    bool owned = false;
    bool premium = false;
};

// The image to ask for a stored poster path: nothing for no path (the no-image picture
// shows at once), a bundled asset as it is, anything else as its bucket URL.
[[nodiscard]] QString posterSource(const QString& storedPath);
// A collection's poster: its last poster path; none when it has no posters.
[[nodiscard]] QString collectionPoster(const Collection& collection);
// How every catalogue card rounds its poster, for the grid's image source to finish them in.
[[nodiscard]] DelegateImageSource::Shape posterShape();
// "<n> Seasons" and "<n> Movies", with no singular form.
[[nodiscard]] QString seasonsText(qint64 count);
[[nodiscard]] QString moviesText(qint64 count);

// Poster with the price badge at its top-right, the title on two lines, the DJ and a line
// of the duration with the quality badge at its end.
void paintMovieGridCard(QPainter& painter, const QRectF& rect, const Movie& movie,
                        const Viewer& viewer, DelegateImageSource& images, const QModelIndex& index,
                        bool hovered);
// Each prepare function adds to `parts` what the card's painting would draw from the paint
// cache and the cache lacks for painters of `dpr`, to be painted ahead (PaintCache::prepare).
void prepareMovieGridCard(QList<kv::PaintCache::Part>& parts, const QRectF& rect,
                          const Movie& movie, qreal dpr);

// The series and collection cards: grid form (poster over the texts) or list form (poster
// 120 by 180 on the left, the texts on the right).
void paintSeriesCard(QPainter& painter, const QRectF& rect, const Series& series,
                     const Viewer& viewer, DelegateImageSource& images, const QModelIndex& index,
                     bool listForm, bool hovered);
void paintCollectionCard(QPainter& painter, const QRectF& rect, const Collection& collection,
                         const Viewer& viewer, DelegateImageSource& images,
                         const QModelIndex& index, bool listForm, bool hovered);
void prepareSeriesCard(QList<kv::PaintCache::Part>& parts, const QRectF& rect, const Series& series,
                       bool listForm, qreal dpr);
void prepareCollectionCard(QList<kv::PaintCache::Part>& parts, const QRectF& rect,
                           const Collection& collection, bool listForm, qreal dpr);

}  // namespace CatalogueCards
