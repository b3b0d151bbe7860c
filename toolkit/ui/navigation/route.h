#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "toolkit/ui/navigation/route_result.h"
#include "toolkit/ui/navigation/route_settings.h"

namespace kv {

class Navigator;

// One entry of a navigator's stack; the widget that shows its content. A page route sits in
// the navigator and covers the routes below it; an overlay route (dialog, sheet) sits in the
// window's overlay stack and leaves them visible. Covered routes stay alive with their state.
//
// The navigator owns its routes. A removed route is hidden at once and deleted later; its
// result task completes after the route and its content have been deleted, so a coroutine of
// that content that resumes afterwards finds its QPointer null.
class Route : public QWidget {
    Q_OBJECT
public:
    explicit Route(RouteSettings settings = {});
    ~Route() override;

    [[nodiscard]] const RouteSettings& settings() const { return settings_; }
    // The navigator while the route is on its stack; null before the push and after removal.
    [[nodiscard]] Navigator* navigator() const;
    [[nodiscard]] bool isActive() const { return state_ == State::active; }
    [[nodiscard]] bool isRemoved() const { return state_ == State::removed; }
    [[nodiscard]] bool isCurrent() const;
    [[nodiscard]] bool isFirst() const;

    // A page covers what lies below it; an overlay does not.
    [[nodiscard]] virtual bool opaque() const = 0;

    // The content built for the route (the screen, the dialog body), once pushed.
    [[nodiscard]] QWidget* content() const { return content_; }

    // Consulted by Navigator::maybePop; without a hook the route may be popped.
    void setWillPop(std::function<QCoro::Task<bool>()> hook) { willPop_ = std::move(hook); }
    [[nodiscard]] QCoro::Task<bool> willPop();

    // The route that shows `widget` (its nearest route ancestor), or null.
    [[nodiscard]] static Route* of(const QWidget* widget);

signals:
    // The route is the top of its navigator again after the routes above it went away.
    void becameTop();
    // A route was pushed above this one.
    void covered();
    // The route left its navigator; its content is deleted soon.
    void removed();

protected:
    // Builds the content and puts this widget where it shows. Called once, on push.
    virtual void install(Navigator& navigator) = 0;
    // Shows or hides the route as the navigator's stack requires.
    virtual void setShown(bool shown) { setVisible(shown); }
    // Called when the route becomes the top route (pushed, or uncovered).
    virtual void focusContent();

    void setContent(QWidget* content) { content_ = content; }

private:
    friend class Navigator;
    enum class State { idle, active, removed };

    void attach(Navigator& navigator);
    void markRemoved(const QVariant& result);
    void rememberFocus();

    RouteSettings settings_;
    State state_ = State::idle;
    QPointer<Navigator> navigator_;
    QPointer<QWidget> content_;
    QPointer<QWidget> savedFocus_;
    std::function<QCoro::Task<bool>()> willPop_;
    QVariant result_;
    std::shared_ptr<detail::RouteCompletion> completion_;
};

}  // namespace kv
