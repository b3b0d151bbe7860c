#pragma once

#include <QWidget>

#include "toolkit/ui/theme/color_role.h"

namespace kv {

// A Material icon drawn in a colour of the current theme, so it follows theme switches.
class IconView : public QWidget {
    Q_OBJECT
public:
    IconView(const QString& name, ColorRef color, int size, QWidget* parent = nullptr);

    void setIcon(const QString& name);
    [[nodiscard]] QString icon() const { return name_; }
    void setColor(const ColorRef& color);
    [[nodiscard]] QSize sizeHint() const override { return {size_, size_}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString name_;
    ColorRef color_;
    int size_;
};

}  // namespace kv
