#pragma once

#include <QString>
#include <QWidget>

#include "toolkit/ui/theme/color_role.h"
#include "toolkit/ui/theme/text_style.h"

// Wrapped text of at most `maxLines` lines, the last one cut with an ellipsis, at a line
// height of its own (QLabel has neither). The colour is a theme role, resolved on paint.
class ElidedTextLabel : public QWidget {
    Q_OBJECT
public:
    struct Options {
        kv::TextRole role = kv::TextRole::bodyMedium;
        int weight = -1;        // the role's own when negative
        qreal size = -1;        // the role's own when negative
        qreal lineHeight = -1;  // a multiple of the size; the role's own when negative
        kv::ColorRef color{kv::ColorRole::onSurface};
        int maxLines = 2;
        Qt::Alignment alignment = Qt::AlignLeft;
    };

    explicit ElidedTextLabel(const QString& text, Options options, QWidget* parent = nullptr);

    [[nodiscard]] QString text() const { return text_; }
    void setText(const QString& text);
    void setColor(const kv::ColorRef& color);
    // The text as shown: the lines that fit, the last one elided when cut.
    [[nodiscard]] QStringList shownLines(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] kv::TextStyle style() const;
    [[nodiscard]] int lineSpacing() const;

    QString text_;
    Options options_;
};
