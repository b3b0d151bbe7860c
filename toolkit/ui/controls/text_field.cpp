/*
 * Builds a themed input from a frameless QLineEdit between an optional label and an error line,
 * and paints the box around it itself. User edits run the validator, whose message goes through
 * showError() to the error line and the border colour. An event filter on the line edit repaints
 * the border on focus changes and, in read-only mode, drops the events that could change the text.
 */
#include "toolkit/ui/controls/text_field.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "toolkit/ui/controls/icon_view.h"
#include "toolkit/ui/theme/style_sheet.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace kv {

TextField::TextField(const TextFieldStyle& style, QWidget* parent)
    : QWidget(parent), style_(style) {
    const Theme& theme = currentTheme();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    label_ = new QLabel(this);
    label_->setTextFormat(Qt::PlainText);
    applyTextStyle(label_, style_.labelText);
    label_->hide();
    layout->addWidget(label_);

    box_ = new QWidget(this);
    box_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    boxLayout_ = new QHBoxLayout(box_);
    boxLayout_->setContentsMargins(style_.padding);
    boxLayout_->setSpacing(style_.iconGap);
    leading_ = new IconView(QString(), style_.icon, style_.iconSize, box_);
    leading_->hide();
    boxLayout_->addWidget(leading_, 0, Qt::AlignVCenter);
    edit_ = new QLineEdit(box_);
    edit_->setObjectName(QStringLiteral("kvTextFieldInput"));
    edit_->setFrame(false);
    edit_->setFont(theme.textStyle(style_.text).font());
    edit_->installEventFilter(this);
    boxLayout_->addWidget(edit_, 1);
    // Focus given to the field goes to the inner edit, where the keys are handled.
    setFocusProxy(edit_);
    layout->addWidget(box_);

    errorLabel_ = new QLabel(this);
    errorLabel_->setTextFormat(Qt::PlainText);
    errorLabel_->setWordWrap(true);
    applyTextStyle(errorLabel_, style_.errorText);
    setTextColorRole(errorLabel_, ColorRole::error);
    errorLabel_->setContentsMargins(style_.padding.left(), 0, 0, 0);
    errorLabel_->hide();
    layout->addWidget(errorLabel_);

    connect(edit_, &QLineEdit::textChanged, this, &TextField::textChanged);
    connect(edit_, &QLineEdit::textEdited, this, [this](const QString& text) {
        // textEdited comes from user input and not from setText(), so code does not set the flag.
        // Validation runs before the signal goes out, so listeners already see the new
        // errorText().
        interacted_ = true;
        if (validator_) validate();
        emit textEdited(text);
    });
    connect(edit_, &QLineEdit::returnPressed, this, &TextField::onReturn);
}

// Runs no validator: a message already shown stays until the next edit, validate() or reset().
void TextField::setText(const QString& text) {
    edit_->setText(text);
}

void TextField::setLabel(const QString& label) {
    label_->setText(label);
    label_->setVisible(!label.isEmpty());
}

void TextField::setLeadingIcon(const QString& iconName) {
    iconName_ = iconName;
    leading_->setIcon(iconName);
    leading_->setVisible(!iconName.isEmpty());
}

void TextField::setTrailingWidget(QWidget* widget) {
    if (trailing_) delete trailing_.data();
    trailing_ = widget;
    if (widget) {
        widget->setParent(box_);
        boxLayout_->addWidget(widget, 0, Qt::AlignVCenter);
        // setParent() hides a widget, so it must be shown again.
        widget->show();
    }
}

void TextField::setObscured(bool obscured) {
    edit_->setEchoMode(obscured ? QLineEdit::Password : QLineEdit::Normal);
}

void TextField::setReadOnly(bool readOnly) {
    // QLineEdit's own read-only mode hides the caret; edits are blocked here instead.
    readOnly_ = readOnly;
    // The menu, drops and input methods can change text without a key press, so they are switched
    // off here; keys are sorted out in allowedWhileReadOnly(). setText() keeps working.
    edit_->setContextMenuPolicy(readOnly ? Qt::NoContextMenu : Qt::DefaultContextMenu);
    edit_->setAcceptDrops(!readOnly);
    edit_->setAttribute(Qt::WA_InputMethodEnabled, !readOnly);
}

// The result depends on whether a message is present, not on its text: an empty message makes the
// field invalid but shows no error line and no error border.
bool TextField::validate() {
    if (!validator_) {
        showError(QString());
        return true;
    }
    const std::optional<QString> message = validator_(edit_->text());
    showError(message.value_or(QString()));
    return !message.has_value();
}

// clear() emits textChanged but not textEdited, so the validator does not run and the emptied
// field shows no message.
void TextField::reset() {
    edit_->clear();
    interacted_ = false;
    showError(QString());
}

void TextField::showError(const QString& message) {
    error_ = message;
    errorLabel_->setText(message);
    errorLabel_->setVisible(!message.isEmpty());
    // The border is painted by this widget and depends on error_, so it needs its own repaint.
    update();
}

void TextField::onReturn() {
    // Emitted before focus moves. A handler may shift the focus itself, and the hasFocus() checks
    // below then leave its choice alone.
    emit submitted(edit_->text());
    if (action_ == TextInputAction::next) {
        if (edit_->hasFocus()) focusNextChild();
    } else if (action_ == TextInputAction::done) {
        if (edit_->hasFocus()) edit_->clearFocus();
    }
}

void TextField::paintEvent(QPaintEvent*) {
    const Theme& theme = currentTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool focused = edit_->hasFocus();
    const bool failing = !error_.isEmpty();
    const qreal width = focused ? 2.0 : 1.0;
    // An error outranks focus for the colour, while the width follows focus alone: a focused field
    // with an error gets a 2 px border in the error colour.
    QColor border = failing   ? style_.error.resolve(theme)
                    : focused ? style_.focusBorder.resolve(theme)
                              : style_.border.resolve(theme);
    // The pen straddles the path, so the box shrinks by half its width (1 px for a 2 px border);
    // otherwise the outer half would be cut off at the widget's sides.
    const QRectF box =
        QRectF(box_->geometry()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
    QPainterPath path;
    path.addRoundedRect(box, style_.radius, style_.radius);
    painter.fillPath(path, style_.fill.resolve(theme));
    painter.setPen(QPen(border, width));
    painter.drawPath(path);
}

// Keys pass only if listed, so a key not thought of here is blocked. Ctrl+C passes through
// matches(), whereas Ctrl+V arrives as Key_V, is not in the list and is refused. For other event
// types it is the reverse: what is not named passes, which keeps the caret, focus and mouse
// selection working.
bool TextField::allowedWhileReadOnly(QEvent* event) const {
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::SelectAll)) {
                return true;
            }
            switch (key->key()) {
                case Qt::Key_Left:
                case Qt::Key_Right:
                case Qt::Key_Home:
                case Qt::Key_End:
                case Qt::Key_Tab:
                case Qt::Key_Backtab:
                case Qt::Key_Return:
                case Qt::Key_Enter:
                case Qt::Key_Escape:
                case Qt::Key_Up:
                case Qt::Key_Down:
                case Qt::Key_Shift:
                case Qt::Key_Control:
                    return true;
                default:
                    return false;
            }
        }
        // Both can insert text without a key press, so they are refused here as well as switched
        // off in setReadOnly().
        case QEvent::InputMethod:
        case QEvent::Drop:
            return false;
        case QEvent::MouseButtonRelease:
            // Middle-click pastes the selection on X11.
            return static_cast<QMouseEvent*>(event)->button() != Qt::MiddleButton;
        default:
            return true;
    }
}

bool TextField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_) {
        // Focus changes reach the line edit, but the border that shows them belongs to this
        // widget.
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) update();
        // A blocked event is accepted as well as filtered, so that a refused key does not travel
        // on to the parent widgets.
        if (readOnly_ && !allowedWhileReadOnly(event)) {
            // Return still submits; the rest of the editing keys do nothing.
            event->accept();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace kv
