#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class QToolButton;
class TVFocusWrapper;

// Pieces the login and sign-up cards share.
namespace AuthCardParts {

// Sizes of a card: larger text, icons and gaps in the tablet and TV layouts.
struct Sizes {
    bool large = false;
    [[nodiscard]] int gap() const { return large ? 24 : 16; }
    [[nodiscard]] int padding() const { return large ? 32 : 24; }
    [[nodiscard]] qreal titleSize() const { return large ? 30 : 24; }
    [[nodiscard]] int subtitleLines() const { return large ? 4 : 2; }
    [[nodiscard]] int iconSize() const { return large ? 24 : 20; }
};

// The title over a line of at most sizes.subtitleLines() lines.
[[nodiscard]] std::unique_ptr<QWidget> heading(const QString& title, const QString& subtitle,
                                               const Sizes& sizes);
// A rule, the word "OR", a rule.
[[nodiscard]] std::unique_ptr<QWidget> orDivider();
// "<prompt>" followed by a text link; the link is wrapped for the remote.
[[nodiscard]] std::unique_ptr<QWidget> linkRow(const QString& prompt, const QString& link,
                                               std::function<void()> onTap);
// The eye at the end of a password input: an open eye while the text is hidden.
[[nodiscard]] std::unique_ptr<QToolButton> eyeButton(bool hidden);
void setEyeIcon(QToolButton* eye, bool hidden);
// `child` at a fixed height, in a box whose size hint says so (the remote's wrapper sizes
// itself from its child's hint).
[[nodiscard]] std::unique_ptr<QWidget> fixedHeight(std::unique_ptr<QWidget> child, int height);
// Wraps `child` for the remote (scale 1.05); activation runs `onTap`.
[[nodiscard]] std::unique_ptr<TVFocusWrapper> wrap(std::unique_ptr<QWidget> child,
                                                   std::function<void()> onTap, qreal radius = 12);

}  // namespace AuthCardParts
