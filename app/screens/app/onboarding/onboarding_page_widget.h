#pragma once

#include <QWidget>
#include <functional>

class ElidedTextLabel;
class QPushButton;

// One onboarding page: the image in the upper six tenths, then the title, the description
// and one button: "Next" with an arrow, or "Get Started" on the last page.
class OnboardingPageWidget : public QWidget {
    Q_OBJECT
public:
    struct Fields {
        QString title;
        QString description;
        QString imageUrl;
        QString semanticLabel;
        bool isLastPage = false;
        std::function<void()> onGetStarted;
        std::function<void()> onNext;
    };

    explicit OnboardingPageWidget(Fields fields, QWidget* parent = nullptr);

    [[nodiscard]] const Fields& fields() const { return fields_; }
    // "Next" or "Get Started".
    [[nodiscard]] QPushButton* actionButton() const { return button_; }
    [[nodiscard]] ElidedTextLabel* titleLabel() const { return title_; }
    [[nodiscard]] ElidedTextLabel* descriptionLabel() const { return description_; }

private:
    Fields fields_;
    ElidedTextLabel* title_;
    ElidedTextLabel* description_;
    QPushButton* button_;
};
