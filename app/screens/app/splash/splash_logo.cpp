#include "app/screens/app/splash/splash_logo.h"

#include <QCoreApplication>
#include <QEasingCurve>
#include <QFontMetricsF>
#include <QPainter>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>

#include "toolkit/ui/navigation/post_frame.h"
#include "toolkit/ui/theme/icons.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace {

// The badge is drawn once at the largest size it reaches (a pulse of 1.2 under the elastic
// overshoot of the group) and only ever scaled down from there. The animation passes through
// a few dozen sizes in whole pixels, each kept once scaled.
constexpr qreal kBadgeSide = 128;
constexpr qreal kCaptionTop = 112;    // below the group's top
constexpr qreal kCaptionHeight = 76;  // the name (44) and the tag line (28) 4 apart
constexpr qsizetype kMaxScaledSizes = 96;

// The badge's worker ends with its task: the fonts it loads, which Qt keeps per thread, go
// with it instead of staying loaded for as long as an idle thread of a shared pool lives on.
QThreadPool& badgeThread() {
    static QThreadPool* const pool = [] {
        auto* made = new QThreadPool(QCoreApplication::instance());
        made->setMaxThreadCount(1);
        made->setExpiryTimeout(0);
        return made;
    }();
    return *pool;
}

}  // namespace

SplashLogo::SplashLogo(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("splashLogo"));
    setAccessibleName(QStringLiteral("Korvane"));
    // Another theme may bring other fonts: the parts are drawn again at the next paint.
    connect(&kv::ThemeManager::instance(), &kv::ThemeManager::themeChanged, this, [this] {
        badgeKey_.reset();
        captionKey_.reset();
        preparingKey_.reset();
        preparing_ = {};
    });
    kv::addPostFrameCallback(this, [this] {
        if (badgeKey_ || preparingKey_) return;
        preparingKey_ = partsKey(devicePixelRatioF());
        preparing_ = QtConcurrent::run(&badgeThread(), &SplashLogo::drawBadge,
                                       preparingKey_->primary, preparingKey_->ratio);
    });
}

void SplashLogo::setValue(qreal value) {
    value_ = std::clamp<qreal>(value, 0, 1);
    update();
}

void SplashLogo::setPulsing(bool pulsing) {
    pulsing_ = pulsing;
    update();
}

qreal SplashLogo::groupScale() const {
    static const QEasingCurve elastic(QEasingCurve::OutElastic);
    return 0.8 + 0.2 * elastic.valueForProgress(value_);
}

qreal SplashLogo::groupOpacity() const {
    return std::min<qreal>(1.0, value_ / 0.6);
}

qreal SplashLogo::circleScale() const {
    return pulsing_ ? 0.8 + 0.4 * value_ : 1.0;
}

SplashLogo::PartsKey SplashLogo::partsKey(qreal devicePixelRatio) const {
    return {kv::currentTheme().color(kv::ColorRole::primary).rgba(), devicePixelRatio};
}

namespace {

QImage blankPart(QSizeF size, qreal devicePixelRatio) {
    QImage image((size * devicePixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    return image;
}

}  // namespace

QImage SplashLogo::drawBadge(QRgb primary, qreal devicePixelRatio) {
    QImage badge = blankPart(QSizeF(kBadgeSide, kBadgeSide), devicePixelRatio);
    QPainter painter(&badge);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(0, 0, kBadgeSide, kBadgeSide);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(primary));
    painter.drawEllipse(circle);
    const qreal inset = kBadgeSide * 0.2;
    kv::paintIcon(painter, circle.adjusted(inset, inset, -inset, -inset),
                  QStringLiteral("play_arrow"), Qt::white);
    painter.end();
    return badge;
}

void SplashLogo::renderBadge(qreal devicePixelRatio) {
    const PartsKey key = partsKey(devicePixelRatio);
    if (badgeKey_ && *badgeKey_ == key) return;
    badgeKey_ = key;
    scaledBadges_.clear();
    // The worker's badge when it is for this theme and ratio, waiting for the rest of its
    // drawing if need be.
    badge_ = preparingKey_ == key ? preparing_.result() : drawBadge(key.primary, key.ratio);
    preparingKey_.reset();
    preparing_ = {};
}

void SplashLogo::renderCaption(qreal devicePixelRatio) {
    const PartsKey key = partsKey(devicePixelRatio);
    if (captionKey_ && *captionKey_ == key) return;
    captionKey_ = key;
    scaledCaptions_.clear();
    // As wide as the longer line, centred on the group as the lines themselves are.
    const kv::Theme& theme = kv::currentTheme();
    const QFont name = theme.textStyle(kv::TextRole::headlineLarge).withWeight(800).font();
    const QFont tagLine = theme.textStyle(kv::TextRole::bodyLarge).font();
    const QString nameText = QStringLiteral("Korvane");
    const QString tagLineText = QStringLiteral("Stream • Download • Enjoy");
    const qreal width = std::ceil(std::max(QFontMetricsF(name).horizontalAdvance(nameText),
                                           QFontMetricsF(tagLine).horizontalAdvance(tagLineText))) +
                        2;
    caption_ = blankPart(QSizeF(width, kCaptionHeight), devicePixelRatio);
    QPainter painter(&caption_);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(name);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(0, 0, width, 44), Qt::AlignCenter, nameText);
    painter.setFont(tagLine);
    painter.setPen(QColor(255, 255, 255, 200));
    painter.drawText(QRectF(0, 48, width, 28), Qt::AlignCenter, tagLineText);
}

const QImage& SplashLogo::scaledPart(const QImage& part, QSize pixels,
                                     QHash<quint64, QImage>& cache) {
    const quint64 key = (quint64(quint32(pixels.width())) << 32) | quint32(pixels.height());
    auto found = cache.find(key);
    if (found == cache.end()) {
        // A cycle of the animation passes through some 70 sizes of each part; more can only
        // come from a resize, after which the old ones are of no use.
        if (cache.size() >= kMaxScaledSizes) cache.clear();
        QImage scaled = part.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        scaled.setDevicePixelRatio(part.devicePixelRatio());
        found = cache.insert(key, std::move(scaled));
    }
    return *found;
}

void SplashLogo::paintEvent(QPaintEvent*) {
    // The group scales and pulses on every frame of its animation. Drawn as shapes and text,
    // each new size would load the icon font afresh and rasterise every glyph again; drawn
    // through a scaling painter, each part would be filled row by row on the raster engine's
    // thread pool, which the UI thread then waits for. So each part is scaled once per size
    // in whole pixels and copied.
    // Fully transparent (the first frames of the fade) it shows nothing.
    if (groupOpacity() <= 0) return;
    const qreal ratio = devicePixelRatioF();
    renderBadge(ratio);
    renderCaption(ratio);
    const QPointF centre(width() / 2.0, height() / 2.0);
    const qreal scale = groupScale();
    // In device pixels, where the group's scaling about the centre puts `rect`.
    const auto placed = [&](const QRectF& rect) {
        const QRectF scaled(centre + (rect.topLeft() - centre) * scale, rect.size() * scale);
        return QRect(QPoint(qRound(scaled.left() * ratio), qRound(scaled.top() * ratio)),
                     QSize(std::max(1, qRound(scaled.width() * ratio)),
                           std::max(1, qRound(scaled.height() * ratio))));
    };
    const qreal top = (height() - 200) / 2.0;
    const qreal d = 100 * circleScale();
    const QRect badge = placed(QRectF(centre.x() - d / 2, top + 50 - d / 2, d, d));
    const qreal captionWidth = caption_.width() / ratio;
    const QRect caption = placed(
        QRectF((width() - captionWidth) / 2, top + kCaptionTop, captionWidth, kCaptionHeight));

    QPainter painter(this);
    painter.setOpacity(groupOpacity());
    painter.drawImage(QPointF(badge.topLeft()) / ratio,
                      scaledPart(badge_, badge.size(), scaledBadges_));
    painter.drawImage(QPointF(caption.topLeft()) / ratio,
                      scaledPart(caption_, caption.size(), scaledCaptions_));
}
