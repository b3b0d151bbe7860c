#pragma once

#include <QColor>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

// Makes a control reachable with a remote control or a keyboard: a focus border and glow,
// enlargement while focused, activation with the select or return key. Without an on-tap
// action it never takes the focus and ignores those keys. With one, it is a single focus
// stop: the child's own widgets do not take the focus. The enlargement grows the child into
// a margin the wrapper keeps around it (a widget cannot paint outside itself).
class TVFocusWrapper : public QWidget {
    Q_OBJECT
public:
    struct Options {
        std::function<void()> onTap{};
        qreal focusedScale = 1.05;
        qreal borderRadius = 12;
        std::optional<QColor> focusColor{};  // 0xFF4CAF50 in a dark theme, 0xFF1B5E20 in light
        bool autofocus = false;
    };
    static constexpr int kBorderWidth = 3;

    TVFocusWrapper(std::unique_ptr<QWidget> child, Options options, QWidget* parent = nullptr);
    ~TVFocusWrapper() override;

    [[nodiscard]] QWidget* child() const { return child_; }
    [[nodiscard]] bool isFocused() const { return focused_; }
    [[nodiscard]] bool hasTapAction() const { return bool(options_.onTap); }
    // The current (animated) share of the focus look, 0 unfocused to 1 focused. Off a TV
    // only focus from the keyboard shows it.
    [[nodiscard]] qreal focusProgress() const { return progress_; }
    // Whether the focus look shows (or is fading in): focus from the keyboard, or on a TV.
    [[nodiscard]] bool showsFocusRing() const { return ringShown_; }
    [[nodiscard]] QColor focusColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void setFocused(bool focused, bool showRing);
    void place();
    void tap();
    [[nodiscard]] int halo() const;
    [[nodiscard]] QRectF boxRect() const;

    QWidget* child_;
    Options options_;
    bool focused_ = false;
    bool ringShown_ = false;
    bool pressed_ = false;
    bool shownOnce_ = false;
    qreal progress_ = 0;
    QVariantAnimation animation_;
};
