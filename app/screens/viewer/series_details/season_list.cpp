/*
 * Shows seasons and their episodes as one flat column of cards and passes taps to two callbacks.
 * SeasonList::setEntries fills the model and fixes the widget's height to the sum of its rows; the
 * delegate reads the same model to size and paint them. Heights come from heightOf in both places,
 * so the widget and its rows agree. SeasonRules decides the episode badge as well as whether a tap
 * counts, which keeps what is drawn in step with what responds.
 */
#include "app/screens/viewer/series_details/season_list.h"

#include <QPainter>

#include "app/models/enum_parser.h"
#include "app/widgets/posters/poster_painting.h"
#include "toolkit/ui/theme/icons.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace {
constexpr qreal kRadius = 12;
const QColor kAmber(0xFFFFA000);
const QSizeF kPicture(140, 96);
}  // namespace

namespace SeasonRules {

// Goes by the enumerator's name, lower-cased, so its spelling in capitals or small letters makes
// no difference; renaming the enumerator would.
bool isPremium(PosterStatus status) {
    return QString(enumName(status)).toLower() == QLatin1String("premium");
}

// Episode 1 of season 1 is open to everyone. Without access, season 1 episode 1 gives false while
// season 2 episode 1 gives true; with access the answer is false for both.
bool showsPremiumBadge(const Episode& episode, bool access) {
    const bool firstOfFirst = episode.episodeNumber == 1 && episode.seasonNumber == 1;
    return !firstOfFirst && !access;
}

// Exactly the opposite of the badge, so a badged episode never reacts to a tap.
bool canTap(const Episode& episode, bool access) {
    return !showsPremiumBadge(episode, access);
}

}  // namespace SeasonRules

SeasonCardDelegate::SeasonCardDelegate(const kv::ValueListModel<SeasonEntry>& model,
                                       int placeholderHeight, QObject* parent)
    : QStyledItemDelegate(parent), model_(model), placeholderHeight_(placeholderHeight) {}

// Every height includes kGap, the strip paint leaves free under the card. Change one without the
// other and cards touch or the spacing doubles.
int SeasonCardDelegate::heightOf(const SeasonEntry& entry) const {
    switch (entry.kind) {
        case SeasonEntry::Kind::placeholder:
            return placeholderHeight_ + kGap;
        case SeasonEntry::Kind::season:
            return kSeasonHeight + kGap;
        case SeasonEntry::Kind::episode:
            return kEpisodeHeight + kGap;
    }
    return kGap;
}

QSize SeasonCardDelegate::sizeHint(const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    // The delegate reads its own model_, not the index's model, so the row is checked against it
    // before at() is called.
    if (!index.isValid() || index.row() >= model_.rowCount()) return {};
    return QSize(option.rect.width(), heightOf(model_.at(index.row())));
}

void SeasonCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    if (!index.isValid() || index.row() >= model_.rowCount()) return;
    const SeasonEntry& entry = model_.at(index.row());
    const kv::Theme& theme = kv::currentTheme();
    // Pairs with the restore at the end, so pen, brush, font and render hint don't carry over to
    // the next row.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres a one-pixel border on whole pixels and keeps it sharp: a row
    // 400 wide gives a card 399 wide. The bottom edge also gives up kGap.
    QRectF card = QRectF(option.rect).adjusted(0.5, 0.5, -0.5, -kGap - 0.5);
    // Only the left edge moves, so episodes are indented under their season while their right
    // edges line up.
    if (entry.kind == SeasonEntry::Kind::episode) card.adjust(16, 0, 0, 0);
    // Needs both flags, so a row that stays selected after the focus has gone elsewhere gets the
    // ordinary border.
    const bool focused = option.state.testFlag(QStyle::State_HasFocus) &&
                         option.state.testFlag(QStyle::State_Selected);
    // Drawn as a plain block without border or text; the season and episode of such an entry are
    // not read.
    if (entry.kind == SeasonEntry::Kind::placeholder) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(kv::withOpacity(theme.color(kv::ColorRole::onSurface), 0.08));
        painter->drawRoundedRect(card, kRadius, kRadius);
    } else {
        painter->setPen(QPen(focused ? theme.color(kv::ColorRole::primary)
                                     : theme.color(kv::ColorRole::outlineVariant),
                             focused ? 2 : 1));
        painter->setBrush(theme.color(kv::ColorRole::card));
        painter->drawRoundedRect(card, kRadius, kRadius);
        if (entry.kind == SeasonEntry::Kind::season) {
            paintSeason(*painter, card, entry);
        } else {
            paintEpisode(*painter, card, entry);
        }
    }
    painter->restore();
}

// Lays out from the title rectangle: the badge follows the measured width of the name, the episode
// count hangs below, and the arrow is placed from the card's right edge.
void SeasonCardDelegate::paintSeason(QPainter& painter, const QRectF& rect,
                                     const SeasonEntry& entry) const {
    const kv::Theme& theme = kv::currentTheme();
    QFont title = theme.textStyle(kv::TextRole::titleMedium).font();
    title.setWeight(QFont::Bold);
    const QString name = QStringLiteral("Season %1").arg(entry.season.seasonNumber);
    const qreal titleHeight = PosterPainting::linesHeight(title, 1);
    // Starts 16 inside the card and is 80 narrower, so it ends 64 before the right edge. The arrow
    // begins 44 before that edge, which leaves 20 between them.
    const QRectF titleRect(rect.left() + 16, rect.top() + 12, rect.width() - 80, titleHeight);
    painter.setFont(title);
    painter.setPen(theme.color(kv::ColorRole::onSurface));
    painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter, name);
    if (SeasonRules::isPremium(entry.season.status)) {
        // Measured with the same bold font the name is drawn in; a lighter one would give too
        // small a width and put the badge closer to the text.
        const qreal after = QFontMetricsF(title).horizontalAdvance(name) + 10;
        PosterPainting::paintBadge(painter,
                                   QPointF(titleRect.left() + after, titleRect.center().y() - 9),
                                   Qt::TopLeftCorner, QStringLiteral("PREMIUM"), kAmber, Qt::black);
    }
    const QFont small = theme.textStyle(kv::TextRole::bodyMedium).font();
    painter.setFont(small);
    painter.setPen(theme.color(kv::ColorRole::onSurfaceVariant));
    painter.drawText(QRectF(titleRect.left(), titleRect.bottom() + 4, titleRect.width(),
                            PosterPainting::linesHeight(small, 1)),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("%1 episodes").arg(entry.season.episodesCount));
    kv::paintIcon(painter, QRectF(rect.right() - 44, rect.center().y() - 14, 28, 28),
                  entry.expanded ? QStringLiteral("expand_less") : QStringLiteral("expand_more"),
                  theme.color(kv::ColorRole::onSurface));
}

// The picture sits at the left and the text column starts beside it. entry.access switches on the
// play circle and the download icon, while the duration badge and the file size are drawn in any
// case.
void SeasonCardDelegate::paintEpisode(QPainter& painter, const QRectF& rect,
                                      const SeasonEntry& entry) const {
    const kv::Theme& theme = kv::currentTheme();
    const Episode& episode = entry.episode;
    const QRectF picture(rect.left() + 12, rect.center().y() - kPicture.height() / 2,
                         kPicture.width(), kPicture.height());
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x26, 0x2B, 0x33));
    painter.drawRoundedRect(picture, 8, 8);
    kv::paintIcon(painter, QRectF(picture.center() - QPointF(16, 16), QSizeF(32, 32)),
                  QStringLiteral("movie"), QColor(255, 255, 255, 60));
    if (entry.access) {
        PosterPainting::paintCircleIcon(painter, picture.center(), 36, QStringLiteral("play_arrow"),
                                        QColor(0, 0, 0, 150), Qt::white);
    }
    PosterPainting::paintBadge(painter, picture.bottomRight() - QPointF(6, 6),
                               Qt::BottomRightCorner, episode.duration, QColor(0, 0, 0, 190),
                               Qt::white);
    if (entry.inWatchlist) {
        kv::paintIcon(painter, QRectF(picture.left() + 6, picture.top() + 6, 18, 18),
                      QStringLiteral("check_circle"), QColor(0xFF4CAF50));
    }

    // With the picture 12 in from the card and 140 wide, the text begins 166 from the card's left
    // edge.
    const qreal left = picture.right() + 14;
    QFont title = theme.textStyle(kv::TextRole::titleSmall).font();
    title.setWeight(QFont::DemiBold);
    const QString name = QStringLiteral("Episode %1").arg(episode.episodeNumber);
    const qreal lineHeight = PosterPainting::linesHeight(title, 1);
    // Ends 48 before the right edge, 8 short of the download icon, which starts at 40. The title's
    // bottom lies 2 above the card's middle and the file size starts 4 below it, so the two lines
    // stay centred as a pair.
    const QRectF titleRect(left, rect.center().y() - lineHeight - 2, rect.right() - left - 48,
                           lineHeight);
    painter.setFont(title);
    painter.setPen(theme.color(kv::ColorRole::onSurface));
    painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter, name);
    // The x position where the next mark after the title goes.
    qreal after = titleRect.left() + QFontMetricsF(title).horizontalAdvance(name) + 8;
    if (SeasonRules::showsPremiumBadge(episode, entry.access)) {
        const QRectF badge = PosterPainting::paintBadge(
            painter, QPointF(after, titleRect.center().y() - 9), Qt::TopLeftCorner,
            QStringLiteral("PREMIUM"), kAmber, Qt::black);
        after = badge.right() + 8;
    }
    // Never shares the line with the premium badge: that one needs access to be missing, this one
    // needs it to be present.
    if (entry.access && entry.downloaded) {
        kv::paintIcon(painter, QRectF(after, titleRect.center().y() - 8, 16, 16),
                      QStringLiteral("download_done"), theme.color(kv::ColorRole::primary));
    }
    const QFont small = theme.textStyle(kv::TextRole::bodySmall).font();
    painter.setFont(small);
    painter.setPen(theme.color(kv::ColorRole::onSurfaceVariant));
    painter.drawText(QRectF(left, rect.center().y() + 4, titleRect.width(),
                            PosterPainting::linesHeight(small, 1)),
                     Qt::AlignLeft | Qt::AlignVCenter, episode.fileSize);
    // Shows at the right edge whether the episode can still be downloaded or already is; without
    // access the space stays blank.
    if (entry.access) {
        kv::paintIcon(
            painter, QRectF(rect.right() - 40, rect.center().y() - 12, 24, 24),
            entry.downloaded ? QStringLiteral("download_done") : QStringLiteral("download"),
            entry.downloaded ? theme.color(kv::ColorRole::primary)
                             : theme.color(kv::ColorRole::onSurfaceVariant));
    }
}

// The delegate keeps a reference to model_ and has this widget as its parent, which deletes it.
// Either callback may be empty, since tap tests them before calling.
SeasonList::SeasonList(int placeholderHeight, SeasonTap onSeason, EpisodeTap onEpisode,
                       QWidget* parent)
    : SectionListView(parent),
      delegate_(new SeasonCardDelegate(model_, placeholderHeight, this)),
      onSeason_(std::move(onSeason)),
      onEpisode_(std::move(onEpisode)) {
    setObjectName(QStringLiteral("seasonList"));
    setItemDelegate(delegate_);
    setModel(&model_);
}

void SeasonList::setEntries(QList<SeasonEntry> entries) {
    // Cards that stay keep their rows, so the current card and its focus survive.
    model_.updateItems(std::move(entries), [](const SeasonEntry& entry) {
        // The key that tells cards apart across updates. The kind separates a season from the
        // episodes sharing its index, and the id separates those episodes from each other; entries
        // with equal keys could not be told apart.
        return QStringLiteral("%1/%2/%3")
            .arg(int(entry.kind))
            .arg(entry.seasonIndex)
            .arg(entry.episode.id);
    });
    int height = 0;
    // Summed over the model's items because `entries` has been moved from. One season with two
    // episodes comes to kSeasonHeight + 2 * kEpisodeHeight + 3 * kGap; an empty list gives 0.
    for (const SeasonEntry& entry : model_.items()) height += delegate_->heightOf(entry);
    setFixedHeight(height);
}

// Rows outside the model, such as the -1 of an invalid index, are ignored, and so are
// placeholders, which match neither branch.
void SeasonList::tap(int row) {
    if (row < 0 || row >= model_.rowCount()) return;
    const SeasonEntry entry = model_.at(row);  // a tap may refill the list
    if (entry.kind == SeasonEntry::Kind::season) {
        if (onSeason_) onSeason_(entry.seasonIndex);
    } else if (entry.kind == SeasonEntry::Kind::episode) {
        // Repeats the rule behind the badge, so an episode drawn as premium never reaches the
        // callback.
        if (SeasonRules::canTap(entry.episode, entry.access) && onEpisode_)
            onEpisode_(entry.seasonIndex, entry.episode);
    }
}
