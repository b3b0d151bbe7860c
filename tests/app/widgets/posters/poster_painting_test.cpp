// Rounded posters: an image finished in the card's shape on the decoding thread, and the
// loading block drawn from its cached image, look as painting them through the clip does.

#include "app/widgets/posters/poster_painting.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QPixmap>

#include "toolkit/ui/lists/paint_cache.h"

namespace {

// The largest difference of any channel between two images of one size.
int largestDifference(const QImage& a, const QImage& b) {
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* left = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* right = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            for (const int shift : {0, 8, 16, 24}) {
                largest = std::max(largest, std::abs(int((left[x] >> shift) & 0xFF) -
                                                     int((right[x] >> shift) & 0xFF)));
            }
        }
    }
    return largest;
}

// A picture with detail in every corner and edge, wider than the boxes (so cover crops it).
QImage picture(qreal dpr) {
    QImage image(QSize(300, 260) * dpr, QImage::Format_RGB32);
    image.setDevicePixelRatio(dpr);
    QPainter painter(&image);
    for (int i = 0; i < 13; ++i) {
        painter.fillRect(QRectF(i * 23, 0, 23, 260), QColor::fromHsv(i * 27, 200, 230));
    }
    painter.fillRect(QRectF(0, 0, 300, 9), Qt::black);
    painter.fillRect(QRectF(0, 251, 300, 9), Qt::white);
    return image;
}

QImage canvas() {
    QImage image(QSize(260, 300), QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(18, 18, 18));
    return image;
}

TEST(PosterPainting, ShapedPosterPaintsAsTheClipDoes) {
    using Image = DelegateImageSource::Image;
    const DelegateImageSource::Shape shape{12, Qt::AlignTop | Qt::AlignHCenter};
    // Boxes of whole and fractional heights at whole-pixel places, as grid cards have.
    const QRectF boxes[] = {{10, 20, 201, 236}, {13, 7, 180.0, 236.37}, {0, 0, 120, 180}};
    for (const QRectF& box : boxes) {
        const QImage decoded = picture(1);
        const Image plain{DelegateImageSource::Status::shown, QPixmap::fromImage(decoded), {}, {}};
        const Image shaped{DelegateImageSource::Status::shown,
                           QPixmap::fromImage(PosterPainting::shapedImage(
                               decoded, box.size(), shape.radius, shape.alignment)),
                           {},
                           shape};
        QImage expected = canvas();
        QImage drawn = canvas();
        kv::PaintCache::shared().clear();
        for (auto [into, image] : {std::pair{&drawn, &shaped}, std::pair{&expected, &plain}}) {
            QPainter painter(into);
            painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
            PosterPainting::paintImage(painter, box, shape.radius, *image, shape.alignment);
            // The shaped one is copied as it is; only the plain one keeps a rounded copy.
            EXPECT_EQ(kv::PaintCache::shared().count(), image == &shaped ? 0 : 1);
        }
        EXPECT_LE(largestDifference(expected, drawn), 1) << box.width() << "x" << box.height();
    }
}

TEST(PosterPainting, LoadingBlockIsTheRoundedBlockAtThePulse) {
    const QRectF box(10, 20, 201, 236.37);
    const DelegateImageSource::Image loading{};
    QImage drawn = canvas();
    QImage again = canvas();
    for (QImage* into : {&drawn, &again}) {
        QPainter painter(into);
        painter.setRenderHints(QPainter::Antialiasing);
        PosterPainting::paintImage(painter, box, 12, loading);
    }
    // The second comes from the cache, and looks the same.
    EXPECT_EQ(largestDifference(drawn, again), 0);
    // Inside the block: the divider colour over the canvas at the pulse's opacity; outside
    // the rounded corner and below the block, the canvas.
    EXPECT_NE(drawn.pixelColor(100, 100), canvas().pixelColor(100, 100));
    EXPECT_EQ(drawn.pixelColor(10, 20), canvas().pixelColor(10, 20));
    EXPECT_EQ(drawn.pixelColor(100, 258), canvas().pixelColor(100, 258));
    EXPECT_GT(kv::PaintCache::shared().count(), 0);
}

}  // namespace
