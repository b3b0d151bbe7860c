#pragma once

// Small pieces the payment panels share: a rounded box that paints its own fill and border
// in theme colours (so it follows theme switches), labels in the type scale or in the
// monospaced data style, a filled pill, button icons in theme colours and the screen's two
// snack bars.

#include <QLabel>
#include <QString>
#include <QWidget>
#include <optional>

#include "toolkit/ui/theme/color_role.h"
#include "toolkit/ui/theme/text_style.h"

class QAbstractButton;
namespace kv {
class Messenger;
}

class RoundedBox : public QWidget {
    Q_OBJECT
public:
    RoundedBox(kv::ColorRef fill, std::optional<kv::ColorRef> border, qreal radius,
               QWidget* parent = nullptr);

    void setBorder(std::optional<kv::ColorRef> border);
    void setFill(kv::ColorRef fill);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    kv::ColorRef fill_;
    std::optional<kv::ColorRef> border_;
    qreal radius_;
};

namespace PaymentParts {

using kv::ColorRef;

// The success green and the error red of the payment screen's messages and dialog.
inline constexpr QRgb kSuccessGreen = 0xFF4CAF50;
inline constexpr QRgb kErrorRed = 0xFFD32F2F;

// A label in `role`; `colour` through the theme's sheet when given.
QLabel* text(const QString& content, kv::TextRole role, QWidget* parent,
             std::optional<kv::ColorRole> colour = std::nullopt, bool bold = false);
// An amount, id or date in the monospaced data style, black in light and white in dark.
QLabel* data(const QString& content, int weight, qreal size, QWidget* parent);
// A filled rounded label ("M-PESA", the type chip); its colours follow theme switches.
QLabel* pill(const QString& content, kv::ColorRef fill, kv::ColorRef foreground, QWidget* parent,
             int fontSize = 11);
// A one-pixel line in the outline colour.
QWidget* divider(QWidget* parent);
// Gives `button` the icon `name` in `colour`, drawn again on every theme switch.
void setThemedIcon(QAbstractButton* button, const QString& name, kv::ColorRole colour, int size);

// The payment screen's messages: floating, white on red for errors or on green for successes,
// shown for 4 s, on the page of `context` (see kv::Messenger::showSnackBar). Nothing is shown
// without a messenger.
enum class BarKind { error, success };
void showSnackBar(kv::Messenger* messenger, const QString& message, BarKind kind,
                  const QWidget* context = nullptr);

}  // namespace PaymentParts
