#pragma once

#include <QList>
#include <QVariantMap>
#include <QWidget>

namespace kv {
class PageView;
}
class OnboardingPageWidget;
class PageIndicatorWidget;
class QLabel;
class QPushButton;

// "/onboarding-welcome-screen": four pages to swipe or step through, then the sign-up
// screen, pushed above this one. It stores nothing: the sign-in screens mark onboarding as
// seen once the user has signed in.
class OnboardingWelcomeScreen : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingWelcomeScreen(QWidget* parent = nullptr);

    // Each page as a map with "title", "description", "imageUrl" and "semanticLabel".
    [[nodiscard]] static const QList<QVariantMap>& pages();

    [[nodiscard]] int currentPage() const { return currentPage_; }
    [[nodiscard]] kv::PageView* pageView() const { return pageView_; }
    [[nodiscard]] OnboardingPageWidget* page(int index) const;
    [[nodiscard]] QPushButton* skipButton() const { return skip_; }
    [[nodiscard]] PageIndicatorWidget* indicator() const { return indicator_; }
    // "<n> of <count>".
    [[nodiscard]] QString counterText() const;

    void _nextPage();
    // Also the last page's "Get Started".
    void _skipOnboarding();
    void _getStarted() { _skipOnboarding(); }
    void _onPageChanged(int page);

private:
    void focusPageAction();

    int currentPage_ = 0;
    kv::PageView* pageView_;
    QList<OnboardingPageWidget*> pageWidgets_;
    QPushButton* skip_;
    PageIndicatorWidget* indicator_;
    QLabel* counter_;
};
