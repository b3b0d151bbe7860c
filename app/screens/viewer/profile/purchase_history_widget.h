#pragma once

// "Recent Purchases": the first three of the purchases handed in, each named from the
// catalogue, or an empty state. A row opens its receipt.

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

#include "app/models/identity/purchases.h"

class CollectionsProvider;
class MoviesProvider;
class QPushButton;
class QVBoxLayout;
class SeriesProvider;

// The title of what `purchase` bought, looked up in the holders' current (filtered) lists;
// a fallback text names the kind when the item is not there.
[[nodiscard]] QString resolveContentTitle(const Purchases& purchase, const MoviesProvider& movies,
                                          const SeriesProvider& series,
                                          const CollectionsProvider& collections);

class PurchaseHistoryWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kShown = 3;
    using TitleResolver = std::function<QString(const Purchases&)>;

    PurchaseHistoryWidget(QList<Purchases> purchases, TitleResolver titleOf,
                          std::function<void()> onViewAll, QWidget* parent = nullptr);

    void setPurchases(QList<Purchases> purchases);

    [[nodiscard]] QPushButton* viewAllButton() const { return viewAll_; }
    [[nodiscard]] bool showsEmptyState() const { return emptyState_ != nullptr; }
    // The rows shown, top first, and how many of them draw a divider.
    [[nodiscard]] QList<QWidget*> rows() const { return rows_; }
    [[nodiscard]] int dividerCount() const;
    // The title row `index` shows (title-cased).
    [[nodiscard]] QString rowTitle(int index) const;

    // Opens the receipt of `purchase` over the root navigator.
    void showPurchaseDetails(const Purchases& purchase, const QString& title);

private:
    void rebuild();

    QList<Purchases> purchases_;
    TitleResolver titleOf_;
    std::function<void()> onViewAll_;
    QPushButton* viewAll_;
    QVBoxLayout* card_;
    QWidget* emptyState_ = nullptr;
    QList<QWidget*> rows_;
};
