/*
 * Builds the pieces that authentication cards are put together from, such as headings, dividers,
 * link rows and the password eye. The builders hand over a unique_ptr to a widget that has no
 * parent yet; the parts inside belong to their Qt parent, and a caller releases the pointer once a
 * layout or parent takes the widget. A piece that the remote must reach goes through wrap(), which
 * linkRow() already does for its link.
 */
#include "app/widgets/auth/auth_card_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/widgets/auth/elided_text_label.h"
#include "app/widgets/auth/wrapping_row.h"
#include "app/widgets/tv_focus_wrapper.h"
#include "toolkit/ui/theme/icons.h"
#include "toolkit/ui/theme/style_sheet.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace AuthCardParts {

namespace {

// A hairline in the theme's divider colour.
class Rule : public QWidget {
public:
    // One pixel high and free to grow sideways, so the rule fills whatever width its layout gives
    // it.
    explicit Rule(QWidget* parent) : QWidget(parent) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // The colour is looked up on each paint, so a repaint after a theme change shows the new
        // one.
        QPainter(this).fillRect(rect(), kv::currentTheme().color(kv::ColorRole::divider));
    }
};

}  // namespace

std::unique_ptr<QWidget> heading(const QString& title, const QString& subtitle,
                                 const Sizes& sizes) {
    auto box = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(box.get());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* titleLabel = new ElidedTextLabel(title,
                                           {.role = kv::TextRole::headlineSmall,
                                            .weight = 700,
                                            .size = sizes.titleSize(),
                                            .maxLines = 1},
                                           box.get());
    titleLabel->setObjectName(QStringLiteral("authTitle"));
    auto* subtitleLabel =
        new ElidedTextLabel(subtitle,
                            {.role = kv::TextRole::bodyMedium,
                             .size = sizes.large ? 16.0 : 14.0,
                             .color = kv::ColorRef(kv::ColorRole::onSurfaceVariant),
                             .maxLines = sizes.subtitleLines()},
                            box.get());
    subtitleLabel->setObjectName(QStringLiteral("authSubtitle"));
    column->addWidget(titleLabel);
    column->addWidget(subtitleLabel);
    return box;
}

std::unique_ptr<QWidget> orDivider() {
    auto row = std::make_unique<QWidget>();
    auto* layout = new QHBoxLayout(row.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto rule = [&] { return new Rule(row.get()); };
    // Both rules have the same stretch and the word has none, so the word keeps its natural width
    // in the middle.
    layout->addWidget(rule(), 1);
    auto* word = new QLabel(QStringLiteral("OR"), row.get());
    kv::applyTextStyle(word, kv::TextRole::labelMedium);
    kv::setTextColorRole(word, kv::ColorRole::onSurfaceVariant);
    layout->addWidget(word);
    layout->addWidget(rule(), 1);
    return row;
}

std::unique_ptr<QWidget> linkRow(const QString& prompt, const QString& link,
                                 std::function<void()> onTap) {
    auto* text = new QLabel(prompt);
    kv::applyTextStyle(text, kv::TextRole::bodyMedium);
    auto button = std::make_unique<QPushButton>(link);
    button->setObjectName(QStringLiteral("authLink"));
    kv::setButtonVariant(button.get(), kv::ButtonVariant::text);
    // The same action is given to the button's click and to the wrapper's activation, so mouse and
    // remote have the same effect. Both take copies of onTap. The label serves as the connection's
    // context, so the link stops reacting once the label is destroyed. Connecting has to come
    // before the button is moved into wrap().
    QObject::connect(button.get(), &QPushButton::clicked, text, onTap);
    return std::make_unique<WrappingRow>(text, wrap(std::move(button), onTap).release(), true, 0);
}

void setEyeIcon(QToolButton* eye, bool hidden) {
    // The colour is looked up once per call, so a theme change reaches the eye only when this runs
    // again.
    const QColor color = kv::currentTheme().color(kv::ColorRole::onSurfaceVariant);
    eye->setIcon(kv::makeIcon(
        hidden ? QStringLiteral("visibility") : QStringLiteral("visibility_off"), color, 20));
    // Keeps the icon's name readable on the button; it has to change together with the icon.
    eye->setProperty("iconName",
                     hidden ? QStringLiteral("visibility") : QStringLiteral("visibility_off"));
    // The flag describes the present state and the tooltip the next action: a hidden password
    // offers "Show password".
    eye->setToolTip(hidden ? QStringLiteral("Show password") : QStringLiteral("Hide password"));
}

std::unique_ptr<QToolButton> eyeButton(bool hidden) {
    auto eye = std::make_unique<QToolButton>();
    eye->setObjectName(QStringLiteral("passwordEye"));
    eye->setAutoRaise(true);
    eye->setCursor(Qt::PointingHandCursor);
    // Without this a click on the eye could take the focus away from the password input.
    eye->setFocusPolicy(Qt::NoFocus);
    eye->setIconSize(QSize(20, 20));
    setEyeIcon(eye.get(), hidden);
    return eye;
}

std::unique_ptr<QWidget> fixedHeight(std::unique_ptr<QWidget> child, int height) {
    auto box = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(box.get());
    layout->setContentsMargins(0, 0, 0, 0);
    // Child and box get the same height and the margins are 0, so the child fills the box exactly.
    child->setFixedHeight(height);
    child->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The layout is already installed on the box, so adding the child makes the box its owner;
    // that is why the pointer is released.
    layout->addWidget(child.release());
    box->setFixedHeight(height);
    return box;
}

std::unique_ptr<TVFocusWrapper> wrap(std::unique_ptr<QWidget> child, std::function<void()> onTap,
                                     qreal radius) {
    // Child and callback are both moved into the wrapper, so a caller that needs the callback
    // again passes a copy, as linkRow() does.
    return std::make_unique<TVFocusWrapper>(
        std::move(child),
        TVFocusWrapper::Options{.onTap = std::move(onTap), .borderRadius = radius});
}

}  // namespace AuthCardParts
