#include "toolkit/engine/engine_view.h"

#include <gtest/gtest.h>

#include <QBackingStore>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

namespace {

class Solid : public QWidget {
public:
    explicit Solid(QColor color) : color_(color) {}

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), color_); }

private:
    QColor color_;
};

// A hidden window holding the view, as the host has it before the first frame.
struct HiddenWindow {
    QWidget window;
    kv::EngineView* view = nullptr;

    HiddenWindow() {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        view = new kv::EngineView(&window);
        layout->addWidget(view);
        window.resize(320, 200);
    }
};

}  // namespace

TEST(EngineView, PaintsTheHiddenWindowsFirstFrameIntoItsOwnBackingStore) {
    HiddenWindow hidden;
    bool framed = false;
    bool visibleAtFrame = true;
    hidden.view->addNextFrameCallback([&] {
        framed = true;
        visibleAtFrame = hidden.window.isVisible();
    });
    hidden.view->setRoot(std::make_unique<Solid>(QColor(200, 30, 40)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return framed; }));
    EXPECT_FALSE(visibleAtFrame);

    // The first paint after the show lands on a surface that already holds the frame.
    QBackingStore* store = hidden.window.backingStore();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->size(), QSize(320, 200));
    // Without a scale factor the store's device is its image itself.
    const auto* image = dynamic_cast<QImage*>(store->paintDevice());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->pixelColor(5, 5), QColor(200, 30, 40));
    EXPECT_EQ(image->pixelColor(314, 194), QColor(200, 30, 40));

    // Once shown, frames come from the window's own paints.
    framed = false;
    hidden.view->addNextFrameCallback([&] { framed = true; });
    hidden.window.show();
    hidden.view->requestFrame();
    EXPECT_TRUE(QTest::qWaitFor([&] { return framed; }));
}
