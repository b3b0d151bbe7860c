#pragma once

#include <QAbstractButton>

// The dashboard's filter button: a filter icon on a tile, filled with the primary colour and
// marked by a dot in the error colour while the tab's filter map is not empty.
class UploadFilterButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit UploadFilterButton(QWidget* parent = nullptr);

    void setActive(bool active);
    [[nodiscard]] bool isActive() const { return active_; }
    [[nodiscard]] QSize sizeHint() const override { return {45, 45}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool active_ = false;
};
