#pragma once

#include <QWidget>
#include <functional>

class GoogleSignInButton;
class TVFocusWrapper;

// The Google sign-in button of the login and sign-up cards, full width. While loading it
// ignores presses, from the pointer and from the remote.
class SocialAuthWidget : public QWidget {
    Q_OBJECT
public:
    SocialAuthWidget(std::function<void()> onPressed, bool isLoading, QWidget* parent = nullptr);

    void setLoading(bool isLoading);
    [[nodiscard]] bool isLoading() const { return isLoading_; }
    [[nodiscard]] GoogleSignInButton* button() const { return button_; }
    [[nodiscard]] TVFocusWrapper* focusWrapper() const { return wrapper_; }

private:
    std::unique_ptr<QWidget> _buildGoogleButton();
    std::unique_ptr<GoogleSignInButton> _buildSocialButton();
    void press();

    std::function<void()> onPressed_;
    bool isLoading_;
    GoogleSignInButton* button_ = nullptr;
    TVFocusWrapper* wrapper_ = nullptr;
};
