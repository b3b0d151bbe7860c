#pragma once

#include <QVariantMap>
#include <QWidget>

class QLabel;

// The statistics panel of a tab: "<Category> Overview" over two rows of two cards, Total
// Uploads and Published in plain digits, Total Views as a compact count and Total Revenue
// as "KES " and a compact count. A missing figure counts as 0. Keeps no state.
class UploadStatsWidget : public QWidget {
    Q_OBJECT
public:
    explicit UploadStatsWidget(const QVariantMap& stats, QWidget* parent = nullptr);

    [[nodiscard]] QString heading() const;
    // The value shown for a figure key ("totalUploads", ...).
    [[nodiscard]] QString valueText(const QString& key) const;

private:
    QLabel* heading_;
};
