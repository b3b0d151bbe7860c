#pragma once

// "Pricing & Visibility": the price in KES (filtered as typed: digits, one point, two
// decimals) and the four visibility statuses. The screen reads the price field and passes
// the status in; a tap on a status calls back, also on the chosen one.

#include <QList>
#include <QWidget>
#include <functional>

#include "app/models/posters/poster_enums.h"

class StatusTile;
namespace kv {
class TextField;
}

class PricingAndVisibilityForm : public QWidget {
    Q_OBJECT
public:
    static constexpr std::array kOfferedStatuses{PosterStatus::Public, PosterStatus::premium,
                                                 PosterStatus::draft, PosterStatus::Private};

    explicit PricingAndVisibilityForm(std::function<void(PosterStatus)> onStatus,
                                      QWidget* parent = nullptr);

    void setStatus(PosterStatus status);
    [[nodiscard]] kv::TextField* priceField() const { return price_; }
    [[nodiscard]] QWidget* statusOption(PosterStatus status) const;

private:
    std::function<void(PosterStatus)> onStatus_;
    kv::TextField* price_;
    QList<StatusTile*> options_;
};
