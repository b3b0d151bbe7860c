// Draws the pictures of the two premium plans that the payment screen's summary card shows
// ("premium_sub_monthly.webp", "premium_flash_sale.webp"): a crown over a film strip on the
// plan's colour, with a calendar page for the monthly plan and a lightning bolt for the flash
// sale. Every picture is made here from shapes, so the set belongs to the app. Build and run
// by hand when the set changes:
//
//   g++ -std=c++20 -fPIC draw_premium_art.cpp $(pkg-config --cflags --libs Qt6Gui) \
//       -o draw_premium_art
//   QT_QPA_PLATFORM=offscreen ./draw_premium_art ../../app/widgets/assets/images
//
// A second argument ending in ".png" writes both side by side as one picture instead, to
// look at. The pictures are 2:3, the card's 80 by 120 box, at three times that size.

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
#include <cstdio>

namespace {

// Drawing coordinates are these pixels, with y growing downwards. Many positions are fractions of
// the size, but some, such as the ray widths and corner radii, are fixed pixels and do not scale
// with it.
constexpr int kWidth = 240;
constexpr int kHeight = 360;

// What sets one picture apart: its file name inside the output folder, the two ends of the
// background gradient, and whether it gets the bolt or the calendar.
struct Plan {
    const char* file;
    QColor top;
    QColor bottom;
    bool flashSale;
};

const QColor kGold(0xFFFFC107);
const QColor kGoldDeep(0xFFFF8F00);
const QColor kInk(0xFF1B1B1B);

// Paints the whole area opaquely before adding light, so it must run before the other drawing
// functions.
void drawBackground(QPainter& p, const Plan& plan) {
    // Ending at x = 96 rather than 0 tilts the gradient: at equal height, the right side is
    // further towards the bottom colour than the left.
    QLinearGradient ground(0, 0, kWidth * 0.4, kHeight);
    ground.setColorAt(0, plan.top);
    ground.setColorAt(1, plan.bottom);
    p.fillRect(QRectF(0, 0, kWidth, kHeight), ground);
    // Stage light from above: soft rays fanning out from the top centre.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 22));
    const QPointF source(kWidth / 2.0, -20);
    for (int i = -3; i <= 3; ++i) {
        // The rays share one apex above the picture. At the foot they are 28 px wide with centres
        // 34 px apart, which leaves 6 px gaps; i = -3 is centred at 120 - 102 = 18 and spans x = 4
        // to 32.
        const qreal spread = i * 34.0;
        QPainterPath ray;
        ray.moveTo(source);
        ray.lineTo(kWidth / 2.0 + spread - 14, kHeight * 0.78);
        ray.lineTo(kWidth / 2.0 + spread + 14, kHeight * 0.78);
        ray.closeSubpath();
        p.drawPath(ray);
    }
    QRadialGradient glow(QPointF(kWidth / 2.0, kHeight * 0.34), kWidth * 0.62);
    glow.setColorAt(0, QColor(255, 255, 255, 70));
    // Past the radius of 148.8 px the last stop carries on, and its alpha of 0 keeps the full-size
    // rectangle from showing an edge.
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    p.setBrush(glow);
    p.drawRect(QRectF(0, 0, kWidth, kHeight));
}

// `width` is the width of the base; the outer points reach 4 % further on each side. At 120 px the
// crown is 74.4 px high and 129.6 px from outer point to outer point.
void drawCrown(QPainter& p, QPointF centre, qreal width) {
    const qreal h = width * 0.62;
    const qreal left = centre.x() - width / 2;
    const qreal base = centre.y() + h / 2;
    QPainterPath crown;
    // Clockwise from the bottom left: outer point, valley, middle point, valley, outer point,
    // bottom right.
    crown.moveTo(left, base);
    crown.lineTo(left - width * 0.04, centre.y() - h * 0.28);
    crown.lineTo(left + width * 0.27, centre.y() + h * 0.08);
    crown.lineTo(centre.x(), centre.y() - h * 0.5);
    crown.lineTo(left + width * 0.73, centre.y() + h * 0.08);
    crown.lineTo(left + width * 1.04, centre.y() - h * 0.28);
    crown.lineTo(left + width, base);
    crown.closeSubpath();
    QLinearGradient metal(0, centre.y() - h / 2, 0, base);
    metal.setColorAt(0, kGold.lighter(115));
    metal.setColorAt(1, kGoldDeep);
    p.setPen(QPen(QColor(0, 0, 0, 60), 2));
    p.setBrush(metal);
    p.drawPath(crown);
    // The band and the jewels.
    p.setPen(Qt::NoPen);
    p.setBrush(kGoldDeep.darker(115));
    // Covers the lowest fifth of the crown. The jewels are centred at half its height; at a width
    // of 120 the largest is 13.2 px across in a band of 14.9 px.
    p.drawRoundedRect(QRectF(left, base - h * 0.2, width, h * 0.2), 3, 3);
    const qreal r = width * 0.055;
    p.setBrush(QColor(0xFFE91E63));
    p.drawEllipse(QPointF(centre.x(), base - h * 0.1), r, r);
    p.setBrush(QColor(0xFF29B6F6));
    p.drawEllipse(QPointF(left + width * 0.24, base - h * 0.1), r * 0.8, r * 0.8);
    p.drawEllipse(QPointF(left + width * 0.76, base - h * 0.1), r * 0.8, r * 0.8);
    p.setBrush(QColor(0xFFFFF8E1));
    // These repeat the three points of the outline above, so a change to one must be made in both
    // places.
    for (const QPointF tip : {QPointF(left - width * 0.04, centre.y() - h * 0.28),
                              QPointF(centre.x(), centre.y() - h * 0.5),
                              QPointF(left + width * 1.04, centre.y() - h * 0.28)})
        p.drawEllipse(tip, r * 0.9, r * 0.9);
}

// `y` is the top edge, and the strip spans the full picture width. The fills are translucent, so
// the background shows through.
void drawFilmStrip(QPainter& p, qreal y, qreal height) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 150));
    p.drawRect(QRectF(0, y, kWidth, height));
    // Perforations along both edges, and three frames between them.
    p.setBrush(QColor(255, 255, 255, 200));
    // The vertical layout follows from this: holes sit 0.6 of it from each edge, and the frames
    // begin at 2.3, leaving 0.7 clear below the holes.
    const qreal hole = height * 0.12;
    // Gives x = 8, 30 and so on to 228. At the strip height of 64.8 a hole is 10.9 px wide, so the
    // last one ends at 238.9, just inside the picture.
    for (qreal x = 8; x < kWidth; x += 22) {
        p.drawRoundedRect(QRectF(x, y + hole * 0.6, hole * 1.4, hole), 2, 2);
        p.drawRoundedRect(QRectF(x, y + height - hole * 1.6, hole * 1.4, hole), 2, 2);
    }
    p.setBrush(QColor(255, 255, 255, 40));
    const qreal frameTop = y + hole * 2.3;
    const qreal frameHeight = height - hole * 4.6;
    // Three frames and four 10 px gaps fill the width: (240 - 40) / 3 = 66.7 px each.
    const qreal frameWidth = (kWidth - 4 * 10) / 3.0;
    for (int i = 0; i < 3; ++i)
        p.drawRoundedRect(QRectF(10 + i * (frameWidth + 10), frameTop, frameWidth, frameHeight), 4,
                          4);
    // A play mark on the middle frame.
    const QPointF mid(kWidth / 2.0, frameTop + frameHeight / 2);
    const qreal r = frameHeight * 0.36;
    p.setBrush(QColor(255, 255, 255, 230));
    p.drawEllipse(mid, r, r);
    QPainterPath play;
    // The tip lies further from the middle than the left side does, which puts the triangle's
    // centre of mass almost on `mid` and makes it look centred.
    play.moveTo(mid + QPointF(-r * 0.32, -r * 0.5));
    play.lineTo(mid + QPointF(r * 0.55, 0));
    play.lineTo(mid + QPointF(-r * 0.32, r * 0.5));
    play.closeSubpath();
    p.setBrush(kInk);
    p.drawPath(play);
}

// `size` is the page width; the height is 0.92 of it, with the rings standing 8 px above the top.
void drawCalendar(QPainter& p, QPointF centre, qreal size) {
    const QRectF page(centre.x() - size / 2, centre.y() - size / 2, size, size * 0.92);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 50));
    p.drawRoundedRect(page.translated(3, 4), 10, 10);
    p.setBrush(QColor(0xFFFAFAFA));
    p.drawRoundedRect(page, 10, 10);
    QPainterPath header;
    header.addRoundedRect(QRectF(page.left(), page.top(), page.width(), size * 0.26), 10, 10);
    // Squares off the header's lower corners, so that only the top ones stay round like the
    // page's.
    header.addRect(QRectF(page.left(), page.top() + size * 0.14, page.width(), size * 0.12));
    p.setBrush(QColor(0xFFD32F2F));
    // simplified() merges the two overlapping shapes into one outline. With the path's default
    // odd-even fill, the overlap would otherwise stay unpainted.
    p.drawPath(header.simplified());
    // Rings that hold the page, then a month of days as a grid of dots.
    p.setBrush(QColor(0xFF424242));
    for (const qreal x : {page.left() + size * 0.28, page.right() - size * 0.28})
        p.drawRoundedRect(QRectF(x - 4, page.top() - 8, 8, 18), 4, 4);
    const qreal cell = page.width() / 7.0;
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 7; ++col) {
            // Counted from zero, this is the sixth dot of the last row, the 27th of 28.
            const bool marked = row == 3 && col == 5;
            p.setBrush(marked ? QColor(0xFF2E7D32) : QColor(0xFFBDBDBD));
            const qreal r = marked ? cell * 0.3 : cell * 0.17;
            p.drawEllipse(QPointF(page.left() + cell * (col + 0.5),
                                  page.top() + size * 0.37 + row * cell * 0.95),
                          r, r);
        }
    }
}

void drawBolt(QPainter& p, QPointF centre, qreal height) {
    const qreal w = height * 0.55;
    QPainterPath bolt;
    bolt.moveTo(centre + QPointF(w * 0.18, -height / 2));
    bolt.lineTo(centre + QPointF(-w * 0.45, height * 0.06));
    bolt.lineTo(centre + QPointF(-w * 0.02, height * 0.06));
    bolt.lineTo(centre + QPointF(-w * 0.2, height / 2));
    bolt.lineTo(centre + QPointF(w * 0.45, -height * 0.1));
    bolt.lineTo(centre + QPointF(w * 0.03, -height * 0.1));
    bolt.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 55));
    // The shadow is the same path, shifted. It goes first so that the bolt covers it, and before
    // the outline pen is set so that it has no border.
    p.drawPath(bolt.translated(4, 5));
    QLinearGradient flash(0, centre.y() - height / 2, 0, centre.y() + height / 2);
    flash.setColorAt(0, QColor(0xFFFFFDE7));
    flash.setColorAt(1, QColor(0xFFFFEB3B));
    p.setPen(QPen(QColor(0xFFBF360C), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(flash);
    p.drawPath(bolt);
}

void drawSparkle(QPainter& p, QPointF at, qreal r) {
    QPainterPath star;
    star.moveTo(at + QPointF(0, -r));
    // Using the centre as control point bends each side inwards. For r = 12 the middle of a side
    // lies only 3 px across and 3 px down or up from the centre, which leaves four thin points.
    star.quadTo(at, at + QPointF(r, 0));
    star.quadTo(at, at + QPointF(0, r));
    star.quadTo(at, at + QPointF(-r, 0));
    star.quadTo(at, at + QPointF(0, -r));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 220));
    p.drawPath(star);
}

// Layers are painted back to front, so the order of the calls decides what covers what.
QImage picture(const Plan& plan) {
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    drawBackground(p, plan);
    drawCrown(p, QPointF(kWidth / 2.0, kHeight * 0.2), kWidth * 0.5);
    if (plan.flashSale) {
        // 108 px high around y = 180, the bolt runs from 126 to 234, between the crown's base at
        // 109.2 and the film strip's top at 266.4.
        drawBolt(p, QPointF(kWidth / 2.0, kHeight * 0.5), kHeight * 0.3);
        drawSparkle(p, QPointF(kWidth * 0.2, kHeight * 0.42), 12);
        drawSparkle(p, QPointF(kWidth * 0.82, kHeight * 0.36), 9);
        drawSparkle(p, QPointF(kWidth * 0.78, kHeight * 0.6), 14);
    } else {
        drawCalendar(p, QPointF(kWidth / 2.0, kHeight * 0.5), kWidth * 0.42);
        drawSparkle(p, QPointF(kWidth * 0.18, kHeight * 0.4), 9);
        drawSparkle(p, QPointF(kWidth * 0.84, kHeight * 0.56), 11);
    }
    // Comes after the background, whose rays end at y = 280.8, so the strip darkens their feet.
    drawFilmStrip(p, kHeight * 0.74, kHeight * 0.18);
    // The painter is still alive at the return, so painting on the image is ended by hand first.
    p.end();
    return image;
}

// The file loop in main() walks the whole array, while the sheet takes entries 0 and 1 by index
// and is sized for two.
const Plan kPlans[] = {
    {"premium_sub_monthly.webp", QColor(0xFF2E7D32), QColor(0xFF0B3D0F), false},
    {"premium_flash_sale.webp", QColor(0xFFFF9800), QColor(0xFFBF360C), true},
};

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fputs("usage: draw_premium_art <folder> [sheet.png]\n", stderr);
        return 2;
    }
    // In this mode the folder argument must still be present, but nothing is read from it or
    // written to it.
    if (args.size() > 2 && args[2].endsWith(QLatin1String(".png"))) {
        // Two pictures with a 16 px white gap: 496 by 360.
        QImage sheet(2 * kWidth + 16, kHeight, QImage::Format_ARGB32_Premultiplied);
        sheet.fill(Qt::white);
        QPainter p(&sheet);
        p.drawImage(0, 0, picture(kPlans[0]));
        p.drawImage(kWidth + 16, 0, picture(kPlans[1]));
        p.end();
        return sheet.save(args[2]) ? 0 : 1;
    }
    const QDir folder(args[1]);
    for (const Plan& plan : kPlans) {
        // save() reports failure if, for example, the folder does not exist or Qt has no WebP
        // plugin. The first failure ends the run, and pictures already written stay.
        if (!picture(plan).save(folder.filePath(QString::fromLatin1(plan.file)), "WEBP", 85)) {
            std::fprintf(stderr, "cannot write %s\n", plan.file);
            return 1;
        }
    }
    return 0;
}
