#pragma once

#include <QFuture>
#include <QHash>
#include <QImage>
#include <QWidget>
#include <optional>

// The splash screen's logo group: a 100 by 100 circle with a play icon, "Korvane" and the
// tag line. It follows the screen's animation value (0..1): the group grows from 0.8 to 1.0
// on an elastic curve and fades in over the first 60 % of the span; the circle pulses
// between 0.8 and 1.2 while pulsing is on.
class SplashLogo : public QWidget {
    Q_OBJECT
public:
    explicit SplashLogo(QWidget* parent = nullptr);

    void setValue(qreal value);
    [[nodiscard]] qreal value() const { return value_; }
    void setPulsing(bool pulsing);
    [[nodiscard]] bool isPulsing() const { return pulsing_; }

    [[nodiscard]] qreal groupScale() const;
    [[nodiscard]] qreal groupOpacity() const;
    [[nodiscard]] qreal circleScale() const;

    QSize sizeHint() const override { return {320, 220}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The badge (circle and icon) and the two lines of text, drawn again only when the
    // theme's primary colour or the pixel ratio changes, or another theme is applied. Each
    // loads its own fonts, which together hold a thread for most of a frame. The first frame
    // shows the group fully transparent and needs neither: after it a worker draws the badge
    // (the icon font is the slow one), and the caption is drawn at the first paint that
    // shows it.
    void renderBadge(qreal devicePixelRatio);
    void renderCaption(qreal devicePixelRatio);
    // Any thread: the badge in `primary` at `devicePixelRatio`, with the calling thread's own
    // fonts (Qt keeps them per thread).
    [[nodiscard]] static QImage drawBadge(QRgb primary, qreal devicePixelRatio);
    // `part` at `pixels`, scaled once per size.
    static const QImage& scaledPart(const QImage& part, QSize pixels,
                                    QHash<quint64, QImage>& cache);

    qreal value_ = 0;
    bool pulsing_ = true;
    struct PartsKey {
        QRgb primary = 0;
        qreal ratio = 0;
        bool operator==(const PartsKey&) const = default;
    };
    [[nodiscard]] PartsKey partsKey(qreal devicePixelRatio) const;
    std::optional<PartsKey> badgeKey_;  // what each part was drawn for
    std::optional<PartsKey> captionKey_;
    std::optional<PartsKey> preparingKey_;  // what the worker's badge is drawn for
    QFuture<QImage> preparing_;
    QImage badge_;
    QImage caption_;
    QHash<quint64, QImage> scaledBadges_;
    QHash<quint64, QImage> scaledCaptions_;
};
