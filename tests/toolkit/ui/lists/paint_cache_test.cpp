// The cache of painted parts: a part is painted once per key and size, drawn where asked,
// and painted again after a theme switch (its colours were the old theme's).

#include "toolkit/ui/lists/paint_cache.h"

#include <gtest/gtest.h>

#include <QImage>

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

}  // namespace
