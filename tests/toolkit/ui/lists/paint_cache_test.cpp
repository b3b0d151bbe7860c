// The cache of painted parts: a part is painted once per key and size, drawn where asked,
// and painted again after a theme switch (its colours were the old theme's); a part drawn in
// place covers exactly the pixels that painting it straight would, fractions included.

#include "toolkit/ui/lists/paint_cache.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainterPath>
#include <functional>

#include "tests/toolkit/ui/ui_fixture.h"

namespace {

TEST(PaintCache, PaintsAPartOncePerLookAndAgainAfterAThemeSwitch) {
    kv::test::useTheme(false);
    kv::PaintCache& cache = kv::PaintCache::shared();
    cache.clear();
    QImage target(100, 60, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::white);
    int painted = 0;
    const auto draw = [&](const QString& text, QPointF at) {
        QPainter painter(&target);
        cache.draw(painter, QRectF(at, QSizeF(20, 10)), kv::PaintCache::keyOf({u"part", text}),
                   [&](QPainter& into, const QRectF& area) {
                       ++painted;
                       into.fillRect(area, Qt::red);
                   });
    };
    draw("a", QPointF(0, 0));
    draw("a", QPointF(40.4, 30));  // drawn from the cache, at the whole pixel
    EXPECT_EQ(painted, 1);
    EXPECT_EQ(target.pixelColor(45, 35), QColor(Qt::red));
    EXPECT_EQ(target.pixelColor(39, 35), QColor(Qt::white));
    draw("b", QPointF(0, 0));  // another look
    EXPECT_EQ(painted, 2);
    // Keys never run into each other, whatever the texts hold.
    EXPECT_NE(kv::PaintCache::keyOf({u"a%1", u"b"}), kv::PaintCache::keyOf({u"a", u"%1b"}));

    kv::test::useTheme(true);
    EXPECT_EQ(cache.count(), 0);
    draw("a", QPointF(0, 0));
    EXPECT_EQ(painted, 3);
    kv::test::useTheme(false);
}

TEST(PaintCache, DrawsAPartInPlaceOnThePixelsPaintingItStraightWouldCover) {
    kv::test::useTheme(false);
    kv::PaintCache& cache = kv::PaintCache::shared();
    cache.clear();
    int painted = 0;
    const auto paintPart = [&](QPainter& into, const QRectF& area) {
        ++painted;
        QPainterPath path;
        path.addRoundedRect(area, 6, 6);
        into.fillPath(path, QColor(200, 40, 90));
    };
    const auto imageOf = [](const std::function<void(QPainter&)>& paint) {
        QImage image(60, 50, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        paint(painter);
        return image;
    };
    // Whole pixels, fractions on either axis, and a size with fractions.
    for (const QRectF rect : {QRectF(4, 5, 30, 20), QRectF(4.25, 5, 30, 20), QRectF(4, 5.5, 30, 20),
                              QRectF(10.7, 3.3, 25.6, 30.45)}) {
        const QImage straight = imageOf([&](QPainter& painter) { paintPart(painter, rect); });
        const QImage cached = imageOf([&](QPainter& painter) {
            cache.drawInPlace(painter, rect, QStringLiteral("roundedPart"), paintPart);
        });
        EXPECT_EQ(cached, straight) << rect.x() << "," << rect.y();
        // Drawn again at the same place within a pixel: from the cache.
        const int before = painted;
        const QImage again = imageOf([&](QPainter& painter) {
            cache.drawInPlace(painter, rect.translated(7, 2), QStringLiteral("roundedPart"),
                              paintPart);
        });
        EXPECT_EQ(painted, before);
        EXPECT_EQ(again,
                  imageOf([&](QPainter& painter) { paintPart(painter, rect.translated(7, 2)); }));
    }
}

}  // namespace
