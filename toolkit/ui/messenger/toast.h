#pragma once

#include <QColor>
#include <QString>
#include <optional>

namespace kv {

enum class ToastLength { short_, long_ };
enum class ToastGravity { bottom, center, top };

struct ToastRequest {
    QString message;
    ToastLength length = ToastLength::short_;
    ToastGravity gravity = ToastGravity::bottom;
    std::optional<QColor> backgroundColor;
    std::optional<QColor> textColor;
    std::optional<qreal> fontSize;
};

// The platform's toast channel. No desktop host registers one, so showToast throws
// MissingPluginException there, as the callers expect and catch.
class ToastPlugin {
public:
    static constexpr const char* kInterfaceName = "Toast";
    virtual ~ToastPlugin() = default;
    virtual void show(const ToastRequest& request) = 0;
    virtual void cancel() = 0;
};

// Throws MissingPluginException when no ToastPlugin is registered.
void showToast(const ToastRequest& request);
void cancelToast();

}  // namespace kv
