#include "app/screens/viewer/home/premium_promotion_banner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/screen_context.h"
#include "app/models/map_view/map_view.h"
#include "app/providers/user/access_rule.h"
#include "app/providers/user/user_provider.h"
#include "app/screens/viewer/home/subscription_preview_sheet.h"
#include "app/widgets/tv_focus_wrapper.h"
#include "platform/async/async.h"
#include "toolkit/ui/controls/icon_view.h"
#include "toolkit/ui/theme/style_sheet.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace {

constexpr QRgb kSaleOrange = 0xFFE65100;
constexpr QRgb kSaleAmber = 0xFFFF9800;
constexpr int kRadius = 16;
// Below this width the offer's texts and its button do not fit side by side.
constexpr int kNarrowWidth = 560;

// The rounded gradient behind the offer; orange for the flash sale, else the theme's
// primary to secondary.
class OfferCard : public QWidget {
public:
    explicit OfferCard(const PremiumPromotionBanner* banner) : banner_(banner) {}

    // The focus wrapper sizes itself from this hint: give the height the wrapped texts need
    // at the current width, not at their one-line width.
    QSize sizeHint() const override {
        const QSize hint = QWidget::sizeHint();
        if (width() <= 0 || !layout()) return hint;
        return {hint.width(), std::max(layout()->totalHeightForWidth(width()), 0)};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
        if (banner_->isFlashSale()) {
            gradient.setColorAt(0, QColor(kSaleOrange));
            gradient.setColorAt(1, QColor(kSaleAmber));
        } else {
            const kv::Theme& theme = kv::currentTheme();
            gradient.setColorAt(0, theme.color(kv::ColorRole::primary));
            gradient.setColorAt(1, theme.color(kv::ColorRole::secondary));
        }
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), kRadius, kRadius);
        painter.fillPath(path, gradient);
    }

private:
    const PremiumPromotionBanner* banner_;
};

QLabel* whiteLabel(const QString& text, kv::TextRole role, int weight, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = kv::currentTheme().textStyle(role).font();
    font.setWeight(QFont::Weight(weight));
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color:white;background:transparent;"));
    label->setWordWrap(true);
    return label;
}

}  // namespace

PremiumPromotionBanner::PremiumPromotionBanner(QWidget* parent)
    : QWidget(parent), app_(ScreenContext::current()) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    auto card = std::make_unique<OfferCard>(this);
    card_ = card.get();
    auto* row = new QHBoxLayout(card_);
    row->setContentsMargins(20, 18, 20, 18);
    row->setSpacing(16);
    icon_ = new kv::IconView(QStringLiteral("star"), kv::ColorRef::fixed(Qt::white), 40, card_);
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(4);
    heading_ = whiteLabel({}, kv::TextRole::titleMedium, QFont::Bold, card_);
    price_ = whiteLabel({}, kv::TextRole::headlineSmall, QFont::ExtraBold, card_);
    line_ = whiteLabel({}, kv::TextRole::bodyMedium, QFont::Normal, card_);
    texts->addWidget(heading_);
    texts->addWidget(price_);
    texts->addWidget(line_);
    row->addLayout(texts, 1);
    joinButton_ = new QPushButton(QStringLiteral("Join Now"), card_);
    joinButton_->setCursor(Qt::PointingHandCursor);
    joinButton_->setMinimumHeight(40);
    row->addWidget(joinButton_, 0, Qt::AlignVCenter);
    row_ = row;
    texts_ = texts;
    connect(joinButton_, &QPushButton::clicked, this, [this] { showSubscriptionInfo(); });

    wrapper_ =
        new TVFocusWrapper(std::move(card),
                           TVFocusWrapper::Options{.onTap = [this] { showSubscriptionInfo(); },
                                                   .focusedScale = 1.02,
                                                   .borderRadius = kRadius},
                           this);
    outer->addWidget(wrapper_);

    app_.listen<UserProvider>(this, [this] { rebuild(); });
    connect(&kv::ThemeManager::instance(), &kv::ThemeManager::themeChanged, this,
            [this] { rebuild(); });
    rebuild();
    kv::detach(QStringLiteral("premium banner statistics"), fetchStats());
}

PremiumPromotionBanner::~PremiumPromotionBanner() = default;

std::optional<PremiumPromotionBanner::Stats> PremiumPromotionBanner::readStats(
    const QVariantMap& map) {
    const MapView view = MapView::fromVariantMap(map);
    Stats stats;
    // A missing or null field keeps its start value; any other kind than the expected one
    // rejects the whole map (499.0 is not a count).
    const ValueView active = view.value("flash_sale_active");
    if (!active.isAbsent()) {
        if (active.kind() != ValueKind::Bool) return std::nullopt;
        stats.flashSaleActive = active.toBool();
    }
    const ValueView total = view.value("total_subscribers");
    if (!total.isAbsent()) {
        if (total.kind() != ValueKind::Int) return std::nullopt;
        stats.totalSubscribers = total.toInt();
    }
    const ValueView limit = view.value("flash_sale_limit");
    if (!limit.isAbsent()) {
        if (limit.kind() != ValueKind::Int) return std::nullopt;
        stats.flashSaleLimit = limit.toInt();
    }
    if (stats.totalSubscribers >= stats.flashSaleLimit) stats.flashSaleActive = false;
    return stats;
}

QCoro::Task<> PremiumPromotionBanner::fetchStats() {
    QPointer<PremiumPromotionBanner> self(this);
    const QVariantMap map = co_await stats_.getFlashSaleStatus();
    if (!self) co_return;
    if (const std::optional<Stats> stats = readStats(map)) {
        isFlashSale_ = stats->flashSaleActive;
        totalSubscribers_ = stats->totalSubscribers;
        flashSaleLimit_ = stats->flashSaleLimit;
    }
    isLoading_ = false;
    rebuild();
}

bool PremiumPromotionBanner::userIsPremium() const {
    // An expired subscription shows the offer: it is the way to renew.
    return AccessRule::isPremium(app_.holder<UserProvider>().currentUser());
}

bool PremiumPromotionBanner::offerShown() const {
    return !isLoading_ && !userIsPremium();
}

QString PremiumPromotionBanner::headingText() const {
    return isFlashSale_ ? QStringLiteral("FLASH SALE ENDING SOON!")
                        : QStringLiteral("Premium Membership");
}

QString PremiumPromotionBanner::priceText() const {
    return isFlashSale_ ? QStringLiteral("KES 75/mo") : QStringLiteral("KES 100/mo");
}

QString PremiumPromotionBanner::lineText() const {
    if (isFlashSale_)
        return QStringLiteral("Get Premium for %1! (Only %2 spots left)")
            .arg(priceText())
            .arg(spotsLeft());
    return QStringLiteral("Unlimited library access for only %1.").arg(priceText());
}

void PremiumPromotionBanner::rebuild() {
    const bool shown = offerShown();
    wrapper_->setVisible(shown);
    // Hidden, it must take no room even in a layout that would stretch it, and the banner
    // itself is hidden too: a column spaces every visible widget, a zero-high one included.
    if (!shown) setMinimumHeight(0);  // else the zero maximum cannot shrink it
    setMaximumHeight(shown ? QWIDGETSIZE_MAX : 0);
    setSizePolicy(QSizePolicy::Preferred, shown ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    if (!shown) {
        hide();
    } else if (isHidden() && parentWidget()) {
        show();  // a banner without a parent would open as a window
    }
    icon_->setIcon(isFlashSale_ ? QStringLiteral("flash_on") : QStringLiteral("star"));
    heading_->setText(headingText());
    price_->setText(priceText());
    line_->setText(lineText());
    const QColor ink =
        isFlashSale_ ? QColor(kSaleOrange) : kv::currentTheme().color(kv::ColorRole::primary);
    joinButton_->setStyleSheet(
        QStringLiteral("QPushButton{background:white;color:%1;border:none;border-radius:20px;"
                       "padding:8px 18px;font-weight:700;}"
                       "QPushButton:hover{background:#F2F2F2;}")
            .arg(ink.name()));
    fitHeight();
    updateGeometry();
    card_->update();
}

int PremiumPromotionBanner::neededHeight(int width) const {
    if (!offerShown()) return 0;
    // The wrapper's focus margin around the card, the same at every width.
    const int margin = wrapper_->sizeHint().height() - card_->sizeHint().height();
    return card_->layout()->totalHeightForWidth(width - margin) + margin;
}

void PremiumPromotionBanner::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // On a phone the button goes under the texts, so that they keep the card's width.
    const bool narrow = width() < kNarrowWidth;
    QLayout* holder = narrow ? static_cast<QLayout*>(texts_) : row_;
    if (holder->indexOf(joinButton_) < 0) {
        (narrow ? static_cast<QLayout*>(row_) : texts_)->removeWidget(joinButton_);
        if (narrow) {
            texts_->addWidget(joinButton_, 0, Qt::AlignLeft);
        } else {
            row_->addWidget(joinButton_, 0, Qt::AlignVCenter);
        }
        updateGeometry();
    }
    fitHeight();
}

void PremiumPromotionBanner::fitHeight() {
    // The wrapped texts need more height the narrower the banner is; a minimum height that
    // follows the width keeps them whole in any column.
    const int needed = neededHeight(width());
    if (minimumHeight() != needed) setMinimumHeight(needed);
    card_->updateGeometry();
    wrapper_->updateGeometry();
}

QSize PremiumPromotionBanner::sizeHint() const {
    return offerShown() ? QWidget::sizeHint() : QSize(0, 0);
}

QSize PremiumPromotionBanner::minimumSizeHint() const {
    return offerShown() ? QWidget::minimumSizeHint() : QSize(0, 0);
}

void PremiumPromotionBanner::showSubscriptionInfo() {
    if (!offerShown()) return;
    SubscriptionPreviewSheet::show(this, isFlashSale_);
}
