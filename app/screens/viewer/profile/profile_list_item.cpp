/*
 * Draws one row of the profile page and turns input on it into the callbacks stored in its item.
 * The constructor builds the fixed parts once and setItem() fills them; buildTrailing() runs again
 * only when the row changes kind. A click or an activation key reaches onTap on navigation rows,
 * while a toggle row reports through its switch's toggled signal. The handlers read item_ at the
 * moment of the event, so replacing the item also replaces what the row does, with no
 * reconnecting.
 */
#include "app/screens/viewer/profile/profile_list_item.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "toolkit/ui/controls/icon_view.h"
#include "toolkit/ui/controls/toggle_switch.h"
#include "toolkit/ui/theme/style_sheet.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace {

constexpr int kLeading = 40;

// The soft square behind the row's icon, tinted with the primary colour.
class LeadingTile : public QWidget {
public:
    explicit LeadingTile(QWidget* parent) : QWidget(parent) { setFixedSize(kLeading, kLeading); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(kv::withOpacity(kv::currentTheme().color(kv::ColorRole::primary), 0.12));
        painter.drawRoundedRect(QRectF(rect()), 10, 10);
    }
};

}  // namespace

ProfileListItemWidget::ProfileListItemWidget(ProfileListItem item, bool showDivider,
                                             QWidget* parent)
    : QWidget(parent), showDivider_(showDivider) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 12, 12);
    row->setSpacing(14);
    auto* tile = new LeadingTile(this);
    auto* tileLayout = new QHBoxLayout(tile);
    tileLayout->setContentsMargins(0, 0, 0, 0);
    icon_ = new kv::IconView(QString(), kv::ColorRole::primary, 22, tile);
    tileLayout->addWidget(icon_, 0, Qt::AlignCenter);
    row->addWidget(tile, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    title_ = new QLabel(this);
    kv::applyTextStyle(title_, kv::TextRole::bodyLarge);
    QFont font = title_->font();
    font.setWeight(QFont::Medium);
    title_->setFont(font);
    texts->addWidget(title_);
    subtitle_ = new QLabel(this);
    kv::applyTextStyle(subtitle_, kv::TextRole::bodySmall);
    kv::setTextColorRole(subtitle_, kv::ColorRole::onSurfaceVariant);
    subtitle_->setWordWrap(true);
    texts->addWidget(subtitle_);
    row->addLayout(texts, 1);

    trailingHost_ = new QWidget(this);
    auto* trailing = new QHBoxLayout(trailingHost_);
    trailing->setContentsMargins(0, 0, 0, 0);
    row->addWidget(trailingHost_, 0, Qt::AlignVCenter);

    // The tile and the divider read the theme while painting, so a plain repaint is enough;
    // qOverload picks the update() that takes no arguments.
    connect(&kv::ThemeManager::instance(), &kv::ThemeManager::themeChanged, this,
            qOverload<>(&QWidget::update));
    // Comes last because setItem() writes into the icon, labels and trailing host created above.
    setItem(std::move(item));
}

void ProfileListItemWidget::setItem(ProfileListItem item) {
    // Compared before item_ is overwritten. A new row has neither chevron nor switch, so the
    // second test forces the first build even for a navigation item, whose type equals the default
    // of item_.
    const bool typeChanged = item.type != item_.type || (!chevron_ && !switch_);
    item_ = std::move(item);
    icon_->setIcon(item_.icon);
    title_->setText(item_.title);
    subtitle_->setText(item_.subtitle.value_or(QString()));
    subtitle_->setVisible(item_.subtitle.has_value());
    setCursor(item_.type == ProfileListItemType::navigation ? Qt::PointingHandCursor
                                                            : Qt::ArrowCursor);
    setFocusPolicy(item_.type == ProfileListItemType::navigation ? Qt::StrongFocus : Qt::NoFocus);
    setAccessibleName(item_.title);
    if (typeChanged) buildTrailing();
    if (switch_) {
        // Without the blocker, setChecked() would emit toggled and pass a value that came from the
        // model back to onChanged as if the user had switched it.
        const QSignalBlocker quiet(switch_);
        switch_->setChecked(item_.value.value_or(false));
    }
}

void ProfileListItemWidget::buildTrailing() {
    // Deleting a child widget also takes it out of the host's layout. Both pointers are reset
    // because toggle() and setItem() use null to tell which kind of row this is.
    delete chevron_;
    delete switch_;
    chevron_ = nullptr;
    switch_ = nullptr;
    if (item_.type == ProfileListItemType::navigation) {
        chevron_ =
            new kv::IconView(QStringLiteral("chevron_right"),
                             kv::ColorRef(kv::ColorRole::onSurfaceVariant), 24, trailingHost_);
        trailingHost_->layout()->addWidget(chevron_);
        return;
    }
    switch_ = new kv::ToggleSwitch(kv::SwitchStyle(), trailingHost_);
    switch_->setAccessibleName(item_.title);
    connect(switch_, &kv::ToggleSwitch::toggled, this, [this](bool on) {
        if (item_.onChanged) item_.onChanged(on);
    });
    trailingHost_->layout()->addWidget(switch_);
}

QString ProfileListItemWidget::shownSubtitle() const {
    // isHidden() reports the explicit hide made in setItem(), so the answer is right even while
    // the whole page is not on screen; isVisible() would be false then.
    return subtitle_->isHidden() ? QString() : subtitle_->text();
}

void ProfileListItemWidget::paintEvent(QPaintEvent*) {
    if (!showDivider_) return;
    QPainter painter(this);
    painter.setPen(QPen(kv::currentTheme().color(kv::ColorRole::divider), 1));
    const int y = height() - 1;
    // The line starts under the texts: 16 margin + 40 tile + 14 spacing = 70.
    painter.drawLine(QPoint(16 + kLeading + 14, y), QPoint(width() - 16, y));
}

void ProfileListItemWidget::mouseReleaseEvent(QMouseEvent* event) {
    // A press that is dragged off the row and released outside does nothing, and a toggle row
    // falls through to the base class.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        item_.type == ProfileListItemType::navigation && item_.onTap) {
        item_.onTap();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void ProfileListItemWidget::keyPressEvent(QKeyEvent* event) {
    const bool activate = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
                          event->key() == Qt::Key_Select || event->key() == Qt::Key_Space;
    if (activate && item_.type == ProfileListItemType::navigation && item_.onTap) {
        item_.onTap();
        return;
    }
    QWidget::keyPressEvent(event);
}
