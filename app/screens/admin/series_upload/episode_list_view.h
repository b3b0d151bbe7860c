#pragma once

// The episodes of an open season: one painted card per episode (number circle, title, the
// upload progress or "Video Ready", and the video, edit and delete buttons), reordered by
// dragging a card onto another position. It grows with its rows and never scrolls.

#include <QListView>
#include <QStyledItemDelegate>

#include "app/screens/admin/series_upload/season_data.h"
#include "toolkit/ui/lists/value_list_model.h"

namespace series_upload {

class EpisodeListView : public QListView {
    Q_OBJECT
public:
    enum class Button { video, edit, remove };
    static constexpr int kRowHeight = 64;
    static constexpr int kGap = 8;

    explicit EpisodeListView(QWidget* parent = nullptr);

    void setEpisodes(QList<EpisodeData> episodes);
    // Replaces the episode of the same id and repaints it; the rows stay.
    void updateEpisode(const EpisodeData& episode);
    [[nodiscard]] const QList<EpisodeData>& episodes() const { return model_.items(); }

    // Where a row's card and its buttons lie, in viewport coordinates.
    [[nodiscard]] QRect cardRect(int row) const;
    [[nodiscard]] QRect buttonRect(int row, Button button) const;
    [[nodiscard]] static QString tooltipOf(const EpisodeData& episode, Button button);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void buttonClicked(const QString& episodeId, series_upload::EpisodeListView::Button button);
    // From and to are positions before the move; `to` may equal the count (the end).
    void reorderRequested(int from, int to);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] std::optional<std::pair<int, Button>> buttonAt(const QPoint& pos) const;
    [[nodiscard]] int dropPosition(int y) const;

    kv::ValueListModel<EpisodeData> model_;
    int pressRow_ = -1;
    std::optional<Button> pressButton_;
    QPoint pressPos_;
    bool dragging_ = false;
    int dropY_ = 0;
};

// Paints one episode card of an EpisodeListView.
class EpisodeCardDelegate : public QStyledItemDelegate {
public:
    explicit EpisodeCardDelegate(EpisodeListView* view);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    EpisodeListView* view_;
};

}  // namespace series_upload
