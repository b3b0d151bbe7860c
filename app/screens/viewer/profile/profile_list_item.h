#pragma once

// One settings row of the profile page: what it shows and does (ProfileListItem) and its
// widget (ProfileListItemWidget). A navigation row runs its tap action; a toggle row acts
// only through its switch.

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
namespace kv {
class IconView;
class ToggleSwitch;
}  // namespace kv

enum class ProfileListItemType { navigation, toggle };

struct ProfileListItem {
    QString icon;  // a Material icon name
    QString title;
    std::optional<QString> subtitle{};
    ProfileListItemType type = ProfileListItemType::navigation;
    std::function<void()> onTap{};
    std::optional<bool> value{};  // absent counts as off
    std::function<void(bool)> onChanged{};
};

class ProfileListItemWidget : public QWidget {
    Q_OBJECT
public:
    ProfileListItemWidget(ProfileListItem item, bool showDivider, QWidget* parent = nullptr);

    // Shows `item` in place; a switch being toggled is not rebuilt under the user's hand.
    void setItem(ProfileListItem item);
    [[nodiscard]] const ProfileListItem& item() const { return item_; }
    [[nodiscard]] bool showsDivider() const { return showDivider_; }
    // The switch of a toggle row; null on a navigation row.
    [[nodiscard]] kv::ToggleSwitch* toggle() const { return switch_; }
    [[nodiscard]] QString shownSubtitle() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The chevron of a navigation row or the switch of a toggle row.
    void buildTrailing();

    ProfileListItem item_;
    bool showDivider_;
    kv::IconView* icon_;
    QLabel* title_;
    QLabel* subtitle_;
    QWidget* trailingHost_;
    kv::IconView* chevron_ = nullptr;
    kv::ToggleSwitch* switch_ = nullptr;
};
