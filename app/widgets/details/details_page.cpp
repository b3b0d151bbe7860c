/*
 * Lays out a scrolling column of header, body and related row, and rebuilds its texts and controls
 * each time setContent() gets new content. That method notes the scroll offset and the name of the
 * focused control, takes the section out of the layout, clears and refills the rows, then hands on
 * the focus and puts the offset back. The narrow form builds its controls in the body, the wide
 * form in the header's text column. The pinned bar and the back button are siblings of the scroll
 * area, placed by hand over its viewport.
 */
#include "app/widgets/details/details_page.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "app/utils/media_utils.h"
#include "app/widgets/custom_image_widget.h"
#include "app/widgets/tv_focus_wrapper.h"
#include "toolkit/ui/controls/button.h"
#include "toolkit/ui/theme/icons.h"
#include "toolkit/ui/theme/style_sheet.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace {

// A share of the window's height: a window 800 px high gives a narrow header of 320 px.
constexpr qreal kNarrowHeaderShare = 0.4;
// The text column's left and right margin in the wide header, and its least distance from the
// header's top.
constexpr int kWidePadding = 48;
constexpr int kButtonHeight = 48;
const QColor kBookmarked(0xFFFF9800);

// Deletes what a layout holds, widgets and nested layouts alike.
void clearLayout(QLayout* layout) {
    // takeAt(0) gives up ownership of the item and moves the rest forward, so the loop runs until
    // the layout is empty and returns null.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) delete widget;
        if (QLayout* inner = item->layout()) clearLayout(inner);
        // For a nested layout the item is the layout itself, so this frees it too, after the call
        // above has emptied it.
        delete item;
    }
}

// Ownership of `control` passes to the wrapper through the unique_ptr; callers may keep a pointer
// to it but must not delete it.
QWidget* wrapped(QWidget* control, std::function<void()> action, qreal radius, QWidget* parent) {
    return new TVFocusWrapper(
        std::unique_ptr<QWidget>(control),
        TVFocusWrapper::Options{
            .onTap = std::move(action), .focusedScale = 1.05, .borderRadius = radius},
        parent);
}

// The fill of the Play/Buy buttons: the primary colour with access, the secondary without.
void paintPrimary(kv::Button* button, bool canPlay) {
    const kv::Theme& theme = kv::currentTheme();
    const QColor fill = theme.color(canPlay ? kv::ColorRole::primary : kv::ColorRole::secondary);
    const QColor ink = theme.color(canPlay ? kv::ColorRole::onPrimary : kv::ColorRole::onSecondary);
    // %1 and %2 depend on access, %3 and %4 do not, so a disabled button has the same fill and
    // text colour in both cases.
    button->setStyleSheet(
        QStringLiteral("QPushButton{background:%1;color:%2;border:none;border-radius:8px;"
                       "padding:0 20px;font-weight:600;}"
                       "QPushButton:disabled{background:%3;color:%4;}")
            .arg(kv::cssColor(fill), kv::cssColor(ink),
                 kv::cssColor(kv::withOpacity(theme.color(kv::ColorRole::onSurface), 0.12)),
                 kv::cssColor(kv::withOpacity(theme.color(kv::ColorRole::onSurface), 0.38))));
    // The icon's ink is chosen once from the enabled state, while the style sheet follows that
    // state by itself. Callers therefore set the enabled state before they call this.
    button->setIcon(kv::makeIcon(canPlay ? QStringLiteral("play_arrow") : QStringLiteral("lock"),
                                 button->isEnabled() ? ink : kv::withOpacity(ink, 0.5), 22));
    button->setIconSize(QSize(22, 22));
}

QLabel* textLabel(const QString& text, kv::TextRole role, QWidget* parent, bool onDark) {
    auto* label = new QLabel(text, parent);
    kv::applyTextStyle(label, role);
    // Text over the header is white in every theme because the shade under it is black; text on
    // the page takes the theme's colour role.
    if (onDark) {
        label->setStyleSheet(QStringLiteral("color: white;"));
    } else {
        kv::setTextColorRole(label, kv::ColorRole::onSurface);
    }
    return label;
}

// A title on at most two lines: wrapped, and cut to two lines' height.
QLabel* titleLabel(const QString& text, kv::TextRole role, QWidget* parent, bool onDark) {
    QLabel* title = textLabel(text, role, parent, onDark);
    title->setObjectName(QStringLiteral("detailsTitle"));
    QFont bold = title->font();
    bold.setWeight(QFont::Bold);
    title->setFont(bold);
    title->setWordWrap(true);
    // Measured with the bold font set above. At a line spacing of 32 px the limit is 68 px: two
    // lines and 4 px to spare. Further lines are cut off without an ellipsis.
    title->setMaximumHeight(QFontMetrics(bold).lineSpacing() * 2 + 4);
    return title;
}

QWidget* djRow(const QString& text, QWidget* parent, bool onDark) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* icon = new QLabel(row);
    const QColor color = onDark ? QColor(255, 255, 255, 220)
                                : kv::currentTheme().color(kv::ColorRole::onSurfaceVariant);
    // Drawn at the row's pixel ratio, so that the 18 px icon stays sharp on a scaled screen.
    icon->setPixmap(kv::iconPixmap(QStringLiteral("person"), color, 18, row->devicePixelRatioF()));
    layout->addWidget(icon);
    QLabel* name = textLabel(text, kv::TextRole::bodyLarge, row, onDark);
    name->setObjectName(QStringLiteral("djLine"));
    layout->addWidget(name, 1);
    return row;
}

// The control that holds the focus inside a part about to be rebuilt, by name, and the
// reason that gives its successor the same focus look.
struct HeldFocus {
    QString name;
    Qt::FocusReason reason = Qt::OtherFocusReason;
};

HeldFocus heldFocus(const QWidget* area) {
    const QWidget* focus = QApplication::focusWidget();
    // No focus, or a focus outside `area`, gives an empty name, which handOn() takes as nothing to
    // do.
    if (!focus || !area->isAncestorOf(focus)) return {};
    // A wrapped control leaves the focus to its wrapper, while the object names are set on the
    // controls, so the name is read from the wrapper's child.
    if (const auto* wrapper = qobject_cast<const TVFocusWrapper*>(focus)) {
        return {wrapper->child()->objectName(),
                wrapper->showsFocusRing() ? Qt::TabFocusReason : Qt::OtherFocusReason};
    }
    return {focus->objectName()};
}

// Gives the focus to the rebuilt control of the held name (through its wrapper).
void handOn(const HeldFocus& held, QWidget* area) {
    if (held.name.isEmpty()) return;
    // The rebuilt control is found because each build gives it the same object name. One that the
    // new content lacks, such as downloadButton once canPlay is false, is not found, and the focus
    // is not handed on.
    QWidget* control = area->findChild<QWidget*>(held.name);
    if (!control) return;
    // From here on the wrapper's focus policy and enabled state count, not those of the control
    // inside it.
    if (auto* wrapper = qobject_cast<TVFocusWrapper*>(control->parentWidget())) control = wrapper;
    if (control->focusPolicy() == Qt::NoFocus || !control->isEnabled()) return;
    // New rows show only when their layout's queued show runs; focus needs them shown.
    for (QWidget* w = control; w != area; w = w->parentWidget())
        if (w->isHidden() && !w->testAttribute(Qt::WA_WState_ExplicitShowHide)) w->show();
    // The loop above passes over widgets marked as explicitly shown or hidden, so one that was
    // hidden on purpose stays hidden.
    control->setFocus(held.reason);
}

}  // namespace

// The header: the image covering it, a gradient over the image, and (wide) the text column.
class DetailsPage::HeroSectionWidget : public QWidget {
public:
    HeroSectionWidget(Form form, qreal textShare, QWidget* parent)
        : QWidget(parent), form_(form), textShare_(textShare) {
        setObjectName(QStringLiteral("detailsHero"));
        shade_ = new Shade(form, this);
        text_ = new QWidget(this);
        text_->setObjectName(QStringLiteral("heroText"));
        // In the narrow form the column stays hidden and without rows, as buildNarrow() fills the
        // page's body instead.
        text_->setVisible(form == Form::wide);
        // The column's height is known only once its rebuilt rows have been laid out.
        text_->installEventFilter(this);
    }
    // Becomes the parent of `image`, puts it beneath the shade and the text, and shows it
    // explicitly, since a child added to a visible parent stays hidden until then.
    void setImage(QWidget* image) {
        image_ = image;
        image->setParent(this);
        image->lower();
        image->show();
        place();
    }
    [[nodiscard]] QWidget* text() const { return text_; }
    void place() {
        // image_ is null before the first image and between the deletion of an old one and the
        // arrival of the next.
        if (image_) image_->setGeometry(rect());
        shade_->setGeometry(rect());
        shade_->raise();
        if (form_ == Form::wide) {
            // A header 1000 px wide with the default share of 0.75 gives (1000 - 96) * 0.75 = 678
            // px.
            const int width = int((this->width() - 2 * kWidePadding) * textShare_);
            // The title wraps, so the height depends on the width. heightForWidth() gives -1 while
            // the column has no layout that depends on its width, and the size hint serves then.
            const QSize hint(width, text_->heightForWidth(width) > 0 ? text_->heightForWidth(width)
                                                                     : text_->sizeHint().height());
            // Centres the column but keeps it at least the padding below the top. In a header 720
            // px high, a text of 300 px starts at 210; one of 700 px would start at 10, so it
            // starts at 48 and is cut to the 672 px left.
            const int top = std::max(kWidePadding, (height() - hint.height()) / 2);
            text_->setGeometry(kWidePadding, top, width, std::min(hint.height(), height() - top));
            text_->raise();
        }
    }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only reacts to the request; the base class's answer lets the event go on to the column.
        if (watched == text_ && event->type() == QEvent::LayoutRequest) place();
        return QWidget::eventFilter(watched, event);
    }

private:
    class Shade : public QWidget {
    public:
        Shade(Form form, QWidget* parent) : QWidget(parent), form_(form) {
            // The shade covers the whole header, so mouse events have to pass through it to what
            // lies below.
            setAttribute(Qt::WA_TransparentForMouseEvents);
        }

    protected:
        void paintEvent(QPaintEvent*) override {
            QPainter painter(this);
            const QRectF area = rect();
            // Read at each paint, so a repaint after a theme change fades to the new page colour.
            const QColor page = kv::currentTheme().color(kv::ColorRole::background);
            if (form_ == Form::narrow) {
                QLinearGradient down(area.topLeft(), area.bottomLeft());
                down.setColorAt(0.0, Qt::transparent);
                // The alpha runs from 0 to 255: 77 is about 30 % black at half height, and 204 is
                // 80 % at the bottom edge.
                down.setColorAt(0.5, QColor(0, 0, 0, 77));
                down.setColorAt(1.0, QColor(0, 0, 0, 204));
                painter.fillRect(area, down);
                return;
            }
            // Dark on the left where the text sits, fading to the page at the bottom.
            QLinearGradient across(area.topLeft(), area.topRight());
            across.setColorAt(0.0, QColor(0, 0, 0, 242));
            across.setColorAt(0.3, QColor(0, 0, 0, 179));
            across.setColorAt(0.6, QColor(0, 0, 0, 77));
            across.setColorAt(1.0, Qt::transparent);
            painter.fillRect(area, across);
            QLinearGradient down(area.topLeft(), area.bottomLeft());
            down.setColorAt(0.0, Qt::transparent);
            // The second transparent stop keeps the upper 60 % free of this fade. In a header 700
            // px high it starts at 420, is half the page's colour at 560 and reaches it fully at
            // the bottom, so no edge shows between header and page.
            down.setColorAt(0.6, Qt::transparent);
            down.setColorAt(0.8, kv::withOpacity(page, 0.5));
            down.setColorAt(1.0, page);
            painter.fillRect(area, down);
        }

    private:
        Form form_;
    };

    Form form_;
    qreal textShare_;
    QPointer<QWidget> image_;
    Shade* shade_;
    QWidget* text_;
};

// The pinned bar: opaque, in the page's colour. It hides what scrolls under it; a wheel
// turned over it still scrolls the page.
class DetailsPage::TopBar : public QWidget {
public:
    TopBar(QScrollArea* scroll, QWidget* parent) : QWidget(parent), scroll_(scroll) {
        setObjectName(QStringLiteral("detailsTopBar"));
        // Tells Qt that paintEvent() covers every pixel, so nothing is cleared beforehand. The
        // fill of the whole rect() has to stay opaque for this to hold.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), kv::currentTheme().color(kv::ColorRole::background));
    }
    void wheelEvent(QWheelEvent* event) override {
        // The bar does not lie inside the scroll area, so an ignored wheel event would go up to
        // the page and miss it. A scroll area handles wheel events that arrive at its viewport.
        QApplication::sendEvent(scroll_->viewport(), event);
    }

private:
    QScrollArea* scroll_;
};

DetailsPage::DetailsPage(Options options, DetailsActions actions, QWidget* parent)
    : QWidget(parent), options_(options), actions_(std::move(actions)) {
    setObjectName(options_.form == Form::wide ? QStringLiteral("wideLayout")
                                              : QStringLiteral("narrowLayout"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("detailsScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    // The column takes the viewport's width, so long titles wrap and no horizontal scrolling is
    // needed.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll_);

    // Has no parent until setWidget() below hands it to the scroll area, which owns it from then
    // on.
    auto* column = new QWidget();
    column->setObjectName(QStringLiteral("detailsColumn"));
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 24);
    layout->setSpacing(16);
    hero_ = new HeroSectionWidget(options_.form, options_.wideTextShare, column);
    layout->addWidget(hero_);
    body_ = new QWidget(column);
    body_->setObjectName(QStringLiteral("detailsBody"));
    auto* bodyLayout = new QVBoxLayout(body_);
    bodyLayout->setContentsMargins(16, 0, 16, 0);
    bodyLayout->setSpacing(14);
    layout->addWidget(body_);
    // The store is dereferenced here, so options.store must be set although its default is null.
    related_ =
        new RelatedRow(*options_.store, actions_.openRelated, actions_.relatedQuickActions, column);
    layout->addWidget(related_);
    // Takes up the spare height when the content is shorter than the viewport, so the rows stay at
    // the top.
    layout->addStretch(1);
    scroll_->setWidget(column);
    QScrollBar* bar = scroll_->verticalScrollBar();
    // Waits until the range can hold the saved offset. With 900 waiting, a maximum of 400 changes
    // nothing, while one of 1200 scrolls to 900 and ends the wait.
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
        if (pendingOffset_ && maximum >= *pendingOffset_) {
            bar->setValue(*pendingOffset_);
            pendingOffset_.reset();
        }
    });
    // Over the scrolled page, so that they stay put as the page scrolls.
    topBar_ = new TopBar(scroll_, this);
    topBar_->hide();
    // The reader's own scrolling wins over an offset still waiting, and so does any other
    // move than the range's shrinking under it (an opened season followed, say).
    connect(bar, &QScrollBar::actionTriggered, this, [this](int) { pendingOffset_.reset(); });
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
        // A shrinking range clamps the value. With 900 waiting and a maximum of 400, the value 400
        // equals min(900, 400) and the wait goes on; a value of 250 came from some other move and
        // ends it.
        if (pendingOffset_ && value != std::min(*pendingOffset_, bar->maximum()))
            pendingOffset_.reset();
        topBar_->setVisible(value > 0);
    });

    // The viewport narrows when the scroll bar shows; the bar leaves the scroll bar free.
    scroll_->viewport()->installEventFilter(this);
    back_ = new QToolButton(this);
    back_->setObjectName(QStringLiteral("backButton"));
    back_->setIcon(kv::makeIcon(QStringLiteral("arrow_back"), Qt::white, 24));
    back_->setIconSize(QSize(24, 24));
    // The style sheet's radius of 22 is half this side, which makes the button a circle; change
    // both together.
    back_->setFixedSize(44, 44);
    back_->setCursor(Qt::PointingHandCursor);
    back_->setStyleSheet(
        QStringLiteral("QToolButton{background:rgba(0,0,0,128);border:none;border-radius:22px;}"));
    back_->setFocusPolicy(Qt::StrongFocus);
    connect(back_, &QToolButton::clicked, this, [this] {
        if (actions_.back) actions_.back();
    });
}

DetailsPage::~DetailsPage() = default;

void DetailsPage::setImage(const QString& path) {
    // imagePath_ starts out empty, so without imageSet_ a first call with an empty path would look
    // unchanged and leave the header without a picture.
    if (imageSet_ && path == imagePath_) return;
    imageSet_ = true;
    imagePath_ = path;
    CustomImageWidget::Options image;
    if (path.isEmpty()) {
        // A title without an image shows the broken-image picture, as a failed fetch does.
        image.source = QString::fromLatin1(CustomImageWidget::kDefaultErrorImage);
        image.fit = kv::ImageFit::contain;
        image.alignment = Qt::AlignCenter;
    } else {
        image.source = MediaUtils::fullImagePath(path);
        image.fit = kv::ImageFit::cover;
        image.alignment = Qt::AlignTop | Qt::AlignHCenter;
    }
    image.store = options_.store;
    // Both this QPointer and the header's own turn null here, so neither keeps a dangling pointer
    // while the new image is made.
    delete image_;
    // Made without a parent; setImage() on the header gives it one and with it an owner.
    image_ = new CustomImageWidget(image);
    image_->setObjectName(QStringLiteral("headerImage"));
    hero_->setImage(image_);
}

// The body becomes the section's parent and owner. The section is appended, which puts it under
// the heading, the last row that setContent() builds before it. Null removes the old section and
// adds none.
void DetailsPage::setSection(std::unique_ptr<QWidget> section) {
    delete section_;
    section_ = section.release();
    if (section_) body_->layout()->addWidget(section_);
}

void DetailsPage::setContent(const DetailsContent& content) {
    QScrollBar* bar = scroll_->verticalScrollBar();
    // Read before anything is rebuilt, because clearing the rows can shrink the range and clamp
    // the value.
    const int offset = bar->value();
    setImage(content.imagePath);
    // The cast relies on the constructor having given body_ a QVBoxLayout.
    auto* bodyLayout = static_cast<QVBoxLayout*>(body_->layout());
    QWidget* controls = options_.form == Form::narrow ? body_ : hero_->text();
    // A press of a control may be what asked for the rebuild: its successor keeps the focus.
    HeldFocus held;
    // In the narrow form the section lies inside body_ too. A focus within it needs no handing on,
    // since the section is kept and not rebuilt.
    if (!section_ || !section_->isAncestorOf(QApplication::focusWidget()))
        held = heldFocus(controls);
    // The section outlives the rebuild: a tap on it may be what asked for it.
    if (section_) bodyLayout->removeWidget(section_);
    // Deletes all that is still in the layout, so the section has to be out of it by now.
    // removeWidget() leaves it a child of body_.
    clearLayout(bodyLayout);
    if (options_.form == Form::narrow) {
        buildNarrow(content, bodyLayout);
    } else {
        QWidget* text = hero_->text();
        // The column gets its layout on the first pass and keeps it, since a widget accepts no
        // second one; later passes only empty and refill it.
        if (!text->layout()) {
            auto* textLayout = new QVBoxLayout(text);
            textLayout->setContentsMargins(0, 0, 0, 0);
            textLayout->setSpacing(14);
        }
        clearLayout(text->layout());
        buildWideText(content, static_cast<QVBoxLayout*>(text->layout()));
    }
    const QString heading =
        options_.form == Form::narrow ? content.sectionHeading : content.wideSectionHeading;
    if (!heading.isEmpty()) {
        QLabel* label = textLabel(heading, kv::TextRole::titleLarge, body_, false);
        label->setObjectName(QStringLiteral("sectionHeading"));
        QFont bold = label->font();
        bold.setWeight(QFont::Bold);
        label->setFont(bold);
        bodyLayout->addWidget(label);
    }
    if (section_) bodyLayout->addWidget(section_);
    // Comes after the build, because the successor is looked up by name among the new controls.
    handOn(held, controls);
    fitHeader();
    // The rebuilt column keeps the reader where they were: the range shrinks while the new
    // rows are laid out, so the offset is put back once the range holds it again.
    pendingOffset_ = offset;
    // pendingOffset_ is set first, so that the valueChanged handler compares a clamped value with
    // this offset and not with an older one. If the range is still too short, the rangeChanged
    // handler finishes the move.
    bar->setValue(offset);
}

void DetailsPage::setRelated(QList<RelatedItem> items) {
    // setItems() is still called, with an empty list, when the wide form is to have no related
    // titles.
    if (options_.form == Form::wide && !options_.relatedInWide) items.clear();
    related_->setItems(std::move(items));
}

// The rows are children of body_ and sit in its layout, so the next setContent() deletes them.
// actionRow() and secondaryRow() also set the button pointers that the page's accessors return.
void DetailsPage::buildNarrow(const DetailsContent& content, QVBoxLayout* column) {
    column->addWidget(titleLabel(content.title, kv::TextRole::headlineSmall, body_, false));
    column->addWidget(djRow(content.djLine, body_, false));
    column->addWidget(MetaTags::factsRow(content.facts, MetaTags::Surface::page, body_));
    if (!content.genres.isEmpty())
        column->addWidget(MetaTags::genreChips(content.genres, MetaTags::Surface::page, body_));
    column->addWidget(actionRow(content));
    column->addWidget(secondaryRow(content));
    column->addWidget(InfoRows::box(content.infoRows, body_));
}

void DetailsPage::runOnClick(QAbstractButton* button, Action action) {
    // `action` names a member of DetailsActions, so the callback is looked up at the moment of the
    // click, and an empty one makes the click do nothing.
    connect(button, &QAbstractButton::clicked, this, [this, action] {
        if (actions_.*action) (actions_.*action)();
    });
}

QWidget* DetailsPage::actionControl(QAbstractButton* button, Action action, bool active,
                                    QWidget* row) {
    runOnClick(button, action);
    std::function<void()> onTap;
    if (actions_.*action) {
        // `active` is copied as it stands at this build; a change takes effect when the next
        // setContent() makes a new wrapper. It gates only the wrapper's tap, while a click on the
        // button depends on the button's own state.
        onTap = [this, action, active] {
            if (active) (actions_.*action)();
        };
    }
    return wrapped(button, std::move(onTap), 12, row);
}

QWidget* DetailsPage::actionRow(const DetailsContent& content) {
    auto* row = new QWidget(body_);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(12);
    // Made without a parent because actionControl() passes it on to a wrapper that takes
    // ownership.
    play_ = new kv::Button(content.canPlay ? content.playLabel : QStringLiteral("Buy to Play"),
                           kv::ButtonVariant::filled);
    play_->setObjectName(QStringLiteral("playButton"));
    play_->setFixedHeight(kButtonHeight);
    play_->setEnabled(content.playEnabled);
    // Follows setEnabled(), since the icon's ink depends on the enabled state.
    paintPrimary(play_, content.canPlay);
    layout->addWidget(actionControl(play_, &DetailsActions::play, content.playEnabled, row), 1);

    auto* bookmark = new QPushButton();
    bookmark->setObjectName(QStringLiteral("watchlistButton"));
    // A click does not flip the button by itself: icon and property change only when setContent()
    // brings a new inWatchlist.
    bookmark->setCheckable(false);
    bookmark->setProperty("inWatchlist", content.inWatchlist);
    bookmark->setIcon(kv::makeIcon(
        content.inWatchlist ? QStringLiteral("bookmark") : QStringLiteral("bookmark_border"),
        content.inWatchlist ? kBookmarked : kv::currentTheme().color(kv::ColorRole::onSurface),
        26));
    bookmark->setIconSize(QSize(26, 26));
    bookmark->setFixedSize(kButtonHeight, kButtonHeight);
    kv::setButtonVariant(bookmark, kv::ButtonVariant::outlined);
    watchlist_ = bookmark;
    layout->addWidget(actionControl(bookmark, &DetailsActions::watchlist, true, row));
    return row;
}

QWidget* DetailsPage::secondaryRow(const DetailsContent& content) {
    auto* row = new QWidget(body_);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    const QColor ink = kv::currentTheme().color(kv::ColorRole::onSurface);
    share_ = new kv::Button(QStringLiteral("Share"), kv::ButtonVariant::outlined);
    share_->setObjectName(QStringLiteral("shareButton"));
    share_->setIcon(kv::makeIcon(QStringLiteral("share"), ink, 20));
    share_->setFixedHeight(44);
    layout->addWidget(actionControl(share_, &DetailsActions::share, true, row), 1);
    if (content.canPlay) {
        download_ = new kv::Button(
            content.downloaded ? QStringLiteral("Downloaded") : QStringLiteral("Download"),
            kv::ButtonVariant::outlined);
        download_->setObjectName(QStringLiteral("downloadButton"));
        const QColor primary = kv::currentTheme().color(kv::ColorRole::primary);
        download_->setIcon(kv::makeIcon(
            content.downloaded ? QStringLiteral("download_done") : QStringLiteral("download"),
            content.downloaded ? primary : ink, 20));
        download_->setFixedHeight(44);
        download_->setBusy(content.downloadBusy);
        // While a download is busy `active` is false, so the select key does not ask for another.
        layout->addWidget(
            actionControl(download_, &DetailsActions::download, !content.downloadBusy, row), 1);
    } else {
        download_ = nullptr;
        // Stands in for the download control with the same stretch of 1, so Share keeps about half
        // the row instead of filling it.
        layout->addStretch(1);
    }
    return row;
}

void DetailsPage::buildWideText(const DetailsContent& content, QVBoxLayout* column) {
    QWidget* text = hero_->text();
    column->addWidget(titleLabel(content.title, kv::TextRole::displaySmall, text, true));
    if (!content.djLine.isEmpty()) column->addWidget(djRow(content.djLine, text, true));
    QLabel* tag = MetaTags::metaTag(content.metaTag, MetaTags::Surface::dark, nullptr);
    column->addWidget(MetaTags::factsRow(content.metaFacts, MetaTags::Surface::dark, text, tag));
    if (!content.genres.isEmpty())
        column->addWidget(MetaTags::genreChips(content.genres, MetaTags::Surface::dark, text));

    auto* buttons = new QWidget(text);
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 8, 0, 0);
    row->setSpacing(16);
    // Stays null when widePlayShown is false, so playButton() tells callers that there is none.
    play_ = nullptr;
    if (content.widePlayShown) {
        play_ =
            new kv::Button(content.canPlay ? content.widePlayLabel : QStringLiteral("Buy to Play"),
                           kv::ButtonVariant::filled, buttons);
        play_->setObjectName(QStringLiteral("playButton"));
        play_->setFixedHeight(kButtonHeight);
        play_->setEnabled(content.playEnabled);
        paintPrimary(play_, content.canPlay);
        // The wide buttons have no focus wrapper: the focus sits on the button itself, and
        // heldFocus() and handOn() deal with it directly.
        runOnClick(play_, &DetailsActions::play);
        row->addWidget(play_);
    }
    const kv::Theme& theme = kv::currentTheme();
    auto* watch = new QPushButton(content.inWatchlist ? QStringLiteral("Remove from Watchlist")
                                                      : QStringLiteral("Add to Watchlist"),
                                  buttons);
    watch->setObjectName(QStringLiteral("watchlistButton"));
    watch->setProperty("inWatchlist", content.inWatchlist);
    watch->setIcon(kv::makeIcon(
        content.inWatchlist ? QStringLiteral("bookmark") : QStringLiteral("bookmark_border"),
        theme.color(kv::ColorRole::onSurface), 22));
    watch->setFixedHeight(kButtonHeight);
    watch->setStyleSheet(
        QStringLiteral("QPushButton{background:%1;color:%2;border:1px solid %3;border-radius:8px;"
                       "padding:0 20px;font-weight:600;}")
            .arg(kv::cssColor(theme.color(kv::ColorRole::card)),
                 kv::cssColor(theme.color(kv::ColorRole::onSurface)),
                 kv::cssColor(theme.color(kv::ColorRole::outlineVariant))));
    runOnClick(watch, &DetailsActions::watchlist);
    watchlist_ = watch;
    row->addWidget(watch);
    row->addStretch(1);
    column->addWidget(buttons);
    share_ = nullptr;
    download_ = nullptr;
    // The new rows change the column's height, so it is placed now and again when the layout
    // request reaches the header's event filter.
    hero_->place();
}

void DetailsPage::fitHeader() {
    const QWidget* top = window();
    const int windowHeight = top ? top->height() : height();
    const qreal share =
        options_.form == Form::narrow ? kNarrowHeaderShare : options_.wideHeaderShare;
    // A window 900 px high gives 360 px in the narrow form and 810 in the wide one at the default
    // share. One 400 px high would give a narrow header of 160, so the minimum of 200 applies.
    hero_->setFixedHeight(std::max(200, int(windowHeight * share)));
    // A header whose height stays the same gets no resize event, so its children are placed here
    // in any case.
    hero_->place();
}

// Neither widget is in a layout, so this has to run whenever the page or the viewport changes
// size. With a bar of 56 px and a button of 44, the button's top lies at 6.
void DetailsPage::placeTopBar() {
    topBar_->setGeometry(0, 0, scroll_->viewport()->width(), kTopBarHeight);
    // Centred on the bar, so that it does not move when the bar shows.
    back_->move(12, (kTopBarHeight - back_->height()) / 2);
    // The order counts: the bar rises above the page first, then the button above the bar.
    topBar_->raise();
    back_->raise();
}

void DetailsPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitHeader();
    placeTopBar();
}

// The page may have been built before it was put into its window, so the header is measured again
// against the window it now has.
void DetailsPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    fitHeader();
    placeTopBar();
}

bool DetailsPage::eventFilter(QObject* watched, QEvent* event) {
    // The scroll bar's coming or going resizes the viewport but not the page, so resizeEvent()
    // alone would miss it.
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize) placeTopBar();
    return QWidget::eventFilter(watched, event);
}
