#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "toolkit/ui/theme/color_role.h"
#include "toolkit/ui/theme/text_style.h"

class QLabel;
class QHBoxLayout;

namespace kv {
class IconView;
}

namespace kv {

struct TextFieldStyle {
    ColorRef fill{ColorRole::surface};
    ColorRef border{ColorRole::outline};
    ColorRef focusBorder{ColorRole::primary};
    ColorRef error{ColorRole::error};
    ColorRef icon{ColorRole::onSurfaceVariant};
    ColorRef label{ColorRole::onSurfaceVariant};
    qreal radius = 8;
    QMargins padding{16, 12, 16, 12};
    int iconSize = 20;
    int iconGap = 12;
    TextRole text = TextRole::bodyLarge;
    TextRole errorText = TextRole::bodySmall;
    TextRole labelText = TextRole::bodyMedium;
};

// What Return does in the field, besides emitting submitted().
enum class TextInputAction { none, next, done };

// Answers the message to show for `text`, or nullopt when the text is valid.
using TextValidator = std::function<std::optional<QString>(const QString& text)>;

// A themed single-line input: hint, optional label above, leading icon, trailing widget,
// obscured text, a read-only mode that keeps its caret (text then changes only from code,
// as an on-screen keyboard does) and a validator. The validator runs on every edit once the
// user has edited the field, and on validate(); text set from code does not count as an
// interaction.
class TextField : public QWidget {
    Q_OBJECT
public:
    explicit TextField(const TextFieldStyle& style = TextFieldStyle(), QWidget* parent = nullptr);

    [[nodiscard]] QString text() const { return edit_->text(); }
    void setText(const QString& text);
    [[nodiscard]] QLineEdit* lineEdit() const { return edit_; }

    void setHint(const QString& hint) { edit_->setPlaceholderText(hint); }
    void setLabel(const QString& label);
    // A Material icon name, or empty for none.
    void setLeadingIcon(const QString& iconName);
    // Takes ownership; null removes the current one.
    void setTrailingWidget(QWidget* widget);
    [[nodiscard]] QWidget* trailingWidget() const { return trailing_; }

    void setObscured(bool obscured);
    [[nodiscard]] bool isObscured() const { return edit_->echoMode() == QLineEdit::Password; }

    void setReadOnly(bool readOnly);
    [[nodiscard]] bool isReadOnly() const { return readOnly_; }

    void setTextInputAction(TextInputAction action) { action_ = action; }
    void setInputHints(Qt::InputMethodHints hints) { edit_->setInputMethodHints(hints); }

    void setValidator(TextValidator validator) { validator_ = std::move(validator); }
    // Runs the validator now and shows its message; answers whether the text is valid.
    bool validate();
    [[nodiscard]] QString errorText() const { return error_; }
    [[nodiscard]] bool hasInteracted() const { return interacted_; }
    // Clears the text, the message and the interaction.
    void reset();

signals:
    void textChanged(const QString& text);
    void textEdited(const QString& text);
    void submitted(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showError(const QString& message);
    void onReturn();
    [[nodiscard]] bool allowedWhileReadOnly(QEvent* event) const;

    TextFieldStyle style_;
    QLabel* label_;
    QWidget* box_;
    QHBoxLayout* boxLayout_;
    IconView* leading_;
    QLineEdit* edit_;
    QPointer<QWidget> trailing_;
    QLabel* errorLabel_;
    QString iconName_;
    QString error_;
    TextValidator validator_;
    TextInputAction action_ = TextInputAction::none;
    bool interacted_ = false;
    bool readOnly_ = false;
};

}  // namespace kv
