#pragma once

#include <QPointer>
#include <QWidget>

namespace kv {

// The mounted guard for screen coroutines: take one before a co_await and test it after.
// It reads false once the widget is deleted or its route (or any route around it) has been
// removed, which happens before the deferred deletion. A covered page counts as mounted.
class Mounted {
public:
    explicit Mounted(QWidget* widget) : widget_(widget) {}
    [[nodiscard]] explicit operator bool() const { return isMounted(widget_); }
    [[nodiscard]] QWidget* widget() const { return widget_; }

    [[nodiscard]] static bool isMounted(const QWidget* widget);

private:
    QPointer<QWidget> widget_;
};

}  // namespace kv
