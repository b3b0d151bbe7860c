/*
 * Shows who the user is: avatar, name, email, a role badge and, for premium users with a known
 * date, an expiry pill. The constructor builds the parts empty and then calls setValues(), which
 * is also the way to change them later, so both go through the same code. The badge is not stored
 * but worked out from the values and the current theme on each request, which is why a theme
 * change only has to ask for it again. Taps on the avatar go through the focus wrapper to the
 * callback.
 */
#include "app/screens/viewer/profile/profile_header_widget.h"

#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

#include "app/screens/viewer/profile/profile_card.h"
#include "app/screens/viewer/profile/profile_formats.h"
#include "app/screens/viewer/profile/profile_pill.h"
#include "app/utils/media_utils.h"
#include "app/widgets/auth/elided_text_label.h"
#include "app/widgets/avatar_image.h"
#include "app/widgets/tv_focus_wrapper.h"
#include "platform/log/log.h"
#include "toolkit/ui/theme/icons.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace {

const QColor kPremium(0xFFF39C12);
constexpr int kBadgeSize = 26;

// The round avatar: the asset cropped to cover the circle, the broken-image picture when the
// asset cannot be read, a person icon on a faint primary ground when there is none; a
// camera badge at its lower right.
class AvatarCircle : public QWidget {
public:
    explicit AvatarCircle(QWidget* parent = nullptr) : QWidget(parent) {
        connect(&kv::ThemeManager::instance(), &kv::ThemeManager::themeChanged, this,
                qOverload<>(&QWidget::update));
    }

    // The same path returns early, so repeated setValues() calls don't decode the picture again; a
    // file changed under the same path is therefore not reread. The path starts out empty, so
    // setting an empty one first keeps the null pixmap.
    void setAsset(const QString& assetPath) {
        if (assetPath == asset_) return;
        asset_ = assetPath;
        pixmap_ = AvatarImage::load(asset_);
        update();
    }
    [[nodiscard]] QString asset() const { return asset_; }
    // The focus wrapper places the circle and grows it while focused: no fixed size.
    QSize sizeHint() const override {
        return {ProfileHeaderWidget::kAvatarSize, ProfileHeaderWidget::kAvatarSize};
    }
    // Keeps layouts from squeezing the circle below its normal size, while leaving it free to
    // grow.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        const kv::Theme& theme = kv::currentTheme();
        // Takes the shorter side and centres the circle: in 100 × 80 the side is 80 and the left
        // edge 10. The picture thus follows whatever size the wrapper gives it.
        const qreal side = std::min(width(), height());
        const QRectF circle((width() - side) / 2.0, (height() - side) / 2.0, side, side);
        AvatarImage::paint(painter, circle, pixmap_,
                           kv::withOpacity(theme.color(kv::ColorRole::primary), 0.12),
                           theme.color(kv::ColorRole::primary), 20);
        // Sits in the lower right corner of the square around the circle. It stays 26 pixels wide
        // while the circle grows with focus.
        const QRectF badge(circle.right() - kBadgeSize, circle.bottom() - kBadgeSize, kBadgeSize,
                           kBadgeSize);
        painter.setPen(QPen(theme.color(kv::ColorRole::card), 2));
        painter.setBrush(theme.color(kv::ColorRole::primary));
        // Inset by half the pen of 2, so the outline in the card's colour stays within the 26
        // pixels and parts the badge from the picture.
        painter.drawEllipse(badge.adjusted(1, 1, -1, -1));
        // 6 pixels off each side leave a 14 pixel icon.
        kv::paintIcon(painter, badge.adjusted(6, 6, -6, -6), QStringLiteral("camera_alt"),
                      theme.color(kv::ColorRole::onPrimary));
    }

private:
    QString asset_;
    QPixmap pixmap_;
};

}  // namespace

// Premium replaces only the viewer badge: an admin with premium still shows "Admin". The theme is
// a parameter because the developer and viewer colours come from it; the others are fixed.
RoleProperties getRoleProperties(UserRole role, bool isPremium, const kv::Theme& theme) {
    if (role == UserRole::viewer && isPremium)
        return {QStringLiteral("Premium"), QStringLiteral("star"), kPremium};
    switch (role) {
        case UserRole::dev:
            return {QStringLiteral("Developer"), QStringLiteral("code"),
                    theme.color(kv::ColorRole::primary)};
        case UserRole::owner:
            return {QStringLiteral("Owner"), QStringLiteral("diamond"), profile::kGreen};
        case UserRole::admin:
            return {QStringLiteral("Admin"), QStringLiteral("security"), profile::kAccent};
        case UserRole::dj:
            return {QStringLiteral("DJ"), QStringLiteral("mic"), profile::kAccent};
        // Leaves the switch for the muted badge below, which also catches a value that matches no
        // case.
        case UserRole::viewer:
            break;
    }
    QColor muted = theme.color(kv::ColorRole::onSurfaceVariant);
    // Falls back to the normal text colour when the theme has no muted one.
    if (!muted.isValid()) muted = theme.color(kv::ColorRole::onSurface);
    return {QStringLiteral("Viewer"), QStringLiteral("person_outline"), muted};
}

ProfileHeaderWidget::ProfileHeaderWidget(Values values, std::function<void()> onAvatarTap,
                                         QWidget* parent)
    : QWidget(parent), onAvatarTap_(std::move(onAvatarTap)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new ProfileCard(this);
    outer->addWidget(card);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(20, 24, 20, 24);
    column->setSpacing(0);

    auto circle = std::make_unique<AvatarCircle>();
    circle->setAccessibleName(QStringLiteral("Change avatar"));
    circle->setCursor(Qt::PointingHandCursor);
    // The wrapper takes over the circle, which is reached from here on through avatar_->child().
    avatar_ = new TVFocusWrapper(std::move(circle),
                                 {.onTap =
                                      [this] {
                                          // Calling an empty std::function throws, so a header
                                          // made without a callback ignores the tap.
                                          if (onAvatarTap_) onAvatarTap_();
                                      },
                                  .focusedScale = 1.05,
                                  .borderRadius = 12},
                                 card);
    column->addWidget(avatar_, 0, Qt::AlignHCenter);
    column->addSpacing(14);

    name_ = new ElidedTextLabel(QString(),
                                {.role = kv::TextRole::titleLarge,
                                 .weight = 700,
                                 .maxLines = 1,
                                 .alignment = Qt::AlignHCenter},
                                card);
    column->addWidget(name_);
    column->addSpacing(4);
    email_ = new ElidedTextLabel(QString(),
                                 {.role = kv::TextRole::bodyMedium,
                                  .color = kv::ColorRole::onSurfaceVariant,
                                  .maxLines = 1,
                                  .alignment = Qt::AlignHCenter},
                                 card);
    column->addWidget(email_);
    column->addSpacing(12);
    badge_ = new ProfilePill(QString(), QString(), QColor(), ProfilePill::Look::tinted, card);
    column->addWidget(badge_, 0, Qt::AlignHCenter);
    expiry_ = new ProfilePill(QStringLiteral("calendar_today"), QString(), profile::kGreen,
                              ProfilePill::Look::filled, card);
    // This gap belongs to the column, not to the pill, so it remains when the expiry is hidden.
    column->addSpacing(8);
    column->addWidget(expiry_, 0, Qt::AlignHCenter);

    // The viewer badge's colour is a theme colour: a theme switch repaints it.
    connect(&kv::ThemeManager::instance(), &kv::ThemeManager::themeChanged, this, [this] {
        // The pill is given a plain colour value, so it has to be handed the new theme's colour;
        // the developer badge depends on this as well.
        const RoleProperties role = badge();
        badge_->set(role.icon, role.label, role.color);
    });
    // Comes last because setValues() writes to the avatar, the labels and both pills, which must
    // exist by then.
    setValues(std::move(values));
}

void ProfileHeaderWidget::setValues(Values values) {
    values_ = std::move(values);
    kv::log(QStringLiteral("Expires: ") + (values_.premiumExpiry
                                               ? values_.premiumExpiry->toString(Qt::ISODateWithMs)
                                               : QStringLiteral("null")));
    // The cast relies on the constructor having wrapped an AvatarCircle; putting in another widget
    // means changing this and avatarAsset(). Without a profile picture the path is empty, which
    // leads to the person icon.
    static_cast<AvatarCircle*>(avatar_->child())
        ->setAsset(values_.profileUrl ? MediaUtils::fullAvatarPath(*values_.profileUrl)
                                      : QString());
    name_->setText(values_.name);
    email_->setText(values_.email);
    const RoleProperties role = badge();
    badge_->set(role.icon, role.label, role.color);
    // Both are needed: a date without premium is not shown, nor is premium without a date.
    const bool showExpiry = values_.isPremium && values_.premiumExpiry.has_value();
    if (showExpiry)
        expiry_->set(QStringLiteral("calendar_today"),
                     QStringLiteral("Expires: ") + profile::dateText(*values_.premiumExpiry),
                     profile::kGreen);
    expiry_->setVisible(showExpiry);
}

QString ProfileHeaderWidget::shownName() const {
    return name_->text();
}

QString ProfileHeaderWidget::shownEmail() const {
    return email_->text();
}

RoleProperties ProfileHeaderWidget::badge() const {
    return getRoleProperties(values_.role, values_.isPremium, kv::currentTheme());
}

// isHidden() tells whether the pill itself was hidden, so the answer is right even before the
// window is shown, when isVisible() would still be false. The check matters because a hidden pill
// keeps its earlier text.
QString ProfileHeaderWidget::expiryText() const {
    return expiry_->isHidden() ? QString() : expiry_->text();
}

QString ProfileHeaderWidget::avatarAsset() const {
    return static_cast<AvatarCircle*>(avatar_->child())->asset();
}
