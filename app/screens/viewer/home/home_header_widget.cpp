/*
 * Lays out the home header and paints its two custom parts, the logo tile and the avatar button.
 * Taps on the avatar and the theme button are passed to callbacks supplied by the owner, so the
 * header itself neither navigates nor switches themes. It does listen for theme changes, to redraw
 * the theme button's icon, and it turns the stored profile path into the image the avatar shows.
 */
#include "app/screens/viewer/home/home_header_widget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

#include "app/utils/media_utils.h"
#include "app/widgets/avatar_image.h"
#include "toolkit/ui/theme/icons.h"
#include "toolkit/ui/theme/style_sheet.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace {

constexpr int kAvatarSize = 40;
const QColor kDot(0xFFE91E63);

// The round avatar: the profile image, the error image when it cannot be read, a person
// icon when there is none; a pink dot at its top-right corner.
class AvatarButton : public QWidget {
public:
    explicit AvatarButton(std::function<void()> onTap, QWidget* parent)
        : QWidget(parent), onTap_(std::move(onTap)) {
        // Four pixels more than the circle leave a margin of 2 on each side, because the 2 pixel
        // ring is centred on the circle's edge and reaches 1 pixel outside it.
        setFixedSize(kAvatarSize + 4, kAvatarSize + 4);
        setObjectName(QStringLiteral("profileAvatar"));
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(QString::fromLatin1(HomeHeaderWidget::kAvatarLabel));
    }

    void setSource(const QString& assetPath) {
        // Loaded here once and kept, so that a repaint does not read the image again.
        pixmap_ = AvatarImage::load(assetPath);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        const kv::Theme& theme = kv::currentTheme();
        const QRectF circle(2, 2, kAvatarSize, kAvatarSize);
        AvatarImage::paint(painter, circle, pixmap_, theme.color(kv::ColorRole::primaryContainer),
                           theme.color(kv::ColorRole::onPrimaryContainer), 8);
        painter.setPen(QPen(theme.color(kv::ColorRole::primary), 2));
        painter.drawEllipse(circle);
        // The outline in the surface colour sets the dot apart from the ring beneath it, so the
        // dot has to be drawn last.
        painter.setPen(QPen(theme.color(kv::ColorRole::surface), 1.5));
        painter.setBrush(kDot);
        // In the 44 wide widget the dot spans 32 to 42 across and 1 to 11 down.
        painter.drawEllipse(QRectF(width() - 12, 1, 10, 10));
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // A tap counts on release and only inside the widget, so dragging off the avatar before
        // letting go cancels it.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
            onTap_) {
            onTap_();
        }
    }

private:
    std::function<void()> onTap_;
    QPixmap pixmap_;
};

// The square logo tile with the film icon.
class LogoTile : public QWidget {
public:
    explicit LogoTile(QWidget* parent) : QWidget(parent) { setFixedSize(40, 40); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const kv::Theme& theme = kv::currentTheme();
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme.color(kv::ColorRole::primary));
        painter.drawRoundedRect(QRectF(rect()), 10, 10);
        // The inset of 8 leaves a 24 pixel icon in the 40 pixel tile.
        kv::paintIcon(painter, QRectF(rect()).adjusted(8, 8, -8, -8), QStringLiteral("movie"),
                      theme.color(kv::ColorRole::onPrimary));
    }
};

}  // namespace

HomeHeaderWidget::HomeHeaderWidget(std::function<void()> onProfileTap, QWidget* parent)
    : QWidget(parent),
      onProfileTap_(std::move(onProfileTap)),
      themeButton_(new QToolButton(this)),
      avatar_(new AvatarButton(
          [this] {
              if (onProfileTap_) onProfileTap_();
          },
          this)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(12);
    layout->addWidget(new LogoTile(this));
    auto* name = new QLabel(QStringLiteral("Korvane"), this);
    kv::applyTextStyle(name, kv::TextRole::titleLarge);
    QFont font = name->font();
    font.setWeight(QFont::Bold);
    name->setFont(font);
    layout->addWidget(name);
    layout->addStretch(1);

    themeButton_->setAutoRaise(true);
    themeButton_->setIconSize(QSize(24, 24));
    themeButton_->setFixedSize(40, 40);
    themeButton_->setCursor(Qt::PointingHandCursor);
    themeButton_->setAccessibleName(QStringLiteral("Switch theme"));
    // The callback is looked up at the click, so it may be set after construction; until then the
    // button does nothing.
    connect(themeButton_, &QToolButton::clicked, this, [this] {
        if (onThemeTap_) onThemeTap_();
    });
    layout->addWidget(themeButton_);
    layout->addWidget(avatar_);
    // With this widget as the receiver, the connection to the long-lived theme manager ends when
    // the header is destroyed.
    connect(&kv::ThemeManager::instance(), &kv::ThemeManager::themeChanged, this,
            &HomeHeaderWidget::updateThemeIcon);
    // The signal reports changes only, so the first icon is set by hand.
    updateThemeIcon();
}

void HomeHeaderWidget::setProfileImage(const QString& profileUrl) {
    // The cast holds because the constructor puts an AvatarButton in avatar_. The member is a
    // plain QWidget, since that class is local to this source file. An empty path is passed on as
    // it is, without being expanded to a full one.
    static_cast<AvatarButton*>(avatar_)->setSource(
        profileUrl.isEmpty() ? QString() : MediaUtils::fullAvatarPath(profileUrl));
}

QString HomeHeaderWidget::themeIconName() const {
    return kv::currentTheme().isDark() ? QStringLiteral("light_mode") : QStringLiteral("dark_mode");
}

void HomeHeaderWidget::updateThemeIcon() {
    const kv::Theme& theme = kv::currentTheme();
    // The icon is made in a theme colour, so a theme change needs a new icon even where its name
    // would stay the same.
    themeButton_->setIcon(kv::makeIcon(themeIconName(), theme.color(kv::ColorRole::onSurface), 24));
}
