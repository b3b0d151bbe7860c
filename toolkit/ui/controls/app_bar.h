#pragma once

// The bar across the top of a page: its title on the surface colour, a hairline under it.

#include <QString>
#include <QWidget>

class QLabel;

namespace kv {

class AppBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 56;

    explicit AppBar(const QString& title, QWidget* parent = nullptr);

    [[nodiscard]] QString title() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* title_;
};

}  // namespace kv
