#pragma once

#include <QPixmap>
#include <QWidget>
#include <functional>

class QLabel;
class QToolButton;

// The home screen's fixed header: the logo tile and "Korvane" on the left; the theme button
// and the user's avatar (with a small pink dot) on the right. The theme button shows the
// light-mode icon while the dark theme is on and the dark-mode icon otherwise.
class HomeHeaderWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kAvatarLabel =
        "Profile photo of a young African person smiling at the camera";

    explicit HomeHeaderWidget(std::function<void()> onProfileTap, QWidget* parent = nullptr);

    // What the theme button does (the screen toggles the app's theme).
    void setOnThemeTap(std::function<void()> onThemeTap) { onThemeTap_ = std::move(onThemeTap); }
    // The user's stored profile image path; empty for no user or no image (a person icon).
    void setProfileImage(const QString& profileUrl);

    [[nodiscard]] QToolButton* themeButton() const { return themeButton_; }
    [[nodiscard]] QWidget* avatar() const { return avatar_; }
    [[nodiscard]] QString themeIconName() const;

private:
    void updateThemeIcon();

    std::function<void()> onProfileTap_;
    std::function<void()> onThemeTap_;
    QToolButton* themeButton_;
    QWidget* avatar_;
};
