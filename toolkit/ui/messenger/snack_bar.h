#pragma once

#include <QColor>
#include <QMargins>
#include <QString>
#include <QWidget>
#include <chrono>
#include <functional>
#include <optional>

#include "toolkit/ui/theme/color_role.h"
#include "toolkit/ui/theme/text_style.h"

class QLabel;
class QPushButton;

namespace kv {

enum class SnackBarBehavior { fixed, floating };

enum class SnackBarClosedReason { action, hide, remove, timeout };

struct SnackBarAction {
    QString label;
    std::function<void()> onPressed;
};

// One message for the messenger. Colours, corners and icon are per call; what is not given
// comes from the messenger's SnackBarStyle.
struct SnackBar {
    QString message;
    // A Material icon name shown before the message ("check_circle").
    QString icon;
    std::optional<SnackBarAction> action;
    // Ignored while an action is set: such a bar stays until it is dismissed.
    std::chrono::milliseconds duration{4000};
    SnackBarBehavior behavior = SnackBarBehavior::fixed;
    std::optional<QColor> backgroundColor;
    std::optional<QColor> foregroundColor;
    // Floating bars get the style's radius unless given.
    std::optional<qreal> cornerRadius;
};

struct SnackBarStyle {
    ColorRef background{ColorRole::inverseSurface};
    ColorRef foreground{ColorRole::onInverseSurface};
    ColorRef action{ColorRole::secondary};
    TextRole text = TextRole::bodyMedium;
    qreal floatingRadius = 8;
    QMargins padding{16, 14, 8, 14};
    int floatingMargin = 16;
    int maxFloatingWidth = 640;
    int iconSize = 20;
};

// The widget of one shown snack bar. It never takes the focus, so a bar over a dialog does
// not pull focus out of the dialog.
class SnackBarWidget : public QWidget {
    Q_OBJECT
public:
    SnackBarWidget(const SnackBar& bar, const SnackBarStyle& style, QWidget* parent);

    [[nodiscard]] const SnackBar& bar() const { return bar_; }
    [[nodiscard]] QString message() const { return bar_.message; }
    [[nodiscard]] QPushButton* actionButton() const { return actionButton_; }
    [[nodiscard]] qreal cornerRadius() const;

signals:
    void actionPressed();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SnackBar bar_;
    SnackBarStyle style_;
    QLabel* text_ = nullptr;
    QPushButton* actionButton_ = nullptr;
};

}  // namespace kv
