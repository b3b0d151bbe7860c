#pragma once

// The dialog a completed payment opens: what was paid for, the transaction details and the
// way on, "Watch Now" or "Receipt". The screen decides what the two actions do.

#include <QDate>
#include <QString>
#include <QWidget>
#include <functional>

class QPushButton;

class PaymentSuccessDialog : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString transactionId;
        QString amount;
        QString itemName;
        std::function<void()> onWatchNow;
        std::function<void()> onReceipt;
        // Today when invalid.
        QDate today{};
    };

    explicit PaymentSuccessDialog(Options options, QWidget* parent = nullptr);

    // dd/MM/yyyy.
    [[nodiscard]] static QString dateText(const QDate& date);

    [[nodiscard]] QPushButton* watchNowButton() const { return watchNow_; }
    [[nodiscard]] QPushButton* receiptButton() const { return receipt_; }
    // The values of the detail rows: transaction, amount, content, date.
    [[nodiscard]] QStringList detailValues() const { return details_; }
    [[nodiscard]] QString message() const { return message_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildDetailRow(const QString& label, const QString& value);

    Options options_;
    QStringList details_;
    QString message_;
    QPushButton* watchNow_ = nullptr;
    QPushButton* receipt_ = nullptr;
    bool focusedOnce_ = false;
};
