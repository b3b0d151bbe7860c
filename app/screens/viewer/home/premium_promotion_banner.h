#pragma once

// The home screen's invitation to the monthly premium subscription, at the normal price or,
// while flash-sale places are left, at the flash-sale price. The counts come from the shared
// statistics document, read once per banner. The banner takes no room while the statistics
// load and for a premium user; "Join Now" opens the subscription sheet.

#include <QCoroTask>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include "app/services/system_stats_service.h"

class QBoxLayout;
class QLabel;
class QPushButton;
class ScreenContext;
class TVFocusWrapper;
namespace kv {
class IconView;
}

class PremiumPromotionBanner : public QWidget {
    Q_OBJECT
public:
    explicit PremiumPromotionBanner(QWidget* parent = nullptr);
    ~PremiumPromotionBanner() override;

    // The three statistics as the banner uses them; nullopt when the map cannot be taken as a
    // whole (a field of the wrong type), so that no half-read offer is shown.
    struct Stats {
        bool flashSaleActive = false;
        qint64 totalSubscribers = 0;
        qint64 flashSaleLimit = SystemStatsService::kFlashSaleLimit;
    };
    [[nodiscard]] static std::optional<Stats> readStats(const QVariantMap& map);

    [[nodiscard]] bool isFlashSale() const { return isFlashSale_; }
    [[nodiscard]] bool isLoading() const { return isLoading_; }
    [[nodiscard]] qint64 spotsLeft() const { return flashSaleLimit_ - totalSubscribers_; }
    // Whether the offer is on screen (not loading, not a premium user).
    [[nodiscard]] bool offerShown() const;

    [[nodiscard]] QString headingText() const;
    [[nodiscard]] QString priceText() const;
    [[nodiscard]] QString lineText() const;
    [[nodiscard]] QPushButton* joinButton() const { return joinButton_; }
    [[nodiscard]] TVFocusWrapper* focusWrapper() const { return wrapper_; }

    // Opens the subscription sheet for the offer shown now.
    void showSubscriptionInfo();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<> fetchStats();
    void rebuild();
    void fitHeight();
    // The height the offer needs at `width`; 0 when it is not shown.
    [[nodiscard]] int neededHeight(int width) const;
    [[nodiscard]] bool userIsPremium() const;

    ScreenContext& app_;
    SystemStatsService stats_;
    bool isFlashSale_ = false;
    qint64 totalSubscribers_ = 0;
    qint64 flashSaleLimit_ = SystemStatsService::kFlashSaleLimit;
    bool isLoading_ = true;

    TVFocusWrapper* wrapper_ = nullptr;
    QWidget* card_ = nullptr;
    kv::IconView* icon_ = nullptr;
    QLabel* heading_ = nullptr;
    QLabel* price_ = nullptr;
    QLabel* line_ = nullptr;
    QPushButton* joinButton_ = nullptr;
    QBoxLayout* row_ = nullptr;
    QBoxLayout* texts_ = nullptr;
};
