/*
 * Builds the card for one movie's poster and video and runs the two picking flows. A click on a
 * box starts a coroutine that asks the picker for a file and hands the accepted path to the
 * owner's callback; the card itself changes only when the owner answers with setState(). That
 * method is the one place where paths, locking, Remove buttons and progress reach the widgets. The
 * coroutines suspend while the picker or the playability check runs, so they hold the form through
 * a QPointer and test it before they use it again.
 */
#include "app/screens/admin/movie_upload/media_upload_form.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>

#include "app/screens/admin/movie_upload/movie_upload_rules.h"
#include "app/screens/admin/movie_upload/upload_progress_block.h"
#include "app/services/playable_video.h"
#include "app/widgets/uploads/media_picker.h"
#include "app/widgets/uploads/poster_cover.h"
#include "app/widgets/uploads/upload_form_parts.h"
#include "platform/async/async.h"
#include "platform/log/log.h"
#include "toolkit/ui/messenger/messenger.h"
#include "toolkit/ui/theme/icons.h"
#include "toolkit/ui/theme/style_sheet.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace {

// Side by side above this width, one above the other below it.
constexpr int kSideBySideWidth = 600;
// The heights are fixed and only the widths follow the layout, so the vertical offsets used in
// painting can be plain numbers.
constexpr int kPosterBoxHeight = 300;
constexpr int kVideoBoxHeight = 140;

// A stroke is centred on its path, so the rectangle is pulled in by half the pen width: 1 px for
// the 2 px frame of a chosen file, 0.5 px for the plain one. Without that the outer half would be
// cut off at the widget's edge.
void paintFrame(QPainter& painter, const QRectF& box, bool chosen) {
    const kv::Theme& theme = kv::ThemeManager::instance().current();
    const qreal width = chosen ? 2 : 1;
    painter.setPen(
        QPen(theme.color(chosen ? kv::ColorRole::primary : kv::ColorRole::divider), width));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box.adjusted(width / 2, width / 2, -width / 2, -width / 2), 12, 12);
}

// Stacks icon, title and hint around the box's centre. They start 44 above it and the hint ends at
// top + 98, which is 54 below it. In the 140 px video box that is 26 to 124, so the same offsets
// serve both boxes; a lower box would need new ones.
void paintPrompt(QPainter& painter, const QRectF& box, const QString& icon, const QString& title,
                 const QString& hint) {
    const kv::Theme& theme = kv::ThemeManager::instance().current();
    const QColor muted = theme.color(kv::ColorRole::onSurfaceVariant);
    const qreal top = box.center().y() - 44;
    kv::paintIcon(painter, QRectF(box.center().x() - 24, top, 48, 48), icon, muted);
    painter.setPen(theme.color(kv::ColorRole::onSurface));
    painter.setFont(upload_parts::font(kv::TextRole::titleSmall));
    painter.drawText(QRectF(box.left() + 8, top + 54, box.width() - 16, 22), Qt::AlignCenter,
                     title);
    painter.setPen(muted);
    painter.setFont(upload_parts::font(kv::TextRole::bodySmall));
    painter.drawText(QRectF(box.left() + 8, top + 78, box.width() - 16, 20), Qt::AlignCenter, hint);
}

}  // namespace

// The poster's box: the chosen image cropped to cover it with a "Selected" badge, or the
// prompt to choose one. The picture is decoded off the UI thread and scaled once per size.
class PosterPickBox : public QAbstractButton {
public:
    explicit PosterPickBox(QWidget* parent)
        : QAbstractButton(parent), cover_(new PosterCover(this)) {
        setObjectName(QStringLiteral("posterBox"));
        setFixedHeight(kPosterBoxHeight);
        setCursor(Qt::PointingHandCursor);
        // The picture may be ready long after setPath() has returned, so the cover's signal asks
        // for the repaint. qOverload picks the update() without arguments.
        connect(cover_, &PosterCover::changed, this, qOverload<>(&QWidget::update));
    }
    // The same path again is no work: no decode, no repaint.
    void setPath(const QString& path) { cover_->setPath(path); }

protected:
    // Paints from back to front: surface, picture or prompt, badge, frame.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = rect();
        const kv::Theme& theme = kv::ThemeManager::instance().current();
        QPainterPath clip;
        clip.addRoundedRect(box, 12, 12);
        painter.fillPath(clip, theme.color(kv::ColorRole::surface));
        // Goes by the path, not the picture: while the pixmap is still null, the badge and the
        // thick frame already show on the plain surface.
        const bool chosen = !cover_->path().isEmpty();
        if (!chosen) {
            paintPrompt(painter, box, QStringLiteral("add_photo_alternate"),
                        QStringLiteral("Add Movie Poster"),
                        QStringLiteral("Tap to select or take photo"));
        } else {
            if (const QPixmap& cover = cover_->pixmap(); !cover.isNull()) {
                // Already cut to the box; a brush fills the rounded shape exactly (a texture
                // keeps its pixmap's pixel ratio).
                QBrush brush(cover);
                painter.setPen(Qt::NoPen);
                painter.setBrush(brush);
                painter.drawRoundedRect(box, 12, 12);
            }
            // The badge is 96 by 28 and keeps 8 px from the right and bottom edges: 104 - 96 and
            // 36 - 28.
            const QRectF badge(box.right() - 104, box.bottom() - 36, 96, 28);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 0, 0, 170));
            painter.drawRoundedRect(badge, 14, 14);
            kv::paintIcon(painter, QRectF(badge.left() + 8, badge.top() + 6, 16, 16),
                          QStringLiteral("check_circle"), upload_parts::kGreen);
            painter.setPen(Qt::white);
            painter.setFont(upload_parts::font(kv::TextRole::labelMedium));
            painter.drawText(badge.adjusted(30, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft,
                             QStringLiteral("Selected"));
        }
        // Drawn last so that the picture, which fills the same rounded shape, does not cover the
        // border.
        paintFrame(painter, box, chosen);
    }

private:
    PosterCover* cover_;
};

// The video's box: its name, size and a check, or the prompt to choose one.
class VideoPickBox : public QAbstractButton {
public:
    explicit VideoPickBox(QWidget* parent) : QAbstractButton(parent) {
        setObjectName(QStringLiteral("videoBox"));
        setFixedHeight(kVideoBoxHeight);
        setCursor(Qt::PointingHandCursor);
    }
    // Repaints even for an unchanged path, so every setState(), also one that only moves the
    // progress, leads to the file's size being read again.
    void setPath(const QString& path) {
        path_ = path;
        update();
    }
    // The name and size shown, read from the file each time.
    [[nodiscard]] QString nameText() const { return fileNameOf(path_); }
    // QFileInfo::size() gives 0 for a file that does not exist, so one deleted after the pick is
    // shown with the text for zero bytes.
    [[nodiscard]] QString sizeText() const {
        return movie_upload::cardSizeText(QFileInfo(path_).size());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const kv::Theme& theme = kv::ThemeManager::instance().current();
        const QRectF box = rect();
        QPainterPath shape;
        shape.addRoundedRect(box, 12, 12);
        painter.fillPath(shape, theme.color(kv::ColorRole::surface));
        if (path_.isEmpty()) {
            paintPrompt(painter, box, QStringLiteral("video_library"),
                        QStringLiteral("Select Video File"),
                        QStringLiteral("Supported: MP4, MOV, AVI (Max 5GB)"));
        } else {
            const QColor primary = theme.color(kv::ColorRole::primary);
            const QRectF circle(16, box.center().y() - 24, 48, 48);
            QColor tinted = primary;
            tinted.setAlphaF(0.15f);
            painter.setPen(Qt::NoPen);
            painter.setBrush(tinted);
            painter.drawEllipse(circle);
            kv::paintIcon(painter, circle.adjusted(12, 12, -12, -12), QStringLiteral("video_file"),
                          primary);
            // The text starts at 80: a 16 px margin, the 48 px circle and a 16 px gap. The 48 px
            // kept free on the right hold the check icon, which begins 40 px from the edge.
            const QRectF text(80, 0, box.width() - 80 - 48, box.height());
            const QFont nameFont = upload_parts::font(kv::TextRole::titleSmall);
            painter.setFont(nameFont);
            painter.setPen(theme.color(kv::ColorRole::onSurface));
            // At most two lines, the second cut with an ellipsis.
            const QFontMetrics metrics(nameFont);
            const QString name = nameText();
            QString first = name;
            QString second;
            if (metrics.horizontalAdvance(name) > text.width()) {
                // Shortens the prefix by one character at a time until it fits the line. It stops
                // at 1, so the first line keeps a character and the loop ends even in a box too
                // narrow for any.
                int fit = name.size();
                while (fit > 1 && metrics.horizontalAdvance(name.left(fit)) > text.width()) --fit;
                // Break after the last space that fits, as text wrapping would.
                const qsizetype space = name.left(fit + 1).lastIndexOf(u' ');
                // The space stays with the first part, where trimmed() drops it, and the next word
                // opens the second line. For "Big City Night.mp4" with fit = 8, left(9) ends in
                // the space at index 8, fit becomes 9 and the lines are "Big City" and
                // "Night.mp4". A name without a space, or with one only at index 0, is cut where
                // the width ends.
                if (space > 0) fit = int(space + 1);
                first = name.left(fit).trimmed();
                second = metrics.elidedText(name.mid(fit), Qt::ElideRight, int(text.width()));
            }
            const qreal lines = second.isEmpty() ? 1 : 2;
            // Centres name and size as one block; 22 is the 4 px gap plus the 18 px size row. With
            // a line height of 20 and two lines the block is 62 high, so in the 140 px box it runs
            // from 39 to 101.
            const qreal top = box.center().y() - (lines * metrics.height() + 22) / 2;
            painter.drawText(QRectF(text.left(), top, text.width(), metrics.height()),
                             Qt::AlignLeft | Qt::AlignVCenter, first);
            if (!second.isEmpty())
                painter.drawText(
                    QRectF(text.left(), top + metrics.height(), text.width(), metrics.height()),
                    Qt::AlignLeft | Qt::AlignVCenter, second);
            const qreal sizeTop = top + lines * metrics.height() + 4;
            const QColor muted = theme.color(kv::ColorRole::onSurfaceVariant);
            kv::paintIcon(painter, QRectF(text.left(), sizeTop + 1, 16, 16),
                          QStringLiteral("storage"), muted);
            painter.setPen(muted);
            painter.setFont(upload_parts::font(kv::TextRole::bodySmall));
            painter.drawText(QRectF(text.left() + 22, sizeTop, text.width() - 22, 18),
                             Qt::AlignLeft | Qt::AlignVCenter, sizeText());
            kv::paintIcon(painter, QRectF(box.right() - 40, box.center().y() - 12, 24, 24),
                          QStringLiteral("check_circle"), upload_parts::kGreen);
        }
        paintFrame(painter, box, !path_.isEmpty());
    }

private:
    QString path_;
};

namespace {

QPushButton* removeButton(QWidget* parent) {
    auto* button = new QPushButton(QStringLiteral("Remove"), parent);
    kv::setButtonVariant(button, kv::ButtonVariant::text);
    button->setIcon(kv::makeIcon(QStringLiteral("delete"), upload_parts::kRed, 18));
    // Disabled while uploading: a fainter red, no filled background.
    QColor faint = upload_parts::kRed;
    faint.setAlphaF(0.4f);
    // A plain QPushButton rule applies to the disabled state too, so the fainter colour needs its
    // own :disabled rule.
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; }"
                                         " QPushButton:disabled { color: %2; }")
                              .arg(kv::cssColor(upload_parts::kRed), kv::cssColor(faint)));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// A section: its heading row (with the Remove button at its end), the box, the progress.
QWidget* section(const QString& heading, QPushButton* remove, QWidget* box,
                 UploadProgressBlock* block, QWidget* parent) {
    // The layouts make this widget the parent of the box, the button and the progress block,
    // whatever parent they were created with.
    auto* out = new QWidget(parent);
    auto* column = new QVBoxLayout(out);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* head = new QHBoxLayout();
    // The stretch of 1 gives the heading all spare width, which pushes the button to the row's
    // end.
    head->addWidget(upload_parts::requiredLabel(heading, out), 1);
    head->addWidget(remove);
    column->addLayout(head);
    column->addWidget(box);
    column->addWidget(block);
    // Takes the height left over when the neighbour is taller. Side by side, it keeps the 140 px
    // video box at the top next to the 300 px poster box.
    column->addStretch(1);
    return out;
}

}  // namespace

// Both callbacks may be empty, as they are tested before each call. With a null picker the card
// still shows its state, but a click on a box does nothing.
MediaUploadForm::MediaUploadForm(std::unique_ptr<MediaPicker> picker, FileCallback onPoster,
                                 FileCallback onVideo, QWidget* parent)
    : QWidget(parent),
      picker_(std::move(picker)),
      onPoster_(std::move(onPoster)),
      onVideo_(std::move(onVideo)) {
    auto* card = new upload_parts::FormCard(QStringLiteral("cloud_upload"),
                                            QStringLiteral("Media Upload"), this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(card);

    poster_ = new PosterPickBox(this);
    video_ = new VideoPickBox(this);
    removePoster_ = removeButton(this);
    removePoster_->setObjectName(QStringLiteral("removePoster"));
    removeVideo_ = removeButton(this);
    removeVideo_->setObjectName(QStringLiteral("removeVideo"));
    posterBlock_ = new UploadProgressBlock(QStringLiteral("Poster"), this);
    posterBlock_->setObjectName(QStringLiteral("posterProgress"));
    videoBlock_ = new UploadProgressBlock(QStringLiteral("Video"), this);
    videoBlock_->setObjectName(QStringLiteral("videoProgress"));

    // Starts stacked; resizeEvent() sets the direction from the real width. The equal stretch
    // factors let the two sections share the room evenly when they stand side by side.
    sections_ = new QBoxLayout(QBoxLayout::TopToBottom);
    sections_->setSpacing(16);
    sections_->addWidget(
        section(QStringLiteral("Movie Poster"), removePoster_, poster_, posterBlock_, this), 1);
    sections_->addWidget(
        section(QStringLiteral("Movie Video File"), removeVideo_, video_, videoBlock_, this), 1);
    card->content()->addLayout(sections_);

    // A click handler cannot await, so the coroutine is passed to kv::detach under a name.
    connect(poster_, &QAbstractButton::clicked, this,
            [this] { kv::detach(QStringLiteral("poster pick"), _pickPoster()); });
    connect(video_, &QAbstractButton::clicked, this,
            [this] { kv::detach(QStringLiteral("video pick"), _selectVideoFile()); });
    // Removing only reports nullopt. The box keeps its picture until the owner calls setState()
    // with an empty path.
    connect(removePoster_, &QPushButton::clicked, this, [this] {
        if (onPoster_) onPoster_(std::nullopt);
    });
    connect(removeVideo_, &QPushButton::clicked, this, [this] {
        if (onVideo_) onVideo_(std::nullopt);
    });
    // Brings the new card into its empty state by the same route as later updates: both prompts,
    // no Remove buttons, no progress.
    setState(QString(), QString(), std::nullopt, std::nullopt, false);
}

// Defined here because destroying the unique_ptr needs the full MediaPicker, which the header only
// forward-declares.
MediaUploadForm::~MediaUploadForm() = default;

// Not inline in the header: converting the pointer to QWidget* needs the full PosterPickBox, which
// only this source file defines. The same goes for videoBox().
QWidget* MediaUploadForm::posterBox() const {
    return poster_;
}

QWidget* MediaUploadForm::videoBox() const {
    return video_;
}

// Replaces the whole shown state, so the owner must pass every value each time: an empty path or a
// nullopt clears what was there. Calls no callback, so it can be used to answer one.
void MediaUploadForm::setState(const QString& posterPath, const QString& videoPath,
                               const std::optional<UploadProgress>& posterProgress,
                               const std::optional<UploadProgress>& videoProgress, bool uploading) {
    // Disabling the boxes stops clicks; this flag also stops a direct call of the two pick
    // methods.
    uploading_ = uploading;
    poster_->setPath(posterPath);
    video_->setPath(videoPath);
    poster_->setEnabled(!uploading);
    video_->setEnabled(!uploading);
    removePoster_->setVisible(!posterPath.isEmpty());
    removeVideo_->setVisible(!videoPath.isEmpty());
    removePoster_->setEnabled(!uploading);
    removeVideo_->setEnabled(!uploading);
    // The block shows only strictly between 0 and 1: 0.4 shows it, while nullopt, 0 and 1 hide it.
    // The value is set before the block is made visible, so an old figure does not appear first.
    const auto show = [](UploadProgressBlock* block, const std::optional<UploadProgress>& p) {
        const bool running = p && p->progress > 0 && p->progress < 1;
        if (running) block->setProgress(*p);
        block->setVisible(running);
    };
    show(posterBlock_, posterProgress);
    show(videoBlock_, videoProgress);
}

void MediaUploadForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Exactly 600 is still stacked, 601 is side by side. The width measured is the whole form's,
    // including what the card takes around its content.
    sections_->setDirection(event->size().width() > kSideBySideWidth ? QBoxLayout::LeftToRight
                                                                     : QBoxLayout::TopToBottom);
}

// Reports a picked video only after three checks: it exists, it is within the size limit and
// checkPlayableVideo() accepts it. The cheap checks come first, so an oversized file is never
// opened for the third. A pick that yields nullopt ends without a message.
QCoro::Task<> MediaUploadForm::_selectVideoFile() {
    if (uploading_ || !picker_) co_return;
    // Becomes null when the form is destroyed, which can happen during either co_await. The
    // coroutine can outlive the form, so no member may be touched after an await until this has
    // been tested.
    QPointer<MediaUploadForm> self(this);
    try {
        const std::optional<QString> path =
            co_await picker_->pickVideo(this, std::chrono::seconds(movie_upload::kMaxVideoSeconds));
        if (!self || !path) co_return;
        const QFileInfo file(*path);
        // Caught below like a failure of the picker: the reason goes to the log and the user sees
        // the general message.
        if (!file.exists()) throw std::runtime_error("the chosen file does not exist");
        if (movie_upload::exceedsVideoLimit(file.size())) {
            _showError(QStringLiteral("Video file is too large. Maximum size is 5GB."));
            co_return;
        }
        // The local keeps the task in this coroutine's frame while it is awaited. A returned
        // string is the refusal to show; nullopt means the video may be used.
        auto checking = checkPlayableVideo(*path);
        const std::optional<QString> refused = co_await std::move(checking);
        if (!self) co_return;
        if (refused) {
            _showError(*refused);
            co_return;
        }
        if (onVideo_) onVideo_(*path);
    } catch (const std::exception& error) {
        // Logging needs no form, so it happens even when the form is gone; only the message on
        // screen depends on it. Exceptions from the callback end up here as well.
        kv::log(QStringLiteral("Video selection error: %1").arg(QString::fromUtf8(error.what())));
        if (self) _showError(QStringLiteral("Failed to select video file"));
    }
}

// Follows the video flow's guards, but passes the path on at once. The picture is decoded later,
// by the cover, when the owner hands the path back through setState().
QCoro::Task<> MediaUploadForm::_pickPoster() {
    if (uploading_ || !picker_) co_return;
    QPointer<MediaUploadForm> self(this);
    try {
        const std::optional<QString> path =
            co_await picker_->pickImage(this, QSize(1920, 2880), 85);
        if (!self || !path) co_return;
        if (onPoster_) onPoster_(*path);
    } catch (const std::exception& error) {
        kv::log(QStringLiteral("Poster selection error: %1").arg(QString::fromUtf8(error.what())));
        if (self) _showError(QStringLiteral("Failed to pick poster image"));
    }
}

// Needs a live form, so callers test their QPointer first. Where no messenger is found for the
// form, the message is dropped.
void MediaUploadForm::_showError(const QString& message) {
    kv::Messenger* messenger = kv::Messenger::of(this);
    if (!messenger) return;
    kv::SnackBar bar;
    bar.message = message;
    bar.behavior = kv::SnackBarBehavior::floating;
    bar.backgroundColor = kv::ThemeManager::instance().current().color(kv::ColorRole::error);
    bar.foregroundColor = Qt::white;
    messenger->showSnackBar(bar, this);
}
