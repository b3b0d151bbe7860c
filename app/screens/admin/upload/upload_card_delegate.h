#pragma once

#include <QDateTime>
#include <functional>
#include <optional>

#include "app/models/ui/upload_card_model.h"
#include "toolkit/ui/lists/card_delegate.h"
#include "toolkit/ui/lists/value_list_model.h"

class DelegateImageSource;

// A cell of the dashboard's list or grid: a card, or (no card) the place of the statistics
// panel, which the view shows as the cell's widget.
using UploadCell = std::optional<UploadCardModel>;
using UploadCellModel = kv::ValueListModel<UploadCell>;

enum class UploadCardAction { edit, publish, preview, remove };

// The content card of one title: the poster with its type and status badges, the title,
// genres and age, the views, likes and purchases with the performance dot, and a row of
// four actions. The poster is 250 pixels high where the card has room; in a short grid
// cell it gives up height so that the text and actions below always fit.
// The design's UploadCardWidget.
class UploadCardDelegate : public kv::CardDelegate {
    Q_OBJECT
public:
    UploadCardDelegate(const UploadCellModel& model, DelegateImageSource& images,
                       QObject* parent = nullptr);

    static constexpr int kPosterHeight = 250;

    // The card's height below its poster, from the theme's fonts.
    [[nodiscard]] static int belowPosterHeight();
    // Height of the statistics cell in the list form.
    void setHeaderHeight(int height) { headerHeight_ = height; }
    // Free room added under the last cell.
    void setTail(int height) { tail_ = height; }
    // How far each row is slid open towards the start (list form), in pixels.
    void setSlideOffset(std::function<int(int row)> offset) { slideOffset_ = std::move(offset); }
    enum class Entry { slideUp, grow };
    // How far each row's entry has come (0 to 1) and how it comes in: fading in while
    // sliding up from 30 pixels below, or while growing from 0.8 of its size.
    void setEntry(std::function<qreal(int row)> entry) { entry_ = std::move(entry); }
    void setEntryForm(Entry form) { entryForm_ = form; }
    // The clock of the ages; tests fix it.
    void setClock(std::function<QDateTime()> now) { now_ = std::move(now); }

    // The action button under `pos` in the card painted at `card`.
    [[nodiscard]] std::optional<UploadCardAction> actionAt(const QRectF& card,
                                                           const QPointF& pos) const;
    [[nodiscard]] static QRectF actionRect(const QRectF& card, UploadCardAction action);

    // The texts the card shows, for a reader that cannot see the paint.
    [[nodiscard]] QStringList texts(const UploadCardModel& card) const;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    void paintCard(QPainter& painter, const QRectF& rect, const QModelIndex& index,
                   const kv::CardState& state) const override;

private:
    void paintContent(QPainter& painter, const QRectF& rect, const QModelIndex& index,
                      const UploadCardModel& card) const;

    const UploadCellModel& model_;
    DelegateImageSource& images_;
    int headerHeight_ = 0;
    int tail_ = 0;
    std::function<int(int)> slideOffset_;
    std::function<qreal(int)> entry_;
    Entry entryForm_ = Entry::slideUp;
    std::function<QDateTime()> now_ = [] { return QDateTime::currentDateTime(); };
};

// The colour of a status badge and its text ("Live", "Premium", ...).
[[nodiscard]] QString statusBadgeText(PosterStatus status);
