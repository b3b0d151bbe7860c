#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QListView>
#include <QPointer>
#include <QTimer>

#include "app/screens/admin/upload/upload_card_delegate.h"

class DelegateImageSource;

// The dashboard's cards, painted through UploadCardDelegate: a vertical list (one card per
// row, each row slidable towards the start to reveal its delete action) or a grid whose
// cells keep a width-to-height ratio of 0.65. A cell without a card holds the statistics
// panel, set as that cell's widget. Clicks on a card's action buttons emit actionTriggered.
class UploadCardView : public QListView {
    Q_OBJECT
public:
    enum class Form { list, grid };
    static constexpr qreal kCellRatio = 0.65;
    static constexpr int kRowSpacing = 16;
    static constexpr int kColumnSpacing = 8;
    // Free room under the last card of the list, for the floating button.
    static constexpr int kListTail = 100;

    UploadCardView(Form form, QWidget* parent = nullptr);

    // Shows `cards`, after the statistics panel when `header` is given (the view owns it).
    void setCards(const QList<UploadCardModel>& cards, QWidget* header);
    void setColumns(int columns);
    [[nodiscard]] int columns() const { return columns_; }
    [[nodiscard]] Form form() const { return form_; }

    [[nodiscard]] const UploadCellModel& cells() const { return model_; }
    [[nodiscard]] UploadCardDelegate* cardDelegate() const { return delegate_; }
    [[nodiscard]] DelegateImageSource* images() const { return images_; }
    [[nodiscard]] QWidget* header() const { return header_; }
    // The rect of the card at `row`, in viewport coordinates.
    [[nodiscard]] QRect cardRect(int row) const;
    // The row slid open, or -1.
    [[nodiscard]] int openRow() const { return slideRow_; }
    // True while a card shown for the first time is still coming in.
    [[nodiscard]] bool isAnimating() const { return tick_.isActive(); }

signals:
    void actionTriggered(const UploadCardModel& card, UploadCardAction action);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void applySizes();
    [[nodiscard]] int slideWidth() const;
    void setSlide(int row, int offset);
    // How far the entry of the card at `row` has come, eased, 0 to 1.
    [[nodiscard]] qreal entry(int row) const;

    Form form_;
    int columns_ = 1;
    UploadCellModel model_;
    DelegateImageSource* images_;
    UploadCardDelegate* delegate_;
    QPointer<QWidget> header_;
    // The slide of the list form: one row at a time.
    int slideRow_ = -1;
    int slide_ = 0;
    int pressRow_ = -1;
    QPoint pressPos_;
    int pressSlide_ = 0;
    bool dragging_ = false;
    // Entry animations: when each card id was first shown, in clock_ milliseconds. A card
    // shown again (a search, a reload) does not come in again.
    QElapsedTimer clock_;
    QHash<QString, qint64> shownAt_;
    QTimer tick_;
};
