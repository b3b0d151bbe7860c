#pragma once

#include <QWidget>
#include <functional>
#include <memory>

// Shows one of up to four layouts of a screen, chosen from the width it is given and the
// window's orientation. Layouts are built when chosen; a layout that stays chosen across a
// resize is kept (with its state), one that is no longer chosen is destroyed.
class ResponsiveLayout : public QWidget {
    Q_OBJECT
public:
    using Builder = std::function<std::unique_ptr<QWidget>()>;
    struct Layouts {
        Builder mobile;  // required
        Builder tablet{};
        Builder desktop{};
        Builder tv{};
    };
    enum class Kind { mobile, tablet, desktop, tv };
    struct Choice {
        Kind kind = Kind::mobile;
        bool limited = false;  // centred and at most kMaxWidth wide
        bool operator==(const Choice&) const = default;
    };
    static constexpr int kMaxWidth = 1200;

    explicit ResponsiveLayout(Layouts layouts, QWidget* parent = nullptr);
    ~ResponsiveLayout() override;

    // The rule: TV when the device is one and a TV layout exists; else by `width`: at least
    // 1200, or at least 780 in a landscape window, picks desktop, tablet or mobile (the
    // first given), limited to 1200; at least 600 tablet or mobile; else mobile.
    [[nodiscard]] static Choice choose(int width, const QSize& window, bool isTV, bool hasTablet,
                                       bool hasDesktop, bool hasTV);

    [[nodiscard]] Choice choice() const { return choice_; }
    [[nodiscard]] QWidget* current() const { return current_.get(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void relayout();
    void place();

    Layouts layouts_;
    Choice choice_;
    std::unique_ptr<QWidget> current_;
    QWidget* watchedWindow_ = nullptr;
};
