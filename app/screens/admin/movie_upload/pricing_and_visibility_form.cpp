/*
 * Builds the price field and a column of status tiles. Typed price text is filtered on each edit,
 * and the owner reads the result from the field itself, as no price callback exists. A tapped tile
 * only reports its status through the callback; the chosen mark moves when setStatus is called.
 * Tiles are matched to statuses by position, so the tile list must stay in the order of
 * kOfferedStatuses.
 */
#include "app/screens/admin/movie_upload/pricing_and_visibility_form.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/screens/admin/movie_upload/movie_upload_rules.h"
#include "app/widgets/uploads/status_tile.h"
#include "app/widgets/uploads/upload_form_parts.h"
#include "toolkit/ui/controls/text_field.h"
#include "toolkit/ui/theme/icons.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace {

// Public has no case of its own and falls to the default, as would any enumerator without a case
// here. A new status therefore needs its own case, or its tile will read "Public".
StatusTileLook _getStatusMeta(PosterStatus status) {
    switch (status) {
        case PosterStatus::premium:
            return {QStringLiteral("Premium"),
                    QStringLiteral("Users must pay to access this content."),
                    QStringLiteral("stars"), upload_parts::kOrange};
        case PosterStatus::draft:
            return {QStringLiteral("Draft"),
                    QStringLiteral("Save progress and finish editing later."),
                    QStringLiteral("edit"), upload_parts::kGrey};
        case PosterStatus::Private:
            return {QStringLiteral("Private"), QStringLiteral("Only you can see this content."),
                    QStringLiteral("lock"), upload_parts::kIndigo};
        default:
            return {QStringLiteral("Public"), QStringLiteral("Visible and searchable by everyone."),
                    QStringLiteral("public"), upload_parts::kGreen};
    }
}

}  // namespace

PricingAndVisibilityForm::PricingAndVisibilityForm(std::function<void(PosterStatus)> onStatus,
                                                   QWidget* parent)
    : QWidget(parent), onStatus_(std::move(onStatus)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new upload_parts::FormCard(QStringLiteral("payments"),
                                            QStringLiteral("Pricing & Visibility"), this);
    outer->addWidget(card);
    QVBoxLayout* column = card->content();

    column->addWidget(
        upload_parts::label(QStringLiteral("Set Price (KES)"), kv::TextRole::titleSmall, this));
    price_ = new kv::TextField(kv::TextFieldStyle(), this);
    price_->setObjectName(QStringLiteral("priceField"));
    price_->setLeadingIcon(QStringLiteral("payments"));
    price_->setHint(QStringLiteral("0.00"));
    price_->setInputHints(Qt::ImhFormattedNumbersOnly);
    price_->setTrailingWidget(upload_parts::label(QStringLiteral("KES"), kv::TextRole::labelLarge));
    price_->setText(QStringLiteral("0"));
    // A validator cannot cut the text, so the filter runs on every edit and puts the cursor
    // back where it was, or at the end of what is kept.
    connect(price_, &kv::TextField::textEdited, this, [this](const QString& text) {
        // Text the filter leaves alone returns early, so the cursor is not touched on ordinary
        // typing.
        const QString kept = movie_upload::filterPriceInput(text);
        if (kept == text) return;
        QLineEdit* edit = price_->lineEdit();
        // The cursor must be read before setText, which moves it to the end. The minimum keeps it
        // inside shorter text: with the cursor at 6 and 5 characters kept, it lands at 5.
        const int cursor = std::min(edit->cursorPosition(), int(kept.size()));
        edit->setText(kept);
        edit->setCursorPosition(cursor);
    });
    column->addWidget(price_);
    column->addWidget(
        upload_parts::label(QStringLiteral("Set to 0.00 to make this content free for all users."),
                            kv::TextRole::bodySmall, this));

    column->addWidget(
        upload_parts::label(QStringLiteral("Visibility Status"), kv::TextRole::titleSmall, this));
    // Tiles are appended in the order of kOfferedStatuses, which setStatus and statusOption rely
    // on when they use one index for both lists.
    for (const PosterStatus status : kOfferedStatuses) {
        auto* option = new StatusTile(_getStatusMeta(status), this);
        options_.append(option);
        column->addWidget(option);
        // The status is captured by value because the loop variable is gone by the time of a
        // click. An empty callback is skipped, since calling an empty std::function throws.
        connect(option, &QAbstractButton::clicked, this, [this, status] {
            if (onStatus_) onStatus_(status);
        });
    }
}

// Visits every tile, so the earlier choice is cleared in the same pass: draft marks index 2 and
// unmarks 0, 1 and 3. A status that is not offered leaves no tile chosen.
void PricingAndVisibilityForm::setStatus(PosterStatus status) {
    for (qsizetype i = 0; i < options_.size(); ++i)
        options_[i]->setChosen(kOfferedStatuses[size_t(i)] == status);
}

// Gives null for a status outside kOfferedStatuses, so callers must be ready for that.
QWidget* PricingAndVisibilityForm::statusOption(PosterStatus status) const {
    for (qsizetype i = 0; i < options_.size(); ++i)
        if (kOfferedStatuses[size_t(i)] == status) return options_[i];
    return nullptr;
}
