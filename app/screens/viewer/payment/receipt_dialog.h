#pragma once

// The receipt of a payment, opened from the success dialog. "Save to Gallery" writes the
// receipt as a PNG into the user's pictures folder and closes it; the snack bar says it was
// saved only once the file is written, and names the failure otherwise.

#include <QString>
#include <QWidget>

class QAbstractButton;
class QPushButton;

class ReceiptDialog : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString transactionId;
        QString amount;
        QString itemName;
        QString date;
        QString customer;
    };

    static constexpr int kWidth = 400;

    explicit ReceiptDialog(Options options, QWidget* parent = nullptr);

    QSize sizeHint() const override;

    // Writes the receipt's picture as "Korvane_Receipt_<transaction id>.png" in `folder`
    // (made when missing), never over an existing file; gives the path. Throws
    // std::runtime_error naming what failed.
    QString saveTo(const QString& folder) const;
    // The user's pictures folder.
    [[nodiscard]] static QString picturesFolder();

    [[nodiscard]] QPushButton* saveButton() const { return save_; }
    [[nodiscard]] QAbstractButton* closeButton() const { return close_; }
    // Label and value of each row, top to bottom.
    [[nodiscard]] QList<QPair<QString, QString>> rows() const { return rows_; }

private:
    QWidget* buildReceiptRow(const QString& label, const QString& value, bool isTotal);
    void saveToGallery();

    Options options_;
    QList<QPair<QString, QString>> rows_;
    QWidget* paper_ = nullptr;  // what the picture shows: everything but the buttons
    QPushButton* save_ = nullptr;
    QAbstractButton* close_ = nullptr;
};
