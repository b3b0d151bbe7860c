// The cache of painted parts: a part is painted once per key and size, drawn where asked,
// and painted again after a theme switch (its colours were the old theme's); a part drawn in
// place covers exactly the pixels that painting it straight would, fractions included; parts
// painted ahead on the pool are drawn from the cache afterwards, pixel for pixel the same.

#include "toolkit/ui/lists/paint_cache.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QTest>
#include <atomic>
#include <functional>

#include "tests/support/run_task.h"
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

TEST(PaintCache, PartsPaintedAheadAreDrawnFromTheCacheAsPaintingThemWouldDraw) {
    kv::test::useTheme(false);
    kv::PaintCache& cache = kv::PaintCache::shared();
    cache.clear();
    std::atomic<int> painted = 0;
    // Text on a worker thread, as a card's texts are painted there.
    const auto partOf = [&](int n) {
        kv::PaintCache::Part part;
        part.rect = QRectF(0, 0, 90, 24);
        part.key = kv::PaintCache::keyOf({u"ahead", QString::number(n)});
        part.paint = [&painted, n, font = QFont(QStringLiteral("Sans"), 11)](QPainter& into,
                                                                             const QRectF& area) {
            ++painted;
            into.setFont(font);
            into.setPen(Qt::black);
            into.drawText(area, Qt::AlignCenter, QStringLiteral("Title %1").arg(n));
        };
        return part;
    };
    const QPainter::RenderHints hints = QPainter::Antialiasing | QPainter::TextAntialiasing;
    const auto imageOf = [&](const kv::PaintCache::Part& part, bool fromCache) {
        QImage image(90, 24, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHints(hints);
        if (fromCache) {
            cache.draw(painter, part.rect, part.key, part.paint);
        } else {
            part.paint(painter, part.rect);
        }
        return image;
    };

    // A frame's parts: all painted when prepare returns, each once.
    QList<kv::PaintCache::Part> frame;
    for (int n = 0; n < 12; ++n) frame.append(partOf(n));
    cache.prepare(frame, 1.0, hints, true);
    EXPECT_EQ(painted, 12);
    for (int n = 0; n < 12; ++n) {
        EXPECT_TRUE(cache.holds(frame[n].rect, frame[n].key, 1.0));
        EXPECT_EQ(imageOf(frame[n], true), imageOf(partOf(n), false)) << n;
    }
    painted = 0;
    cache.prepare(frame, 1.0, hints, true);  // held: nothing painted again
    EXPECT_EQ(painted, 0);

    // Ahead of the frames: they land as the event loop runs.
    QList<kv::PaintCache::Part> ahead;
    for (int n = 12; n < 30; ++n) ahead.append(partOf(n));
    cache.prepare(ahead, 1.0, hints, false);
    ASSERT_TRUE(kv::test::spinUntil([&] {
        return std::all_of(ahead.cbegin(), ahead.cend(), [&](const kv::PaintCache::Part& part) {
            return cache.holds(part.rect, part.key, 1.0);
        });
    }));
    EXPECT_EQ(painted, 18);
    EXPECT_EQ(imageOf(ahead[5], true), imageOf(partOf(17), false));

    // Painted for a theme left meanwhile: dropped as they land.
    QList<kv::PaintCache::Part> stale{partOf(40), partOf(41)};
    painted = 0;
    cache.prepare(stale, 1.0, hints, false);
    kv::test::useTheme(true);
    ASSERT_TRUE(kv::test::spinUntil([&] { return painted == 2; }));
    QTest::qWait(200);  // their landing, had it been kept (a slower one would pass unseen)
    EXPECT_FALSE(cache.holds(stale[0].rect, stale[0].key, 1.0));
    EXPECT_FALSE(cache.holds(stale[1].rect, stale[1].key, 1.0));
    kv::test::useTheme(false);
}

TEST(PaintCache, KeepingTheRecentPartsDropsTheOldestFirst) {
    kv::PaintCache& cache = kv::PaintCache::shared();
    cache.clear();
    QImage target(300, 200, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&target);
    // Forty parts of 100 x 100 pixels (40 KB each): 1.6 MB, the first drawn again last.
    const QRectF rect(0, 0, 100, 100);
    const auto keyOf = [](int n) { return kv::PaintCache::keyOf({u"recent", QString::number(n)}); };
    const auto fill = [](QPainter& into, const QRectF& area) { into.fillRect(area, Qt::blue); };
    for (int n = 0; n < 40; ++n) cache.draw(painter, rect, keyOf(n), fill);
    cache.draw(painter, rect, keyOf(0), fill);
    cache.keepRecent(400 * 1000);
    EXPECT_LE(cache.bytes(), 400 * 1000);
    EXPECT_GT(cache.bytes(), 300 * 1000);
    EXPECT_TRUE(cache.holds(rect, keyOf(0), 1.0));
    EXPECT_TRUE(cache.holds(rect, keyOf(39), 1.0));
    EXPECT_FALSE(cache.holds(rect, keyOf(1), 1.0));
    // The budget is back afterwards: new parts are kept beside the recent ones.
    for (int n = 40; n < 60; ++n) cache.draw(painter, rect, keyOf(n), fill);
    EXPECT_TRUE(cache.holds(rect, keyOf(0), 1.0));
    EXPECT_GT(cache.bytes(), 1000 * 1000);
}

}  // namespace
