#pragma once

// The card at the top of the payment screen: the item's image, title and type, and the
// subtotal, discount and total rows. The texts are passed in as the screen writes them.

#include <QString>
#include <QWidget>
#include <optional>

class QLabel;
namespace kv {
class ImageStore;
}

class PurchaseSummaryCard : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString title;
        QString typeLabel;
        QString subtotal;
        QString imagePath;  // a bucket path; used as it is for a subscription
        std::optional<QString> discount{};
        kv::ImageStore* imageStore = nullptr;
        bool isSubscription = false;
    };

    explicit PurchaseSummaryCard(Options options, QWidget* parent = nullptr);

    // "KES " and subtotal less discount without decimals; each text is read as a number
    // from its digits and dots alone, 0 when that does not read.
    [[nodiscard]] static QString totalText(const QString& subtotal,
                                           const std::optional<QString>& discount);

    [[nodiscard]] QString chipText() const;
    // The value column of the price rows, top to bottom ("100", "-25", "KES 75").
    [[nodiscard]] QStringList priceValues() const;

private:
    QWidget* buildPriceRow(const QString& label, const QString& value, bool isDiscount,
                           bool isTotal);

    Options options_;
    QLabel* chip_ = nullptr;
    QList<QLabel*> values_;
};
