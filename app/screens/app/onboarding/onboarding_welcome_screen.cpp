/*
 * Lays out the onboarding pages between a "Skip" button above and the indicator and counter below,
 * and keeps these in step with the page view. After construction currentPage_ changes only in
 * _onPageChanged, on the view's signal, so a swipe and the "Next" button take the same path:
 * _nextPage asks the view to animate, and the signal then updates the index, the focus, the bars
 * and the text. "Skip" and the last page's button both push the sign-up route.
 */
#include "app/screens/app/onboarding/onboarding_welcome_screen.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/screens/app/onboarding/onboarding_page_widget.h"
#include "app/screens/app/onboarding/page_indicator_widget.h"
#include "app/widgets/tv_focus_wrapper.h"
#include "platform/async/async.h"
#include "toolkit/ui/controls/page_view.h"
#include "toolkit/ui/navigation/navigator.h"
#include "toolkit/ui/navigation/post_frame.h"
#include "toolkit/ui/theme/style_sheet.h"

namespace {

// The keys must match those the constructor reads: QVariantMap::value gives an invalid variant for
// an unknown key, which would show up as an empty text and not as an error.
QVariantMap pageMap(const char* title, const char* description, const char* image,
                    const char* label) {
    return {{QStringLiteral("title"), QString::fromUtf8(title)},
            {QStringLiteral("description"), QString::fromUtf8(description)},
            {QStringLiteral("imageUrl"), QString::fromUtf8(image)},
            {QStringLiteral("semanticLabel"), QString::fromUtf8(label)}};
}

}  // namespace

// Built on the first call and shared by the later ones, so the reference stays valid. Its size
// decides which page is the last, where _nextPage stops and the total in the counter, so adding an
// entry moves "Get Started" to the new end.
const QList<QVariantMap>& OnboardingWelcomeScreen::pages() {
    static const QList<QVariantMap> list = {
        pageMap("Discover Korvane",
                "Explore the largest collection of Kenyan DJ movies, series, and exclusive "
                "content curated for entertainment lovers.",
                "assets/images/Illustration_7.webp",
                "DJ mixing music at turntables with colorful stage lights and crowd in "
                "background at entertainment venue"),
        pageMap("Download & Watch Offline",
                "Save your favorite content for offline viewing. Perfect for areas with limited "
                "internet connectivity and data-saving needs.",
                "assets/images/Illustration_12.webp",
                "Person holding smartphone showing download progress with WiFi symbols and "
                "cloud storage icons on screen"),
        pageMap("Secure M-Pesa Payments",
                "Pay safely using M-Pesa integration. Trusted by millions of Kenyans for secure "
                "and convenient mobile transactions.",
                "assets/images/Illustration_11.webp",
                "African woman using mobile phone for digital payment with M-Pesa interface "
                "visible on smartphone screen"),
        pageMap("Personalized Experience",
                "Get recommendations based on your viewing history. Create watchlist and "
                "continue watching across all your devices.",
                "assets/images/Illustration_13.webp",
                "Multiple device screens showing personalized movie recommendations and "
                "watchlist interface with user profile"),
    };
    return list;
}

OnboardingWelcomeScreen::OnboardingWelcomeScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("onboardingWelcomeScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(8);

    auto* top = new QHBoxLayout();
    top->setContentsMargins(16, 8, 8, 0);
    top->addStretch(1);
    auto skip = std::make_unique<QPushButton>(QStringLiteral("Skip"));
    kv::setButtonVariant(skip.get(), kv::ButtonVariant::text);
    skip_ = skip.get();
    connect(skip_, &QPushButton::clicked, this, [this] { _skipOnboarding(); });
    top->addWidget(new TVFocusWrapper(
        std::move(skip),
        TVFocusWrapper::Options{.onTap = [this] { _skipOnboarding(); }, .borderRadius = 20}, this));
    column->addLayout(top);

    pageView_ = new kv::PageView(this);
    const QList<QVariantMap>& list = pages();
    for (int i = 0; i < list.size(); ++i) {
        const QVariantMap& map = list[i];
        // With four entries only i == 3 is the last page: pages 0 to 2 act through _nextPage, page
        // 3 through _getStarted.
        auto* page = new OnboardingPageWidget(OnboardingPageWidget::Fields{
            .title = map.value(QStringLiteral("title")).toString(),
            .description = map.value(QStringLiteral("description")).toString(),
            .imageUrl = map.value(QStringLiteral("imageUrl")).toString(),
            .semanticLabel = map.value(QStringLiteral("semanticLabel")).toString(),
            .isLastPage = i == list.size() - 1,
            .onGetStarted = [this] { _getStarted(); },
            .onNext = [this] { _nextPage(); }});
        // Kept in the order in which the view receives the pages, so an index reported by the view
        // also finds its widget through page().
        pageWidgets_.append(page);
        pageView_->addPage(page);
    }
    // Connected after the pages are added: _onPageChanged uses indicator_ and counter_, which are
    // created only below, so it must not run for an index change reported while the view is being
    // filled.
    connect(pageView_, &kv::PageView::currentIndexChanged, this,
            &OnboardingWelcomeScreen::_onPageChanged);
    column->addWidget(pageView_, 1);

    indicator_ = new PageIndicatorWidget(currentPage_, int(list.size()), this);
    column->addWidget(indicator_, 0, Qt::AlignHCenter);
    counter_ = new QLabel(counterText(), this);
    counter_->setObjectName(QStringLiteral("onboardingCounter"));
    counter_->setAlignment(Qt::AlignCenter);
    kv::applyTextStyle(counter_, kv::TextRole::bodySmall);
    column->addWidget(counter_);
    // The keyboard starts on the page's own button, not on "Skip".
    kv::addPostFrameCallback(this, [this] { focusPageAction(); });
}

// The focus goes to the widget around the button, not to the button itself. Without a page at the
// current index nothing happens.
void OnboardingWelcomeScreen::focusPageAction() {
    OnboardingPageWidget* shown = page(currentPage_);
    if (!shown || !shown->actionButton()) return;
    if (QWidget* wrapper = shown->actionButton()->parentWidget())
        wrapper->setFocus(Qt::OtherFocusReason);
}

// QList::value returns a null pointer for an index out of range, so callers test the result
// instead of the index.
OnboardingPageWidget* OnboardingWelcomeScreen::page(int index) const {
    return pageWidgets_.value(index);
}

// The index counts from 0 and the text from 1: index 0 of four pages gives "1 of 4".
QString OnboardingWelcomeScreen::counterText() const {
    return QStringLiteral("%1 of %2").arg(currentPage_ + 1).arg(pages().size());
}

// Leaves currentPage_ alone, so a second call before the view reports its change asks for the same
// page again. On the last page, index 3 of four, it does nothing.
void OnboardingWelcomeScreen::_nextPage() {
    if (currentPage_ >= int(pages().size()) - 1) return;
    pageView_->animateToPage(currentPage_ + 1, std::chrono::milliseconds(300));
}

// Without a navigator around the screen this does nothing. The push is handed to kv::detach, so
// the function returns without waiting for the sign-up route.
void OnboardingWelcomeScreen::_skipOnboarding() {
    kv::Navigator* navigator = kv::Navigator::of(this);
    if (!navigator) return;
    kv::detach(QStringLiteral("sign-up route"),
               navigator->pushNamed(QStringLiteral("/signup-screen")));
}

void OnboardingWelcomeScreen::_onPageChanged(int page) {
    // Focus on the page that slid away would be lost on a hidden button.
    QWidget* focused = QApplication::focusWidget();
    // Only a focus inside the page view is moved; a user who stands on "Skip" stays there while
    // the pages change.
    const bool focusOnPages = focused && pageView_->isAncestorOf(focused);
    // Set before the calls below, since focusPageAction and counterText both read it and would
    // otherwise use the page just left.
    currentPage_ = page;
    if (focusOnPages) focusPageAction();
    indicator_->setCurrentIndex(page);
    counter_->setText(counterText());
}
