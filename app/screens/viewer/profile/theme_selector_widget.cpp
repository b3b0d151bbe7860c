/*
 * Builds a card of three self-painted options and keeps one of them marked. A tap only reports its
 * mode through the callback; the mark moves when the owner answers with setCurrentThemeMode, which
 * passes the new state to the options. Each option holds one blend value from 0 to 1, moved by its
 * animation, and paintEvent derives border, colours and label weight from it. The arrays of modes,
 * looks and option wrappers share one index.
 */
#include "app/screens/viewer/profile/theme_selector_widget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "app/screens/viewer/profile/profile_card.h"
#include "app/widgets/tv_focus_wrapper.h"
#include "toolkit/ui/theme/icons.h"
#include "toolkit/ui/theme/style_sheet.h"

namespace {

// One option: an icon square over its label. The marked look (primary-tinted ground, a
// primary border of 2, the icon on a primary square, a bold primary label) blends in and
// out over 200 ms.
class ThemeOption : public QWidget {
public:
    ThemeOption(QString label, QString icon, QWidget* parent = nullptr)
        : QWidget(parent), label_(std::move(label)), icon_(std::move(icon)) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(label_);
        animation_.setDuration(200);
        animation_.setEasingCurve(QEasingCurve::InOutCubic);
        // The animation does no painting: each step stores the blend and asks for a repaint, and
        // paintEvent reads marked_.
        connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            marked_ = v.toReal();
            update();
        });
        // Colours are read from the theme at each paint, so a repaint is enough after a theme
        // change. update() is overloaded, and qOverload picks the form without arguments.
        connect(&kv::ThemeManager::instance(), &kv::ThemeManager::themeChanged, this,
                qOverload<>(&QWidget::update));
    }

    // The blend starts from where it stands, so a reversal halfway does not jump: from 0.4 back to
    // 0 the values run 0.4 to 0, over the full 200 ms. A hidden option takes its end state at
    // once.
    void setMarked(bool marked, bool animate) {
        const qreal target = marked ? 1.0 : 0.0;
        // Stopped first, or a running blend would overwrite the value set directly below.
        animation_.stop();
        if (!animate || !isVisible()) {
            marked_ = target;
            update();
            return;
        }
        animation_.setStartValue(marked_);
        animation_.setEndValue(target);
        animation_.start();
    }
    [[nodiscard]] bool isMarked() const { return marked_ > 0.5; }
    QSize sizeHint() const override { return {96, 92}; }
    QSize minimumSizeHint() const override { return {64, 92}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const kv::Theme& theme = kv::currentTheme();
        const QColor primary = theme.color(kv::ColorRole::primary);
        // Linear per channel, alpha included: from an opaque surface to primary at 0.12, the
        // ground at t = 0.5 has alpha 0.56.
        const auto mix = [this](const QColor& off, const QColor& on) {
            const qreal t = marked_;
            return QColor::fromRgbF(off.redF() + (on.redF() - off.redF()) * t,
                                    off.greenF() + (on.greenF() - off.greenF()) * t,
                                    off.blueF() + (on.blueF() - off.blueF()) * t,
                                    off.alphaF() + (on.alphaF() - off.alphaF()) * t);
        };
        const QColor surface = theme.color(kv::ColorRole::surface);
        const QColor faint = kv::withOpacity(theme.color(kv::ColorRole::outline), 0.3);
        // The pen grows from 1 to 2 px. It is centred on the outline, so the box is inset by half
        // of it to keep the stroke inside the widget.
        const qreal border = 1 + marked_;
        const QRectF box =
            QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
        painter.setPen(QPen(mix(faint, primary), border));
        painter.setBrush(mix(surface, kv::withOpacity(primary, 0.12)));
        painter.drawRoundedRect(box, 12, 12);

        // The fixed heights add up within the 92 px of the size hint: the square spans 14 to 54,
        // the label 60 to 82.
        const QRectF square(width() / 2.0 - 20, 14, 40, 40);
        painter.setPen(Qt::NoPen);
        painter.setBrush(
            mix(kv::withOpacity(theme.color(kv::ColorRole::onSurface), 0.08), primary));
        painter.drawRoundedRect(square, 10, 10);
        kv::paintIcon(painter, square.adjusted(9, 9, -9, -9), icon_,
                      mix(theme.color(kv::ColorRole::onSurfaceVariant),
                          theme.color(kv::ColorRole::onPrimary)));

        kv::TextStyle style = theme.textStyle(kv::TextRole::labelLarge);
        // The weight is not blended; it switches at the same half point that isMarked uses.
        style.weight = marked_ > 0.5 ? 700 : 400;
        painter.setFont(style.font());
        painter.setPen(mix(kv::withOpacity(theme.color(kv::ColorRole::onSurface), 0.7), primary));
        painter.drawText(QRectF(4, square.bottom() + 6, width() - 8, 22), Qt::AlignCenter, label_);
    }

private:
    QString label_;
    QString icon_;
    qreal marked_ = 0;
    QVariantAnimation animation_;
};

// The cast is unchecked and holds because the constructor gives each wrapper a ThemeOption.
ThemeOption* optionWidget(TVFocusWrapper* wrapper) {
    return static_cast<ThemeOption*>(wrapper->child());
}

}  // namespace

ThemeSelectorWidget::ThemeSelectorWidget(kv::ThemeMode currentThemeMode,
                                         std::function<void(kv::ThemeMode)> onThemeChanged,
                                         QWidget* parent)
    : QWidget(parent), current_(currentThemeMode), onThemeChanged_(std::move(onThemeChanged)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new ProfileCard(this);
    outer->addWidget(card);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    auto* title = new QLabel(QStringLiteral("Theme Selection"), card);
    kv::applyTextStyle(title, kv::TextRole::titleMedium);
    QFont bold = title->font();
    bold.setWeight(QFont::DemiBold);
    title->setFont(bold);
    column->addWidget(title);

    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    // In the order of kModes: looks[i] names and pictures kModes[i], so a change to one needs the
    // same change in the other.
    const std::array<std::pair<const char*, const char*>, 3> looks{
        {{"Light", "light_mode"}, {"Dark", "dark_mode"}, {"System", "brightness_auto"}}};
    for (size_t i = 0; i < kModes.size(); ++i) {
        const kv::ThemeMode mode = kModes[i];
        auto option = std::make_unique<ThemeOption>(QString::fromLatin1(looks[i].first),
                                                    QString::fromLatin1(looks[i].second));
        option->setMarked(mode == current_, false);
        options_[i] = new TVFocusWrapper(std::move(option),
                                         {.onTap =
                                              [this, mode] {
                                                  if (onThemeChanged_) onThemeChanged_(mode);
                                              },
                                          .focusedScale = 1.05,
                                          .borderRadius = 12},
                                         card);
        options_[i]->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        row->addWidget(options_[i], 1);
    }
    column->addLayout(row);
}

// All options are told, not just the two that change; one already at 0 blends from 0 to 0 and
// looks the same.
void ThemeSelectorWidget::setCurrentThemeMode(kv::ThemeMode mode) {
    if (mode == current_) return;
    current_ = mode;
    for (size_t i = 0; i < kModes.size(); ++i)
        optionWidget(options_[i])->setMarked(kModes[i] == current_, true);
}

TVFocusWrapper* ThemeSelectorWidget::option(kv::ThemeMode mode) const {
    for (size_t i = 0; i < kModes.size(); ++i)
        if (kModes[i] == mode) return options_[i];
    // A mode outside kModes has no option, and isMarked reports it as not marked.
    return nullptr;
}

// Follows the painted blend, not current_: right after an animated change the old option still
// counts as marked, until its blend has fallen to 0.5, halfway through the 200 ms.
bool ThemeSelectorWidget::isMarked(kv::ThemeMode mode) const {
    TVFocusWrapper* wrapper = option(mode);
    return wrapper && optionWidget(wrapper)->isMarked();
}
