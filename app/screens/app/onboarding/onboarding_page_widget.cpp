/*
 * Builds one onboarding page in its constructor: a column whose upper area holds the picture and
 * whose lower area holds the title, the description and the button. The page knows nothing of
 * navigation: isLastPage picks one of the two callbacks in its fields, and that one action serves
 * both the button's click and the focus wrapper's tap. On every page but the last, the button's
 * arrow and border are rebuilt whenever the theme changes.
 */
#include "app/screens/app/onboarding/onboarding_page_widget.h"

#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

#include "app/widgets/auth/auth_card_parts.h"
#include "app/widgets/auth/elided_text_label.h"
#include "app/widgets/custom_image_widget.h"
#include "app/widgets/tv_focus_wrapper.h"
#include "toolkit/ui/controls/button.h"
#include "toolkit/ui/theme/icons.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace {

// A widget that takes its share of a column by stretch alone, whatever its content asks.
QWidget* area(QWidget* parent) {
    auto* box = new QWidget(parent);
    // With the Ignored policy the layout disregards the content's height hints, so the stretch
    // factors 6 and 4 alone divide the column: a page 1000 high gives 600 to the image and 400 to
    // the text.
    box->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    return box;
}

}  // namespace

OnboardingPageWidget::OnboardingPageWidget(Fields fields, QWidget* parent)
    : QWidget(parent), fields_(std::move(fields)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    QWidget* imageArea = area(this);
    auto* imageLayout = new QVBoxLayout(imageArea);
    imageLayout->setContentsMargins(24, 24, 24, 8);
    constexpr qreal kFill = std::numeric_limits<qreal>::infinity();
    auto* image =
        new CustomImageWidget(CustomImageWidget::Options{.source = fields_.imageUrl,
                                                         .height = kFill,
                                                         .width = kFill,
                                                         .fit = kv::ImageFit::contain,
                                                         .semanticLabel = fields_.semanticLabel},
                              imageArea);
    image->setObjectName(QStringLiteral("onboardingImage"));
    imageLayout->addWidget(image);
    column->addWidget(imageArea, 6);

    QWidget* textArea = area(this);
    auto* text = new QVBoxLayout(textArea);
    text->setContentsMargins(24, 8, 24, 24);
    text->setSpacing(16);
    title_ = new ElidedTextLabel(fields_.title,
                                 {.role = kv::TextRole::headlineSmall,
                                  .weight = 700,
                                  .maxLines = 2,
                                  .alignment = Qt::AlignHCenter},
                                 textArea);
    description_ = new ElidedTextLabel(fields_.description,
                                       {.role = kv::TextRole::bodyLarge,
                                        .lineHeight = 1.5,
                                        .color = kv::ColorRef(kv::ColorRole::onSurfaceVariant),
                                        .maxLines = 3,
                                        .alignment = Qt::AlignHCenter},
                                       textArea);
    text->addWidget(title_);
    text->addWidget(description_);
    // Takes up the spare height between the description and the button, so the button sits at the
    // bottom of the area.
    text->addStretch(1);

    // The callback is copied, so the lambda below does not depend on the page's fields. It is
    // tested before the call because calling an empty std::function throws.
    std::function<void()> action = fields_.isLastPage ? fields_.onGetStarted : fields_.onNext;
    auto run = [action] {
        if (action) action();
    };
    auto button = std::make_unique<kv::Button>(
        fields_.isLastPage ? QStringLiteral("Get Started") : QStringLiteral("Next"),
        fields_.isLastPage ? kv::ButtonVariant::filled : kv::ButtonVariant::outlined);
    if (!fields_.isLastPage) {
        // The arrow follows the label, in the outlined button's primary colour. The theme's
        // outline colour all but vanishes on the page's background, so this button's border
        // is primary too, over a faint primary tint.
        auto paintArrow = [target = button.get()] {
            const QColor primary = kv::currentTheme().color(kv::ColorRole::primary);
            target->setIcon(kv::makeIcon(QStringLiteral("arrow_forward"), primary, 20));
            QColor tint = primary;
            tint.setAlphaF(0.08);
            // HexArgb writes the alpha first, which is the order style sheets read: 0.08 becomes
            // 14, as in #14rrggbb.
            target->setStyleSheet(
                QStringLiteral("QPushButton{border:1px solid %1;background:%2;}")
                    .arg(primary.name(QColor::HexRgb), tint.name(QColor::HexArgb)));
        };
        paintArrow();
        // A push button puts its icon on the leading side; right to left makes that the right one.
        button->setLayoutDirection(Qt::RightToLeft);
        // The button is the context object, so the connection ends with it and paintArrow cannot
        // run on a deleted target.
        connect(&kv::ThemeManager::instance(), &kv::ThemeManager::themeChanged, button.get(),
                paintArrow);
    }
    // The raw pointer is taken before the unique_ptr is moved into the wrapper, which leaves
    // `button` null.
    button_ = button.get();
    connect(button_, &QPushButton::clicked, this, run);
    text->addWidget(new TVFocusWrapper(
        std::move(button), TVFocusWrapper::Options{.onTap = run, .borderRadius = 12}, textArea));
    column->addWidget(textArea, 4);
}
