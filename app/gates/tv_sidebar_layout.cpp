/*
 * Shows a bar whose width and labels follow one flag, expanded_, next to a body held as a child.
 * The pointer (through eventFilter on the bar) and the focus (through the application's
 * focusChanged signal) both end in setExpanded, which flips the flag, animates the width and
 * repaints the rows. The rows hold a pointer to that flag and read it as they paint. Activating a
 * row just calls onSelect_; the highlight moves when the owner calls setSelectedIndex.
 */
#include "app/gates/tv_sidebar_layout.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "app/widgets/tv_focus_wrapper.h"
#include "toolkit/ui/theme/icons.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace {

constexpr int kAnimationMs = 300;
constexpr int kTopGap = 64;
constexpr int kLogoSize = 40;
constexpr int kLogoGap = 32;
constexpr int kRowIcon = 24;

// The bar's background at 95 % opacity.
class SidebarBar : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QColor background = NavColors::current().background;
        background.setAlphaF(0.95);
        painter.fillRect(rect(), background);
    }
};

// One row, painted: the icon, and the label while the bar is expanded (faded at the end
// when too long).
class SidebarRow : public QWidget {
public:
    // `expanded` must stay valid for as long as the row can paint: it points at a member of the
    // layout the row sits in.
    SidebarRow(NavItem item, bool selected, const bool* expanded)
        : item_(std::move(item)), selected_(selected), expanded_(expanded) {
        setFixedHeight(TVSidebarLayout::kRowHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAttribute(Qt::WA_Hover);  // repainted as the pointer comes and goes
    }
    void setSelected(bool selected) {
        selected_ = selected;
        update();
    }
    QSize sizeHint() const override { return {TVSidebarLayout::kCollapsedWidth - 16, height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        const NavColors colors = NavColors::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (selected_ || underMouse()) {
            QPainterPath path;
            path.addRoundedRect(QRectF(rect()), 8, 8);
            QColor tint =
                selected_ ? colors.selected : kv::currentTheme().color(kv::ColorRole::onSurface);
            tint.setAlphaF(selected_ ? 0.10 : 0.08);
            painter.fillPath(path, tint);
        }
        const QRectF icon(12, (height() - kRowIcon) / 2.0, kRowIcon, kRowIcon);
        kv::paintIcon(painter, icon, item_.icon, selected_ ? colors.selected : colors.unselected);
        // The flag flips as the width animation starts, so labels appear while the bar is still
        // widening and vanish at once when it begins to collapse.
        if (!*expanded_) return;
        QFont font = kv::currentTheme().textStyle(kv::TextRole::bodyLarge).font();
        font.setBold(selected_);
        painter.setFont(font);
        const bool dark = kv::currentTheme().isDark();
        const QColor text = selected_ ? colors.selected : (dark ? QColor(Qt::white) : Qt::black);
        // In a row 234 wide the icon ends at 36, so the label runs from 52 to 226 and the fade
        // covers 202 to 226.
        const QRectF label(icon.right() + 16, 0, width() - icon.right() - 24, height());
        QLinearGradient fade(label.right() - 24, 0, label.right(), 0);
        fade.setColorAt(0, text);
        fade.setColorAt(1, QColor(text.red(), text.green(), text.blue(), 0));
        const bool tooLong = painter.fontMetrics().horizontalAdvance(item_.label) > label.width();
        painter.setPen(tooLong ? QPen(QBrush(fade), 1) : QPen(text));
        painter.drawText(label, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, item_.label);
    }

private:
    NavItem item_;
    bool selected_;
    const bool* expanded_;
};

}  // namespace

TVSidebarLayout::TVSidebarLayout(int selectedIndex, NavItems items,
                                 std::function<void(int)> onSelect, std::unique_ptr<QWidget> body,
                                 QWidget* parent)
    : QWidget(parent),
      selectedIndex_(selectedIndex),
      items_(std::move(items)),
      onSelect_(std::move(onSelect)),
      bar_(new SidebarBar(this)),
      layout_(new QHBoxLayout(this)) {
    setObjectName(QStringLiteral("TVSidebarLayout"));
    bar_->setObjectName(QStringLiteral("tvSidebarBar"));
    bar_->setFixedWidth(kCollapsedWidth);
    bar_->installEventFilter(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    layout_->addWidget(bar_);

    auto* column = new QVBoxLayout(bar_);
    column->setContentsMargins(8, kTopGap, 8, 0);
    column->setSpacing(4);
    logo_ = new QWidget(bar_);
    logo_->setFixedSize(kLogoSize, kLogoSize);
    logo_->installEventFilter(this);
    logo_->setObjectName(QStringLiteral("tvSidebarLogo"));
    column->addWidget(logo_, 0, Qt::AlignLeft);
    column->addSpacing(kLogoGap);
    for (int i = 0; i < items_.size(); ++i) {
        // setSelectedIndex casts each wrapper's child back to SidebarRow, so these wrappers must
        // hold nothing else.
        auto row = std::make_unique<SidebarRow>(items_[i], i == selectedIndex_, &expanded_);
        TVFocusWrapper::Options options;
        options.focusedScale = 1.0;
        options.borderRadius = 8;
        options.focusColor = NavColors::current().selected;
        options.onTap = [this, i] {
            if (onSelect_) onSelect_(i);
        };
        auto* wrapper = new TVFocusWrapper(std::move(row), std::move(options), bar_);
        rows_.append(wrapper);
        column->addWidget(wrapper);
    }
    column->addStretch();

    widthAnimation_.setDuration(kAnimationMs);
    widthAnimation_.setEasingCurve(QEasingCurve::InOutCubic);
    // setFixedWidth sets the minimum width too, which setExpanded reads as the bar's current
    // width.
    connect(&widthAnimation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { bar_->setFixedWidth(value.toInt()); });
    // Reports focus moves in the whole application, hence the ancestor checks in onFocusChanged.
    focusConnection_ =
        connect(qApp, &QApplication::focusChanged, this, &TVSidebarLayout::onFocusChanged);

    replaceBody(std::move(body));
}

TVSidebarLayout::~TVSidebarLayout() {
    // The children go after this destructor; focus moving away from them, or their events,
    // must not reach a half-destroyed layout.
    disconnect(focusConnection_);
    bar_->removeEventFilter(this);
    if (logo_) logo_->removeEventFilter(this);
}

TVFocusWrapper* TVSidebarLayout::row(int index) const {
    return index >= 0 && index < rows_.size() ? rows_[index] : nullptr;
}

// Does not call onSelect_, so the owner can use it from within that callback without a loop. An
// index that matches no row, such as -1, clears the highlight.
void TVSidebarLayout::setSelectedIndex(int index) {
    selectedIndex_ = index;
    for (int i = 0; i < rows_.size(); ++i)
        static_cast<SidebarRow*>(rows_[i]->child())->setSelected(i == index);
}

// The previous body leaves without a parent, so it is deleted if the caller drops the result. The
// bar was added to the layout first, so the new body comes after it; a null body leaves the bar
// alone.
std::unique_ptr<QWidget> TVSidebarLayout::replaceBody(std::unique_ptr<QWidget> body) {
    std::unique_ptr<QWidget> previous(body_);
    if (previous) {
        layout_->removeWidget(previous.get());
        previous->setParent(nullptr);
    }
    body_ = body.release();
    if (body_) layout_->addWidget(body_, 1);
    return previous;
}

bool TVSidebarLayout::eventFilter(QObject* watched, QEvent* event) {
    if (watched == bar_) {
        if (event->type() == QEvent::Enter) {
            hovered_ = true;
            setExpanded(true);
        } else if (event->type() == QEvent::Leave) {
            hovered_ = false;
            // Focus inside the bar keeps it open after the pointer has gone.
            setExpanded(focusInside_);
        }
    } else if (watched == logo_ && event->type() == QEvent::Paint) {
        // The logo: a movie-filter icon in the selected colour.
        QPainter painter(logo_);
        kv::paintIcon(painter, QRectF(logo_->rect()), QStringLiteral("movie_filter"),
                      NavColors::current().selected);
        // Ends the paint event here, so the widget's own handler does not run.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Moves between rows keep focusInside_ true. Moves between widgets outside the bar take neither
// branch, so a bar held open by the pointer stays open. `now` is null when the application loses
// focus, which counts as leaving.
void TVSidebarLayout::onFocusChanged(QWidget* old, QWidget* now) {
    const bool wasInside = focusInside_ || (old && bar_->isAncestorOf(old));
    focusInside_ = now && bar_->isAncestorOf(now);
    if (focusInside_) {
        setExpanded(true);
    } else if (wasInside) {
        // Focus leaving the bar collapses it even while the pointer is still over it.
        hovered_ = false;
        setExpanded(false);
    }
}

void TVSidebarLayout::setExpanded(bool expanded) {
    // Without this, moving the focus from row to row would restart the animation.
    if (expanded == expanded_) return;
    expanded_ = expanded;
    widthAnimation_.stop();
    // Starting from the current width avoids a jump on reversal: a collapse halfway through
    // opening goes from 160 to 70, again over 300 ms.
    widthAnimation_.setStartValue(bar_->minimumWidth());
    widthAnimation_.setEndValue(expanded ? kExpandedWidth : kCollapsedWidth);
    widthAnimation_.start();
    // A changed flag does not repaint the rows by itself.
    for (TVFocusWrapper* row : rows_) row->child()->update();
}
