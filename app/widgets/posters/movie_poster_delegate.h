#pragma once

#include <QDateTime>
#include <QStringList>
#include <functional>

#include "app/models/posters/movie.h"
#include "toolkit/ui/lists/card_delegate.h"
#include "toolkit/ui/lists/value_list_model.h"

class DelegateImageSource;

// A movie's poster card: the poster (cropped to fill, aligned to its top) with its badges and
// a play icon, then the title on at most two lines and the DJ name on one, both title-cased.
// Without the NEW badge the price badge sits top-left; with it, NEW is top-left and the
// price top-right. The price badge is left out when prices are hidden (premium users).
class MoviePosterDelegate : public kv::CardDelegate {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    MoviePosterDelegate(const kv::ValueListModel<Movie>& model, DelegateImageSource& images,
                        QObject* parent = nullptr);

    void setImageHeight(int height) { imageHeight_ = height; }
    [[nodiscard]] int imageHeight() const { return imageHeight_; }
    void setNewBadge(bool shown) { newBadge_ = shown; }
    void setShowPrices(bool shown) { showPrices_ = shown; }
    [[nodiscard]] bool showsPrices() const { return showPrices_; }
    // The time "NEW" is measured from; the current time unless set.
    void setClock(Clock clock) { clock_ = std::move(clock); }

    // The badges the card of `movie` shows, top-left first.
    [[nodiscard]] QStringList badges(const Movie& movie) const;

protected:
    void paintCard(QPainter& painter, const QRectF& rect, const QModelIndex& index,
                   const kv::CardState& state) const override;

private:
    const kv::ValueListModel<Movie>& model_;
    DelegateImageSource& images_;
    int imageHeight_ = 250;
    bool newBadge_ = false;
    bool showPrices_ = true;
    Clock clock_;
};
