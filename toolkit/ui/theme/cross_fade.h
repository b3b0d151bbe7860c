#pragma once

#include <QPixmap>
#include <QVariantAnimation>
#include <QWidget>
#include <chrono>

namespace kv {

// A snapshot of a window laid over it that fades out, so a theme switch blends from the old
// look into the new one. It takes no input and deletes itself when done.
class CrossFade : public QWidget {
    Q_OBJECT
public:
    // Grabs `window` as it looks now; call before the change.
    static CrossFade* start(QWidget* window, std::chrono::milliseconds duration);

    [[nodiscard]] qreal opacity() const { return opacity_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CrossFade(QWidget* window, QPixmap snapshot);
    QPixmap snapshot_;
    qreal opacity_ = 1.0;
    QVariantAnimation animation_;
};

}  // namespace kv
