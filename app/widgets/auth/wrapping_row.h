#pragma once

#include <QWidget>

// Two parts on one line, or the second under the first when the width does not hold both, so
// that a narrow card never cuts "Forgot Password?" or "Sign Up". On one line the parts sit
// at the two ends (or side by side in the middle when centred); stacked, both start at the
// left (or are centred). The height follows the width (heightForWidth).
class WrappingRow : public QWidget {
    Q_OBJECT
public:
    WrappingRow(QWidget* first, QWidget* second, bool centred, int spacing,
                QWidget* parent = nullptr);

    // True while the second part sits under the first.
    [[nodiscard]] bool isStacked() const { return stacked(width()); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    [[nodiscard]] bool stacked(int width) const;

    QWidget* first_;
    QWidget* second_;
    bool centred_;
    int spacing_;
};
