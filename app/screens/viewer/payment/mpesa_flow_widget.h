#pragma once

// The M-Pesa panel of the payment screen: the phone number entry with its validation, the
// four steps of how a payment works, and the progress of the request (orange while the STK
// push is sent, blue with the countdown and the manual refresh while the PIN is awaited).
// It holds no payment state: the screen passes its flags in with setProgress() and gets the
// number back through the callback, "+254" and nine digits for a valid number or an empty
// text once it turns invalid. The callback fires only when the validity changes or another
// valid number is entered; a number that stays invalid is never reported.

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class RoundedBox;
namespace kv {
class IconView;
class ProgressRing;
}  // namespace kv

class MpesaFlowWidget : public QWidget {
    Q_OBJECT
public:
    MpesaFlowWidget(std::function<void(const QString&)> onNumber, const QString& initialNumber,
                    std::function<void()> onRefresh, QWidget* parent = nullptr);

    // The screen's flags; waiting wins over processing. The message shows as the field's error.
    void setProgress(bool isProcessing, bool isWaiting, int countdown,
                     const std::optional<QString>& statusMessage);

    [[nodiscard]] QLineEdit* phoneField() const { return field_; }
    [[nodiscard]] bool isValid() const { return isValid_; }
    [[nodiscard]] QString errorText() const;
    // The green tick of a valid number (hidden while an error shows).
    [[nodiscard]] bool showsCheck() const;
    // Null while neither processing nor waiting.
    [[nodiscard]] QWidget* statusBox() const;
    [[nodiscard]] QString statusTitle() const;
    [[nodiscard]] QString statusLine() const;
    [[nodiscard]] QPushButton* refreshButton() const { return refresh_; }

private:
    void validate();
    [[nodiscard]] QWidget* buildHeader();
    [[nodiscard]] QWidget* buildPhoneField();
    [[nodiscard]] QWidget* buildSteps();
    [[nodiscard]] QWidget* buildStep(const QString& number, const QString& text);
    [[nodiscard]] QWidget* buildStatusBox();
    void showFieldState();

    std::function<void(const QString&)> onNumber_;
    std::function<void()> onRefresh_;
    bool isValid_ = false;
    QString lastReported_;
    std::optional<QString> message_;

    RoundedBox* fieldBox_ = nullptr;
    QLineEdit* field_ = nullptr;
    kv::IconView* check_ = nullptr;
    QLabel* error_ = nullptr;
    RoundedBox* status_ = nullptr;
    kv::ProgressRing* ring_ = nullptr;
    QLabel* statusTitle_ = nullptr;
    QLabel* statusLine_ = nullptr;
    QPushButton* refresh_ = nullptr;
};
