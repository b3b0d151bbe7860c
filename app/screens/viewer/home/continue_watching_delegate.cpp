/*
 * Paints one continue-watching card from the model row behind the index. The background and border
 * come first, then the thumbnail with its play icon and progress bar, clipped to the card's
 * rounded shape. After the clip is dropped, three texts are stacked beside the thumbnail, each
 * starting where the one before it ended.
 */
#include "app/screens/viewer/home/continue_watching_delegate.h"

#include <QPainter>
#include <QPainterPath>

#include "app/utils/media_utils.h"
#include "app/utils/string_casing.h"
#include "app/widgets/posters/delegate_image_source.h"
#include "app/widgets/posters/poster_labels.h"
#include "app/widgets/posters/poster_painting.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace {
constexpr qreal kRadius = 12;
constexpr qreal kBarHeight = 4;
}  // namespace

ContinueWatchingDelegate::ContinueWatchingDelegate(const kv::ValueListModel<MediaViewModel>& model,
                                                   DelegateImageSource& images, QObject* parent)
    : kv::CardDelegate(parent), model_(model), images_(images) {
    setCardSize(QSize(kCardWidth, kCardHeight));
}

void ContinueWatchingDelegate::paintCard(QPainter& painter, const QRectF& rect,
                                         const QModelIndex& index,
                                         const kv::CardState& state) const {
    // An index that is invalid or past the model's end paints nothing, since at() below needs an
    // existing row.
    if (!index.isValid() || index.row() >= model_.rowCount()) return;
    const MediaViewModel& view = model_.at(index.row());
    const kv::Theme& theme = kv::currentTheme();

    painter.save();
    QPainterPath card;
    card.addRoundedRect(rect, kRadius, kRadius);
    // A factor under 100 makes darker() lighten the colour, so hovering brightens the card in the
    // dark theme (80) and dims it slightly in the light one (104).
    painter.fillPath(card, state.hovered
                               ? theme.color(kv::ColorRole::card).darker(theme.isDark() ? 80 : 104)
                               : theme.color(kv::ColorRole::card));
    painter.setPen(QPen(theme.color(kv::ColorRole::divider), 1));
    painter.drawPath(card);
    // Rounds the thumbnail's outer corners. Intersecting keeps a clip that is already set on the
    // painter, which replacing it would lose.
    painter.setClipPath(card, Qt::IntersectClip);

    const QRectF thumb(rect.topLeft(), QSizeF(kThumbWidth, rect.height()));
    const auto image =
        images_.image(MediaUtils::fullImagePath(view.imageUrl), thumb.size().toSize(), index);
    PosterPainting::paintImage(painter, thumb, 0, image, Qt::AlignCenter);
    PosterPainting::paintCircleIcon(painter, thumb.center(), 32, QStringLiteral("play_arrow"),
                                    QColor(0, 0, 0, 150), Qt::white);
    const QRectF track(thumb.left(), thumb.bottom() - kBarHeight, thumb.width(), kBarHeight);
    painter.fillRect(track, QColor(255, 255, 255, 90));
    const double progress = PosterLabels::clampedProgress(view.watchProgress);
    // The fill grows from the left: a progress of 0.25 covers 20 of the track's 80 pixels.
    painter.fillRect(QRectF(track.topLeft(), QSizeF(track.width() * progress, kBarHeight)),
                     theme.color(kv::ColorRole::primary));
    painter.restore();

    QFont titleFont = theme.textStyle(kv::TextRole::titleSmall).font();
    titleFont.setWeight(QFont::DemiBold);
    const QFont djFont = theme.textStyle(kv::TextRole::bodySmall).font();
    QFont watchedFont = theme.textStyle(kv::TextRole::labelSmall).font();
    watchedFont.setWeight(QFont::DemiBold);
    // Leaves 12 pixels on each side: in a 240 by 120 card the text gets 240 - 80 - 24 = 136 by 96.
    QRectF text(thumb.right() + 12, rect.top() + 12, rect.right() - thumb.right() - 24,
                rect.height() - 24);
    const qreal used = PosterPainting::paintLines(painter, text, toTitleCase(view.title), titleFont,
                                                  theme.color(kv::ColorRole::onSurface), 2);
    // Moving the top keeps the bottom in place, so the remaining area shrinks by the height used,
    // and a one-line title pulls the DJ names up.
    text.setTop(text.top() + used + 2);
    const qreal djUsed =
        PosterPainting::paintLines(painter, text, PosterLabels::djNames(view.djNames), djFont,
                                   theme.color(kv::ColorRole::onSurfaceVariant), 1);
    text.setTop(text.top() + djUsed + 4);
    PosterPainting::paintLines(painter, text, PosterLabels::watchedText(view.watchProgress),
                               watchedFont, theme.color(kv::ColorRole::primary), 1);
}
