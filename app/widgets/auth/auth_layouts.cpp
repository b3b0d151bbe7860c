#include "app/widgets/auth/auth_layouts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <limits>

#include "app/core/layout/responsive_layout.h"
#include "app/widgets/custom_image_widget.h"
#include "toolkit/ui/theme/style_sheet.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace AuthLayouts {

namespace {

constexpr int kRaise = 30;
// The narrowest desktop card: "Remember me" and "Forgot Password?" still on one line.
constexpr int kNarrowestCard = 400;

// A scroll area that shows what lies behind it (the banner, the card's face).
QScrollArea* transparentScrollArea(QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(
        QStringLiteral("QScrollArea{background:transparent;}"
                       "QScrollArea>QWidget#qt_scrollarea_viewport{background:transparent;}"));
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

QWidget* transparentHolder() {
    auto* holder = new QWidget();
    holder->setObjectName(QStringLiteral("authScrollContent"));
    holder->setAutoFillBackground(false);
    holder->setAttribute(Qt::WA_TranslucentBackground);
    holder->setStyleSheet(QStringLiteral("#authScrollContent{background:transparent;}"));
    return holder;
}

std::unique_ptr<CustomImageWidget> banner() {
    constexpr qreal kFill = std::numeric_limits<qreal>::infinity();
    auto image = std::make_unique<CustomImageWidget>(CustomImageWidget::Options{
        .source = QString::fromLatin1(kBannerImage),
        .height = kFill,
        .width = kFill,
        .fit = kv::ImageFit::cover,
        .semanticLabel = QStringLiteral("Cinema seats in front of a bright screen")});
    image->setObjectName(QStringLiteral("authBanner"));
    image->setMinimumSize(0, 0);
    return image;
}

// The card's face: the theme's surface with rounded corners (only the top ones when it sits
// on the banner's lower edge). The card scrolls on it only when the face is too short for it.
class CardFace : public QWidget {
public:
    CardFace(std::unique_ptr<QWidget> card, bool topCornersOnly) : topOnly_(topCornersOnly) {
        setObjectName(QStringLiteral("authCard"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        if (topCornersOnly) {
            auto* scroll = transparentScrollArea(this);
            card->setAutoFillBackground(false);
            card_ = card.get();
            scroll->setWidget(card.release());
            layout->addWidget(scroll);
        } else {
            card_ = card.get();
            layout->addWidget(card.release());
        }
        connect(&kv::ThemeManager::instance(), &kv::ThemeManager::themeChanged, this,
                [this] { update(); });
    }

    // The height the card asks for at `width`.
    [[nodiscard]] int neededHeight(int width) const {
        return card_->hasHeightForWidth() ? card_->heightForWidth(width)
                                          : card_->sizeHint().height();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        constexpr qreal r = 24;
        QPainterPath path;
        const QRectF box = rect();
        if (topOnly_) {
            path.moveTo(box.bottomLeft());
            path.lineTo(box.left(), box.top() + r);
            path.quadTo(box.topLeft(), QPointF(box.left() + r, box.top()));
            path.lineTo(box.right() - r, box.top());
            path.quadTo(box.topRight(), QPointF(box.right(), box.top() + r));
            path.lineTo(box.bottomRight());
            path.closeSubpath();
        } else {
            path.addRoundedRect(box, r, r);
        }
        painter.fillPath(path, kv::currentTheme().color(kv::ColorRole::surface));
    }

private:
    bool topOnly_;
    QWidget* card_ = nullptr;
};

// Mobile: the banner over the top share, the card below it, raised onto its lower edge.
class MobileLayout : public QWidget {
public:
    explicit MobileLayout(const Parts& parts) : share_(parts.mobileBannerShare) {
        setObjectName(QStringLiteral("authMobileLayout"));
        banner_ = banner().release();
        banner_->setParent(this);
        card_ = new CardFace(parts.card(false, false, false), true);
        card_->setParent(this);
    }

protected:
    void resizeEvent(QResizeEvent*) override {
        const int bannerHeight = int(height() * share_);
        banner_->setGeometry(0, 0, width(), bannerHeight);
        // Raised by 30 over the banner, or further when the card would not fit below that: a
        // short window covers more of the banner rather than cutting or scrolling the form.
        const int top =
            std::max(0, std::min(bannerHeight - kRaise, height() - card_->neededHeight(width())));
        card_->setGeometry(0, top, width(), height() - top);
    }

private:
    qreal share_;
    QWidget* banner_;
    CardFace* card_;
};

// Tablet: the banner behind everything, the card centred at most 600 wide, scrolling.
class TabletLayout : public QWidget {
public:
    explicit TabletLayout(const Parts& parts) {
        setObjectName(QStringLiteral("authTabletLayout"));
        banner_ = banner().release();
        banner_->setParent(this);
        scroll_ = transparentScrollArea(this);
        QWidget* holder = transparentHolder();
        auto* column = new QVBoxLayout(holder);
        column->setContentsMargins(24, 48, 24, 48 + kRaise);
        column->addStretch(1);
        auto* face = new CardFace(parts.card(false, false, true), false);
        face->setMaximumWidth(600);
        column->addWidget(face, 0, Qt::AlignHCenter);
        column->addStretch(1);
        scroll_->setWidget(holder);
    }

protected:
    void resizeEvent(QResizeEvent*) override {
        banner_->setGeometry(rect());
        scroll_->setGeometry(rect());
        if (QWidget* holder = scroll_->widget()) {
            for (QWidget* face : holder->findChildren<QWidget*>(QStringLiteral("authCard"),
                                                                Qt::FindDirectChildrenOnly))
                face->setMinimumWidth(std::min(600, std::max(0, width() - 48)));
        }
    }

private:
    QWidget* banner_;
    QScrollArea* scroll_;
};

// Darkens the banner: towards the bottom on the desktop, all over (and more) on the TV.
class Shade : public QWidget {
public:
    Shade(bool uniform, QWidget* parent) : QWidget(parent), uniform_(uniform) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        if (uniform_) {
            painter.fillRect(rect(), QColor(0, 0, 0, 170));
            return;
        }
        QLinearGradient gradient(0, 0, 0, height());
        gradient.setColorAt(0.0, QColor(0, 0, 0, 30));
        gradient.setColorAt(1.0, QColor(0, 0, 0, 190));
        painter.fillRect(rect(), gradient);
    }

private:
    bool uniform_;
};

// The banner pane of the desktop and TV layouts: rounded, darkened towards the bottom, with
// the product title and either the tag line or the on-screen keyboard.
class BannerPane : public QWidget {
public:
    explicit BannerPane(std::unique_ptr<QWidget> keyboard) {
        setObjectName(keyboard ? QStringLiteral("authTVPane") : QStringLiteral("authBannerPane"));
        banner_ = banner().release();
        banner_->setParent(this);
        overlay_ = new Shade(bool(keyboard), this);
        auto* column = new QVBoxLayout(overlay_);
        column->setContentsMargins(32, 32, 32, 32);
        column->setSpacing(24);
        column->addStretch(1);
        auto* title = new QLabel(QStringLiteral("KORVANE"), overlay_);
        title->setObjectName(QStringLiteral("authProductTitle"));
        title->setAlignment(Qt::AlignCenter);
        kv::TextStyle titleStyle = kv::currentTheme().textStyle(kv::TextRole::displaySmall);
        titleStyle = titleStyle.withWeight(800);
        title->setFont(titleStyle.font());
        title->setStyleSheet(QStringLiteral("color:white;letter-spacing:4px;"));
        column->addWidget(title);
        if (keyboard) {
            // Centred, as wide as the pane allows up to 700.
            auto* row = new QHBoxLayout();
            row->addStretch(0);
            keyboard->setParent(overlay_);
            keyboard->setMaximumWidth(700);
            keyboard->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            row->addWidget(keyboard.release(), 1);
            row->addStretch(0);
            column->addLayout(row);
        } else {
            auto* line =
                new QLabel(QStringLiteral("Premium Entertainment at Your Fingertips"), overlay_);
            line->setObjectName(QStringLiteral("authTagLine"));
            line->setAlignment(Qt::AlignCenter);
            line->setWordWrap(true);
            line->setFont(kv::currentTheme().textStyle(kv::TextRole::titleMedium).font());
            line->setStyleSheet(QStringLiteral("color:rgba(255,255,255,0.85);"));
            column->addWidget(line);
        }
        column->addStretch(1);
    }

protected:
    void resizeEvent(QResizeEvent*) override {
        banner_->setGeometry(rect());
        overlay_->setGeometry(rect());
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 24, 24);
        setMask(QRegion(clip.toFillPolygon().toPolygon()));
    }

private:
    QWidget* banner_;
    QWidget* overlay_;
};

// Tightens the card's gaps and vertical padding while the viewport is too short for it at its
// usual ones (an 800x600 window), so that it fits without scrolling where it can.
class CompactWhenShort : public QObject {
public:
    CompactWhenShort(QWidget* card, QScrollArea* scroll)
        : QObject(scroll), card_(card), scroll_(scroll) {
        if (auto* box = qobject_cast<QBoxLayout*>(card->layout())) {
            spacing_ = box->spacing();
            margins_ = box->contentsMargins();
        }
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize) fit();
        return false;
    }

private:
    void fit() {
        auto* box = qobject_cast<QBoxLayout*>(card_ ? card_->layout() : nullptr);
        if (!box || spacing_ < 0) return;
        const int width = card_->width() > 0 ? card_->width() : scroll_->viewport()->width();
        box->setSpacing(spacing_);
        box->setContentsMargins(margins_);
        if (box->heightForWidth(width) <= scroll_->viewport()->height() &&
            (box->hasHeightForWidth() || box->sizeHint().height() <= scroll_->viewport()->height()))
            return;
        box->setSpacing(std::min(spacing_, 10));
        box->setContentsMargins(margins_.left(), std::min(margins_.top(), 12), margins_.right(),
                                std::min(margins_.bottom(), 12));
    }

    QPointer<QWidget> card_;
    QScrollArea* scroll_;
    int spacing_ = -1;
    QMargins margins_;
};

// Two panes, banner and card, at 6 to 4.
std::unique_ptr<QWidget> panes(const Parts& parts, bool isTV) {
    auto root = std::make_unique<QWidget>();
    root->setObjectName(isTV ? QStringLiteral("authTVLayout")
                             : QStringLiteral("authDesktopLayout"));
    auto* row = new QHBoxLayout(root.get());
    row->setContentsMargins(24, 24, 24, 24);
    row->setSpacing(24);
    auto* pane = new BannerPane(isTV && parts.keyboard ? parts.keyboard() : nullptr);
    pane->setParent(root.get());
    row->addWidget(pane, 6);

    // The card takes the column's width up to 420, so that both sign-in screens put their
    // form in the same place whatever their content. The column is as high as the pane and
    // scrolls only when the card is higher than that.
    QScrollArea* scroll = transparentScrollArea(root.get());
    QWidget* holder = transparentHolder();
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->addStretch(1);
    auto* line = new QHBoxLayout();
    line->addStretch(1);
    auto card = parts.card(true, isTV, false);
    card->setMaximumWidth(420);
    card->setSizePolicy(QSizePolicy::Expanding, card->sizePolicy().verticalPolicy());
    // The banner pane gives way before the card gets narrower than the login card's rows on
    // one line; the sign-up card takes the same column.
    scroll->setMinimumWidth(std::max(kNarrowestCard, card->minimumSizeHint().width()));
    auto* compact = new CompactWhenShort(card.get(), scroll);
    scroll->viewport()->installEventFilter(compact);
    card->installEventFilter(compact);
    line->addWidget(card.release(), 1000);
    line->addStretch(1);
    column->addLayout(line);
    column->addStretch(1);
    scroll->setWidget(holder);
    row->addWidget(scroll, 4);
    return root;
}

}  // namespace

std::unique_ptr<QWidget> _buildMobile(const Parts& parts) {
    return std::make_unique<MobileLayout>(parts);
}

std::unique_ptr<QWidget> _buildTablet(const Parts& parts) {
    return std::make_unique<TabletLayout>(parts);
}

std::unique_ptr<QWidget> _buildDesktop(const Parts& parts) {
    return panes(parts, false);
}

std::unique_ptr<QWidget> _buildTV(const Parts& parts) {
    return panes(parts, true);
}

std::unique_ptr<ResponsiveLayout> responsive(Parts parts) {
    auto shared = std::make_shared<Parts>(std::move(parts));
    return std::make_unique<ResponsiveLayout>(
        ResponsiveLayout::Layouts{.mobile = [shared] { return _buildMobile(*shared); },
                                  .tablet = [shared] { return _buildTablet(*shared); },
                                  .desktop = [shared] { return _buildDesktop(*shared); },
                                  .tv = [shared] { return _buildTV(*shared); }});
}

}  // namespace AuthLayouts
