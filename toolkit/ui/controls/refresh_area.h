#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <vector>

#include "toolkit/ui/controls/progress_ring.h"

namespace kv {

using RefreshAction = std::function<QCoro::Task<>()>;

struct RefreshAreaStyle {
    ProgressRingStyle ring;
    ColorRef puck{ColorRole::surface};
    ColorRef puckShadow = ColorRef::fixed(QColor(0, 0, 0, 50), QColor(0, 0, 0, 120));
    // How far a pull must go to refresh, in pixels of pull (a drag counts half its length).
    int triggerDistance = 64;
    int puckDiameter = 40;
    // The pause after which a series of wheel steps counts as a new pull.
    int wheelGestureGapMs = 350;
};

// Pull to refresh around a content widget: a drag down or wheel steps upwards while the
// content is at its top (a scroll area's top; any other widget always is), or F5. Each pull
// runs the actions once; the spinner shows until all of them have finished, and a pull while
// they run does nothing. An action that should not hold the spinner returns at once and
// detaches its work.
class RefreshArea : public QWidget {
    Q_OBJECT
public:
    explicit RefreshArea(const RefreshAreaStyle& style = RefreshAreaStyle(),
                         QWidget* parent = nullptr);

    // Takes ownership of `content`.
    void setContent(QWidget* content);
    [[nodiscard]] QWidget* content() const { return content_; }
    void addAction(RefreshAction action);

    // Runs the actions as a pull does; completes when they have. Does nothing while running.
    QCoro::Task<> refresh();
    [[nodiscard]] bool isRefreshing() const { return refreshing_; }
    [[nodiscard]] int pullDistance() const { return pull_; }

signals:
    void refreshStarted();
    void refreshFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    [[nodiscard]] bool atTop() const;
    void setPull(int pull);
    void trigger();
    void layoutIndicator();

    RefreshAreaStyle style_;
    QPointer<QWidget> content_;
    QPointer<QWidget> watched_;
    QWidget* indicator_;
    ProgressRing* ring_;
    std::vector<RefreshAction> actions_;
    bool refreshing_ = false;
    int pull_ = 0;
    // Drag state.
    bool pressed_ = false;
    bool dragging_ = false;
    int pressY_ = 0;
    // Wheel state: one refresh per series of steps.
    int wheelPull_ = 0;
    bool wheelFired_ = false;
    QTimer wheelGap_;
};

}  // namespace kv
