/*
 * Wraps the button for remote focus and brings both ways of pressing it, a click and the wrapper's
 * tap, to press(). The loading flag is checked there, so it holds for either way.
 */
#include "app/widgets/auth/social_auth_widget.h"

#include <QVBoxLayout>

#include "app/widgets/auth/google_sign_in_button.h"
#include "app/widgets/tv_focus_wrapper.h"

SocialAuthWidget::SocialAuthWidget(std::function<void()> onPressed, bool isLoading, QWidget* parent)
    : QWidget(parent), onPressed_(std::move(onPressed)), isLoading_(isLoading) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto wrapper = std::make_unique<TVFocusWrapper>(
        _buildGoogleButton(),
        TVFocusWrapper::Options{.onTap = [this] { press(); }, .borderRadius = 14});
    // The raw pointer is kept for focusWrapper(); the layout then gives the wrapper to this
    // widget, which deletes it.
    wrapper_ = wrapper.get();
    layout->addWidget(wrapper.release());
    // Comes last because setLoading() uses button_, which _buildGoogleButton() sets.
    setLoading(isLoading);
}

std::unique_ptr<QWidget> SocialAuthWidget::_buildGoogleButton() {
    // The button paints its light or dark face from the current theme on every paint.
    auto button = _buildSocialButton();
    button_ = button.get();
    return button;
}

std::unique_ptr<GoogleSignInButton> SocialAuthWidget::_buildSocialButton() {
    auto button = std::make_unique<GoogleSignInButton>();
    connect(button.get(), &QAbstractButton::clicked, this, [this] { press(); });
    return button;
}

void SocialAuthWidget::setLoading(bool isLoading) {
    isLoading_ = isLoading;
    // This stops the pointer at the button; the remote's tap does not pass through it and is
    // stopped in press().
    button_->setAttribute(Qt::WA_TransparentForMouseEvents, isLoading);
}

void SocialAuthWidget::press() {
    if (isLoading_ || !onPressed_) return;
    onPressed_();
}
