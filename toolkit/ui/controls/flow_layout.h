/*
 * Declares a wrapping layout whose height depends on its width. Qt asks heightForWidth for the
 * height and later calls setGeometry to place the items; both go through arrange.
 */
#pragma once

#include <QLayout>
#include <QList>

namespace kv {

// Lays its items out in rows that wrap at the available width (8 px gaps by default).
class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget* parent = nullptr, int horizontalSpacing = 8,
                        int verticalSpacing = 8);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    [[nodiscard]] int count() const override { return int(items_.size()); }
    [[nodiscard]] QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    // Asks for no spare space in either direction.
    [[nodiscard]] Qt::Orientations expandingDirections() const override { return {}; }
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize minimumSize() const override;
    [[nodiscard]] QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Returns the height used, margins included; items are moved only when `apply` is true.
    int arrange(const QRect& rect, bool apply) const;

    // Owned by the layout: the destructor deletes whatever was not taken out.
    QList<QLayoutItem*> items_;
    int hSpacing_;
    int vSpacing_;
};

}  // namespace kv
