#pragma once

// The receipt of one purchase in a bottom sheet: what was bought, the amount, the
// transaction id, the date, M-Pesa and Completed. Both buttons only close it.

#include <QWidget>

#include "app/models/identity/purchases.h"

class QPushButton;
class QGridLayout;

class PurchaseDetailsSheet : public QWidget {
    Q_OBJECT
public:
    PurchaseDetailsSheet(Purchases purchase, QString contentTitle, QWidget* parent = nullptr);

    // The value shown beside `label`, or an empty text when there is no such row.
    [[nodiscard]] QString value(const QString& label) const;
    [[nodiscard]] QStringList labels() const;
    [[nodiscard]] QPushButton* closeButton() const { return close_; }
    [[nodiscard]] QPushButton* downloadButton() const { return download_; }

    static void open(QWidget* context, const Purchases& purchase, const QString& contentTitle);

private:
    void addDetailRow(const QString& label, const QString& value);

    QGridLayout* rows_;
    QPushButton* close_;
    QPushButton* download_;
};
