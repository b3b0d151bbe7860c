// Draws the app's avatar pictures: a flat portrait bust on a coloured disc, one per cell of
// the 7 by 5 chooser grid ("Profile_r<row>_c<col>.webp"). Every picture is made here from
// shapes, so the set belongs to the app. Build and run by hand when the set changes:
//
//   g++ -std=c++20 -fPIC draw_avatars.cpp $(pkg-config --cflags --libs Qt6Gui) -o draw_avatars
//   QT_QPA_PLATFORM=offscreen ./draw_avatars ../../app/widgets/assets/profile [--all]
//
// The existing default avatar (row 2, column 2) is kept unless --all is given. A second
// argument ending in ".png" writes the whole grid as one picture instead, to look at.

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <array>
#include <cstdio>

namespace {

constexpr int kSize = 192;

const std::array<QColor, 7> kGrounds{QColor(0xFF26A69A), QColor(0xFF5C6BC0), QColor(0xFFEF6C00),
                                     QColor(0xFFAB47BC), QColor(0xFF29B6F6), QColor(0xFFEC407A),
                                     QColor(0xFF9CCC65)};
const std::array<QColor, 5> kSkins{QColor(0xFF5D3A1A), QColor(0xFF8D5524), QColor(0xFFC68642),
                                   QColor(0xFFE0AC69), QColor(0xFF6F4E37)};
const std::array<QColor, 5> kHairs{QColor(0xFF1B1B1B), QColor(0xFF3E2723), QColor(0xFF4E342E),
                                   QColor(0xFF212121), QColor(0xFF5D4037)};
const std::array<QColor, 6> kShirts{QColor(0xFFFFFFFF), QColor(0xFF263238), QColor(0xFFFFCA28),
                                    QColor(0xFFD32F2F), QColor(0xFF1565C0), QColor(0xFF00897B)};

void drawHair(QPainter& p, int style, const QColor& hair, QPointF head, qreal r) {
    p.setBrush(hair);
    switch (style) {
        case 0: {  // short crop
            QPainterPath cap;
            cap.moveTo(head.x() - r, head.y());
            cap.arcTo(QRectF(head.x() - r, head.y() - r, 2 * r, 2 * r), 180, -180);
            cap.quadTo(head.x(), head.y() - r * 0.55, head.x() - r, head.y());
            p.drawPath(cap);
            break;
        }
        case 1:  // rounded afro behind the head
            p.drawEllipse(head + QPointF(0, -r * 0.25), r * 1.45, r * 1.3);
            break;
        case 2:  // bun on top
            p.drawEllipse(head + QPointF(0, -r * 1.15), r * 0.5, r * 0.45);
            p.drawChord(QRectF(head.x() - r, head.y() - r, 2 * r, 2 * r), 0, 180 * 16);
            break;
        case 3:  // long hair falling to the shoulders
            p.drawRoundedRect(QRectF(head.x() - r * 1.15, head.y() - r * 1.1, r * 2.3, r * 2.6), r,
                              r);
            break;
        default:  // shaved: a thin line of hair
            p.drawChord(QRectF(head.x() - r, head.y() - r, 2 * r, 2 * r), 20 * 16, 140 * 16);
            break;
    }
}

QImage avatar(int row, int col) {
    QImage image(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const int i = (row - 1) * 5 + (col - 1);
    const QColor ground = kGrounds[size_t(row - 1)];
    QRadialGradient glow(QPointF(kSize * 0.35, kSize * 0.3), kSize * 0.8);
    glow.setColorAt(0, ground.lighter(135));
    glow.setColorAt(1, ground.darker(115));
    p.setBrush(glow);
    p.drawRect(image.rect());

    const QColor skin = kSkins[size_t((i * 3 + row) % 5)];
    const QColor hair = kHairs[size_t((i + col) % 5)];
    const QColor shirt = kShirts[size_t((i * 7 + 2) % 6)];
    const int hairStyle = (i * 2 + row) % 5;
    const qreal r = kSize * 0.19;
    const QPointF head(kSize / 2.0, kSize * 0.42);

    if (hairStyle == 1 || hairStyle == 3) drawHair(p, hairStyle, hair, head, r);
    // Shoulders: a wide rounded shape leaving the picture at the bottom.
    p.setBrush(shirt);
    p.drawRoundedRect(QRectF(kSize * 0.16, kSize * 0.72, kSize * 0.68, kSize * 0.5), kSize * 0.2,
                      kSize * 0.2);
    p.setBrush(skin.darker(108));
    p.drawRect(QRectF(head.x() - r * 0.35, head.y() + r * 0.7, r * 0.7, r * 0.75));
    p.setBrush(skin);
    p.drawEllipse(head, r, r * 1.08);
    if (hairStyle != 1 && hairStyle != 3) drawHair(p, hairStyle, hair, head, r);

    // Eyes and a smile.
    p.setBrush(QColor(0xFF1A1A1A));
    p.drawEllipse(head + QPointF(-r * 0.38, r * 0.05), r * 0.11, r * 0.13);
    p.drawEllipse(head + QPointF(r * 0.38, r * 0.05), r * 0.11, r * 0.13);
    QPen smile(QColor(0xFF3A1F14), r * 0.09, Qt::SolidLine, Qt::RoundCap);
    p.setPen(smile);
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(head.x() - r * 0.38, head.y() + r * 0.1, r * 0.76, r * 0.55), 200 * 16,
              140 * 16);
    p.end();
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fputs("usage: draw_avatars <folder> [--all]\n", stderr);
        return 2;
    }
    const QDir folder(args[1]);
    const bool all = args.contains(QStringLiteral("--all"));
    if (args.size() > 2 && args[2].endsWith(QLatin1String(".png"))) {
        QImage sheet(5 * kSize, 7 * kSize, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&sheet);
        for (int row = 1; row <= 7; ++row)
            for (int col = 1; col <= 5; ++col)
                p.drawImage((col - 1) * kSize, (row - 1) * kSize,
                            row == 2 && col == 2
                                ? QImage(folder.filePath(QStringLiteral("Profile_r2_c2.webp")))
                                      .scaled(kSize, kSize)
                                : avatar(row, col));
        p.end();
        return sheet.save(args[2]) ? 0 : 1;
    }
    for (int row = 1; row <= 7; ++row) {
        for (int col = 1; col <= 5; ++col) {
            if (!all && row == 2 && col == 2) continue;
            const QString name = QStringLiteral("Profile_r%1_c%2.webp").arg(row).arg(col);
            if (!avatar(row, col).save(folder.filePath(name), "WEBP", 82)) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(name));
                return 1;
            }
        }
    }
    return 0;
}
