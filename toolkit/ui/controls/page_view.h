#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>
#include <chrono>

namespace kv {

// Pages side by side, one shown at a time: swipe with the mouse (a drag or a flick past a
// fifth of the width turns the page), the arrow keys, or animateToPage() from code.
class PageView : public QWidget {
    Q_OBJECT
public:
    explicit PageView(QWidget* parent = nullptr);

    // Takes ownership.
    void addPage(QWidget* page);
    [[nodiscard]] int count() const { return int(pages_.size()); }
    [[nodiscard]] QWidget* page(int index) const;
    [[nodiscard]] int currentIndex() const { return current_; }

    void jumpToPage(int index);
    void animateToPage(int index,
                       std::chrono::milliseconds duration = std::chrono::milliseconds(300));
    void nextPage();
    void previousPage();
    // The position in pages (1.5 is halfway between the second and the third page).
    [[nodiscard]] qreal position() const { return position_; }
    [[nodiscard]] bool isAnimating() const {
        return animation_.state() == QAbstractAnimation::Running;
    }

signals:
    void currentIndexChanged(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setPosition(qreal position);
    void layoutPages();
    void setCurrent(int index);
    void beginDrag(const QPointF& global);
    bool moveDrag(const QPointF& global);
    void endDrag();

    QList<QPointer<QWidget>> pages_;
    int current_ = 0;
    qreal position_ = 0;
    QVariantAnimation animation_;
    bool pressed_ = false;
    bool dragging_ = false;
    qreal pressX_ = 0;
    qreal pressPosition_ = 0;
    qreal lastX_ = 0;
    qreal velocity_ = 0;
    QElapsedTimer lastMove_;
};

}  // namespace kv
