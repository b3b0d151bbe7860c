/*
 * Shows an image from the network, a local file or the app's assets, scaled into the space the
 * widget has. start chooses the path by kind: SVG assets and files go into a renderer at once,
 * while raster images go through showFile, which reads the size, and decode, which makes a pixmap
 * for the present box asynchronously. Network sources first wait for the store to give a local
 * path. A resize can decode again, and decodeGeneration_ lets just the latest result through.
 */
#include "app/widgets/custom_image_widget.h"

#include <QCoroFuture>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <cmath>

#include "platform/async/async.h"
#include "platform/images/image_cache.h"
#include "platform/images/image_decoder.h"
#include "platform/images/image_store.h"
#include "toolkit/ui/theme/icons.h"

namespace {

constexpr int kPlaceholderSize = 30;
constexpr QRgb kGrey100 = 0xFFF5F5F5;
constexpr QRgb kGrey200 = 0xFFEEEEEE;

bool isUnbounded(const std::optional<qreal>& side) {
    return side && std::isinf(*side);
}
// Zero counts as fixed; an absent, infinite, NaN or negative side does not.
bool isFixed(const std::optional<qreal>& side) {
    return side && std::isfinite(*side) && *side >= 0;
}

}  // namespace

// kind_ is worked out from options_, because the parameter has been moved from by then. start
// comes last, once the options and the animation are set up. An SVG settles its state in that
// call, before a caller can connect to stateChanged.
CustomImageWidget::CustomImageWidget(Options options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), kind_(imageType(options_.source)) {
    setAccessibleName(options_.semanticLabel);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    if (isFixed(options_.width)) setFixedWidth(int(std::lround(*options_.width)));
    if (isFixed(options_.height)) setFixedHeight(int(std::lround(*options_.height)));
    // An aligner fills the space it is given and places the image in it.
    if (isUnbounded(options_.width) || options_.alignment)
        policy.setHorizontalPolicy(QSizePolicy::Expanding);
    if (isUnbounded(options_.height) || options_.alignment)
        policy.setVerticalPolicy(QSizePolicy::Expanding);
    if (!isFixed(options_.width) || !isFixed(options_.height)) setSizePolicy(policy);
    progress_.setStartValue(0.0);
    progress_.setEndValue(1.0);
    progress_.setDuration(1800);
    // Repeats without end; start runs it for network images, and a finished decode or an
    // unreadable file stops it.
    progress_.setLoopCount(-1);
    connect(&progress_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    start();
}

// Defaulted here, where QSvgRenderer is a complete type, as deleting svg_ requires.
CustomImageWidget::~CustomImageWidget() = default;

void CustomImageWidget::start() {
    switch (kind_) {
        case ImageType::network: {
            kv::ImageStore* store =
                options_.store ? options_.store : &kv::ImageCache::instance().defaultStore();
            progress_.start();
            kv::detach(QStringLiteral("CustomImageWidget"),
                       loadNetwork(QUrl(options_.source), store));
            return;
        }
        case ImageType::svg:
            svg_ = std::make_unique<QSvgRenderer>(assetResourcePath(options_.source));
            setState(svg_->isValid() ? State::shown : State::failed);
            return;
        case ImageType::file: {
            const QString path = QUrl(options_.source).toLocalFile();
            if (path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) {
                svg_ = std::make_unique<QSvgRenderer>(path);
                setState(svg_->isValid() ? State::shown : State::failed);
                return;
            }
            showFile(path);
            return;
        }
        case ImageType::png:
            showFile(assetResourcePath(options_.source));
            return;
    }
}

QCoro::Task<> CustomImageWidget::loadNetwork(QUrl url, kv::ImageStore* store) {
    QPointer<CustomImageWidget> self(this);
    QString path;
    try {
        path = co_await store->getFile(url);
    } catch (const std::exception&) {
        // Shown, not logged: a broken poster is no event.
    }
    // The widget may have been deleted during the wait, so no member is touched before this test.
    // An empty path, whether from an exception or from the store, leads to the error image;
    // showsError_ then makes the final state failed although a picture is shown.
    if (!self) co_return;
    if (path.isEmpty()) {
        showsError_ = true;
        path = assetResourcePath(options_.errorImage);
    }
    showFile(path);
}

void CustomImageWidget::showFile(const QString& path) {
    rasterPath_ = path;
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // size() gives the stored size, before rotation. A quarter turn swaps the sides, so 4000x3000
    // becomes 3000x4000; a turn of 270 degrees contains the Rotate90 flag as well.
    sourceSize_ = reader.size();
    if (sourceSize_.isValid() &&
        reader.transformation().testFlag(QImageIOHandler::TransformationRotate90)) {
        sourceSize_.transpose();
    }
    if (!sourceSize_.isValid()) {
        progress_.stop();
        setState(State::failed);
        update();
        return;
    }
    // The natural size is known now, so layouts have to ask for sizeHint and heightForWidth again.
    updateGeometry();
    decode();
}

void CustomImageWidget::decode() {
    if (rasterPath_.isEmpty() || !sourceSize_.isValid()) return;
    // The box already has the fitted shape and may be larger than the widget, so the decoder
    // simply fills it. If the target size is unchanged and a pixmap exists, nothing is decoded.
    const QSizeF box = imageRect(QSizeF(sourceSize_)).size();
    const QSize target = kv::decodeSize(sourceSize_, box, kv::ImageFit::fill, ratio());
    if (target == decodedFor_ && !pixmap_.isNull()) return;
    decodedFor_ = target;
    kv::detach(QStringLiteral("CustomImageWidget decode"),
               decodeInto(rasterPath_, box, kv::ImageFit::fill, ratio(), ++decodeGeneration_));
}

QCoro::Task<> CustomImageWidget::decodeInto(QString path, QSizeF box, kv::ImageFit fit, qreal dpr,
                                            int generation) {
    QPointer<CustomImageWidget> self(this);
    const QImage image = co_await kv::decodeImageAsync(path, box, fit, dpr);
    // Dropping older generations keeps a slow decode for a former size from replacing a newer one.
    // The bar runs on until the latest result arrives.
    if (!self || generation != decodeGeneration_) co_return;
    progress_.stop();
    if (image.isNull()) {
        setState(State::failed);
    } else {
        pixmap_ = QPixmap::fromImage(image);
        pixmap_.setDevicePixelRatio(dpr);
        setState(showsError_ ? State::failed : State::shown);
    }
    update();
}

// A repeated state is not announced, so decoding again after a resize stays silent; loading is
// exempt from this.
void CustomImageWidget::setState(State state) {
    if (state == state_ && state != State::loading) return;
    state_ = state;
    emit stateChanged(state);
}

qreal CustomImageWidget::ratio() const {
    return devicePixelRatioF();
}

QSizeF CustomImageWidget::naturalSize() const {
    if (svg_ && svg_->isValid()) return svg_->defaultSize();
    if (sourceSize_.isValid()) return QSizeF(sourceSize_);
    return {};
}

QRectF CustomImageWidget::imageRect(const QSizeF& natural) const {
    return kv::placeImage(natural, QRectF(rect()), options_.fit,
                          options_.alignment.value_or(Qt::AlignCenter));
}

// With one side fixed, the other follows the natural ratio: width 200 and an image of 400x300 give
// 200x150. Until the size is known the 30x30 placeholder stands in and gives 200x200.
QSize CustomImageWidget::sizeHint() const {
    QSizeF size = naturalSize();
    if (size.isEmpty()) size = QSizeF(kPlaceholderSize, kPlaceholderSize);
    if (isFixed(options_.width) && !isFixed(options_.height) && size.width() > 0) {
        size = QSizeF(*options_.width, *options_.width * size.height() / size.width());
    } else if (isFixed(options_.height) && !isFixed(options_.width) && size.height() > 0) {
        size = QSizeF(*options_.height * size.width() / size.height(), *options_.height);
    }
    return size.toSize();
}

bool CustomImageWidget::hasHeightForWidth() const {
    return !isFixed(options_.height) && !options_.alignment && !naturalSize().isEmpty();
}

// An image of 1600x900 at width 320 gives 180. The empty check also prevents a division by zero.
int CustomImageWidget::heightForWidth(int width) const {
    const QSizeF size = naturalSize();
    if (size.isEmpty()) return -1;
    return int(std::lround(width * size.height() / size.width()));
}

void CustomImageWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Returns at once for an SVG, which has no rasterPath_ and is rendered to size in each paint.
    decode();
}

void CustomImageWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The clip is set first, because the image's rectangle can reach beyond the widget.
    if (options_.cornerRadius > 0) {
        QPainterPath rounded;
        rounded.addRoundedRect(QRectF(rect()), options_.cornerRadius, options_.cornerRadius);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setClipPath(rounded);
    } else {
        painter.setClipRect(rect());
    }
    if (svg_ && svg_->isValid()) {
        svg_->render(&painter, imageRect(svg_->defaultSize()));
        return;
    }
    if (!pixmap_.isNull()) {
        // An empty source rectangle means the whole pixmap. It is stretched into the current box,
        // so the old picture fills a new size until the next decode is done. Coming before the
        // failed case, this also paints a decoded error image in place of the icon.
        painter.drawPixmap(imageRect(QSizeF(sourceSize_)), pixmap_, QRectF());
        return;
    }
    if (state_ == State::loading && kind_ == ImageType::network) {
        QRectF box(0, 0, kPlaceholderSize, kPlaceholderSize);
        box = kv::placeImage(box.size(), QRectF(rect()), kv::ImageFit::none,
                             options_.alignment.value_or(Qt::AlignCenter));
        painter.fillRect(box, QColor::fromRgba(kGrey100));
        // An indeterminate bar: a segment sweeping across the box.
        const qreal t = progress_.currentValue().toReal();
        // In a box of 30 the segment is 12 wide. It starts 12 left of the box at t = 0 and reaches
        // the right edge at t = 1; the intersection cuts off what lies outside.
        const qreal w = box.width() * 0.4;
        const qreal x = box.left() - w + (box.width() + w) * t;
        painter.fillRect(QRectF(x, box.top(), w, box.height()).intersected(box),
                         QColor::fromRgba(kGrey200));
        return;
    }
    if (state_ == State::failed) {
        // What an image view shows for a missing asset or an unreadable file.
        painter.fillRect(rect(), QColor::fromRgba(kGrey200));
        kv::paintIcon(painter, QRectF(rect()).adjusted(4, 4, -4, -4),
                      QStringLiteral("broken_image"), QColor(0xFF9E9E9E));
    }
}
