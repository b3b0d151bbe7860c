/*
 * Lets the user pick one avatar file name from a grid and passes it to an awaited store callback.
 * The constructor fills a list model with the names, and a delegate paints each tile, asking the
 * widget back for the choice and for whether keys are in use. Picking a tile changes only
 * selected_; current_ keeps the name given at construction, and canSave() compares the two. save()
 * is a coroutine started detached: it marks the widget as busy, awaits the callback, and checks
 * that the widget still exists before it touches any member again.
 */
#include "app/screens/viewer/profile/avatar_selection_widget.h"

#include <QEvent>
#include <QHash>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "app/utils/media_utils.h"
#include "app/widgets/image_type.h"
#include "app/widgets/tv_focus_wrapper.h"
#include "platform/async/async.h"
#include "platform/log/log.h"
#include "toolkit/ui/controls/button.h"
#include "toolkit/ui/lists/value_list_model.h"
#include "toolkit/ui/navigation/mounted.h"
#include "toolkit/ui/navigation/navigator.h"
#include "toolkit/ui/overlays/bottom_sheet_route.h"
#include "toolkit/ui/theme/style_sheet.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace {

// Tile plus gap, 56 + 12 = 68 pixels. It is both the item size and the grid pitch, so the gaps
// between circles and the room for the focus ring lie inside the cell.
constexpr int kCell = AvatarSelectionWidget::kTileSize + AvatarSelectionWidget::kSpacing;

// Paints each avatar as a circle, the chosen one with a primary ring of 3 and the focused
// one (keyboard or remote) a little larger with the focus colour around it.
class AvatarTileDelegate : public QStyledItemDelegate {
public:
    AvatarTileDelegate(const AvatarSelectionWidget* chooser, QObject* parent)
        : QStyledItemDelegate(parent), chooser_(chooser) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return {kCell, kCell};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The unchecked cast holds only while the grid's model is the ValueListModel set in the
        // chooser's constructor; a proxy model in between would break it.
        const auto* model = static_cast<const kv::ValueListModel<QString>*>(index.model());
        const QString& fileName = model->at(index.row());
        const kv::Theme& theme = kv::currentTheme();
        painter->save();
        painter->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        // As the focus wrappers do off a TV: only focus moved by keys shows.
        const bool focused = chooser_->showsKeyboardFocus() &&
                             chooser_->grid()->currentIndex() == index &&
                             chooser_->grid()->hasFocus();
        // A focused tile is 56 × 1.05 = 58.8 pixels wide. Its ring lies 4 pixels further out on
        // each side, 66.8 in all before the pen's width, against a cell of 68.
        const qreal size = AvatarSelectionWidget::kTileSize * (focused ? 1.05 : 1.0);
        const QPointF centre = QRectF(option.rect).center();
        const QRectF circle(centre.x() - size / 2, centre.y() - size / 2, size, size);
        QPainterPath clip;
        clip.addEllipse(circle);
        painter->setClipPath(clip);
        painter->drawPixmap(circle.toRect(), pixmap(fileName));
        // The rings come after the clip is lifted: the focus ring lies wholly outside the circle
        // and would otherwise not show.
        painter->setClipping(false);
        if (fileName == chooser_->selectedAvatar()) {
            painter->setPen(QPen(theme.color(kv::ColorRole::primary), 3));
            painter->setBrush(Qt::NoBrush);
            // Inset by half the pen of 3, so the ring's outer edge meets the edge of the picture
            // instead of spilling over it.
            painter->drawEllipse(circle.adjusted(1.5, 1.5, -1.5, -1.5));
        }
        if (focused) {
            painter->setPen(QPen(theme.isDark() ? QColor(0xFF4CAF50) : QColor(0xFF1B5E20),
                                 TVFocusWrapper::kBorderWidth));
            painter->drawRoundedRect(circle.adjusted(-4, -4, 4, 4), 12, 12);
        }
        painter->restore();
    }

private:
    // Decoded once per chooser at the tile's size; a missing asset shows the broken image.
    const QPixmap& pixmap(const QString& fileName) const {
        // The result is a reference into the hash, which a later insert may move; paint() uses it
        // at once and doesn't keep it. A picture that could not be loaded is cached too, so it is
        // not tried again on each repaint.
        auto found = cache_.find(fileName);
        if (found != cache_.end()) return *found;
        QPixmap image(assetResourcePath(MediaUtils::fullAvatarPath(fileName)));
        if (image.isNull())
            image.load(assetResourcePath(QStringLiteral("assets/images/broken-image.webp")));
        // 112 pixels, twice the tile, so that at a pixel ratio of 1 even the enlarged 58.8 pixel
        // circle is scaled down, not up.
        const int side = AvatarSelectionWidget::kTileSize * 2;
        if (!image.isNull())
            image =
                image.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        return *cache_.insert(fileName, image);
    }

    // Not owned. The delegate's parent is the grid, a child of the chooser, so it goes when the
    // chooser does.
    const AvatarSelectionWidget* chooser_;
    // Mutable because paint() is const and fills it on the way.
    mutable QHash<QString, QPixmap> cache_;
};

// The grid asks for room for all its rows; a sheet capped below that scrolls it.
class AvatarGrid : public QListView {
public:
    using QListView::QListView;
    QSize sizeHint() const override {
        return {width(), AvatarSelectionWidget::kRows * kCell + 2 * frameWidth() + 4};
    }
};

}  // namespace

// selected_ is copied from current_, not from the parameter, which has been moved from by then.
// This needs current_ to stay declared before selected_ in the class.
AvatarSelectionWidget::AvatarSelectionWidget(QString currentAvatar, OnSelected onAvatarSelected,
                                             QWidget* parent)
    : QWidget(parent),
      current_(std::move(currentAvatar)),
      selected_(current_),
      onAvatarSelected_(std::move(onAvatarSelected)) {
    setObjectName(QStringLiteral("avatarChooser"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 4, 20, 20);
    column->setSpacing(12);
    auto* heading = new QLabel(QStringLiteral("Select Profile Avatar"), this);
    kv::applyTextStyle(heading, kv::TextRole::titleLarge);
    QFont bold = heading->font();
    bold.setWeight(QFont::Bold);
    heading->setFont(bold);
    heading->setAlignment(Qt::AlignHCenter);
    column->addWidget(heading);

    auto* model = new kv::ValueListModel<QString>(this);
    QList<QString> names;
    // Row i of the model is tile i, which is what lets pick hand a row straight to selectTile()
    // and the constructor turn selectedTile() into a model index.
    for (int i = 0; i < kCount; ++i) names.append(tileFileName(i));
    model->setItems(names);
    grid_ = new AvatarGrid(this);
    grid_->setObjectName(QStringLiteral("avatarGrid"));
    grid_->setViewMode(QListView::IconMode);
    grid_->setFlow(QListView::LeftToRight);
    grid_->setWrapping(true);
    grid_->setResizeMode(QListView::Adjust);
    grid_->setMovement(QListView::Static);
    grid_->setUniformItemSizes(true);
    grid_->setGridSize(QSize(kCell, kCell));
    grid_->setSelectionMode(QAbstractItemView::NoSelection);
    grid_->setFrameShape(QFrame::NoFrame);
    grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid_->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    grid_->setModel(model);
    grid_->setItemDelegate(new AvatarTileDelegate(this, grid_));
    // Five columns wide, with room for a scroll bar so that it never leaves four; as tall
    // as the sheet allows, scrolling the rest.
    grid_->setFixedWidth(kColumns * kCell + 6 +
                         grid_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid_));
    // Three rows, 204 pixels, stay visible however little height the sheet has.
    grid_->setMinimumHeight(3 * kCell);
    grid_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    // Serves both signals below. Where the platform activates items on a click, both may arrive
    // for one tap; choosing the same tile twice changes nothing.
    const auto pick = [this](const QModelIndex& index) {
        if (index.isValid()) selectTile(index.row());
    };
    grid_->installEventFilter(this);
    connect(grid_, &QListView::clicked, this, pick);
    connect(grid_, &QListView::activated, this, pick);
    column->addWidget(grid_, 1, Qt::AlignHCenter);

    auto button =
        std::make_unique<kv::Button>(QStringLiteral("Save Changes"), kv::ButtonVariant::filled);
    button->setMinimumHeight(48);
    // Taken before the button is moved into the wrapper, since the unique_ptr is empty afterwards.
    save_ = button.get();
    connect(save_, &QPushButton::clicked, this,
            [this] { kv::detach(QStringLiteral("save avatar"), save()); });
    saveWrapper_ =
        new TVFocusWrapper(std::move(button),
                           {.onTap =
                                [this] {
                                    // A second route to the same action as the button's click. If
                                    // both fire while a save is running, the later one finds
                                    // saving_ set and stops.
                                    if (canSave())
                                        kv::detach(QStringLiteral("save avatar"), save());
                                },
                            .focusedScale = 1.05,
                            .borderRadius = 12},
                           this);
    column->addWidget(saveWrapper_);
    connect(&kv::ThemeManager::instance(), &kv::ThemeManager::themeChanged, grid_->viewport(),
            qOverload<>(&QWidget::update));
    updateSaveState();
    // Key navigation starts from the user's present avatar. A name that matches no tile gives -1
    // and leaves the grid without a current item.
    if (const int tile = selectedTile(); tile >= 0) grid_->setCurrentIndex(model->index(tile, 0));
}

// Only observes: the base class returns false, so the grid still gets the key and moves its
// current item.
bool AvatarSelectionWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grid_) {
        if (event->type() == QEvent::KeyPress) {
            // Any key counts, not only the arrows. The repaint is needed because the delegate
            // reads the flag only while painting.
            keyboardFocus_ = true;
            grid_->viewport()->update();
        } else if (event->type() == QEvent::MouseButtonPress) {
            keyboardFocus_ = false;
            grid_->viewport()->update();
        }
    }
    return QWidget::eventFilter(watched, event);
}

QString AvatarSelectionWidget::avatarAssetFileName(int row, int column) {
    return QStringLiteral("Profile_r%1_c%2.webp").arg(row).arg(column);
}

// Integer division gives the row and the remainder the column, each shifted to count from 1: index
// 7 gives row 2, column 3, "Profile_r2_c3.webp"; index 34 gives row 7, column 5.
QString AvatarSelectionWidget::tileFileName(int index) {
    return avatarAssetFileName(index / kColumns + 1, index % kColumns + 1);
}

int AvatarSelectionWidget::selectedTile() const {
    for (int i = 0; i < kCount; ++i)
        if (tileFileName(i) == selected_) return i;
    return -1;
}

void AvatarSelectionWidget::selectTile(int index) {
    if (index < 0 || index >= kCount) return;
    selected_ = tileFileName(index);
    grid_->viewport()->update();
    updateSaveState();
}

// After a failed save the two names still differ, so the button comes back enabled and the user
// can try again.
bool AvatarSelectionWidget::canSave() const {
    return !saving_ && selected_ != current_;
}

void AvatarSelectionWidget::updateSaveState() {
    save_->setEnabled(canSave());
}

QCoro::Task<> AvatarSelectionWidget::save() {
    if (!canSave() || !onAvatarSelected_) co_return;
    // The widget may be deleted while the callback is awaited; the QPointer then turns null, which
    // the raw this would not show.
    QPointer<AvatarSelectionWidget> self(this);
    kv::Mounted mounted(this);
    // Set before the await, so that a second call during it returns at the canSave() check.
    saving_ = true;
    save_->setBusy(true);
    updateSaveState();
    bool stored = false;
    try {
        auto storeTask = onAvatarSelected_(selected_);
        co_await std::move(storeTask);
        stored = true;
    } catch (...) {
        kv::log(QStringLiteral("❌ Avatar: saving the choice failed: ") +
                kv::describeException(std::current_exception()));
    }
    // Has to come before any member is used after the await. The catch above lets a failure reach
    // this point too, so the busy state is undone either way.
    if (!self) co_return;
    saving_ = false;
    save_->setBusy(false);
    updateSaveState();
    if (!stored || !mounted) co_return;
    if (kv::Navigator* navigator = kv::Navigator::of(this)) navigator->pop();
}

void AvatarSelectionWidget::open(QWidget* context, QString currentAvatar,
                                 OnSelected onAvatarSelected) {
    kv::BottomSheetOptions options;
    options.showDragHandle = true;
    options.maxHeightFactor = 0.85;
    // The grid would like 7 × 68 = 476 pixels; where the height cap leaves less, it shrinks and
    // scrolls.
    kv::openBottomSheet<AvatarSelectionWidget>(QStringLiteral("avatar chooser"), context, options,
                                               currentAvatar, onAvatarSelected);
}
