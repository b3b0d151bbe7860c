/*
 * Turns a list of purchases into at most three tappable rows, or an empty state when there are
 * none. The constructor builds the frame, and rebuild() fills the card from purchases_, both then
 * and after each setPurchases. Every row's title comes from the titleOf_ callback at that moment;
 * resolveContentTitle is a free function that does such a lookup against the catalogue holders.
 * Tapping a row passes its own copy of the purchase and title to showPurchaseDetails, which opens
 * the receipt sheet.
 */
#include "app/screens/viewer/profile/purchase_history_widget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/models/ui/premium_plans.h"
#include "app/providers/posters/collections_provider.h"
#include "app/providers/posters/movies_provider.h"
#include "app/providers/posters/series_provider.h"
#include "app/screens/viewer/profile/profile_card.h"
#include "app/screens/viewer/profile/profile_formats.h"
#include "app/screens/viewer/profile/purchase_details_sheet.h"
#include "app/screens/viewer/profile/tap_row.h"
#include "app/utils/parsed_media_id.h"
#include "app/utils/string_casing.h"
#include "app/widgets/auth/elided_text_label.h"
#include "toolkit/ui/controls/icon_view.h"
#include "toolkit/ui/theme/style_sheet.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace {

// Works for any record with a title that converts to QString. An empty title of a found record is
// returned as it is; the fallback only covers a missing record.
template <typename Record>
QString titleOr(const std::optional<Record>& record, const char* fallback) {
    return record ? record->title : QString::fromLatin1(fallback);
}

// One purchase: the green payment tile, the title, date and receipt, the amount and its
// "Completed" tag; a divider under it unless it is the last row shown.
class PurchaseRow : public TapRow {
public:
    // The purchase is read only while the row is being built, so later changes to it don't reach
    // the labels. The tap action goes to the TapRow base.
    PurchaseRow(const Purchases& purchase, bool showDivider, const QString& title,
                std::function<void()> onTap, QWidget* parent)
        : TapRow(std::move(onTap), parent), showDivider_(showDivider) {
        setObjectName(QStringLiteral("purchaseRow"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 12, 16, 12);
        row->setSpacing(14);
        auto* tile = new QWidget(this);
        tile->setFixedSize(44, 44);
        tile->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px;")
                                .arg(kv::cssColor(kv::withOpacity(profile::kGreen, 0.14))));
        auto* tileLayout = new QHBoxLayout(tile);
        tileLayout->setContentsMargins(0, 0, 0, 0);
        tileLayout->addWidget(new kv::IconView(QStringLiteral("payment"),
                                               kv::ColorRef::fixed(profile::kGreen), 24, tile),
                              0, Qt::AlignCenter);
        row->addWidget(tile, 0, Qt::AlignVCenter);

        auto* texts = new QVBoxLayout();
        texts->setSpacing(2);
        title_ = new ElidedTextLabel(
            toTitleCase(title), {.role = kv::TextRole::bodyLarge, .weight = 600, .maxLines = 1},
            this);
        texts->addWidget(title_);
        auto* date = new QLabel(profile::dateText(purchase.purchaseDate), this);
        kv::applyTextStyle(date, kv::TextRole::bodySmall);
        kv::setTextColorRole(date, kv::ColorRole::onSurfaceVariant);
        texts->addWidget(date);
        // The receipt number is appended only when there is one, so no bullet is left hanging
        // after the payment name.
        auto* method =
            new QLabel(purchase.receiptData ? QStringLiteral("M-Pesa • ") + *purchase.receiptData
                                            : QStringLiteral("M-Pesa"),
                       this);
        kv::applyTextStyle(method, kv::TextRole::bodySmall);
        kv::setTextColorRole(method, kv::ColorRole::onSurfaceVariant);
        texts->addWidget(method);
        row->addLayout(texts, 1);

        auto* end = new QVBoxLayout();
        end->setSpacing(4);
        auto* amount = new QLabel(profile::amountText(purchase.amount), this);
        amount->setObjectName(QStringLiteral("purchaseAmount"));
        kv::applyTextStyle(amount, kv::TextRole::titleMedium);
        QFont bold = amount->font();
        bold.setWeight(QFont::Bold);
        amount->setFont(bold);
        amount->setAlignment(Qt::AlignRight);
        end->addWidget(amount, 0, Qt::AlignRight);
        auto* done = new QLabel(QStringLiteral("Completed"), this);
        kv::applyTextStyle(done, kv::TextRole::labelSmall);
        done->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 4px; "
                                           "padding: 2px 6px;")
                                .arg(kv::cssColor(profile::kGreen),
                                     kv::cssColor(kv::withOpacity(profile::kGreen, 0.14))));
        end->addWidget(done, 0, Qt::AlignRight);
        row->addLayout(end);
        // The divider's colour is read from the theme at paint time, so a theme change needs a
        // repaint to show. The qOverload picks the update() without arguments among QWidget's
        // overloads.
        connect(&kv::ThemeManager::instance(), &kv::ThemeManager::themeChanged, this,
                qOverload<>(&QWidget::update));
    }

    [[nodiscard]] bool showsDivider() const { return showDivider_; }
    [[nodiscard]] QString title() const { return title_->text(); }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!showDivider_) return;
        QPainter painter(this);
        painter.setPen(QPen(kv::currentTheme().color(kv::ColorRole::divider), 1));
        // The line sits on the row's last pixel line and is inset by 16 to match the side margins:
        // in a row 400 wide and 70 high it runs from (16, 69) to (384, 69).
        painter.drawLine(QPoint(16, height() - 1), QPoint(width() - 16, height() - 1));
    }

private:
    bool showDivider_;
    ElidedTextLabel* title_;
};

}  // namespace

// The item type decides which holder is asked and how the id is read. Movie, series and collection
// ids are looked up whole; season and collectionMovie ids are cut to their first part. Those five
// kinds answer at once, with their fallback if need be, so the plan lookup at the end is reached
// only by the other kinds.
QString resolveContentTitle(const Purchases& purchase, const MoviesProvider& movies,
                            const SeriesProvider& series, const CollectionsProvider& collections) {
    // A lambda, so the id is parsed only for the kinds that need it. An id without a first part
    // gives an empty text, which is then looked up like any other id.
    const auto firstPart = [&] {
        return ParsedMediaId::parse(purchase.itemId).firstId.value_or(QString());
    };
    switch (purchase.itemType) {
        case MediaItemType::movie:
            return titleOr(movies.getMovieById(purchase.itemId), "Unknown Movie");
        case MediaItemType::series:
            return titleOr(series.getSeriesById(purchase.itemId), "Unknown Series");
        // A season is shown under its series' title; the season itself is not named.
        case MediaItemType::season:
            return titleOr(series.getSeriesById(firstPart()), "Unknown Series");
        case MediaItemType::collection:
            return titleOr(collections.getCollectionById(purchase.itemId), "Unknown Collection");
        // Likewise, this gives the title of the collection, not of the single movie in it.
        case MediaItemType::collectionMovie:
            return titleOr(collections.getCollectionById(firstPart()), "Unknown CollectionMovie");
        // Listed without a default, so a compiler that checks enum switches can point out a newly
        // added kind.
        case MediaItemType::episode:
        case MediaItemType::unknownMedia:
            break;
    }
    // A premium plan is bought under its own id, with no title behind it.
    if (const std::optional<QString> plan = PremiumPlans::nameOf(purchase.itemId)) return *plan;
    return QStringLiteral("Content Not Found");
}

PurchaseHistoryWidget::PurchaseHistoryWidget(QList<Purchases> purchases, TitleResolver titleOf,
                                             std::function<void()> onViewAll, QWidget* parent)
    : QWidget(parent),
      purchases_(std::move(purchases)),
      titleOf_(std::move(titleOf)),
      onViewAll_(std::move(onViewAll)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(4);
    auto* heading = new QHBoxLayout();
    auto* title = new QLabel(QStringLiteral("Recent Purchases"), this);
    kv::applyTextStyle(title, kv::TextRole::titleSmall);
    kv::setTextColorRole(title, kv::ColorRole::primary);
    QFont font = title->font();
    font.setWeight(QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    title->setFont(font);
    title->setContentsMargins(4, 0, 0, 0);
    heading->addWidget(title, 1);
    viewAll_ = new QPushButton(QStringLiteral("View All"), this);
    kv::setButtonVariant(viewAll_, kv::ButtonVariant::text);
    viewAll_->setCursor(Qt::PointingHandCursor);
    // The callback may be empty, in which case the button does nothing.
    connect(viewAll_, &QPushButton::clicked, this, [this] {
        if (onViewAll_) onViewAll_();
    });
    heading->addWidget(viewAll_);
    outer->addLayout(heading);
    auto* card = new ProfileCard(this);
    card_ = new QVBoxLayout(card);
    card_->setContentsMargins(0, 4, 0, 4);
    card_->setSpacing(0);
    outer->addWidget(card);
    // Comes last because it needs card_ and the stored purchases and resolver.
    rebuild();
}

// Rebuilds even when the new list equals the old one. It is also the way to refresh titles after a
// catalogue change, since they are resolved only during a rebuild.
void PurchaseHistoryWidget::setPurchases(QList<Purchases> purchases) {
    purchases_ = std::move(purchases);
    rebuild();
}

void PurchaseHistoryWidget::rebuild() {
    // Rows are few (three at most) and rebuilt only when the holders change.
    qDeleteAll(rows_);
    // Deleting a widget takes it out of its layout, so card_ is empty again once the old rows and
    // empty state are gone. Row pointers taken from rows() end here.
    rows_.clear();
    delete emptyState_;
    // Must be reset: showsEmptyState() tests this pointer, and the next rebuild deletes it again.
    emptyState_ = nullptr;
    QWidget* card = card_->parentWidget();
    if (purchases_.isEmpty()) {
        emptyState_ = new QWidget(card);
        emptyState_->setObjectName(QStringLiteral("purchasesEmpty"));
        auto* column = new QVBoxLayout(emptyState_);
        column->setContentsMargins(24, 24, 24, 24);
        column->setSpacing(8);
        column->addWidget(
            new kv::IconView(QStringLiteral("receipt_long"),
                             kv::ColorRef(kv::ColorRole::onSurfaceVariant, 0.6), 44, emptyState_),
            0, Qt::AlignHCenter);
        auto* none = new QLabel(QStringLiteral("No purchases yet"), emptyState_);
        kv::applyTextStyle(none, kv::TextRole::titleMedium);
        none->setAlignment(Qt::AlignHCenter);
        column->addWidget(none);
        auto* hint =
            new QLabel(QStringLiteral("Your M-Pesa transactions will appear here"), emptyState_);
        kv::applyTextStyle(hint, kv::TextRole::bodySmall);
        kv::setTextColorRole(hint, kv::ColorRole::onSurfaceVariant);
        hint->setAlignment(Qt::AlignHCenter);
        hint->setWordWrap(true);
        column->addWidget(hint);
        card_->addWidget(emptyState_);
        return;
    }
    // Takes the first purchases in the order given, without sorting, so the caller decides which
    // count as recent. Five purchases give 3 rows with dividers under the first two; a single one
    // gives 1 row and no divider.
    const qsizetype shown = std::min<qsizetype>(kShown, purchases_.size());
    for (qsizetype i = 0; i < shown; ++i) {
        const Purchases purchase = purchases_[i];
        // Without a resolver the title is left empty and the row still appears.
        const QString title = titleOf_ ? titleOf_(purchase) : QString();
        auto* row = new PurchaseRow(
            purchase, i + 1 < shown, title,
            [this, purchase, title] { showPurchaseDetails(purchase, title); }, card);
        card_->addWidget(row);
        rows_.append(row);
    }
}

int PurchaseHistoryWidget::dividerCount() const {
    int count = 0;
    // rows_ is typed QWidget because PurchaseRow is private to this source. The cast holds as long
    // as rebuild() appends nothing but PurchaseRow objects.
    for (QWidget* row : rows_)
        if (static_cast<PurchaseRow*>(row)->showsDivider()) ++count;
    return count;
}

// An index outside the rows shown, including any while the empty state is up, gives an empty text.
QString PurchaseHistoryWidget::rowTitle(int index) const {
    return index >= 0 && index < rows_.size() ? static_cast<PurchaseRow*>(rows_[index])->title()
                                              : QString();
}

void PurchaseHistoryWidget::showPurchaseDetails(const Purchases& purchase, const QString& title) {
    PurchaseDetailsSheet::open(this, purchase, title);
}
