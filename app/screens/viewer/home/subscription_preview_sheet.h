#pragma once

// The bottom sheet "Join Now" opens: the offer's title, the premium benefits and the way to
// the payment screen. It paints its own background (the sheet route is transparent).

#include <QWidget>

#include "app/models/ui/purchase_item_summary.h"

class QPushButton;

class SubscriptionPreviewSheet : public QWidget {
    Q_OBJECT
public:
    explicit SubscriptionPreviewSheet(bool isFlashSale, QWidget* parent = nullptr);

    // What the payment screen gets for the offer: the same price, less 25 in a flash sale.
    [[nodiscard]] static PurchaseItemSummary summaryFor(bool isFlashSale);

    [[nodiscard]] bool isFlashSale() const { return isFlashSale_; }
    [[nodiscard]] QPushButton* subscribeButton() const { return subscribe_; }
    [[nodiscard]] QPushButton* laterButton() const { return later_; }

    // Opens the sheet over `context`'s root navigator.
    static void show(QWidget* context, bool isFlashSale);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Closes the sheet, then pushes the payment route on the navigator that held it.
    void navigateToPayment();
    void close();
    [[nodiscard]] QWidget* buildBenefitItem(const QString& icon, const QString& title,
                                            const QString& description);

    bool isFlashSale_;
    QPushButton* subscribe_ = nullptr;
    QPushButton* later_ = nullptr;
};
