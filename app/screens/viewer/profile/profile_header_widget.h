#pragma once

// The top of the profile page: the round avatar with its camera badge (tap or select to
// change it), the name, the e-mail, the role badge and, for a premium account with an end
// date, the green expiry pill.

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/models/identity/identity_enums.h"

class ElidedTextLabel;
class ProfilePill;
class TVFocusWrapper;
namespace kv {
class Theme;
}

// What the role badge shows: its text, its Material icon and the colour of both.
struct RoleProperties {
    QString label;
    QString icon;
    QColor color;
};

// Only a viewer turns into "Premium"; every other role keeps its own badge when premium.
[[nodiscard]] RoleProperties getRoleProperties(UserRole role, bool isPremium,
                                               const kv::Theme& theme);

class ProfileHeaderWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAvatarSize = 80;

    struct Values {
        QString name;
        QString email;
        UserRole role = UserRole::viewer;
        std::optional<QString> profileUrl{};  // the avatar's file name
        bool isPremium = false;
        std::optional<QDateTime> premiumExpiry{};
    };

    ProfileHeaderWidget(Values values, std::function<void()> onAvatarTap,
                        QWidget* parent = nullptr);

    void setValues(Values values);
    [[nodiscard]] const Values& values() const { return values_; }

    [[nodiscard]] TVFocusWrapper* avatar() const { return avatar_; }
    [[nodiscard]] QString shownName() const;
    [[nodiscard]] QString shownEmail() const;
    // The badge as shown now (its colour follows the theme).
    [[nodiscard]] RoleProperties badge() const;
    // The expiry pill's text; empty while the pill is hidden.
    [[nodiscard]] QString expiryText() const;
    // The asset the avatar shows; empty for the person icon.
    [[nodiscard]] QString avatarAsset() const;

private:
    Values values_;
    std::function<void()> onAvatarTap_;
    TVFocusWrapper* avatar_;
    ElidedTextLabel* name_;
    ElidedTextLabel* email_;
    ProfilePill* badge_;
    ProfilePill* expiry_;
};
