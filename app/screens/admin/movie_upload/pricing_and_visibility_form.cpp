#include "app/screens/admin/movie_upload/pricing_and_visibility_form.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "app/screens/admin/movie_upload/movie_upload_rules.h"
#include "app/screens/admin/movie_upload/upload_form_parts.h"
#include "toolkit/ui/controls/text_field.h"
#include "toolkit/ui/theme/icons.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace {

struct StatusMeta {
    QString label;
    QString description;
    QString icon;
    QColor accent;
};

StatusMeta _getStatusMeta(PosterStatus status) {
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

QColor mix(const QColor& a, const QColor& b, qreal t) {
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t),
                            float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

}  // namespace

// One status item; its chosen look fades in and out over 200 ms.
class StatusOption : public QAbstractButton {
public:
    StatusOption(PosterStatus status, QWidget* parent)
        : QAbstractButton(parent), meta_(_getStatusMeta(status)) {
        setObjectName(QStringLiteral("status_") + meta_.label.toLower());
        setFixedHeight(64);
        setCursor(Qt::PointingHandCursor);
        fade_.setDuration(200);
        connect(&fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            shown_ = value.toReal();
            update();
        });
    }
    void setChosen(bool chosen) {
        if (chosen == chosen_) return;
        chosen_ = chosen;
        fade_.stop();
        fade_.setStartValue(shown_);
        fade_.setEndValue(chosen ? 1.0 : 0.0);
        if (isVisible()) {
            fade_.start();
        } else {
            shown_ = chosen ? 1.0 : 0.0;
        }
    }
    [[nodiscard]] bool isChosen() const { return chosen_; }

protected:
    void paintEvent(QPaintEvent*) override {
        const kv::Theme& theme = kv::ThemeManager::instance().current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor tintColor = meta_.accent;
        tintColor.setAlphaF(0.10f);
        const QColor background = mix(theme.color(kv::ColorRole::surface), tintColor, shown_);
        const QColor border = mix(theme.color(kv::ColorRole::divider), meta_.accent, shown_);
        const qreal pen = 1 + shown_;
        painter.setPen(QPen(border, pen));
        painter.setBrush(theme.color(kv::ColorRole::surface));
        const QRectF box = QRectF(rect()).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2);
        painter.drawRoundedRect(box, 10, 10);
        painter.setBrush(background);
        painter.drawRoundedRect(box, 10, 10);

        QColor badge = meta_.accent;
        badge.setAlphaF(0.18f);
        const QRectF circle(12, height() / 2.0 - 18, 36, 36);
        painter.setPen(Qt::NoPen);
        painter.setBrush(badge);
        painter.drawEllipse(circle);
        kv::paintIcon(painter, circle.adjusted(8, 8, -8, -8), meta_.icon, meta_.accent);

        const qreal left = 60;
        const qreal right = width() - (chosen_ ? 44 : 12);
        QFont labelFont = upload_parts::font(kv::TextRole::titleSmall);
        if (chosen_) labelFont.setBold(true);
        painter.setFont(labelFont);
        painter.setPen(chosen_ ? meta_.accent : theme.color(kv::ColorRole::onSurface));
        painter.drawText(QRectF(left, 10, right - left, 22), Qt::AlignLeft | Qt::AlignVCenter,
                         meta_.label);
        painter.setFont(upload_parts::font(kv::TextRole::bodySmall));
        painter.setPen(theme.color(kv::ColorRole::onSurfaceVariant));
        const QFontMetrics metrics(painter.font());
        painter.drawText(QRectF(left, 32, right - left, 20), Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(meta_.description, Qt::ElideRight, int(right - left)));
        if (chosen_)
            kv::paintIcon(painter, QRectF(width() - 36, height() / 2.0 - 12, 24, 24),
                          QStringLiteral("check_circle"), meta_.accent);
    }

private:
    StatusMeta meta_;
    bool chosen_ = false;
    qreal shown_ = 0;
    QVariantAnimation fade_;
};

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
        const QString kept = movie_upload::filterPriceInput(text);
        if (kept == text) return;
        QLineEdit* edit = price_->lineEdit();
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
    for (const PosterStatus status : kOfferedStatuses) {
        auto* option = new StatusOption(status, this);
        options_.append(option);
        column->addWidget(option);
        connect(option, &QAbstractButton::clicked, this, [this, status] {
            if (onStatus_) onStatus_(status);
        });
    }
}

void PricingAndVisibilityForm::setStatus(PosterStatus status) {
    for (qsizetype i = 0; i < options_.size(); ++i)
        options_[i]->setChosen(kOfferedStatuses[size_t(i)] == status);
}

QWidget* PricingAndVisibilityForm::statusOption(PosterStatus status) const {
    for (qsizetype i = 0; i < options_.size(); ++i)
        if (kOfferedStatuses[size_t(i)] == status) return options_[i];
    return nullptr;
}
