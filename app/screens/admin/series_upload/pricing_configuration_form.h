#pragma once

// The Pricing tab: the whole series' price and, per season, an expandable card with that
// season's price. Price fields take digits only; the series price has the form's validator.

#include <QMap>
#include <QSet>
#include <QWidget>
#include <functional>

#include "app/screens/admin/series_upload/series_upload_rules.h"

class QVBoxLayout;

namespace kv {
class TextField;
}

namespace series_upload {

struct PricingCallbacks {
    std::function<void(const QString&)> seriesPriceChanged;
    std::function<void(const QString& seasonId, const QString&)> seasonPriceChanged;
    std::function<void()> changed;
};

class PricingConfigurationForm : public QWidget {
public:
    explicit PricingConfigurationForm(PricingCallbacks callbacks, QWidget* parent = nullptr);

    void setValues(const SeriesFormValues& values);

    [[nodiscard]] kv::TextField* seriesPriceField() const { return seriesPrice_; }
    // The season's price field; null while its card is collapsed.
    [[nodiscard]] kv::TextField* seasonPriceField(const QString& seasonId) const;
    void setSeasonExpanded(const QString& seasonId, bool expanded);

private:
    void rebuildSeasons();

    PricingCallbacks callbacks_;
    SeriesFormValues values_;
    kv::TextField* seriesPrice_;
    QWidget* seasonSection_ = nullptr;
    QVBoxLayout* seasonColumn_ = nullptr;
    QMap<QString, kv::TextField*> seasonFields_;
    QSet<QString> expanded_;
    QString shownSeasons_;  // what the season section was built from
    bool showing_ = false;
};

// A price field: the label, the line under it, hint "0", a money sign, "KES", digits only.
[[nodiscard]] kv::TextField* priceField(const QString& label);

}  // namespace series_upload
