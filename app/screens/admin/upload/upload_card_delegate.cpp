/*
 * Measures, paints and hit-tests one card of the upload dashboard. The view sizes its cells
 * through sizeHint and belowPosterHeight; paintCard then looks up the row, applies the slide and
 * entry offsets supplied by callbacks, and hands a shifted rect to paintContent. The text is laid
 * out downwards from the poster and the action row upwards from the card's bottom, so the heights
 * summed in belowPosterHeight must match the steps in paintContent. Clicks go through actionRect,
 * the same geometry the buttons are painted with.
 */
#include "app/screens/admin/upload/upload_card_delegate.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "app/screens/admin/upload/upload_figures.h"
#include "app/utils/media_utils.h"
#include "app/widgets/posters/delegate_image_source.h"
#include "app/widgets/posters/poster_painting.h"
#include "toolkit/ui/theme/icons.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace {

constexpr qreal kRadius = 16;
constexpr qreal kPad = 12;
constexpr qreal kMetricsHeight = 20;
constexpr qreal kActionsHeight = 46;
// Floor for the poster: it keeps this height even when the rect leaves less room beside the fixed
// part below it.
constexpr int kMinPoster = 90;
// Shared by the Live badge, the Publish action and the good performance dot, so a change here
// shows in all three.
const QColor kGreen(0xFF4CAF50);
const QColor kOrange(0xFFFF9800);

// The three font helpers read the current theme on each call. Measuring and painting both go
// through them, which keeps the reserved line heights equal to the drawn ones.
QFont titleFont() {
    QFont font = kv::currentTheme().textStyle(kv::TextRole::titleMedium).font();
    font.setWeight(QFont::DemiBold);
    return font;
}
QFont smallFont() {
    return kv::currentTheme().textStyle(kv::TextRole::bodySmall).font();
}
QFont labelFont() {
    return kv::currentTheme().textStyle(kv::TextRole::labelSmall).font();
}

// Private and draft share the muted colour, which is also the fallback for a value outside the
// cases.
QColor statusColour(PosterStatus status, const kv::Theme& theme) {
    switch (status) {
        case PosterStatus::Public:
            return kGreen;
        case PosterStatus::premium:
            return kOrange;
        case PosterStatus::Private:
        case PosterStatus::draft:
            return theme.color(kv::ColorRole::onSurfaceVariant);
        case PosterStatus::pending:
            return theme.color(kv::ColorRole::secondary);
        case PosterStatus::rejected:
            return theme.color(kv::ColorRole::error);
    }
    return theme.color(kv::ColorRole::onSurfaceVariant);
}

// How an action button looks. Each action sets either `role` or `colour`; paintContent prefers
// `colour` and otherwise dereferences `role`, so a new action must fill one of them.
struct ActionLook {
    QString icon;
    QString label;
    std::optional<kv::ColorRole> role;
    std::optional<QColor> colour;
};

// Only the publish action depends on the status: a Public title offers Unpublish in the neutral
// colour, while every other status, premium included, offers Publish in green.
ActionLook lookOf(UploadCardAction action, PosterStatus status) {
    const bool live = status == PosterStatus::Public;
    switch (action) {
        case UploadCardAction::edit:
            return {QStringLiteral("edit"), QStringLiteral("Edit"), kv::ColorRole::onSurface, {}};
        case UploadCardAction::publish:
            return live ? ActionLook{QStringLiteral("visibility_off"),
                                     QStringLiteral("Unpublish"),
                                     kv::ColorRole::onSurface,
                                     {}}
                        : ActionLook{
                              QStringLiteral("publish"), QStringLiteral("Publish"), {}, kGreen};
        case UploadCardAction::preview:
            return {QStringLiteral("visibility"),
                    QStringLiteral("Preview"),
                    kv::ColorRole::onSurface,
                    {}};
        case UploadCardAction::remove:
            return {QStringLiteral("delete"), QStringLiteral("Delete"), kv::ColorRole::error, {}};
    }
    return {};
}

// Sets the order of hit tests, painting and the labels in texts(). A button's place in the row
// comes from the enum's value instead, see actionRect.
constexpr UploadCardAction kActions[] = {UploadCardAction::edit, UploadCardAction::publish,
                                         UploadCardAction::preview, UploadCardAction::remove};

QString genresText(const QStringList& genres) {
    return genres.isEmpty() ? QStringLiteral("Unknown Genre") : genres.join(QStringLiteral(", "));
}

}  // namespace

// Used by both the painted badge and texts(), so the two agree. A value outside the cases gives an
// empty string.
QString statusBadgeText(PosterStatus status) {
    switch (status) {
        case PosterStatus::Public:
            return QStringLiteral("Live");
        case PosterStatus::premium:
            return QStringLiteral("Premium");
        case PosterStatus::Private:
            return QStringLiteral("Private");
        case PosterStatus::draft:
            return QStringLiteral("Draft");
        case PosterStatus::pending:
            return QStringLiteral("Pending");
        case PosterStatus::rejected:
            return QStringLiteral("Rejected");
    }
    return {};
}

// Keeps references to the model and the image source, so both must outlive the delegate's use. The
// focus radius is set to the card's own corner radius.
UploadCardDelegate::UploadCardDelegate(const UploadCellModel& model, DelegateImageSource& images,
                                       QObject* parent)
    : kv::CardDelegate(parent), model_(model), images_(images) {
    setFocusRadius(kRadius);
}

int UploadCardDelegate::belowPosterHeight() {
    // Two title lines are counted even for a short title, then the genres and age lines; the 8 is
    // the two 4-pixel gaps after the title and the genres.
    const qreal text = PosterPainting::linesHeight(titleFont(), 2) +
                       2 * PosterPainting::linesHeight(smallFont(), 1) + 8;
    // Besides the text this adds 12 + 10 + 20 + 8 + 46 = 96 pixels. The last 8 hold the divider, 4
    // pixels above it and 4 below. The sum is rounded up so that no fraction of a pixel is lost.
    return int(std::ceil(kPad + text + 10 + kMetricsHeight + 8 + kActionsHeight));
}

QSize UploadCardDelegate::sizeHint(const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    QSize size = kv::CardDelegate::sizeHint(option, index);
    // The statistics cell of the list form is as high as the panel; in the grid every cell
    // is a card's.
    if (headerHeight_ > 0 && index.isValid() && index.row() < model_.rowCount() &&
        !model_.at(index.row()))
        size.setHeight(headerHeight_ + gap().height());
    // Applies to the last row whatever it holds. With a 300-pixel panel, a gap of 16 and a tail of
    // 100, a panel that is the only row gets 300 + 16 + 100 = 416.
    if (tail_ > 0 && index.isValid() && index.row() == model_.rowCount() - 1)
        size.setHeight(size.height() + tail_);
    return size;
}

QRectF UploadCardDelegate::actionRect(const QRectF& card, UploadCardAction action) {
    // Four equal slots between 4-pixel side margins: a card 408 wide gives slots of 100, and
    // remove (value 3) starts 304 from the left. Reordering the enum moves the buttons.
    const qreal width = (card.width() - 2 * 4) / 4;
    const auto slot = static_cast<int>(action);
    return {card.left() + 4 + slot * width, card.bottom() - kActionsHeight - 2, width,
            kActionsHeight};
}

// `card` must be the unslid rect the card was painted in; the view asks only while no row is open.
// On an edge shared by two slots the earlier action wins, and a point outside the row gives
// nullopt.
std::optional<UploadCardAction> UploadCardDelegate::actionAt(const QRectF& card,
                                                             const QPointF& pos) const {
    for (UploadCardAction action : kActions) {
        if (actionRect(card, action).contains(pos)) return action;
    }
    return std::nullopt;
}

// Builds its strings with the same helpers as paintContent; a text changed in only one of them
// would make the two differ.
QStringList UploadCardDelegate::texts(const UploadCardModel& card) const {
    QStringList out{UploadFigures::categoryLabel(card.category),
                    statusBadgeText(card.status),
                    card.title,
                    genresText(card.genres),
                    QStringLiteral("Uploaded ") + UploadFigures::age(card.createdAt, now_()),
                    UploadFigures::compactCount(card.views),
                    UploadFigures::compactCount(card.likes),
                    UploadFigures::compactCount(card.purchases)};
    for (UploadCardAction action : kActions) out.append(lookOf(action, card.status).label);
    return out;
}

void UploadCardDelegate::paintCard(QPainter& painter, const QRectF& rect, const QModelIndex& index,
                                   const kv::CardState& /*state*/) const {
    if (!index.isValid() || index.row() >= model_.rowCount()) return;
    const UploadCell& cell = model_.at(index.row());
    if (!cell) return;  // the statistics panel's place
    // Without a slide callback the card stays closed, and without an entry callback below it
    // counts as fully arrived.
    const int slide = slideOffset_ ? slideOffset_(index.row()) : 0;
    if (slide > 0) {
        // The row's delete action, revealed at its end as the card slides towards the start.
        const QRectF action(rect.right() - slide, rect.top(), slide, rect.height());
        painter.save();
        QPainterPath path;
        // The shape reaches one radius further left than the clip, so its left corners are cut
        // off: the strip is square where it meets the card and round at the row's end.
        path.addRoundedRect(action.adjusted(-kRadius, 0, 0, 0), kRadius, kRadius);
        painter.setClipRect(action);
        painter.fillPath(path, QColor(0xFFF44336));
        painter.setClipping(false);
        const QRectF icon(action.center().x() - 12, action.center().y() - 22, 24, 24);
        kv::paintIcon(painter, icon, QStringLiteral("delete"), Qt::white);
        painter.setFont(labelFont());
        painter.setPen(Qt::white);
        painter.drawText(QRectF(action.left(), icon.bottom() + 4, action.width(), 20),
                         Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("Delete"));
        painter.restore();
    }
    // At an entry of 0.5 the card has half opacity and sits 15 pixels low, or is scaled to 0.9.
    const qreal entry = entry_ ? entry_(index.row()) : 1.0;
    if (entry < 1.0) {
        painter.save();
        painter.setOpacity(entry);
        if (entryForm_ == Entry::slideUp) {
            painter.translate(0, 30 * (1 - entry));
        } else {
            const qreal scale = 0.8 + 0.2 * entry;
            // Moving the origin to the centre and back makes the card grow around its middle, not
            // from the painter's origin.
            painter.translate(rect.center());
            painter.scale(scale, scale);
            painter.translate(-rect.center());
        }
        paintContent(painter, rect.translated(-slide, 0), index, *cell);
        painter.restore();
        return;
    }
    paintContent(painter, rect.translated(-slide, 0), index, *cell);
}

void UploadCardDelegate::paintContent(QPainter& painter, const QRectF& rect,
                                      const QModelIndex& index, const UploadCardModel& card) const {
    const kv::Theme& theme = kv::currentTheme();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // A soft shadow under the card, then the card.
    QPainterPath shadow;
    // The shadow ends 1 pixel below the rect and the body 2 pixels above its bottom, so 3 pixels
    // of shadow show underneath.
    shadow.addRoundedRect(rect.adjusted(1, 3, -1, 1), kRadius, kRadius);
    painter.fillPath(shadow, theme.brightness == kv::Brightness::dark ? QColor(0, 0, 0, 110)
                                                                      : QColor(0, 0, 0, 28));
    QPainterPath body;
    body.addRoundedRect(rect.adjusted(0, 0, 0, -2), kRadius, kRadius);
    painter.fillPath(body, theme.color(kv::ColorRole::card));
    painter.restore();

    const qreal below = belowPosterHeight();
    // The 2 is the strip the body leaves free at the bottom. If `below` were 200, a 402-pixel card
    // would get a 200-pixel poster, and a 600-pixel one the maximum of 250, with the spare 148
    // pixels falling between the metrics and the divider.
    const qreal posterHeight =
        std::clamp<qreal>(rect.height() - 2 - below, kMinPoster, kPosterHeight);
    const QRectF poster(rect.topLeft(), QSizeF(rect.width(), posterHeight));
    const QString url =
        card.imageUrl.isEmpty() ? QString() : MediaUtils::fullImagePath(card.imageUrl);
    const auto image = images_.image(url, poster.size().toSize(), index);
    // Aligned at the top like the app's other posters: the key art sits there, the title
    // lettering lower down would be cut across by a centred crop.
    PosterPainting::paintImage(painter, poster, kRadius, image);
    PosterPainting::paintBadge(painter, poster.topLeft() + QPointF(kPad, kPad), Qt::TopLeftCorner,
                               UploadFigures::categoryLabel(card.category), QColor(0, 0, 0, 170),
                               Qt::white);
    PosterPainting::paintBadge(painter, poster.topRight() + QPointF(-kPad, kPad),
                               Qt::TopRightCorner, statusBadgeText(card.status),
                               statusColour(card.status, theme), Qt::white);

    const qreal textWidth = rect.width() - 2 * kPad;
    qreal y = poster.bottom() + kPad;
    y += PosterPainting::paintLines(painter, QRectF(rect.left() + kPad, y, textWidth, 200),
                                    card.title, titleFont(), theme.color(kv::ColorRole::onSurface),
                                    2);
    // A one-line title still takes up two lines, which keeps the rows below level across cards and
    // agrees with belowPosterHeight.
    y = std::max(y, poster.bottom() + kPad + PosterPainting::linesHeight(titleFont(), 2)) + 4;
    const qreal small = PosterPainting::linesHeight(smallFont(), 1);
    const QColor muted = theme.color(kv::ColorRole::onSurfaceVariant);
    PosterPainting::paintLines(painter, QRectF(rect.left() + kPad, y, textWidth, small),
                               genresText(card.genres), smallFont(), muted, 1);
    y += small + 4;
    PosterPainting::paintLines(
        painter, QRectF(rect.left() + kPad, y, textWidth, small),
        QStringLiteral("Uploaded ") + UploadFigures::age(card.createdAt, now_()), smallFont(),
        muted, 1);
    y += small + 10;

    // Views, likes and purchases, then the performance dot at the far end.
    painter.save();
    painter.setFont(smallFont());
    qreal x = rect.left() + kPad;
    const std::pair<const char*, qint64> metrics[] = {
        {"visibility", card.views}, {"favorite", card.likes}, {"shopping_cart", card.purchases}};
    for (const auto& [icon, count] : metrics) {
        kv::paintIcon(painter, QRectF(x, y + 2, 16, 16), QString::fromLatin1(icon), muted);
        const QString text = UploadFigures::compactCount(count);
        painter.setPen(theme.color(kv::ColorRole::onSurface));
        const qreal width = QFontMetricsF(smallFont()).horizontalAdvance(text);
        painter.drawText(QRectF(x + 20, y, width + 2, kMetricsHeight), Qt::AlignVCenter, text);
        // 16 for the icon, 4 between icon and count, the count itself, then 14 before the next
        // metric.
        x += 20 + width + 14;
    }
    QColor dot;
    // With 200 views, 20 purchases are good, 10 are fair and 9 are poor; a title without views is
    // poor. A new Performance value needs its own case, or `dot` keeps no colour.
    switch (UploadFigures::performance(card.views, card.purchases)) {
        case UploadFigures::Performance::good:
            dot = kGreen;
            break;
        case UploadFigures::Performance::fair:
            dot = theme.color(kv::ColorRole::secondary);
            break;
        case UploadFigures::Performance::poor:
            dot = theme.color(kv::ColorRole::error);
            break;
    }
    // Set again because the restore after the card body dropped the hint.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(dot);
    painter.drawEllipse(QRectF(rect.right() - kPad - 8, y + kMetricsHeight / 2 - 4, 8, 8));
    painter.restore();

    // The four actions, an icon above a small label each.
    painter.save();
    painter.setPen(theme.color(kv::ColorRole::divider));
    const qreal line = rect.bottom() - kActionsHeight - 6;
    painter.drawLine(QPointF(rect.left() + kPad, line), QPointF(rect.right() - kPad, line));
    painter.setFont(labelFont());
    for (UploadCardAction action : kActions) {
        const ActionLook look = lookOf(action, card.status);
        const QColor colour = look.colour ? *look.colour : theme.color(*look.role);
        // `rect` already includes the slide, so the buttons move with the card.
        const QRectF slot = actionRect(rect, action);
        kv::paintIcon(painter, QRectF(slot.center().x() - 10, slot.top() + 4, 20, 20), look.icon,
                      colour);
        painter.setPen(colour);
        painter.drawText(QRectF(slot.left(), slot.top() + 26, slot.width(), 16),
                         Qt::AlignHCenter | Qt::AlignTop, look.label);
    }
    painter.restore();
}
